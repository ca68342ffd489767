// A table's record buffer: the list of the table's fields and the record
// they currently show. Fields read and write their values through it; the
// table moves it from record to record.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

class I_Table;
class String;

using ArrayOfFields = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

class I_Record : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_Record;

  // The table the buffer belongs to; no reference added.
  virtual I_Table* get_Table() const = 0;
  // 0 while no record is current.
  virtual uint32_t get_RecID() const = 0;
  virtual void put_RecID(uint32_t record) = 0;

  virtual uint16_t get_FieldCount() const = 0;
  // The buffer's own list, no reference added.
  virtual ArrayOfFields const& get_Fields() const = 0;
  // Appends the field; a field already in the list stays where it is.
  virtual void AddField(smart_ptr<I_Field> field) = 0;
  virtual void RemoveField(I_Field const* field) = 0;
  // Whether `field` may take `newName`: false when another field of the
  // buffer already bears it or when `field` is not in the buffer.
  virtual bool RenameField(I_Field const* field, String const& newName) = 0;
  // The field's 1-based position among the buffer's fields; 0 when absent.
  virtual uint16_t get_FieldPosition(I_Field const* field) const = 0;

  // Keeps a value for the caller and answers it.
  virtual uint32_t put_Mark(uint32_t value) = 0;
  // A byte the caller keeps with the buffer's record map.
  virtual void put_Flag(uint8_t flag) = 0;
  virtual uint8_t get_Flag() const = 0;
};

}  // namespace tqr
