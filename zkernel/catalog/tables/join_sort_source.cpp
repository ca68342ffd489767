#include "zkernel/catalog/tables/join_sort_source.h"

#include <string>
#include <utility>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

JoinColumnSortSource::JoinColumnSortSource(smart_ptr<TableStorage_Join_Array> rows,
                                           smart_ptr<Field_Imp> column, uint32_t joinColumn,
                                           JoinRowCalculator calculator)
    : mRows(std::move(rows)),
      mColumn(std::move(column)),
      mJoinColumn(joinColumn),
      mCalculator(std::move(calculator)) {
  if (!mRows || !mColumn) throw xTableError(ERR_TABLE_ERROR, "a join column source needs rows and a column");
  if (mJoinColumn > mRows->get_TableCount())
    throw xTableError(ERR_TABLE_ERROR, "a join column of a table the join does not hold");
}

smart_ptr<I_Value> JoinColumnSortSource::get_ValueModel() const {
  return mColumn->get_Value();
}

uint32_t JoinColumnSortSource::get_PhysicalRecordCount() const {
  return mRows->get_RecordCount();
}

void JoinColumnSortSource::ReadRecordValue(uint32_t row, I_Value& value) {
  if (row == 0 || row > mRows->get_RecordCount())
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, std::to_string(row), "join");
  if (mJoinColumn == 0) {
    if (!mCalculator)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                          "Values of a calculated join column without its expression");
    mCalculator(row, value);
    return;
  }
  uint32_t const recID = mRows->get_RowItem(row - 1, mJoinColumn - 1);
  if (recID == 0)
    value.put_IsNull(true);
  else
    mColumn->ReadValueInto(recID, value);
}

smart_ptr<BitSet> JoinColumnSortSource::FindNulls() {
  uint32_t const count = mRows->get_RecordCount();
  smart_ptr<BitSet> nulls;
  smart_ptr<I_Value> work = get_ValueModel()->Clone(true);
  for (uint32_t row = 1; row <= count; ++row) {
    ReadRecordValue(row, *work);
    if (!work->get_IsNull()) continue;
    if (!nulls) nulls = new BitSet(count);
    nulls->Append(row);
  }
  return nulls;
}

void BuildJoinIndex(smart_ptr<I_SortSource> const& source, BitSet const* rows, Index_Imp& index) {
  if (!source) return;
  index.Create();
  // Until the last row is in, searches would miss rows.
  index.put_IsValid(false);
  uint32_t const count = source->get_PhysicalRecordCount();
  smart_ptr<I_Value> work = source->get_ValueModel()->Clone(true);
  auto add = [&](uint32_t row) {
    source->ReadRecordValue(row, *work);
    index.InsertKey(*work, row);
  };
  if (rows) {
    smart_ptr<I_SetIterator> walk = rows->MakeNewIterator();
    for (bool more = walk && walk->First(); more; more = walk->Next())
      if (**walk >= 1 && **walk <= count) add(**walk);
  } else {
    for (uint32_t row = 1; row <= count; ++row) add(row);
  }
  index.Flush();
  index.put_IsValid(true);
}

}  // namespace tqr
