// The rows of UNION, EXCEPT and INTERSECT [ALL]: the result's columns made
// from the two operands' columns, and the rows each operation keeps.
//
// The operands are read into copies of their values and sorted there: an
// operand's own table (which may be a cursor its caller still reads, or an
// indirect table over a stored table) is never reordered. Rows compare column
// by column with SmartCompare, a NULL equal to a NULL and below every value;
// the first unequal column decides.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

// One row's values in column order; null stands for NULL.
using SetRow = std::vector<smart_ptr<I_Value>>;
using SetRows = std::vector<SetRow>;

enum class SetOperationKind : uint8_t { kUnion, kExcept, kIntersect };

// Negative, zero or positive as `left` sorts before, with or after `right`.
int CompareSetRows(SetRow const& left, SetRow const& right);

// Every row of the table from its first record, as copies of the values; a
// text whose column compares otherwise than `result`'s column, a number of
// another type than that column's, a number or a date under a text column,
// and a plain value under a VARIANT column is read as a value of that column, an array with that column's
// items type at its own size, so that both operands' rows compare alike and as the result shows them. A
// VARIANT beside `other`'s column of numbers holds each number that column's type holds exactly as that type.
SetRows ReadSetRows(I_Table& table, I_Table& other, I_Table& result);

// The type of a result column over columns of value types `left` and
// `right`, as BuildSetResultColumns makes it; `leftBlobLike` tells that the
// left one holds raw bytes.
uint32_t SetColumnType(uint32_t left, uint32_t right, bool leftBlobLike);

// One column in `result` per column pair, named as the left one, of the
// type both sides fit: Date with Time gives DateTime, an array on either
// side an array of its items (the other side's values may only be NULL,
// else xFieldError ERR_FIELD_CANT_BE_CREATED names the position and both
// types), Text on either side Text, a BLOB-like column against another
// type BLOB, two columns of one enumerated type that type, other
// enumerations String, otherwise the larger type code; RecID becomes ULong,
// OID LLong; lengths and segment sizes take the larger; a column whose two
// operand columns share one collation compares as they do. A column that
// is BLOB-like on one side only is refused: xFieldError
// ERR_FIELD_CANT_BE_CREATED with its position. A repeated name takes a
// suffix, or, when `view` names the view whose query this is, is refused
// with ERR_VIEW_COLUMN_NAME_NOT_UNIQUE.
void BuildSetResultColumns(I_Table& left, I_Table& right, I_Table& result, String const& view);

// The rows the operation keeps, in the order they are written: UNION ALL
// the left rows then the right ones; every other form sorts copies of both
// and merges them. Without ALL each row at most once; EXCEPT ALL keeps a left
// row as often as it outnumbers its equals on the right, INTERSECT ALL as
// often as the smaller count.
SetRows CombineSetRows(SetOperationKind kind, bool all, SetRows left, SetRows right);

// Appends the rows to the table, column i from value i, an array at its
// own size.
void WriteSetRows(I_Table& table, SetRows const& rows);

// Appends every row of `source` to `target` one record at a time, so that
// no more than one row is held outside the two tables; a cancelled
// statement stops it between two records (xInterruptError). A row's array
// keeps its size and items type, which a computed column gives each row
// its own of, where the column it lands in was made from one row's.
void CopySetRows(I_Table& source, I_Table& target);

}  // namespace tqr::zsql
