// Test support: a comparison of a left and a right operand, as 64-bit
// integers, that gives the value ranges it accepts on its left field when its
// right operand is a constant; a scope that installs it as the comparison
// factory; constants and nodes that count or refuse their evaluations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/ranges/range.h"

namespace tqr::test {

class TestComparison final : public ENode_Pred {
 public:
  TestComparison(PredicateKind kind, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
      : ENode_Pred(std::move(left), std::move(right)), mKind(kind) {
    Describe("CMP", kFuncCat_Predicates, 2, 2, u"arg1, arg2", u"");
  }
  TestComparison(TestComparison const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestComparison(*this)); }

  PredicateKind GetPredicateKind() const override { return mKind; }
  int32_t get_Long(uint32_t record) override {
    int64_t const left = get_Arg(1)->get_LLong(record);
    if (get_Arg(1)->get_IsNull()) return Null(int32_t{0});
    int64_t const right = get_Arg(2)->get_LLong(record);
    if (get_Arg(2)->get_IsNull()) return Null(int32_t{0});
    mIsNull = false;
    switch (mKind) {
      case kPred_Less:
        return left < right;
      case kPred_LessEqual:
        return left <= right;
      case kPred_NotEqual:
        return left != right;
      case kPred_GreaterEqual:
        return left >= right;
      case kPred_Greater:
        return left > right;
      case kPred_Equal:
        return left == right;
      default:
        return Null(int32_t{0});
    }
  }
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override {
    I_ENode* const bound = get_Arg(2);
    if (get_Arg(1)->get_NodeType() != kENode_FieldRef || bound->get_Stability() != kStability_Constant)
      return nullptr;
    smart_ptr<I_Value const> value(bound->get_Value());
    if (!value || value->get_IsNull()) return nullptr;
    smart_ptr<Range> range;
    switch (mKind) {
      case kPred_Less:
        range = new Range(false, nullptr, value, false);
        break;
      case kPred_LessEqual:
        range = new Range(false, nullptr, value, true);
        break;
      case kPred_GreaterEqual:
        range = new Range(true, value, nullptr, false);
        break;
      case kPred_Greater:
        range = new Range(false, value, nullptr, false);
        break;
      case kPred_Equal:
        range = new Range(true, value, value, true);
        break;
      default:
        return nullptr;
    }
    smart_ptr<ArrayOfENodeRanges> ranges(new ArrayOfENodeRanges);
    ranges->AddItem(range);
    return ranges;
  }

  PredicateKind mKind;
};

inline smart_ptr<I_ENode> MakeTestComparison(ENodeMakeRequest& request) {
  if (request.mOperands.size() != 2) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "CMP");
  return smart_ptr<I_ENode>(new TestComparison(static_cast<PredicateKind>(request.mCode),
                                               std::move(request.mOperands[0]),
                                               std::move(request.mOperands[1])));
}

// For the scope's life: TestComparison is the comparison factory (or there
// is none), then the former one is back.
class ComparisonScope {
 public:
  explicit ComparisonScope(bool install = true)
      : mPrevious(SetENodeMaker(kCmpPredicateMaker, install ? &MakeTestComparison : nullptr)) {}
  ~ComparisonScope() { SetENodeMaker(kCmpPredicateMaker, mPrevious); }
  ComparisonScope(ComparisonScope const&) = delete;
  ComparisonScope& operator=(ComparisonScope const&) = delete;

 private:
  ENodeMaker mPrevious;
};

// An integer that counts its evaluations; 7 unless told.
class CountedInt final : public ENode_Int {
 public:
  explicit CountedInt(int64_t value = 7) : ENode_Int(value) { mStability = kStability_PerRecord; }
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new CountedInt(*this)); }
  int32_t get_Long(uint32_t record) override {
    ++mCalls;
    return ENode_Int::get_Long(record);
  }
  int64_t get_LLong(uint32_t record) override {
    ++mCalls;
    return ENode_Int::get_LLong(record);
  }
  int mCalls = 0;

 private:
  CountedInt(CountedInt const&) = default;
};

// A node that must not be evaluated: every read throws.
class RefusingNode final : public ENode {
 public:
  RefusingNode() : ENode(kENode_Function) { mResultType = kResult_INT; }
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RefusingNode()); }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  int32_t get_Long(uint32_t) override { Refuse(); }
  int64_t get_LLong(uint32_t) override { Refuse(); }
  double get_Double(uint32_t) override { Refuse(); }
  String get_String(uint32_t, int32_t) override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() {
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "refused", "evaluated");
  }
};

inline smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
inline smart_ptr<I_ENode> Dbl(double value) {
  return smart_ptr<I_ENode>(new ENode_Double(value));
}
inline smart_ptr<I_ENode> Str(char16_t const* text) {
  return smart_ptr<I_ENode>(new ENode_Str(String(text)));
}
inline smart_ptr<I_ENode> Null() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

}  // namespace tqr::test
