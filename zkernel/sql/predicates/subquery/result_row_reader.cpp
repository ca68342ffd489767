#include "zkernel/sql/predicates/subquery/result_row_reader.h"

#include <span>
#include <type_traits>

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::zsql {
namespace {

// The types whose item a column reads by itself: a number of fixed size.
bool IsPlainNumberType(uint32_t type) {
  return type >= kTypeByte && type <= kTypeDouble;
}

}  // namespace

bool IsWholeNumberType(uint32_t type) {
  return type >= kTypeByte && type <= kTypeULLong;
}

ResultRowReader::ResultRowReader(I_Cursor& cursor) : mCursor(cursor), mColumns(cursor.get_FieldCount()) {
  if (ReadsByRecord(cursor)) return;
  mFields.resize(mColumns);
  for (uint16_t c = 1; c <= mColumns; ++c) {
    smart_ptr<I_Field> field = cursor.get_Field(c);
    if (field && !IsBlobLikeType(field->get_Type())) mFields[c - 1] = std::move(field);
  }
  mCells.resize(mColumns);
}

bool ResultRowReader::ReadsByRecord(I_Cursor& cursor) {
  smart_ptr<I_Table> table = cursor.get_Table();
  auto* result = dynamic_cast<Table_Indirect*>(table.get());
  if (!result || result->get_IsJoin() || !result->get_CalculatedFields().empty() || result->get_ForceRead())
    return false;
  Table* base = result->get_BaseTable().get();
  if (!base || base->get_IsIndirect() || base->get_ForceRead()) return false;
  std::vector<I_FieldEx*> faces;
  std::vector<smart_ptr<I_Value>> cells;
  for (uint16_t c = 1; c <= mColumns; ++c) {
    smart_ptr<I_Field> column = result->get_Field(c);
    if (!column || !result->get_BaseFieldOf(column.get()) || !IsPlainNumberType(column->get_Type()))
      return false;
    auto* face = static_cast<I_FieldEx*>(column->QueryInterface(I_FieldEx::kInterfaceId));
    smart_ptr<I_Value> value = column->get_Value();
    if (!face || !value) return false;
    faces.push_back(face);
    cells.push_back(value->Clone(true));
  }
  smart_ptr<I_Set> records = result->SelectAllRecordIDs();
  smart_ptr<I_SetIterator> walk = records ? records->MakeNewIterator() : nullptr;
  if (!walk) return false;
  // What a load of each row would check first: the rows are the base's
  // records, read only with its key.
  base->ThrowIfNoValidKey();
  result->ThrowIfNoValidKey();
  mFaces = std::move(faces);
  mCells = std::move(cells);
  mRecords = std::move(walk);
  mRecordSet = std::move(records);
  mTable = std::move(table);
  DirectColumn column;
  if (mColumns == 1 && IsWholeNumberType(mCells.front()->get_Type()) &&
      GetStoredColumn(result->get_BaseFieldOf(result->get_Field(1).get()), column) &&
      IsWholeNumberType(column.mType))
    mWholeNumbers = column;
  return true;
}

std::optional<ResultRowReader::WholeNumberSearch> ResultRowReader::SearchWholeNumbers(
    __int128 probe, std::array<bool, 3> const& decides) {
  if (!mWholeNumbers) return std::nullopt;
  std::optional<ScanRecords> scan;
  if (auto const* bits = dynamic_cast<BitSet const*>(mRecordSet.get()))
    scan.emplace(bits->get_Bits());
  else if (auto const* listed = dynamic_cast<ArraySet const*>(mRecordSet.get()))
    scan.emplace(std::span<uint32_t const>(listed->begin(), listed->end()));
  else
    return std::nullopt;
  StGlobalEngineLock lock;
  WholeNumberSearch search;
  ColumnRuns runs(*mWholeNumbers);
  ScanStretch stretch;
  while (!search.mDecided && scan->Next(stretch)) {
    runs.Load(stretch);
    WithColumnType(mWholeNumbers->mType, [&]<class T>() {
      if constexpr (std::is_integral_v<T>) {
        char const* const items = runs.get_Items();
        bool const anyNull = runs.get_AnyNull();
        for (size_t i = 0; i < stretch.mCount; ++i) {
          uint32_t const record = stretch.Record(i);
          if (anyNull && runs.IsNull(record)) {
            search.mSawNull = true;
            continue;
          }
          __int128 const item = ItemAt<T>(items, record - stretch.mFirst);
          if (decides[probe < item ? 0 : (probe == item ? 1 : 2)]) {
            search.mDecided = true;
            return;
          }
        }
      }
    });
  }
  return search;
}

bool ResultRowReader::First() {
  mCellsRead = false;
  if (!mRecords) return mCursor.FirstRecord();
  return mRecords->First();
}

bool ResultRowReader::Next() {
  mCellsRead = false;
  if (!mRecords) return mCursor.NextRecord();
  return mRecords->Next();
}

std::vector<smart_ptr<I_Value>> const& ResultRowReader::get_Cells() {
  if (mCellsRead) return mCells;
  mCellsRead = true;
  if (!mRecords) {
    for (uint16_t c = 0; c < mColumns; ++c)
      mCells[c] = mFields[c] ? mFields[c]->get_Value() : CopyFieldValue(mCursor, c + 1);
    return mCells;
  }
  StGlobalEngineLock lock;
  uint32_t const record = **mRecords;
  for (uint16_t c = 0; c < mColumns; ++c) mFaces[c]->ReadValueInto(record, *mCells[c]);
  return mCells;
}

}  // namespace tqr::zsql
