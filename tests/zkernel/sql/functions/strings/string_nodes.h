// Test support for the string functions: constant and varying argument
// nodes, calls made and preprocessed like a statement makes them, and the
// two evaluation forms checked against each other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/kernel_environment.h"
#include "support/literal_nodes.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr::test {

inline std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

// Answers what its inner node answers, but reads as a value of each record:
// the functions then take their per-call paths instead of the constant ones.
class VaryingNode final : public ENode {
 public:
  explicit VaryingNode(smart_ptr<I_ENode> inner) : ENode(kENode_Plain), mInner(std::move(inner)) {
    mResultType = mInner->get_ResultType();
  }
  VaryingNode(VaryingNode const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new VaryingNode(*this)); }

  int32_t get_Stability() const override { return kStability_PerRecord; }
  int32_t get_Long(uint32_t record) override { return Took(mInner->get_Long(record)); }
  int64_t get_LLong(uint32_t record) override { return Took(mInner->get_LLong(record)); }
  double get_Double(uint32_t record) override { return Took(mInner->get_Double(record)); }
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override {
    return Took(mInner->CopyString(record, buffer, capacity));
  }
  String get_String(uint32_t record, int32_t maxLength) override {
    return Took(mInner->get_String(record, maxLength));
  }
  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  int32_t CalcStringLength(uint32_t record) override { return mInner->get_MaxStringLength(record); }

 private:
  template <class T>
  T Took(T value) {
    mIsNull = mInner->get_IsNull();
    return value;
  }
  smart_ptr<I_ENode> mInner;
};

inline smart_ptr<I_ENode> Varying(smart_ptr<I_ENode> inner) {
  return smart_ptr<I_ENode>(new VaryingNode(std::move(inner)));
}

// The logical NOT a set of HEAD or TAIL may be written with.
class NotNode final : public ENode_Func {
 public:
  explicit NotNode(smart_ptr<I_ENode> operand) : ENode_Func(std::move(operand)) {
    Describe("NOT", kFuncCat_Predicates, 1, 1, u"arg1", u"");
  }
  NotNode(NotNode const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new NotNode(*this)); }
};

// A node of the class over the arguments, preprocessed without a statement.
template <class Node>
smart_ptr<I_ENode> Call(std::initializer_list<smart_ptr<I_ENode>> arguments) {
  smart_ptr<I_ENode> node(new Node());
  for (smart_ptr<I_ENode> const& argument : arguments) node->AddArgument(argument);
  if (smart_ptr<I_ENode> replacement = node->Preprocess(nullptr)) node = replacement;
  return node;
}

// A string result: the text in UTF-8, or "NULL".
inline std::string Shown(String const& text, bool isNull) {
  return isNull ? std::string("NULL") : "'" + Utf8(text) + "'";
}

// The text of a string function for the record, cut to `bound` (-1: none),
// after checking that the copy into a buffer of the node's maximal length (or
// of the bound) gives the same text and the same NULL mark.
inline std::string Evaluated(I_ENode& node, uint32_t record = 0, int32_t bound = -1) {
  String const text = node.get_String(record, bound);
  bool const isNull = node.get_IsNull();
  int32_t const capacity = bound >= 0 ? bound : node.get_MaxStringLength(record);
  std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 1, u'#');
  char16_t* const end = node.CopyString(record, buffer.data(), capacity);
  EXPECT_EQ(node.get_IsNull(), isNull) << "the copy's NULL mark";
  if (!isNull) {
    EXPECT_NE(end, nullptr);
    if (end != nullptr) {
      EXPECT_EQ(*end, u'\0');
      EXPECT_EQ(Utf8(String(buffer.data(), end)), Utf8(text))
          << "the copy into a buffer of the maximal length";
    }
  }
  return Shown(text, isNull);
}

// An integer result, or "NULL".
inline std::string IntegerShown(I_ENode& node, uint32_t record = 0) {
  int64_t const value = node.get_LLong(record);
  if (node.get_IsNull()) return "NULL";
  EXPECT_EQ(node.get_Long(record), static_cast<int32_t>(value));
  return std::to_string(value);
}

}  // namespace tqr::test
