// One side of a link on values: the fields of one table, in pair order, that
// hold a key (or a pointer to one). A record's key is the tuple of its values
// in these fields. Two records of the two sides are linked when their tuples
// are equal part by part; a tuple with a NULL part names no record, since a
// NULL equals nothing.
//
// Every write of a tuple goes through one path that drops the record's old
// index key, stores the value and enters the new key, so each field's index
// matches its column afterwards; a write the index refuses puts the old value
// and key back before the error goes on. Nothing here takes the engine lock:
// the link operations hold it.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

using ValueTuple = std::vector<smart_ptr<I_Value>>;

// Where the NULLs of a tuple are.
enum ETupleNulls : int32_t { kTuple_NoNull, kTuple_AllNull, kTuple_SomeNull };
ETupleNulls NullsOf(ValueTuple const& tuple);

// Whether two tuples of one length are equal part by part by the comparison
// of values of any types; a NULL part makes them unequal.
bool TuplesEqual(ValueTuple const& a, ValueTuple const& b);
// TuplesEqual, and texts the same unit by unit: what a collation takes for
// equal ('def' and 'DEF' blind to case) is still another stored value.
bool TuplesSame(ValueTuple const& a, ValueTuple const& b);
// Whether a number or a date and time kept its value when it was converted
// into the other side's type: the ULONG 4294967295 holds the bits of the LONG
// -1, the LLONG 2^32 + 1 those of the LONG 1, 2.5 becomes the LONG 2, the
// LLONG 2^53 + 1 the DOUBLE 2^53 and a DATETIME at 10:00 the DATE of its day;
// none may find the records of the value it turned into. True for other
// values.
bool KeepsItsValue(I_Value const& value, I_Value const& converted);

class ValueSide {
 public:
  ValueSide() = default;
  // The fields (at least one, each answering I_FieldEx) must all belong to
  // one table; the side's table is the first field's. Throws xFieldError
  // ERR_FIELD_NOT_FOUND for a missing field.
  explicit ValueSide(std::vector<smart_ptr<I_Field>> fields);

  uint32_t get_Count() const { return static_cast<uint32_t>(mFields.size()); }
  // Position from 0.
  I_Field* get_Field(uint32_t position) const { return mFields[position].get(); }
  I_FieldEx& FieldEx(uint32_t position) const { return *mFieldsEx[position]; }
  std::vector<smart_ptr<I_Field>> const& get_Fields() const { return mFields; }
  // Null when the fields have no table.
  I_TableEx* get_Table() const { return mTable; }
  // Whether every field takes NULL.
  bool get_Nullable() const;
  // Whether some field's current value was changed since it was read.
  bool get_IsDirty() const;

  // Copies of the stored values of a record.
  ValueTuple Read(uint32_t recID) const;
  // Copies of the fields' current values.
  ValueTuple Current() const;
  // A NULL of each field's type.
  ValueTuple Nulls() const;
  // Each field's default value, a NULL of its type when it has none.
  ValueTuple Defaults() const;

  // The records whose stored tuple equals `tuple`; null when none does and
  // for a tuple with a NULL part.
  smart_ptr<I_Set> Find(ValueTuple const& tuple) const;
  bool Exists(ValueTuple const& tuple) const;
  // The records whose every field holds a value; null when none does.
  smart_ptr<I_Set> FindNotNulls() const;

  // Stores the tuple in a record, keeping the indexes; a record that is
  // the table's current one and is not being edited reloads its values.
  void Write(uint32_t recID, ValueTuple const& tuple) const;
  void Write(I_Set const& records, ValueTuple const& tuple) const;
  // Puts the tuple into the fields' current values, marked changed, for an
  // update of the current record to write.
  void PutCurrent(ValueTuple const& tuple) const;

 private:
  void WriteField(uint32_t position, uint32_t recID, I_Value const& value) const;

  std::vector<smart_ptr<I_Field>> mFields;
  std::vector<I_FieldEx*> mFieldsEx;  // the same objects' kernel faces
  I_TableEx* mTable = nullptr;        // not owning: the table holds its links
};

}  // namespace tqr
