// IF (and the CASE statement, which the walker turns into one), WHILE,
// REPEAT, LOOP, LEAVE and ITERATE. A condition holds when its integer value
// is not 0, so NULL never holds. The loops consume LEAVE (the loop ends) and
// ITERATE (the next test), stop after an iteration that left a RETURN value,
// and look for a cancel request as they go round.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/procedures/node_block.h"
#include "zkernel/sql/statements/sql_node.h"

namespace tqr::zsql {

// A condition's parsed form, kept while the condition is prepared: a schema
// change since its preparation (a statement of a branch or of the body
// altered a table it reads) prepares it again before it is tested. The
// prepared forms it replaces stay until the statement goes, so that nothing
// they referred to goes earlier than it would have.
struct KeptCondition {
  smart_ptr<I_ENode> mWritten;
  std::vector<smart_ptr<I_ENode>> mRetired;
  uint64_t mStamp = 0;
  // Whether the condition calls a user-defined function: its test then runs
  // as one statement, whose failure takes back what the function changed.
  bool mCallsUdf = false;
};

class Node_If final : public SqlNode {
 public:
  Node_If() = default;
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  // The first branch whose condition holds runs; later conditions are not
  // evaluated.
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

  // ELSE is a branch whose condition always holds.
  void AddBranch(smart_ptr<I_ENode> condition, smart_ptr<Node_Block> block);

 private:
  Node_If(Node_If const& other);

  std::vector<smart_ptr<I_ENode>> mConditions;
  std::vector<smart_ptr<Node_Block>> mBlocks;
  // By branch; made by the preparation.
  std::vector<KeptCondition> mKept;
};

class Node_Loop final : public SqlNode {
 public:
  enum class EKind { kWhile, kRepeat, kLoop };

  // WHILE tests before each iteration, REPEAT (its UNTIL) after, LOOP never.
  Node_Loop(EKind kind, smart_ptr<I_ENode> condition, smart_ptr<Node_Block> body)
      : mKind(kind), mCondition(std::move(condition)), mBody(std::move(body)) {}
  smart_ptr<I_Node> Clone() const override;
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;
  void ResetCachedResults() override;

 private:
  // Whether the loop goes on after one run of the body.
  bool RunBody(SqlEnvironment& environment, Node_Explain* explain);

  EKind mKind;
  smart_ptr<I_ENode> mCondition;
  smart_ptr<Node_Block> mBody;
  KeptCondition mKept;
};

// LEAVE and ITERATE: the jump with the label as written.
class Node_Jump final : public SqlNode {
 public:
  Node_Jump(bool leave, String label) : mLeave(leave), mLabel(std::move(label)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Jump(mLeave, mLabel); }
  void Print(I_OStream& stream) override;
  void Execute(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  bool mLeave;
  String mLabel;
};

// Whether a condition holds: its integer value is not 0 (NULL gives 0).
bool ConditionHolds(I_ENode* condition);

}  // namespace tqr::zsql
