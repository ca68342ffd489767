// The record-update routines that UPDATE, UPSERT and (later) MERGE share: a
// SET list bound to a table's fields, written into the table's current
// record, and the statement-level trigger groups a statement fires around
// its rows.
//
// A SET pair names a field, optionally one element of an Array field (the
// element's 1-based index), and the expression of its new value. Pairs are
// written in their order, each into a copy of the field's value that the
// field then takes; a later pair reads what an earlier one wrote.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {
class I_OStream;
class Table;
}  // namespace tqr

namespace tqr::zsql {

class SqlEnvironment;

struct SetPair {
  smart_ptr<I_Field> field;
  // The element's index expression; null for the whole field.
  smart_ptr<I_ENode> index;
  smart_ptr<I_ENode> value;
};

// The prepared form of a SET list: the target table and its pairs.
struct stateSqlUpdate {
  smart_ptr<I_Table> table;
  std::vector<SetPair> pairs;
};

// Prints a SET list as EXPLAIN and the statement dumps show it: "=", the
// target and the value for each pair ("NUL" for a missing one).
void PrintSetList(I_OStream& stream, ArrayOfENodes* targets, ArrayOfENodes* values);

// The SET list's targets resolved against the table: one pair per target,
// its element index prepared, its value still empty. A target that names no
// field of the table calls `refuse`, which throws; a calculated field is
// xFieldError ERR_FIELD_IS_CALCULATED.
std::vector<SetPair> ResolveSetTargets(ArrayOfENodes& targets, smart_ptr<I_Table> const& table,
                                       SqlEnvironment& environment, void (*refuse)());

// Writes the pairs into the current record of the table and updates it with
// its row-level triggers, constraints and indexes (not the statement-level
// triggers: the statement fires those once). xDBError ERR_DB_READ_ONLY on a
// read-only database; xValueError ERR_ARRAY_VALUE_BOUNDARY for an element
// index of 0 or beyond the array; a NULL into a field that allows none is
// xConstraintError ERR_CONSTRAINT_NOT_NULL_VIOLATION.
void UpdateCurrentRecord(Table& table, std::vector<SetPair> const& pairs);
inline void UpdateCurrentRecord(Table& table, stateSqlUpdate const& state) {
  UpdateCurrentRecord(table, state.pairs);
}

// Evaluates `node` into the field's value `target` (a value of the field's
// type) for record 0, cut to the column's maximum length, refusing a NULL
// that the field does not allow. The DEFAULT marker gives the field's
// default (NULL without one, the blank of its type on a NOT NULL column).
// A number that the field's integer type cannot hold is refused
// (xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE), never stored wrapped.
// `forSomeRecord` false tells a value that no record takes, whose NULL then
// breaks no NOT NULL.
void EvaluateIntoFieldValue(I_Field& field, I_Value& target, I_ENode* node, bool forSomeRecord = true);
// The node a column takes for `node`, into a value of `target`: a query in
// parentheses of a hexadecimal literal gives its cell, which reads as the
// literal; bytes without a number (a binary column's, a bound value's, a
// variable's) into a number are refused (xDataSQLError
// ERR_CONVERT_NOT_ALLOWED).
I_ENode* AsGivenValue(I_ENode* node, VALUE_CATEGORY target);
bool IsNumberCategory(VALUE_CATEGORY category);
// As EvaluateIntoFieldValue, for a node that the caller knows is no DEFAULT
// marker: a row's values, which the insert has already sorted out.
void EvaluateGivenIntoFieldValue(I_Field& field, I_Value& target, I_ENode* node, bool forSomeRecord = true);
// Refuses a NULL that the field does not allow: xConstraintError
// ERR_CONSTRAINT_NOT_NULL_VIOLATION naming the field and its table.
[[noreturn]] void RefuseNullFor(I_Field const& field);
// The node's number into `target`, a value of an integer type, refused as
// above when the type cannot hold it (a text is read whole); false, with
// nothing done, when `target` is no integer of a fixed width.
bool EvaluateIntoIntegerValue(I_Value& target, I_ENode& node);
// The node's amount into `target`, a MONEY value, refused (xDataSQLError
// ERR_NUMERIC_VALUE_OUT_OF_RANGE) beyond its range; false, with nothing
// done, for any other target.
bool EvaluateIntoMoneyValue(I_Value& target, I_ENode& node);
// A column default's node into `target`, a value of the field's type: a
// number as the column takes it (a text is read whole), an array as an
// INSERT gives it, of the column's item count, anything else grown to hold it.
void EvaluateDefaultIntoValue(I_Field const& field, I_Value& target, I_ENode& node);
// Refuses (xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE) a finite number
// beyond a FLOAT's range, which would be kept as infinity.
void CheckFitsFloat(double number);
// Refuses (xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE) a number that the
// field's integer type cannot hold, and (ERR_CONVERT_NOT_ALLOWED) a value
// that is no array for an array field; any other value passes.
void CheckValueFitsField(I_Field const& field, I_Value const& value);
// The value as the field takes it, refused as above; a text into an integer
// field becomes the number it states, read whole.
smart_ptr<I_Value> ValueFittingField(I_Field const& field, smart_ptr<I_Value> const& value);
// Refuses as CheckValueFitsField does a text whose number (read whole:
// blanks, a sign and every digit) the range cannot hold; a text without a
// number passes.
void CheckIntegerTextFits(String const& text, IntegerRange const& range);
// Whether the value is the DEFAULT marker (SET f = DEFAULT), which is told
// for each record and never prepared. Refused (xFeatureError) for an array
// element and a raw-data field.
bool IsDefaultMarker(I_ENode const* node);

// Writes the expression's value into a raw-data field: NULL, or its bytes.
void WriteBlobValue(I_Field& field, I_ENode& node);

// The statement-level trigger group of the event and time on the table (a
// table kind without trigger slots has none); fired with record 0 when
// present and active.
smart_ptr<I_Trigger> GetTriggerGroup(I_Table& table, uint16_t event, TriggeredTime time);
void FireTriggerGroup(I_Table& table, uint16_t event, TriggeredTime time);

// Refuses a change the client handler of the calling thread does not allow
// (xConnectionError ERR_CONNECTION_OPERATION_REFUSED with the operation's
// text and the table's name); nothing without a client handler.
void CheckChangePrivilege(I_Table const& table, uint32_t privilege, char16_t const* operation);

// The same for a change through a view, asked of the statement's database
// (a view's temporary table is no object the handler knows), with the
// database's name in the refusal.
void CheckViewChangePrivilege(SqlEnvironment& environment, uint32_t privilege, char16_t const* operation);

// Leaves the table's record buffer as no statement has filled it: each
// field NULL and none marked changed. A failed statement calls it, so that
// the values and marks of the row it could not write reach no later change.
void ClearRecordBuffer(I_Table& table);

// The base table a data-change statement writes; xFeatureError for a table
// kind the statements do not change.
Table& ChangeTarget(smart_ptr<I_Table> const& table, char const* statement);

}  // namespace tqr::zsql
