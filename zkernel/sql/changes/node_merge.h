// MERGE INTO target USING source ON condition WHEN ... : the statement node.
//
// The source (a table, a view or a subquery) is joined to the target (a
// stored table) on the condition into pairs of records (source, target),
// where 0 stands for no record on that side. The WHEN clauses present give
// the kind of join: MATCHED alone an inner join, NOT MATCHED [BY TARGET] a
// left outer one (every source record), NOT MATCHED BY SOURCE a right outer
// one (every target record), both NOT MATCHED kinds (or none at all) a full
// outer one.
//
// The join equalities among the condition's conjuncts (a field of each side
// compared with =) make the join; the rest is the residual condition. One
// equality joins as in a join of two tables. Two or more of an inner join,
// or two of an outer one, join through a temporary link on the values of
// their pairs of fields; more of an outer join, through a temporary link on
// the whole condition, which leaves nothing to tell. The node keeps such a link as long as it lives.
//
// The residual condition is told on every pair the join gives. A pair it
// fails loses its target record under a left outer join (so its source
// record acts as not matched), its source record under a right outer one,
// and goes under an inner or full outer join.
//
// Of several WHEN clauses of one kind the last one acts. Each pair runs the
// action its kind chooses; the actions run updates first, then inserts,
// then deletes, each in the pairs' order. A run that fails puts back the
// updates and takes out the inserts, so that the target stays as it was
// (the records a delete is refused for are refused before any goes).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/sql/changes/merge_actions.h"
#include "zkernel/sql/joins/join_pair.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zkernel/sql/tables/node_table_ref.h"

namespace tqr::zsql {

class Node_Merge final : public SqlNode {
 public:
  using Actions = std::vector<smart_ptr<Node_Merge_Action>>;

  Node_Merge(smart_ptr<Node_Table_NonJoin> target, smart_ptr<Node_Table_NonJoin> source,
             smart_ptr<Node_JoinSpec> on, Actions actions);

  smart_ptr<I_Node> Clone() const override;
  // "Merge_Table", the target and the source, then "=" and each action.
  void Print(I_OStream& stream) override;
  // An action of kind 0: xFeatureError "Unknown merge action"; an aggregate
  // or window function in the condition: xSyntaxOrAccessSQLError; a
  // condition without a join equality: xZSQL_Semantic; a target that is no
  // stored table, or the source table itself: xFeatureError.
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

  // A target record matched by two source records fails the run with
  // xCardinalitySQLError ERR_CARDINALITY_VIOLATION before anything changes
  // (a correlated subquery of one value would).
  void put_SingleMatch(bool single) { mSingleMatch = single; }
  // The target once prepared.
  smart_ptr<I_Table> get_TargetTable() const {
    return smart_ptr<I_Table>(mTarget ? mTarget->mTable.get() : nullptr);
  }

 private:
  Node_Merge(Node_Merge const& other);
  void BindActions(SqlEnvironment& environment);
  // By the kinds of the WHEN clauses written.
  EJoinType JoinKindOfActions() const;
  // Fixes the join clause, the temporary link and the residual condition.
  void PrepareJoin(SqlEnvironment& environment, EJoinType kind);
  // One clause of the kind over the ON condition's join equalities; it
  // empties `rest` when its link takes the whole condition.
  smart_ptr<Node_JoinSpec> JoinOnEqualities(SqlEnvironment& environment, EJoinType kind,
                                            std::vector<smart_ptr<I_ENode>> equalities,
                                            std::vector<smart_ptr<I_ENode>>& rest);
  // A clause of the kind over a link the node made.
  smart_ptr<Node_JoinSpec> JoinOverLink(SqlEnvironment& environment, EJoinType kind, smart_ptr<I_Link> link);
  // The join of this run, cut down by the residual condition.
  void MatchRows(SqlEnvironment& environment, Node_Explain* explain);
  void FilterMatches(SqlEnvironment& environment, TableStorage_Join_Array& rows);
  void RunActions(SqlEnvironment& environment, Node_Explain* explain);

  smart_ptr<Node_Table_NonJoin> mTarget;
  smart_ptr<Node_Table_NonJoin> mSource;
  // As written: preparation works on a copy of its condition.
  smart_ptr<Node_JoinSpec> mOn;
  Actions mActions;
  smart_ptr<Node_Merge_Action> mMatched;
  smart_ptr<Node_Merge_Action> mNotMatchedByTarget;
  smart_ptr<Node_Merge_Action> mNotMatchedBySource;
  // What the join does not decide: told on every pair.
  smart_ptr<I_ENode> mResidual;
  smart_ptr<Node_JoinSpec> mJoinSpec;
  // The temporary link the node made to join over several equalities.
  smart_ptr<I_Link> mLink;
  // The join of the run in progress.
  smart_ptr<Table_Join> mJoined;
  // The target record numbers the run's steps may no longer act on
  // (Node_Merge_Action::mRetiredThisRun).
  std::unordered_set<uint32_t> mRetiredThisRun;
  bool mSingleMatch = false;
};

}  // namespace tqr::zsql
