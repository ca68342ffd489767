// Helpers of the variable tests: a function node that adds its arguments, a
// node that reads another node without showing it as an argument, and
// playing a connection on the test's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr::test {

// A + B + ...: INT (or DOUBLE when asked), NULL when an argument is.
class SumNode final : public ENode {
 public:
  explicit SumNode(std::vector<smart_ptr<I_ENode>> args, ResultType type = kResult_INT)
      : ENode(kENode_Function), mArgs(std::move(args)) {
    mResultType = type;
  }
  smart_ptr<I_Node> Clone() const override { return new SumNode(*this); }

  uint32_t get_ArgCount() const override { return static_cast<uint32_t>(mArgs.size()); }
  I_ENode* get_Arg(uint32_t position) const override {
    return position >= 1 && position <= mArgs.size() ? mArgs[position - 1].get() : nullptr;
  }
  uint32_t IndexOfArg(I_ENode const* node) const override {
    for (size_t i = 0; i < mArgs.size(); ++i) {
      if (mArgs[i].get() == node) return static_cast<uint32_t>(i + 1);
    }
    return 0;
  }
  int64_t get_LLong(uint32_t record) override {
    int64_t sum = 0;
    for (smart_ptr<I_ENode> const& arg : mArgs) {
      sum += arg->get_LLong(record);
      if (arg->get_IsNull()) return Null(int64_t{0});
    }
    mIsNull = false;
    return sum;
  }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  double get_Double(uint32_t record) override { return static_cast<double>(get_LLong(record)); }

 private:
  SumNode(SumNode const&) = default;
  std::vector<smart_ptr<I_ENode>> mArgs;
};

// Reads the node it hides: no argument of it is visible to a tree walk.
class OpaqueNode final : public ENode {
 public:
  explicit OpaqueNode(smart_ptr<I_ENode> hidden) : ENode(kENode_Function), mHidden(std::move(hidden)) {
    mResultType = kResult_INT;
  }
  smart_ptr<I_Node> Clone() const override { return new OpaqueNode(*this); }
  int64_t get_LLong(uint32_t record) override {
    int64_t const value = mHidden->get_LLong(record);
    mIsNull = mHidden->get_IsNull();
    return value;
  }

 private:
  OpaqueNode(OpaqueNode const&) = default;
  smart_ptr<I_ENode> mHidden;
};

// The text a node reads as, "NULL" for NULL.
inline std::string ReadText(I_ENode& node) {
  int64_t const value = node.get_LLong(0);
  return node.get_IsNull() ? "NULL" : std::to_string(value);
}

// Makes the test's thread serve that connection (0: no client). Fixtures
// empty the thread's context when a test ends.
inline void BecomeConnection(uint32_t id) {
  GetClientContext()->ConnectionId = id;
}

}  // namespace tqr::test
