#include "zkernel/sql/queries/node_query_tref.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_ref.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_QueryTRef::Node_QueryTRef(smart_ptr<Node_TableRef> tableRef) : mTableRef(std::move(tableRef)) {}

Node_QueryTRef::Node_QueryTRef(Node_QueryTRef const& other) : I_Unknown(other), Node_QueryExpr(other) {
  GetNodeCloneRegistries().CloneParsedNode(mTableRef, other.mTableRef.get());
}

smart_ptr<I_Node> Node_QueryTRef::Clone() const {
  return new Node_QueryTRef(*this);
}

smart_ptr<Node_SelectList> Node_QueryTRef::get_SelectList() const {
  auto* item = dynamic_cast<Node_Table_NonJoin*>(mTableRef.get());
  return item && item->mSubquery ? item->mSubquery->get_SelectList() : nullptr;
}

void Node_QueryTRef::ResetCachedResults() {
  if (mTableRef) mTableRef->ResetCachedResults();
}

void Node_QueryTRef::PrintBody(I_OStream& stream) {
  PrintNodeText(stream, "QueryTableRef");
  stream.IndentRight();
  if (mTableRef) mTableRef->Print(stream);
  stream.IndentLeft();
}

void Node_QueryTRef::DoPreprocessSql(SqlEnvironment& environment) {
  if (mTableRef) mTableRef->PreprocessSql(environment);
}

void Node_QueryTRef::DoExecuteSql(SqlEnvironment& environment, Node_Explain* explain) {
  if (!mTableRef) return;
  mTableRef->Execute(environment, explain);
  if (environment.mResultCursor || !mTableRef->mTable) return;
  smart_ptr<Table_Indirect> rows(dynamic_cast<Table_Indirect*>(mTableRef->mTable.get()));
  if (!rows) {
    smart_ptr<Table> base(dynamic_cast<Table*>(mTableRef->mTable.get()));
    if (!base) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A query over this kind of table reference");
    I_DatabaseEx* database = base->get_DatabaseEx();
    // A join's rows are rows of record ids, one per joined table: they are
    // shown as join rows, not read as records of the join's table.
    uint32_t const kind = dynamic_cast<Table_Join*>(base.get()) ? kTableStorage_Join : kTableStorage_ArraySet;
    rows = new Table_Indirect(base, String(), database ? database->GetNextTableID(true) : -1, kind);
    rows->AddAllBaseFields();
    rows->put_Filter(nullptr, explain);
  }
  environment.mResultCursor = smart_ptr<I_Cursor>(
      new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(rows.get()), environment.mCursorLocation,
                 environment.mLockType, environment.mCursorDirection, environment.mQueryText,
                 smart_ptr<Node_Explain>(explain)));
  if (auto* item = dynamic_cast<Node_Table_NonJoin*>(mTableRef.get()))
    item->put_DerivedShownBy(environment.mResultCursor);
}

}  // namespace tqr::zsql
