#include "zkernel/sql/queries/result_cursors.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <typeinfo>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_on_values.h"
#include "zkernel/sql/queries/set_operation_rows.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/sessions/cursor_on_values.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {
namespace {

// The rows are cut to none: the columns they would have shown come from a
// table over the first row, and stay on an empty table of the database's
// own, which the cursor drops when it closes.
smart_ptr<I_Cursor> MakeEmptyCursorLike(SqlEnvironment& environment, smart_ptr<ArrayOfENodes> firstRow,
                                        std::vector<String> columnNames) {
  smart_ptr<ENodeRows> one(new ENodeRows(1));
  one->AddItem(std::move(firstRow));
  smart_ptr<TableOnENodes> shape(new TableOnENodes(smart_ptr<I_Database>(environment.get_Database()),
                                                   one.get(), String(), std::move(columnNames)));
  smart_ptr<I_Table> empty =
      environment.get_Database()->CreateTable(String(), kTblResultTable, kStorage_RAM, 0);
  for (uint16_t i = 1; i <= shape->get_FieldCount(); ++i) {
    smart_ptr<I_Field> column = shape->get_Field(i);
    const uint32_t type = column->get_Type();
    empty->CreateField(column->get_Name(), type, 0, CopiedColumnProperties(type, *column));
  }
  smart_ptr<Cursor> cursor(new Cursor(environment.mSqlDatabase, empty, kCursor_Client, kLock_NoLocks,
                                      kDirection_Random, environment.mQueryText));
  cursor->put_OwnsTable(empty);
  return smart_ptr<I_Cursor>(cursor.get());
}

// A query may show two columns of one name (a.s and b.s, or one alias
// given twice), which a table cannot hold: a later one takes the suffix of
// its position, as a column copied into a table that has its name does. A
// view's query is refused instead, as its other results are.
void MakeNamesDistinct(std::vector<String>& names, String const& view) {
  TakenColumnNames taken;
  for (size_t i = 0; i < names.size(); ++i) {
    String& name = names[i];
    if (name.isEmpty()) name = TableOnValues_imp::DefaultColumnName(static_cast<uint32_t>(i + 1));
    if (!view.isEmpty() && taken.Contains(name))
      throw xViewError(ERR_VIEW_COLUMN_NAME_NOT_UNIQUE, view.c_str(), name.c_str());
    name = taken.TakeUnique(std::move(name), static_cast<uint32_t>(i + 1));
  }
}

}  // namespace

smart_ptr<I_Cursor> MakeCursorOnRows(SqlEnvironment& environment, smart_ptr<ArrayOfENodeRows> rows,
                                     std::vector<String> columnNames, smart_ptr<ArrayOfENodes> firstRow) {
  MakeNamesDistinct(columnNames, environment.mViewRefusingRepeatedNames);
  if (rows->get_Count() == 0 && firstRow && environment.get_Database())
    return MakeEmptyCursorLike(environment, std::move(firstRow), std::move(columnNames));
  return smart_ptr<I_Cursor>(new CursorOnValues(environment.mSqlDatabase, std::move(rows),
                                                environment.mQueryText, std::move(columnNames),
                                                std::move(firstRow)));
}

void CheckWrittenColumnNames(std::vector<String> const& names, String const& view) {
  TakenColumnNames taken;
  for (size_t i = 0; i < names.size(); ++i) {
    String const name =
        names[i].isEmpty() ? TableOnValues_imp::DefaultColumnName(static_cast<uint32_t>(i + 1)) : names[i];
    if (!names[i].isEmpty() && !IsValidSchemaName(name)) throw xFieldError(ERR_FIELD_BAD_NAME, name.c_str());
    if (view.isEmpty() && taken.Contains(name)) throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
    taken.Add(name);
  }
}

smart_ptr<Cursor> MakeCursorOwningTable(SqlEnvironment& environment, smart_ptr<I_Table> result,
                                        Node_Explain* explain) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  smart_ptr<Table_Indirect> rows(new Table_Indirect(smart_ptr<Table>(dynamic_cast<Table*>(result.get())),
                                                    String(), database->GetNextTableID(true),
                                                    kTableStorage_ArraySet));
  rows->AddAllBaseFields();
  rows->put_Filter(nullptr, nullptr);
  smart_ptr<Cursor> cursor(new Cursor(
      environment.mSqlDatabase, smart_ptr<I_Table>(rows.get()), environment.mCursorLocation, kLock_NoLocks,
      environment.mCursorDirection, environment.mQueryText, smart_ptr<Node_Explain>(explain)));
  cursor->put_OwnsTable(result);
  return cursor;
}

smart_ptr<Cursor> MakeCursorOwningCopy(SqlEnvironment& environment, I_Table& shown, String const& view,
                                       Node_Explain* explain) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database) throw xInternalError(ERR_INTERNAL_ERROR, "A copy of a result without a database");
  smart_ptr<I_Table> copy = CreateTemporaryResultTable(&shown, *database);
  try {
    BuildSetResultColumns(shown, shown, *copy, view);
    CopySetRows(shown, *copy);
  } catch (...) {
    database->DropTable(copy);
    throw;
  }
  return MakeCursorOwningTable(environment, copy, explain);
}

uint32_t RecordCountOf(I_Cursor const* cursor) {
  return cursor ? cursor->get_RecordCount() : 0;
}

void InitResultCursor(I_Cursor& cursor, bool force) {
  // Each statement's cursor passes here: the common exact class answers
  // without a cast searching the cursor's class tree.
  auto* own =
      typeid(cursor) == typeid(Cursor) ? static_cast<Cursor*>(&cursor) : dynamic_cast<Cursor*>(&cursor);
  if (own) own->Init(force);
}

}  // namespace tqr::zsql
