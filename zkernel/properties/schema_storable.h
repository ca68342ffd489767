// The schema-storage mix-in of schema objects, as far as the objects of this
// folder need it: a definition store that puts and gets values by numeric
// property id, and whether the owning database is read-only. The schema
// objects attach the store when they are stored with a database.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

inline constexpr uint32_t kIID_I_SchemaStorable = 1952;

// One object's definition in its database's schema.
class I_SchemaStorage {
 public:
  virtual ~I_SchemaStorage() = default;
  virtual void PutString(uint32_t id, String const& value) = 0;
  virtual void PutLong(uint32_t id, int32_t value) = 0;
  virtual void PutLongText(uint32_t id, String const& value) = 0;
  // Empty when the id holds nothing of that kind.
  virtual String GetString(uint32_t id) const = 0;
  virtual String GetLongText(uint32_t id) const = 0;
  // The database the definition belongs to is read-only.
  virtual bool get_IsReadOnly() const = 0;

 protected:
  I_SchemaStorage() = default;
  I_SchemaStorage(I_SchemaStorage const&) = default;
  I_SchemaStorage& operator=(I_SchemaStorage const&) = default;
};

class I_SchemaStorable_Impl {
 public:
  I_SchemaStorable_Impl(smart_ptr<I_PropertyContainer> properties, uint32_t code)
      : mProperties(std::move(properties)), mCode(code) {}
  virtual ~I_SchemaStorable_Impl() = default;
  I_SchemaStorable_Impl(I_SchemaStorable_Impl const&) = delete;
  I_SchemaStorable_Impl& operator=(I_SchemaStorable_Impl const&) = delete;

  uint32_t get_Code() const { return mCode; }
  // Not owned; null while the object is not stored with a database.
  I_SchemaStorage* get_SchemaStorage() const { return mStorage; }
  void put_SchemaStorage(I_SchemaStorage* storage) { mStorage = storage; }
  bool get_IsStoredWithReadOnlyDatabase() const { return mStorage && mStorage->get_IsReadOnly(); }

  // Write and read the object's definition through the storage; nothing
  // happens without one.
  virtual void WriteDefinition() = 0;
  virtual void ReadDefinition() = 0;

 private:
  smart_ptr<I_PropertyContainer> mProperties;
  uint32_t mCode;
  I_SchemaStorage* mStorage = nullptr;
};

}  // namespace tqr
