// A table's record buffer: the list of the table's fields in their order
// (the RecID and OID pseudo-fields first, then the user's), an index of
// those fields by name, and the record they currently show. The buffer holds
// no values: each field keeps its current value, its saved value and its
// change mark; the buffer decides which fields take part in a read or a
// write and in which order. It takes no lock: its callers hold the engine
// lock.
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
  // Fields, the RecID and OID pseudo-fields included.
  virtual uint16_t get_FieldCount() const = 0;
  // 0 while no record is current.
  virtual uint32_t get_RecID() const = 0;
  // Callers check the record exists first, and load it afterwards.
  virtual void put_RecID(uint32_t record) = 0;
  // Whether the name index tells letter case apart; a change re-indexes.
  virtual void put_IdentsCaseSensitive(bool sensitive) = 0;
  virtual bool get_IdentsCaseSensitive() const = 0;

  // By name under the index's case rule; null when none. No reference added.
  virtual I_Field* FindField(String const& name) const = 0;
  // By 1-based position; null outside 1..count. No reference added.
  virtual I_Field* get_Field(uint16_t position) const = 0;
  // The buffer's own list, no reference added.
  virtual ArrayOfFields const& get_Fields() const = 0;
  // Appends the field under its name (a field with an empty name stays out
  // of the name index); a field already in the list stays where it is.
  virtual void AddField(smart_ptr<I_Field> field) = 0;
  // Stores the field at a position, releasing the one there; the name index
  // does not change (ReplaceField keeps it in step).
  virtual void put_Field(smart_ptr<I_Field> field, uint16_t position) = 0;
  // Removes the field at the position (1..count) as RemoveField does; the
  // position, or 0 when it lies outside.
  virtual uint16_t RemoveFieldAt(uint16_t position) = 0;
  // Takes the field out of the name index and, when it is in the list, out
  // of the list, renumbering the fields behind it; the position it had, or 0.
  virtual uint16_t RemoveField(I_Field const* field) = 0;
  // The new field takes the old one's position, index and place in the
  // name index.
  virtual void ReplaceField(I_Field* oldField, smart_ptr<I_Field> newField) = 0;
  // The field's 1-based position among the buffer's fields; 0 when absent.
  virtual uint16_t get_FieldPosition(I_Field const* field) const = 0;
  // Puts every field at the position its index names; leaves the order as
  // it is when an index lies outside 1..count.
  virtual void SortFields() = 0;
  // Called by the field before it takes `newName`: moves its entry in the
  // name index. True when the field was entered under the new name.
  virtual bool RenameField(I_Field const* field, String const& newName) = 0;
  // Throws xFieldError ERR_FIELD_NAME_NOT_UNIQUE naming a field when two
  // names of the index are equal under the given case rule.
  virtual void CheckFieldNamesUnique(bool caseSensitive) const = 0;

  // Blanks every field behind the RecID and OID pseudo-fields.
  virtual void SetBlank(EValueAccess access) = 0;
  // Reads the current record into the fields of `fields` (null: the
  // buffer's own).
  virtual void LoadRecord(ArrayOfFields const* fields) = 0;
  // Reads the stored values of the unchanged fields into their saved values,
  // so that every field's saved value holds the stored record.
  virtual void LoadOldValues(ArrayOfFields const* fields) = 0;
  // Writes the fields' values as the current record.
  virtual void StoreNewRecord() = 0;
  // Undoes a failed StoreNewRecord.
  virtual void CancelNewRecord() = 0;

  // Keeps a value for the caller and answers it.
  virtual uint32_t put_Mark(uint32_t value) = 0;
  // A byte the caller keeps with the buffer's record map.
  virtual void put_Flag(uint8_t flag) = 0;
  virtual uint8_t get_Flag() const = 0;
};

}  // namespace tqr
