// A column of a join result seen as a source of values: row d (from 1) of
// the join holds, for each joined table, the record it joins (0 when it has
// none there); the column's value for d is the value of the record d holds
// for the joined table the column comes from, NULL where d holds none. A
// column that comes from no joined table is calculated: its values come from
// the calculator given, and without one it cannot be read.
//
// An index over such a column is built row by row through it (the join
// build): its keys are join rows, not records of a stored table.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/access/sorting/values_only_sort_source.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class Field_Imp;
class Index_Imp;

// The value of a calculated join column for a row.
using JoinRowCalculator = std::function<void(uint32_t row, I_Value& value)>;

class JoinColumnSortSource final : public ValuesOnlySortSource {
 public:
  // `joinColumn` is the position (from 1) of the joined table whose records
  // `column` reads; 0 for a calculated column.
  JoinColumnSortSource(smart_ptr<TableStorage_Join_Array> rows, smart_ptr<Field_Imp> column,
                       uint32_t joinColumn, JoinRowCalculator calculator = nullptr);

  smart_ptr<I_Value> get_ValueModel() const override;
  // A row may hold no record of the column's table.
  bool get_Nullable() const override { return true; }
  // The join's row count.
  uint32_t get_PhysicalRecordCount() const override;
  // A row outside the join raises ERR_TABLE_RECORD_NOT_FOUND; a calculated
  // column without its calculator ERR_FEATURE_NOT_SUPPORTED.
  void ReadRecordValue(uint32_t row, I_Value& value) override;
  smart_ptr<BitSet> FindNulls() override;
  // A join result lives only as long as its query.
  bool get_IsTemporary() const override { return true; }

 private:
  smart_ptr<TableStorage_Join_Array> mRows;
  smart_ptr<Field_Imp> mColumn;
  uint32_t mJoinColumn;
  JoinRowCalculator mCalculator;
};

// The join build: re-creates the index empty and inserts the key of each
// given row (every row without a set; rows outside the join are none of
// its), row by row in ascending order, NULL keys counted and not stored;
// then flushes it. Until the last row is in, the index refuses searches, and
// it stays so when the build fails.
void BuildJoinIndex(smart_ptr<I_SortSource> const& source, BitSet const* rows, Index_Imp& index);

}  // namespace tqr
