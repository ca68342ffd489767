// Test support: a leaf whose answers the test sets, and small function
// classes over each base whose values the test sets or which combine their
// arguments as the arithmetic operators do.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {

class LeafNode final : public ENode {
 public:
  explicit LeafNode(char const* name, I_ENode::ResultType type = kResult_INT,
                    int32_t stability = kStability_PerRecord)
      : ENode(kENode_Plain), mName(name), mStability(stability) {
    mResultType = type;
  }
  LeafNode(LeafNode const&) = default;

  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new LeafNode(*this)); }
  void Print(I_OStream& stream) override { PrintNodeText(stream, mName.c_str()); }

  int32_t get_Stability() const override { return mStability; }
  JoinIndex get_JoinIndex() const override { return mJoin; }
  I_Field* FindField() override { return mField; }
  I_Field* get_Field() override { return mField; }
  String get_TextBelowStability(int32_t level) override {
    return mStability < level ? String(mName.c_str()) : String();
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int64_t get_LLong(uint32_t) override {
    mIsNull = mNull;
    return mNull ? 0 : mNumber;
  }
  // Answers mReplacement, or throws when mRefuse is set.
  smart_ptr<I_ENode> Preprocess_alg(Environment*) override {
    ++mPreprocessed;
    if (mRefuse) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "leaf", mName.c_str());
    return mReplacement;
  }
  double get_Double(uint32_t) override {
    mIsNull = mNull;
    return mNull ? 0.0 : mReal;
  }

  std::string mName;
  int32_t mStability;
  JoinIndex mJoin;
  I_Field* mField = nullptr;  // compared, never read
  int64_t mNumber = 0;
  double mReal = 0.0;
  bool mNull = false;
  smart_ptr<I_ENode> mReplacement;
  bool mRefuse = false;
  int mPreprocessed = 0;
};

inline smart_ptr<LeafNode> Leaf(char const* name, int32_t stability = kStability_PerRecord,
                                I_ENode::ResultType type = I_ENode::kResult_INT) {
  return smart_ptr<LeafNode>(new LeafNode(name, type, stability));
}

// A function of the plain base with the given bounds; its value is the sum of
// its arguments' integers.
class TestFunc final : public ENode_Func {
 public:
  TestFunc(char const* name, uint16_t minArgs, uint16_t maxArgs) {
    Describe(name, 0, minArgs, maxArgs, u"", u"");
  }
  TestFunc(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode> c)
      : ENode_Func(std::move(a), std::move(b), std::move(c)) {
    Describe("F3", 0, 0, kUnlimitedArgs, u"", u"");
  }
  explicit TestFunc(smart_ptr<ArrayOfENodes> arguments) : ENode_Func(std::move(arguments)) {}
  TestFunc(TestFunc const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestFunc(*this)); }

  int64_t get_LLong(uint32_t record) override {
    int64_t sum = 0;
    mIsNull = false;
    for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
      sum += get_Arg(i)->get_LLong(record);
      if (get_Arg(i)->get_IsNull()) return Null(int64_t{0});
    }
    return sum;
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  void put_ResultType(ResultType type) { mResultType = type; }
};

// Functions over the result-type bases whose natural value the test sets.
class TestIntFunc final : public ENode_Func_Int {
 public:
  TestIntFunc() = default;
  TestIntFunc(TestIntFunc const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestIntFunc(*this)); }
  int64_t get_LLong(uint32_t) override {
    mIsNull = mNull;
    return mNull ? 0 : mValue;
  }
  int64_t mValue = 0;
  bool mNull = false;
};

class TestDoubleFunc final : public ENode_Func_Double {
 public:
  TestDoubleFunc() = default;
  TestDoubleFunc(TestDoubleFunc const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestDoubleFunc(*this)); }
  double get_Double(uint32_t) override {
    mIsNull = mNull;
    return mNull ? 0.0 : mValue;
  }
  double mValue = 0.0;
  bool mNull = false;
};

class TestStringFunc final : public ENode_Func_String {
 public:
  explicit TestStringFunc(smart_ptr<I_ENode> arg) : ENode_Func_String(std::move(arg)) {}
  TestStringFunc(TestStringFunc const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestStringFunc(*this)); }
  char16_t* CopyString(uint32_t, char16_t* buffer, int32_t capacity) override {
    mIsNull = mNull;
    if (mNull) return nullptr;
    int32_t const count = std::min(mText.length(), capacity);
    for (int32_t i = 0; i < count; ++i) buffer[i] = mText.c_str()[i];
    buffer[count] = 0;
    return buffer + count;
  }
  String mText;
  bool mNull = false;
};

// Its argument's value, in the argument's kind.
class TestNumFunc final : public ENode_Func_Num {
 public:
  explicit TestNumFunc(smart_ptr<I_ENode> arg) : ENode_Func_Num(std::move(arg)) {}
  TestNumFunc(TestNumFunc const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestNumFunc(*this)); }
  int64_t get_LLong(uint32_t record) override {
    int64_t const value = get_Arg(1)->get_LLong(record);
    mIsNull = get_Arg(1)->get_IsNull();
    return value;
  }
  double get_Double(uint32_t record) override {
    double const value = get_Arg(1)->get_Double(record);
    mIsNull = get_Arg(1)->get_IsNull();
    return value;
  }
};

// Arithmetic over all arguments, NULL when one is: + and * (associative) and - (not).
class TestOper final : public ENode_Func_Oper {
 public:
  TestOper(char op, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b)
      : ENode_Func_Oper(std::move(a), std::move(b)), mOp(op) {
    char const name[2] = {op, 0};
    Describe(name, kFuncCat_Operators, 2, kUnlimitedArgs, u"arg1, arg2 [, ... ,argN]", u"");
  }
  TestOper(TestOper const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestOper(*this)); }

  int32_t get_OperCode() const override { return mOp == '+' ? 3 : mOp == '-' ? 4 : 6; }
  bool get_IsAssociative() const override { return mOp != '-'; }

  int64_t get_LLong(uint32_t record) override { return Combine<int64_t>(record); }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  double get_Double(uint32_t record) override { return Combine<double>(record); }

 private:
  template <class T>
  T Combine(uint32_t record) {
    T result{};
    for (uint32_t i = 1; i <= get_ArgCount(); ++i) {
      I_ENode* arg = get_Arg(i);
      T const value = std::is_same_v<T, double> ? static_cast<T>(arg->get_Double(record))
                                                : static_cast<T>(arg->get_LLong(record));
      if (arg->get_IsNull()) return Null(T{});
      if (i == 1)
        result = value;
      else
        result = mOp == '+' ? result + value : mOp == '-' ? result - value : result * value;
    }
    mIsNull = false;
    return result;
  }

  char mOp;
};

}  // namespace tqr::test
