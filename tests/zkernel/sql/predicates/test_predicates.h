// Test support: predicates whose truth the test sets (counting their
// evaluations), a NOT over any node, and predicates that only report a kind.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr::test {

class FixedPred final : public ENode_Pred {
 public:
  explicit FixedPred(TruthValue truth, int32_t stability = kStability_PerRecord)
      : mTruth(truth), mStability(stability) {}
  FixedPred(FixedPred const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new FixedPred(*this)); }

  int32_t get_Stability() const override { return mStability; }
  int32_t get_Long(uint32_t) override {
    ++mCalls;
    mIsNull = mTruth == kTruth_Unknown;
    return mTruth == kTruth_True ? 1 : 0;
  }

  void BindJoinRow(std::span<uint32_t const> row) override { mBoundRows += static_cast<int>(row.size()); }
  void Reset() override { ++mResets; }

  TruthValue mTruth;
  int32_t mStability;
  int mCalls = 0;
  int mBoundRows = 0;
  int mResets = 0;
};

class NotPred final : public ENode_Pred {
 public:
  explicit NotPred(smart_ptr<I_ENode> operand) : ENode_Pred(std::move(operand)) {
    Describe("NOT", kFuncCat_Predicates, 1, 1, u"arg1", u"");
  }
  NotPred(NotPred const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new NotPred(*this)); }

  PredicateKind GetPredicateKind() const override { return kPred_Not; }
  int32_t get_Long(uint32_t record) override {
    TruthValue const truth = TruthOf(*get_Arg(1), record);
    mIsNull = truth == kTruth_Unknown;
    return truth == kTruth_False ? 1 : 0;
  }
};

// Reports a kind over its operands; its value is NULL.
class KindPred final : public ENode_Pred {
 public:
  KindPred(PredicateKind kind, smart_ptr<ArrayOfENodes> operands)
      : ENode_Pred(std::move(operands)), mKind(kind) {}
  KindPred(KindPred const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new KindPred(*this)); }
  PredicateKind GetPredicateKind() const override { return mKind; }

  PredicateKind mKind;
};

}  // namespace tqr::test
