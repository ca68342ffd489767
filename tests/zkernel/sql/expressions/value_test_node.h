// A node whose answers a test sets: its result type and value type, a number
// (also the packed date, time or date-time), a real, a text, bytes that it
// may hold itself, a value it holds, NULL, and elements when it stands for an
// array literal. Each getter counts its calls.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr::test {

class ValueTestNode final : public ENode {
 public:
  explicit ValueTestNode(I_ENode::ResultType result, uint32_t valueType = 0, ENodeType type = kENode_Plain)
      : ENode(type) {
    mResultType = result;
    mValueType = valueType;
  }
  ValueTestNode(ValueTestNode const&) = default;

  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ValueTestNode(*this)); }

  int32_t get_Stability() const override { return mStability; }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int64_t get_LLong(uint32_t record) override {
    Answer(record);
    return mNull ? 0 : mNumber;
  }
  double get_Double(uint32_t record) override {
    Answer(record);
    return mNull ? 0.0 : mReal;
  }
  String get_String(uint32_t record, int32_t) override {
    Answer(record);
    return mNull ? String() : mText;
  }
  uint8_t const* get_Bytes(uint32_t record) override {
    Answer(record);
    return mNull || !mHoldsBytes ? nullptr : mBytes.data();
  }
  int32_t CalcStringLength(uint32_t) override {
    return static_cast<int32_t>(mHoldsBytes ? mBytes.size() : static_cast<size_t>(mText.length()));
  }
  smart_ptr<I_Value> get_Value() override { return mValue; }
  smart_ptr<I_Value> get_Array(uint32_t record) override {
    Answer(record);
    return mNull ? nullptr : mValue;
  }
  smart_ptr<I_Value> get_Variant(uint32_t record) override { return get_Array(record); }
  uint32_t get_ArgCount() const override { return static_cast<uint32_t>(mElements.size()); }
  I_ENode* get_Arg(uint32_t position) const override {
    return position >= 1 && position <= mElements.size() ? mElements[position - 1].get() : nullptr;
  }

  int64_t mNumber = 0;
  double mReal = 0.0;
  String mText;
  std::vector<uint8_t> mBytes;
  bool mHoldsBytes = false;
  bool mNull = false;
  int32_t mStability = kStability_Constant;
  smart_ptr<I_Value> mValue;
  std::vector<smart_ptr<I_ENode>> mElements;
  int mCalls = 0;
  uint32_t mLastRecord = 0;

 private:
  void Answer(uint32_t record) {
    ++mCalls;
    mLastRecord = record;
    mIsNull = mNull;
  }
};

inline smart_ptr<ValueTestNode> NumberNode(I_ENode::ResultType result, int64_t number,
                                           uint32_t valueType = 0) {
  smart_ptr<ValueTestNode> node(new ValueTestNode(result, valueType));
  node->mNumber = number;
  return node;
}

inline smart_ptr<ValueTestNode> TextNode(char16_t const* text) {
  smart_ptr<ValueTestNode> node(new ValueTestNode(I_ENode::kResult_STRING, kTypeString));
  node->mText = String(text);
  return node;
}

inline smart_ptr<ValueTestNode> NullNode(I_ENode::ResultType result, uint32_t valueType = 0) {
  smart_ptr<ValueTestNode> node(new ValueTestNode(result, valueType));
  node->mNull = true;
  return node;
}

}  // namespace tqr::test
