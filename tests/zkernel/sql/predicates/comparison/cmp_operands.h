// Test support: an operand whose answers a test sets (result type, number,
// real, text and its maximal length, NULL, user type, array value), counting
// its reads, and one that stands for a name until preprocessing resolves it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class Operand final : public ENode {
 public:
  explicit Operand(ResultType result) : ENode(kENode_Plain) { mResultType = result; }
  Operand(Operand const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new Operand(*this)); }

  int32_t get_Stability() const override { return mStability; }
  smart_ptr<I_Type> get_UserType() const override { return mType; }
  ResultType get_ElementResultType() const override { return mItemType; }

  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int64_t get_LLong(uint32_t) override { return Read() ? 0 : mNumber; }
  double get_Double(uint32_t) override { return Read() ? 0.0 : mReal; }
  String get_String(uint32_t, int32_t) override { return Read() ? String() : mText; }
  char16_t* CopyString(uint32_t, char16_t* buffer, int32_t capacity) override {
    if (Read()) return nullptr;
    auto const units = std::min<int32_t>(static_cast<int32_t>(mText.length()), capacity);
    std::copy_n(mText.c_str(), units, buffer);
    buffer[units] = 0;
    return buffer + units;
  }
  int32_t CalcStringLength(uint32_t) override {
    return mMaxLength >= 0 ? mMaxLength : static_cast<int32_t>(mText.length());
  }
  smart_ptr<I_Value> get_Array(uint32_t) override { return Read() ? nullptr : mArray; }
  smart_ptr<I_Value> get_Value() override { return mValue; }

  // Every read of a value.
  int mReads = 0;
  bool mNull = false;
  int64_t mNumber = 0;
  double mReal = 0.0;
  String mText;
  // -1: the text's own length.
  int32_t mMaxLength = -1;
  int32_t mStability = kStability_PerRecord;
  smart_ptr<I_Type> mType;
  smart_ptr<I_Value> mArray;
  ResultType mItemType = kResult_NULL;
  smart_ptr<I_Value> mValue;
  using ENode::mResultType;

 private:
  // True for NULL.
  bool Read() {
    ++mReads;
    mIsNull = mNull;
    return mNull;
  }
};

inline smart_ptr<Operand> NumberOperand(I_ENode::ResultType result, int64_t number) {
  smart_ptr<Operand> node(new Operand(result));
  node->mNumber = number;
  node->mReal = static_cast<double>(number);
  return node;
}

inline smart_ptr<Operand> RealOperand(I_ENode::ResultType result, double real) {
  smart_ptr<Operand> node(new Operand(result));
  node->mReal = real;
  node->mNumber = static_cast<int64_t>(real);
  return node;
}

inline smart_ptr<Operand> TextOperand(char16_t const* text, int32_t maxLength = -1) {
  smart_ptr<Operand> node(new Operand(I_ENode::kResult_STRING));
  node->mText = String(text);
  node->mMaxLength = maxLength;
  return node;
}

inline smart_ptr<Operand> NullOperand(I_ENode::ResultType result) {
  smart_ptr<Operand> node(new Operand(result));
  node->mNull = true;
  return node;
}

// A name without a type until preprocessing answers the node it stands for.
class UnresolvedOperand final : public ENode {
 public:
  explicit UnresolvedOperand(smart_ptr<I_ENode> resolved)
      : ENode(kENode_Plain), mResolved(std::move(resolved)) {}
  UnresolvedOperand(UnresolvedOperand const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new UnresolvedOperand(*this)); }
  smart_ptr<I_ENode> Preprocess_alg(Environment*) override { return mResolved; }

  smart_ptr<I_ENode> mResolved;
};

}  // namespace tqr::test
