// A table as the foundation sees it: its fields, creating fields, walking its
// records and adding records. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_PropertyContainer;

class I_Table : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 2001;

  // Throws an xException when the field cannot be created (duplicate name,
  // bad options). `options` may be null.
  virtual smart_ptr<I_Field> CreateField(const String& name, uint32_t typeCode, uint16_t flags,
                                         smart_ptr<I_PropertyContainer> options) = 0;
  virtual uint16_t get_FieldCount() const = 0;
  // Position counts from 1; null when the table has no field there. The
  // table keeps its fields alive, so callers may keep the plain pointer.
  virtual smart_ptr<I_Field> get_Field(uint16_t position) const = 0;

  virtual const String& get_Name() const = 0;
  // With true, fields that cannot be read are passed over instead of raising.
  virtual void put_ForceRead(bool force) = 0;
  virtual bool get_ForceRead() const { return false; }
  // Each moves to a record and answers true when one became current.
  virtual bool FirstRecord() = 0;
  virtual bool NextRecord() = 0;
  // Empties the current values of the fields before they are set.
  virtual void SetBlank(EValueAccess access) = 0;
  // Adds the current values as a new record; returns its RecID.
  virtual uint32_t AddRecord() = 0;
};

}  // namespace tqr
