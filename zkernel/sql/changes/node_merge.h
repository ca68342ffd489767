// MERGE INTO target USING source ON condition WHEN ... : the statement node.
//
// The source (a table, a view or a subquery) is joined to the target (a
// stored table) on the condition; the join's equalities make the join, the
// rest of the condition is told on each joined pair. What stays are the
// matched pairs. Whether a record is unmatched is decided per record after
// that: a source record that no remaining pair holds is NOT MATCHED (BY
// TARGET), a target record that none holds is NOT MATCHED BY SOURCE, so a
// record that matched one row and failed the condition with another is
// matched only. An outer MERGE over more than two join equalities joins
// through a temporary link on the whole condition instead, which gives the
// same pairs.
//
// Of several WHEN clauses of one kind the last one acts. The actions run
// updates first, then inserts, then deletes; a run that fails puts back the
// updates and takes out the inserts, so that the target stays as it was
// (the records a delete is refused for are refused before any goes).
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/changes/merge_actions.h"
#include "zkernel/sql/statements/sql_node.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zkernel/sql/tables/node_table_join.h"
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
  // `whole`: the ON condition as written, before the join took it apart.
  void JoinOnWholeCondition(SqlEnvironment& environment, smart_ptr<I_ENode> whole);
  // The pairs (source, target) of the join that the rest of the condition
  // keeps.
  std::vector<std::pair<uint32_t, uint32_t>> MatchRows(SqlEnvironment& environment, Node_Explain* explain);
  void RunActions(SqlEnvironment& environment, Node_Explain* explain);

  smart_ptr<Node_Table_NonJoin> mTarget;
  smart_ptr<Node_Table_NonJoin> mSource;
  smart_ptr<Node_JoinSpec> mOn;
  Actions mActions;
  smart_ptr<Node_Merge_Action> mMatched;
  smart_ptr<Node_Merge_Action> mNotMatchedByTarget;
  smart_ptr<Node_Merge_Action> mNotMatchedBySource;
  smart_ptr<Node_Table_Join> mJoin;
  // What the join does not decide: told on every joined pair.
  smart_ptr<I_ENode> mResidual;
  bool mSingleMatch = false;
};

}  // namespace tqr::zsql
