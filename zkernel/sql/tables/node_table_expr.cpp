#include "zkernel/sql/tables/node_table_expr.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/sessions/cursor.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_table_join.h"
#include "zkernel/storage/table_storage/table_storage_factory.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

// The rows of a result table are what the table expression's condition
// selects; the plan the condition built at its first resolution is reused.
class WhereResolver final : public I_FilterResolver {
 public:
  explicit WhereResolver(std::shared_ptr<WhereCondition> condition) : mCondition(std::move(condition)) {}
  smart_ptr<I_Set> Resolve(I_ENode*, void* context) override {
    smart_ptr<I_RowSet> rows;
    ResolveWhere(*mCondition, rows, static_cast<Node_Explain*>(context));
    return rows ? rows->get_Set() : nullptr;
  }

 private:
  std::shared_ptr<WhereCondition> mCondition;
};

}  // namespace

Node_TableExpr::Node_TableExpr(bool fromDistinct, smart_ptr<TableRefArray> from, smart_ptr<I_ENode> where,
                               smart_ptr<ArrayOfENodes> groupBy, smart_ptr<I_ENode> having)
    : mFromDistinct(fromDistinct),
      mFrom(std::move(from)),
      mWhere(std::move(where)),
      mGroupBy(std::move(groupBy)),
      mHaving(std::move(having)) {
  if (!mFrom) mFrom = new TableRefArray();
}

Node_TableExpr::Node_TableExpr(Node_TableExpr const& other)
    : I_Unknown(other),
      SqlNode(other),
      mFromDistinct(other.mFromDistinct),
      mRollup(other.mRollup),
      mSelectDistinct(other.mSelectDistinct) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  mFrom = new TableRefArray(other.mFrom->get_Count());
  for (uint32_t i = 1; i <= other.mFrom->get_Count(); ++i) {
    smart_ptr<Node_TableRef> item;
    registries.CloneParsedNode(item, other.mFrom->get_ItemAt(i).get());
    mFrom->AddItem(std::move(item));
  }
  registries.CloneNode(mWhere, other.mWhere.get());
  registries.CloneNode(mHaving, other.mHaving.get());
  if (other.mGroupBy) {
    mGroupBy = new ArrayOfENodes(other.mGroupBy->get_Count());
    for (uint32_t i = 1; i <= other.mGroupBy->get_Count(); ++i) {
      smart_ptr<I_ENode> item;
      registries.CloneNode(item, other.mGroupBy->get_ItemAt(i).get());
      mGroupBy->AddItem(std::move(item));
    }
  }
}

Node_TableExpr::~Node_TableExpr() = default;

smart_ptr<I_Node> Node_TableExpr::Clone() const {
  return new Node_TableExpr(*this);
}

void Node_TableExpr::Print(I_OStream& stream) {
  PrintNodeText(stream, "TableExpr");
  stream.IndentRight();
  auto clause = [&](char const* title, auto&& body) {
    PrintNodeText(stream, title);
    stream.IndentRight();
    body();
    stream.IndentLeft();
  };
  if (mFrom && mFrom->get_Count() > 0)
    clause("FROM", [&] {
      for (uint32_t i = 1; i <= mFrom->get_Count(); ++i) {
        if (Node_TableRef* item = mFrom->get_ItemAt(i).get())
          item->Print(stream);
        else
          PrintNodeText(stream, "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.");
      }
    });
  if (mWhere) clause("WHERE", [&] { PrintParsedNode(stream, mWhere.get()); });
  if (mGroupBy)
    clause("GROUP BY", [&] {
      for (uint32_t i = 1; i <= mGroupBy->get_Count(); ++i)
        PrintParsedNode(stream, mGroupBy->get_ItemAt(i).get());
    });
  if (mHaving) clause("HAVING", [&] { PrintParsedNode(stream, mHaving.get()); });
  stream.IndentLeft();
}

void Node_TableExpr::PreprocessSql(SqlEnvironment& environment) {
  PrepareFromList(environment);
  PrepareWhere(environment);
}

void Node_TableExpr::PrepareFromList(SqlEnvironment& environment) {
  mReuseLookup = false;
  mJoin = nullptr;
  uint32_t const count = mFrom->get_Count();
  for (uint32_t i = 1; i <= count; ++i) {
    Node_TableRef* item = mFrom->get_ItemAt(i).get();
    if (!item) continue;
    auto* join = dynamic_cast<Node_Table_Join*>(item);
    // A written JOIN may not stand in a comma list.
    if (join && count > 1) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Mixed join-condition");
    item->PreprocessSql(environment);
    if (join) mJoin = smart_ptr<Node_Table_Join>(join);
  }
}

void Node_TableExpr::PrepareWhere(SqlEnvironment& environment) {
  mCondition = nullptr;
  if (mWhere) {
    if (mWhere->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    if (mWhere->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
    if (smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment)) mWhere = std::move(replacement);
  }
  if (mFrom->get_Count() > 1) JoinFromList(environment, ExtractJoinConditions(environment));
  if (mJoin && mWhere) PushWhereBelowJoin(environment);
}

void Node_TableExpr::ResetCachedResults() {
  if (mWhere) mWhere->Reset();
  if (mHaving) mHaving->Reset();
  if (mJoinedCondition) mJoinedCondition->Reset();
  for (smart_ptr<I_ENode> const& condition : mTableConditions)
    if (condition) condition->Reset();
}

Node_Table_NonJoin* Node_TableExpr::get_SingleItem() const {
  return mFrom->get_Count() == 1 ? dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(1).get()) : nullptr;
}

bool Node_TableExpr::IsUniqueLookup(SqlEnvironment const& environment) const {
  if (environment.mEnclosing || !get_SingleItem() || !mWhere) return false;
  auto* predicate = dynamic_cast<ENode_Pred*>(mWhere.get());
  if (!predicate || predicate->GetPredicateKind() != kPred_Equal || predicate->get_ArgCount() < 1)
    return false;
  I_ENode* first = predicate->get_Arg(1);
  I_Field* field = first && first->get_NodeType() == kENode_FieldRef ? first->get_Field() : nullptr;
  return field && field->get_Unique();
}

void Node_TableExpr::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  if (mSelectList && mSelectList->mHasAggregate)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Aggregate functions over a table");
  if (mReuseLookup && RefreshUniqueLookup(environment, explain)) return;
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  smart_ptr<Table_Indirect> table =
      mJoin ? BuildJoinTable(environment, entry.get()) : BuildSingleSourceTable(environment, explain);
  if (entry) {
    entry->mRows = table ? table->get_RecordCount() : 0;
    entry->mHasRows = true;
    entry->Finish(String(u"Single Table Without GROUP BY"));
  }
  if (!table) {
    environment.mResultCursor = nullptr;
    return;
  }
  environment.mResultCursor = smart_ptr<I_Cursor>(
      new Cursor(environment.mSqlDatabase, smart_ptr<I_Table>(table.get()), environment.mCursorLocation,
                 environment.mLockType, environment.mCursorDirection, environment.mQueryText,
                 smart_ptr<Node_Explain>(explain)));
  if (Node_Table_NonJoin* item = get_SingleItem()) item->put_DerivedShownBy(environment.mResultCursor);
  if (mJoin)
    for (smart_ptr<Node_Table_NonJoin> const& operand : mJoin->get_Operands())
      operand->put_DerivedShownBy(environment.mResultCursor);
  mReuseLookup = !mJoin && IsUniqueLookup(environment);
}

smart_ptr<Table_Indirect> Node_TableExpr::BuildSingleSourceTable(SqlEnvironment& environment,
                                                                 Node_Explain* explain) {
  Node_Table_NonJoin* item = get_SingleItem();
  if (!item || !item->mTable) return nullptr;
  // A query in FROM gives this run's rows.
  item->Execute(environment, explain);
  smart_ptr<Table> source(dynamic_cast<Table*>(item->mTable.get()));
  if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A FROM item over this kind of table");
  smart_ptr<Table_Indirect> result = MakeResultTable(source, explain);
  if (!item->mAlias.isEmpty()) result->put_Label(item->mAlias);
  return result;
}

smart_ptr<Table_Indirect> Node_TableExpr::BuildSourceRows(SqlEnvironment& environment,
                                                          Node_Explain* explain) {
  if (mJoin) return BuildJoinTable(environment, explain, false);
  Node_Table_NonJoin* item = get_SingleItem();
  if (!item || !item->mTable) return nullptr;
  smart_ptr<Table> source(dynamic_cast<Table*>(item->mTable.get()));
  if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "A FROM item over this kind of table");
  return MakeResultTable(source, explain, false);
}

smart_ptr<Table_Indirect> Node_TableExpr::MakeResultTable(smart_ptr<Table> source, Node_Explain* explain,
                                                          bool withColumns) {
  I_DatabaseEx* database = source->get_DatabaseEx();
  int32_t const id = database ? database->GetNextTableID(true) : -1;
  smart_ptr<Table_Indirect> result(new Table_Indirect(source, String(), id, kTableStorage_ArraySet));
  if (mSelectList && withColumns) mSelectList->AddColumnsToTable(*result);
  if (mWhere && !mCondition)
    mCondition = std::make_shared<WhereCondition>(smart_ptr<I_Table>(source.get()), mWhere);
  if (mCondition) {
    std::shared_ptr<WhereCondition> condition = mCondition;
    result->put_FilterResolverFactory(
        [condition](Table&, I_ENode*) { return std::make_unique<WhereResolver>(condition); });
  }
  result->put_Filter(mWhere, explain);
  return result;
}

bool Node_TableExpr::RefreshUniqueLookup(SqlEnvironment& environment, Node_Explain* explain) {
  // A cursor that its caller still holds shows what the caller read: it is
  // left alone and the run makes a new one.
  smart_ptr<I_Cursor> cursor = environment.mResultCursor;
  if (!cursor || cursor->get_RefsCount() > 2) return false;
  smart_ptr<I_Table> shown = cursor->get_Table();
  auto* indirect = dynamic_cast<Table_Indirect*>(shown.get());
  if (!indirect || indirect->get_IsJoin()) return false;
  indirect->put_Filter(mWhere, explain);
  // The new rows are locked as the old ones were.
  cursor->put_Table(shown);
  cursor->FirstRecord();
  return true;
}

}  // namespace tqr::zsql
