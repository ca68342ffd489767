#include "zkernel/sql/queries/node_query_table.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

smart_ptr<I_Node> Node_QueryTable::Clone() const {
  return new Node_QueryTable(*this);
}

uint16_t Node_QueryTable::get_ColumnCount() const {
  return mTable ? mTable->get_FieldCount() : 0;
}

Node_QueryExpr::SingleColumn Node_QueryTable::get_SingleColumn() const {
  if (!mTable || mTable->get_FieldCount() != 1) return {};
  smart_ptr<I_Field> field = mTable->get_Field(1);
  if (!field) return {};
  return {FieldTypeToResultType(field->get_Type()), field->get_Type() == kTypeULLong};
}

void Node_QueryTable::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "QueryTable");
  stream.IndentRight();
  if (!mTableName.isEmpty()) PrintNodeText(stream, mTableName);
  stream.IndentLeft();
}

void Node_QueryTable::DoPreprocessSql(SqlEnvironment& environment) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  mTable = database && !mTableName.isEmpty() ? smart_ptr<I_Table>(database->FindTable(mTableName)) : nullptr;
  if (!mTable) throw xTableError(ERR_TABLE_NOT_FOUND, mTableName.c_str());
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable)));
}

void Node_QueryTable::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Table> base(dynamic_cast<Table*>(mTable.get()));
  if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "TABLE over this kind of table");
  I_DatabaseEx* database = base->get_DatabaseEx();
  smart_ptr<Table_Indirect> rows(new Table_Indirect(
      base, String(), database ? database->GetNextTableID(true) : -1, kTableStorage_ArraySet));
  rows->AddAllBaseFields();
  rows->put_Filter(nullptr, nullptr);
  environment.mResultCursor = smart_ptr<I_Cursor>(
      new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(rows.get()), environment.mCursorLocation,
                 environment.mLockType, environment.mCursorDirection, environment.mQueryText,
                 smart_ptr<Node_Explain>(explain)));
}

}  // namespace tqr::zsql
