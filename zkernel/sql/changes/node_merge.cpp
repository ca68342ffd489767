#include "zkernel/sql/changes/node_merge.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_lookup.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

smart_ptr<I_Table> TableOfRef(Node_Table_NonJoin const& ref) {
  return smart_ptr<I_Table>(ref.mTable.get());
}

// The records of the table that no kept pair holds, in record order.
std::vector<uint32_t> UnmatchedRecords(I_Table& table, std::unordered_set<uint32_t> const& matched) {
  auto* base = dynamic_cast<Table*>(&table);
  std::vector<uint32_t> ids = base ? Table::IDsOf(base->SelectAllRecordIDs()) : std::vector<uint32_t>();
  std::erase_if(ids, [&matched](uint32_t id) { return matched.contains(id); });
  return ids;
}

}  // namespace

Node_Merge::Node_Merge(smart_ptr<Node_Table_NonJoin> target, smart_ptr<Node_Table_NonJoin> source,
                       smart_ptr<Node_JoinSpec> on, Actions actions)
    : mTarget(std::move(target)),
      mSource(std::move(source)),
      mOn(std::move(on)),
      mActions(std::move(actions)) {}

Node_Merge::Node_Merge(Node_Merge const& other)
    : I_Unknown(other), SqlNode(other), mSingleMatch(other.mSingleMatch) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mTarget, other.mTarget.get());
  registries.CloneParsedNode(mSource, other.mSource.get());
  registries.CloneParsedNode(mOn, other.mOn.get());
  for (smart_ptr<Node_Merge_Action> const& action : other.mActions) {
    smart_ptr<Node_Merge_Action> copy;
    registries.CloneParsedNode(copy, action.get());
    mActions.push_back(std::move(copy));
  }
}

smart_ptr<I_Node> Node_Merge::Clone() const {
  return new Node_Merge(*this);
}

void Node_Merge::Print(I_OStream& stream) {
  PrintNodeText(stream, "Merge_Table");
  stream.IndentRight();
  if (mTarget) mTarget->Print(stream);
  if (mSource) mSource->Print(stream);
  for (smart_ptr<Node_Merge_Action> const& action : mActions) {
    PrintNodeText(stream, "=");
    if (action) action->Print(stream);
  }
  stream.IndentLeft();
}

void Node_Merge::PreprocessSql(SqlEnvironment& environment) {
  if (!mTarget || !mSource || !mOn) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  if (I_ENode* condition = mOn->mCondition.get()) {
    if (condition->get_HasAggregate()) throw xSyntaxOrAccessSQLError(ERR_AGGR_FUNC_IN_WHERE_OR_HAVING);
    if (condition->get_HasWindowFunction()) throw xSyntaxOrAccessSQLError(ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING);
  }
  // The matched pairs come from an inner join; the unmatched records are
  // told apart afterwards, per record.
  smart_ptr<I_ENode> whole = mOn->mCondition ? mOn->mCondition->CloneENode() : nullptr;
  mOn->mType = kJoin_Inner;
  mJoin = new Node_Table_Join({mSource, mTarget}, {mOn}, false);
  mJoin->PreprocessSql(environment);
  if (mTarget->mDerived || !dynamic_cast<Table*>(mTarget->mTable.get()))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MERGE into a view or a query");
  // The pair's two records are the current records of the two tables: one
  // table cannot hold both.
  if (mSource->mTable.get() == mTarget->mTable.get())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "MERGE of a table into itself");
  // The parts of the condition that read one side alone are told on the
  // pairs too: an inner join's own restrictions would need row sets.
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  mResidual = mOn->mResidualCondition;
  for (uint32_t position : {mSource->mPosition, mTarget->mPosition}) {
    TableOrAlias& alias = *tables.get_ItemAt(position);
    smart_ptr<I_ENode> own(dynamic_cast<I_ENode*>(alias.get_AttachedNode().get()));
    if (own) mResidual = AndConditions(mResidual, own);
    alias.put_AttachedNode(nullptr);
  }
  BindActions(environment);
  JoinOnWholeCondition(environment, std::move(whole));
}

// An outer MERGE whose condition holds more than two join equalities joins
// through one temporary link on the whole condition: a pair is linked where
// the condition holds, so nothing is left to tell on the pairs. The link
// goes with the join clause, which this node holds. The pairs, and the
// records no pair holds, come out as over the inner join.
void Node_Merge::JoinOnWholeCondition(SqlEnvironment& environment, smart_ptr<I_ENode> whole) {
  EJoinType kind = kJoin_Inner;
  if (mNotMatchedByTarget && mNotMatchedBySource)
    kind = kJoin_FullOuter;
  else if (mNotMatchedByTarget)
    kind = kJoin_LeftOuter;
  else if (mNotMatchedBySource)
    kind = kJoin_RightOuter;
  if (!whole || kind == kJoin_Inner || mOn->mLeftFields.size() <= 2) return;
  if (smart_ptr<I_ENode> replacement = whole->Preprocess(&environment)) whole = replacement;
  ArrayOfTableOrAlias& tables = environment.get_Tables();
  // The source is the link's left table, as the kind reads it.
  mOn->mLink = CreateTempPredicateLink(environment, mSource->mPosition, mTarget->mPosition, std::move(whole));
  mOn->mKey = nullptr;
  mOn->mDirection = kFromParentToChild;
  mOn->mLeftPosition = mSource->mPosition;
  mOn->mRightPosition = mTarget->mPosition;
  mOn->mLeftOperand = tables.get_ItemAt(mSource->mPosition);
  mOn->mRightOperand = tables.get_ItemAt(mTarget->mPosition);
  mOn->mMatchConditions.clear();
  mOn->mResidualCondition = nullptr;
  mOn->mType = kind;
  mResidual = nullptr;
}

void Node_Merge::BindActions(SqlEnvironment& environment) {
  mMatched = mNotMatchedByTarget = mNotMatchedBySource = nullptr;
  for (smart_ptr<Node_Merge_Action> const& action : mActions) {
    if (!action) throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
    action->mSource = TableOfRef(*mSource);
    action->mTarget = TableOfRef(*mTarget);
    action->PreprocessSql(environment);
    switch (action->get_Kind()) {
      case Node_Merge_Action::kMatched:
        mMatched = action;
        break;
      case Node_Merge_Action::kNotMatchedByTarget:
        mNotMatchedByTarget = action;
        break;
      case Node_Merge_Action::kNotMatchedBySource:
        mNotMatchedBySource = action;
        break;
      default:
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Unknown merge action");
    }
  }
}

std::vector<std::pair<uint32_t, uint32_t>> Node_Merge::MatchRows(SqlEnvironment& environment,
                                                                 Node_Explain* explain) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  mJoin->Execute(environment, explain);
  // The join's rows live as long as this run: the join table goes with it.
  smart_ptr<Table_Join> joined(dynamic_cast<Table_Join*>(mJoin->mTable.get()));
  mJoin->mTable = nullptr;
  if (!joined) return pairs;
  I_TableEx& source = *mSource->mTable;
  I_TableEx& target = *mTarget->mTable;
  size_t const s = mSource->mPosition - 1, t = mTarget->mPosition - 1;
  for (uint32_t row : Table::IDsOf(joined->SelectAllRecordIDs())) {
    std::vector<uint32_t> const ids = joined->RowRecIDs(row);
    if (ids.size() <= std::max(s, t) || ids[s] == 0 || ids[t] == 0) continue;
    if (mResidual) {
      source.put_RecID(ids[s]);
      target.put_RecID(ids[t]);
      if (TruthOf(*mResidual, 0) != kTruth_True) continue;
    }
    pairs.emplace_back(ids[s], ids[t]);
  }
  return pairs;
}

void Node_Merge::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  uint32_t const counted = environment.mAffectedCount;
  StStatementUndo undo(mTarget ? TableOfRef(*mTarget).get() : nullptr);
  for (smart_ptr<Node_Merge_Action> const& action : mActions) action->BeginRun();
  // The phases ran updates, inserts, deletes: they are undone the other way
  // round, each last change first.
  std::vector<Node_Merge_Action*> undoOrder;
  for (auto kind : {0, 1, 2})
    for (auto it = mActions.rbegin(); it != mActions.rend(); ++it) {
      Node_Merge_Action* action = it->get();
      bool const deletes = dynamic_cast<Node_Merge_Action_Delete*>(action) != nullptr;
      bool const inserts = dynamic_cast<Node_Merge_Action_Insert*>(action) != nullptr;
      if ((kind == 0 && deletes) || (kind == 1 && inserts) || (kind == 2 && !deletes && !inserts))
        undoOrder.push_back(action);
    }
  try {
    RunActions(environment, explain);
  } catch (...) {
    undo.Undo();
    for (Node_Merge_Action* action : undoOrder) action->UndoRun();
    environment.mAffectedCount = counted;
    throw;
  }
  undo.Commit();
}

void Node_Merge::RunActions(SqlEnvironment& environment, Node_Explain* explain) {
  mSource->Execute(environment, explain);
  std::vector<std::pair<uint32_t, uint32_t>> const pairs = MatchRows(environment, explain);
  Table& target = ChangeTarget(TableOfRef(*mTarget), "MERGE");
  target.CheckChangePreconditions();

  std::unordered_set<uint32_t> sources, targets;
  for (auto const& [s, t] : pairs) {
    sources.insert(s);
    if (!targets.insert(t).second && mSingleMatch && mMatched)
      throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
  }
  // (action, source, target) in the order they run.
  struct Step {
    Node_Merge_Action* action;
    uint32_t source;
    uint32_t target;
  };
  std::vector<Step> updates, inserts, deletes;
  auto file = [&](Node_Merge_Action* action, uint32_t s, uint32_t t) {
    if (dynamic_cast<Node_Merge_Action_Delete*>(action))
      deletes.push_back({action, s, t});
    else if (dynamic_cast<Node_Merge_Action_Insert*>(action))
      inserts.push_back({action, s, t});
    else
      updates.push_back({action, s, t});
  };
  if (mMatched)
    for (auto const& [s, t] : pairs) file(mMatched.get(), s, t);
  if (mNotMatchedByTarget)
    for (uint32_t s : UnmatchedRecords(*TableOfRef(*mSource), sources)) file(mNotMatchedByTarget.get(), s, 0);
  if (mNotMatchedBySource)
    for (uint32_t t : UnmatchedRecords(target, targets)) file(mNotMatchedBySource.get(), 0, t);
  // A record the constraints keep is refused before anything changes.
  for (Step const& step : deletes)
    if (target.get_RecordExists(step.target)) target.CheckConstraintsOnDelete(step.target);
  for (auto* steps : {&updates, &inserts, &deletes})
    for (Step const& step : *steps) step.action->Perform(step.source, step.target, environment, explain);
}

}  // namespace tqr::zsql
