#include "zkernel/sql/procedures/control_flow.h"

#include "zkernel/base/context/cancellation.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zkernel/sql/procedures/procedure_jumps.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

void PrepareCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& environment) {
  if (!condition) return;
  if (smart_ptr<I_ENode> replacement = condition->Preprocess(&environment))
    condition = std::move(replacement);
}

smart_ptr<I_ENode> CopyOfCondition(I_ENode const* condition) {
  smart_ptr<I_ENode> copy;
  GetNodeCloneRegistries().CloneNode(copy, condition);
  return copy;
}

// The condition prepared from its parsed form; the first preparation keeps
// that form.
void PrepareKeptCondition(smart_ptr<I_ENode>& condition, KeptCondition& kept, SqlEnvironment& environment) {
  if (!kept.mWritten) {
    if (!condition) return;
    kept.mWritten = CopyOfCondition(condition.get());
  } else if (smart_ptr<I_ENode> fresh = CopyOfCondition(kept.mWritten.get())) {
    kept.mRetired.push_back(std::move(condition));
    condition = std::move(fresh);
  }
  kept.mCallsUdf = PreparesUdfCall([&] { PrepareCondition(condition, environment); });
  kept.mStamp = environment.get_SchemaStamp();
}

void RefreshKeptCondition(smart_ptr<I_ENode>& condition, KeptCondition& kept, SqlEnvironment& environment) {
  if (kept.mWritten && environment.get_SchemaStamp() != kept.mStamp)
    PrepareKeptCondition(condition, kept, environment);
}

bool KeptConditionHolds(I_ENode* condition, KeptCondition const& kept) {
  bool holds = false;
  RunAsOneQueryIf(kept.mCallsUdf, [&] { holds = ConditionHolds(condition); });
  return holds;
}

}  // namespace

bool ConditionHolds(I_ENode* condition) {
  if (!condition) return false;
  StStatementRun run;
  const int64_t value = condition->get_LLong(0);
  return !condition->get_IsNull() && value != 0;
}

// ---- IF

Node_If::Node_If(Node_If const& other) : I_Unknown(other), SqlNode(other) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  for (size_t i = 0; i < other.mConditions.size(); ++i) {
    smart_ptr<I_ENode> condition;
    registries.CloneNode(condition, other.mConditions[i].get());
    smart_ptr<Node_Block> block;
    registries.CloneParsedNode(block, other.mBlocks[i].get());
    mConditions.push_back(condition);
    mBlocks.push_back(block);
  }
}

smart_ptr<I_Node> Node_If::Clone() const {
  return new Node_If(*this);
}

void Node_If::Print(I_OStream& stream) {
  PrintNodeText(stream, "Procedure: IF");
  stream.IndentRight();
  for (size_t i = 0; i < mConditions.size(); ++i) {
    PrintNodeText(stream, "if");
    PrintParsedNode(stream, mConditions[i].get());
    PrintNodeText(stream, "then");
    PrintParsedNode(stream, mBlocks[i].get());
  }
  stream.IndentLeft();
}

void Node_If::AddBranch(smart_ptr<I_ENode> condition, smart_ptr<Node_Block> block) {
  mConditions.push_back(std::move(condition));
  mBlocks.push_back(std::move(block));
}

void Node_If::PreprocessSql(SqlEnvironment& environment) {
  mKept.resize(mConditions.size());
  for (size_t i = 0; i < mConditions.size(); ++i) PrepareKeptCondition(mConditions[i], mKept[i], environment);
  for (smart_ptr<Node_Block> const& block : mBlocks)
    if (block) block->PreprocessSql(environment);
}

void Node_If::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  for (size_t i = 0; i < mConditions.size(); ++i) {
    if (i < mKept.size()) {
      RefreshKeptCondition(mConditions[i], mKept[i], environment);
      if (!KeptConditionHolds(mConditions[i].get(), mKept[i])) continue;
    } else if (!ConditionHolds(mConditions[i].get())) {
      continue;
    }
    if (mBlocks[i]) mBlocks[i]->Execute(environment, entry.get());
    return;
  }
  if (entry) entry->Finish(String(u"IF"));
}

void Node_If::ResetCachedResults() {
  for (smart_ptr<Node_Block> const& block : mBlocks)
    if (block) block->ResetCachedResults();
}

// ---- WHILE, REPEAT, LOOP

smart_ptr<I_Node> Node_Loop::Clone() const {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  smart_ptr<I_ENode> condition;
  registries.CloneNode(condition, mCondition.get());
  smart_ptr<Node_Block> body;
  registries.CloneParsedNode(body, mBody.get());
  return new Node_Loop(mKind, condition, body);
}

void Node_Loop::Print(I_OStream& stream) {
  PrintNodeText(stream, mKind == EKind::kWhile    ? "Procedure: While"
                        : mKind == EKind::kRepeat ? "Procedure: Repeat"
                                                  : "Procedure: Loop");
  stream.IndentRight();
  if (mKind == EKind::kWhile) PrintParsedNode(stream, mCondition.get());
  PrintParsedNode(stream, mBody.get());
  if (mKind == EKind::kRepeat) PrintParsedNode(stream, mCondition.get());
  stream.IndentLeft();
}

void Node_Loop::PreprocessSql(SqlEnvironment& environment) {
  PrepareKeptCondition(mCondition, mKept, environment);
  if (mBody) mBody->PreprocessSql(environment);
}

bool Node_Loop::RunBody(SqlEnvironment& environment, Node_Explain* explain) {
  CheckCancellationPeriodically();
  try {
    if (mBody) mBody->Execute(environment, explain);
  } catch (xLeaveIssued const&) {
    return false;
  } catch (xIterateIssued const&) {
    return true;
  }
  return !environment.mReturnValue;
}

void Node_Loop::Execute(SqlEnvironment& environment, Node_Explain* explain) {
  smart_ptr<Node_Explain> entry = Node_Explain::AddTimedEntry(explain);
  for (;;) {
    if (mKind == EKind::kWhile) {
      RefreshKeptCondition(mCondition, mKept, environment);
      if (!KeptConditionHolds(mCondition.get(), mKept)) break;
    }
    if (!RunBody(environment, entry.get())) {
      // Left by LEAVE: the entry stays unstamped.
      if (!environment.mReturnValue) return;
      break;
    }
    if (mKind == EKind::kRepeat) {
      RefreshKeptCondition(mCondition, mKept, environment);
      if (KeptConditionHolds(mCondition.get(), mKept)) break;
    }
  }
  if (entry)
    entry->Finish(String(mKind == EKind::kWhile ? u"WHILE" : mKind == EKind::kRepeat ? u"REPEAT" : u"LOOP"));
}

void Node_Loop::ResetCachedResults() {
  if (mBody) mBody->ResetCachedResults();
}

// ---- LEAVE, ITERATE

void Node_Jump::Print(I_OStream& stream) {
  PrintNodeText(stream, mLeave ? "Procedure: Leave" : "Procedure: Iterate");
  stream.IndentRight();
  PrintNodeText(stream, mLabel);
  stream.IndentLeft();
}

void Node_Jump::Execute(SqlEnvironment&, Node_Explain*) {
  if (mLeave) throw xLeaveIssued(mLabel);
  throw xIterateIssued(mLabel);
}

}  // namespace tqr::zsql

namespace tqr::zsql {

void ThrowJumpNotAllowed(char const* statement) {
  throw xZSQL_Semantic(ERR_COMMAND_NOT_ALLOWED, statement);
}

}  // namespace tqr::zsql
