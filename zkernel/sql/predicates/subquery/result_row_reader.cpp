#include "zkernel/sql/predicates/subquery/result_row_reader.h"

#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::zsql {
namespace {

// The types whose item a column reads by itself: a number of fixed size.
bool IsPlainNumberType(uint32_t type) {
  return type >= kTypeByte && type <= kTypeDouble;
}

}  // namespace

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
  mTable = std::move(table);
  return true;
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
