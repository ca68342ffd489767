// A table's field as the foundation sees it: its description, its value for
// the current record and the setting of that value. The kernel implements it.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Value;
class I_PropertyContainer;
class String;

// Creation flags of I_Table::CreateField.
inline constexpr uint16_t kFieldFlagNullable = 0x0001;

// How a field's current value is taken: for a record to add or to update.
enum EValueAccess : int32_t {
  kValueAccess_Undefined = 0,
  kValueAccess_ForAdd = 1,
  kValueAccess_ForUpdate = 2
};

class I_Field : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 601;

  // The value type code (23 BLOB and 25 Picture among them).
  virtual uint32_t get_Type() const = 0;
  // The field's own value object for the current record, not a copy.
  virtual smart_ptr<I_Value> get_Value() const = 0;

  virtual const String& get_Name() const = 0;
  virtual bool get_Nullable() const = 0;
  // True for a calculated field.
  virtual bool get_IsMethod() const = 0;
  virtual uint32_t get_MaxLength() const = 0;
  // True for a field whose value the table assigns.
  virtual bool get_Identity() const = 0;
  // The field's options; may be null.
  virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;
  // The current record's value is NULL.
  virtual bool get_IsNull() const = 0;
  // Converts the value into the field's current value.
  virtual void put_Value(smart_ptr<I_Value> value) = 0;
};

}  // namespace tqr
