// The store that keeps the definitions of a database's schema objects: one
// record per stored object (its schema id) with named properties, plus a
// 64-bit change counter for changes that store no definition (temporary
// objects). Integers are kept as decimal text. Properties are found by name
// ("Name", "Nullable", ...) or by numeric code (72 IndexStyleID, 81 MaxLength,
// ...); the two never meet.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_SchemaStorable_Impl;

class I_Schema : public I_Unknown {
 public:
  // An inactive store takes no writes: the objects count as not stored.
  virtual bool get_IsActive() const = 0;
  virtual bool get_IsReadOnly() const = 0;
  virtual uint32_t get_SystemIndexCount() const = 0;
  virtual uint32_t get_SystemLinkCount() const = 0;

  virtual void IncrementChangeCounter() = 0;
  virtual uint64_t get_ChangeCounter() const = 0;

  virtual void CreateSystemTables() = 0;
  virtual void OpenSystemTables() = 0;
  virtual void CloseSystemTables() = 0;
  virtual void FlushSystemTables() = 0;

  // Reads answer 0, the default or the empty text when the object has no
  // such property; `found` (may be null) tells which.
  virtual int32_t ReadInt(I_SchemaStorable_Impl const& object, String const& property,
                          bool* found = nullptr) const = 0;
  virtual int32_t ReadInt(int32_t schemaId, String const& property, bool* found = nullptr) const = 0;
  virtual int64_t ReadInt64(I_SchemaStorable_Impl const& object, String const& property,
                            int64_t fallback) const = 0;
  virtual String ReadString(I_SchemaStorable_Impl const& object, String const& property) const = 0;
  virtual String ReadLongText(I_SchemaStorable_Impl const& object, String const& property) const = 0;
  virtual int32_t ReadInt(I_SchemaStorable_Impl const& object, uint32_t code,
                          bool* found = nullptr) const = 0;
  virtual String ReadString(I_SchemaStorable_Impl const& object, uint32_t code) const = 0;

  // Writes give the object a schema id when it has none yet. `flag` is kept
  // for the system tables' own use and changes nothing here.
  virtual void WriteString(I_SchemaStorable_Impl& object, String const& property, String const* text,
                           bool flag = false) = 0;
  virtual void WriteInt(I_SchemaStorable_Impl& object, String const& property, int64_t value,
                        bool flag = false) = 0;
  virtual void WriteLongText(I_SchemaStorable_Impl& object, String const& property, String const& text,
                             bool flag = false) = 0;
  virtual void WriteString(I_SchemaStorable_Impl& object, uint32_t code, String const& text) = 0;
  virtual void WriteInt(I_SchemaStorable_Impl& object, uint32_t code, int64_t value) = 0;

  // Removes one property of the object (nothing when absent).
  virtual void DeleteStoredProperty(I_SchemaStorable_Impl& object, String const& property) = 0;
  // Removes the object's whole record and clears its schema id.
  virtual void RemoveDefinition(I_SchemaStorable_Impl& object) = 0;

  // The object's own named properties as stored (those of no attribute of
  // its kind), in stored order. A store that keeps every property by name
  // alone tells none apart: it answers nothing, and the object keeps the
  // properties it holds.
  virtual std::optional<std::vector<smart_ptr<I_Property>>> ReadStoredProperties(
      I_SchemaStorable_Impl const& object) const {
    (void)object;
    return std::nullopt;
  }
};

}  // namespace tqr
