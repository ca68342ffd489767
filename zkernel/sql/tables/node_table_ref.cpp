#include "zkernel/sql/tables/node_table_ref.h"

#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_Table_NonJoin::Node_Table_NonJoin(String qualifier, String name, String alias)
    : mQualifier(std::move(qualifier)), mName(std::move(name)), mAlias(std::move(alias)) {}

Node_Table_NonJoin::Node_Table_NonJoin(String alias, smart_ptr<Node_QueryExpr> subquery)
    : mAlias(std::move(alias)), mSubquery(std::move(subquery)) {}

Node_Table_NonJoin::Node_Table_NonJoin(Node_Table_NonJoin const& other)
    : I_Unknown(other),
      Node_TableRef(other),
      mQualifier(other.mQualifier),
      mName(other.mName),
      mAlias(other.mAlias),
      mPosition(other.mPosition) {
  if (other.mSubquery) GetNodeCloneRegistries().CloneParsedNode(mSubquery, other.mSubquery.get());
}

smart_ptr<I_Node> Node_Table_NonJoin::Clone() const {
  return new Node_Table_NonJoin(*this);
}

void Node_Table_NonJoin::Print(I_OStream& stream) {
  if (mSubquery) {
    PrintNodeText(stream, "Table_NonJoin - Query");
    stream.IndentRight();
    PrintParsedNode(stream, mSubquery.get());
    PrintNodeText(stream, mAlias);
    stream.IndentLeft();
    return;
  }
  PrintNodeText(stream, "Table_NonJoin - Table");
  stream.IndentRight();
  PrintNodeText(stream, mQualifier);
  PrintNodeText(stream, mName);
  PrintNodeText(stream, mAlias);
  stream.IndentLeft();
}

void Node_Table_NonJoin::PreprocessSql(SqlEnvironment& environment) {
  if (mSubquery) {
    OpenDerived(environment, std::make_shared<DerivedTable>(mSubquery, std::vector<String>(), mAlias, true));
    return;
  }
  if (mQualifier.isEmpty())
    if (std::unique_ptr<DerivedTable> with = DerivedTable::OfWith(mName)) {
      OpenDerived(environment, std::move(with));
      return;
    }
  ResolveTable(environment);
}

void Node_Table_NonJoin::OpenDerived(SqlEnvironment& environment, std::shared_ptr<DerivedTable> derived) {
  mDerived = std::move(derived);
  smart_ptr<Table> table = mDerived->Open(environment);
  mTable = smart_ptr<I_TableEx>(static_cast<I_TableEx*>(table.get()));
  String const alias = mAlias.isEmpty() ? mName : mAlias;
  environment.get_Tables().AddItem(
      smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(table.get()), alias)));
  mPosition = environment.get_Tables().get_Count();
}

void Node_Table_NonJoin::Execute(SqlEnvironment&, Node_Explain* explain) {
  if (mDerived) mDerived->Refresh(explain);
}

void Node_Table_NonJoin::put_DerivedShownBy(smart_ptr<I_Cursor> cursor) {
  if (mDerived) mDerived->put_ShownBy(std::move(cursor));
}

void Node_Table_NonJoin::ResolveTable(SqlEnvironment& environment) {
  // Database names are kept and reported upper-cased.
  if (!mQualifier.isEmpty()) {
    mQualifier.toUpper();
    AddQualifiedDatabase(environment, mQualifier);
  }
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  ResolveTableOrView(mQualifier, environment, mName, table, view);
  if (view) {
    OpenDerived(environment, MakeViewTable(environment, *view));
    return;
  }
  if (!table) {
    String text = mQualifier;
    if (!text.isEmpty()) text += String(u".");
    text += mName;
    throw xTableError(ERR_TABLE_NOT_FOUND, text.c_str());
  }
  // The kernel face straight from a stored table, else by its id: a cast
  // searches the table's whole class tree.
  I_TableEx* kernel = ExactCast<Table>(table.get());
  if (!kernel) kernel = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId));
  mTable = smart_ptr<I_TableEx>(kernel ? kernel : dynamic_cast<I_TableEx*>(table.get()));
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(std::move(table), mAlias)));
  mPosition = environment.get_Tables().get_Count();
}

String Node_Table_NonJoin::get_AliasOrName() const {
  if (!mAlias.isEmpty()) return mAlias;
  return mTable ? mTable->get_Name() : mName;
}

}  // namespace tqr::zsql
