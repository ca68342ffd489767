// The bitwise functions and shifts over constants, in both integer widths.
#include "zkernel/sql/functions/numeric/bitwise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "../../expressions/value_test_node.h"
#include "operator_test_nodes.h"
#include "support/dynamic_type.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace bitwise_test {
namespace {

using test::Int;
using test::NullLiteral;

template <class T>
smart_ptr<I_ENode> Of(smart_ptr<I_ENode> x) {
  smart_ptr<I_ENode> node(new T());
  node->AddArgument(std::move(x));
  return node;
}
template <class T>
smart_ptr<I_ENode> Of(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y) {
  smart_ptr<I_ENode> node(new T());
  node->AddArgument(std::move(x));
  node->AddArgument(std::move(y));
  return node;
}

constexpr std::nullopt_t kNull = std::nullopt;

TEST(BitwiseFunctions, CombineInspectAndShiftInBothWidths) {
  struct Case {
    char const* name;
    std::function<smart_ptr<I_ENode>()> make;
    std::optional<int32_t> asLong;
    std::optional<int64_t> asLLong;
  };
  Case const cases[] = {
      {"bit_and(12, 10)", [] { return Of<ENode_Func_BitAnd>(Int(12), Int(10)); }, 8, 8},
      {"bit_or(12, 10)", [] { return Of<ENode_Func_BitOr>(Int(12), Int(10)); }, 14, 14},
      {"bit_xor(12, 10)", [] { return Of<ENode_Func_BitXor>(Int(12), Int(10)); }, 6, 6},
      {"bit_not(0)", [] { return Of<ENode_Func_BitNot>(Int(0)); }, -1, -1},
      {"bit_not(2^32)", [] { return Of<ENode_Func_BitNot>(Int(int64_t{1} << 32)); }, -1, ~(int64_t{1} << 32)},
      {"bit_and(NULL, 1)", [] { return Of<ENode_Func_BitAnd>(NullLiteral(), Int(1)); }, kNull, kNull},
      {"bit_and(1, NULL)", [] { return Of<ENode_Func_BitAnd>(Int(1), NullLiteral()); }, kNull, kNull},
      {"bit_not(NULL)", [] { return Of<ENode_Func_BitNot>(NullLiteral()); }, kNull, kNull},
      {"bit_count(255)", [] { return Of<ENode_Func_BitCount>(Int(255)); }, 8, 8},
      {"bit_count(4294967297)", [] { return Of<ENode_Func_BitCount>(Int(4294967297)); }, 1, 2},
      {"bit_count(-1)", [] { return Of<ENode_Func_BitCount>(Int(-1)); }, 32, 64},
      {"bit_count(0)", [] { return Of<ENode_Func_BitCount>(Int(0)); }, 0, 0},
      // A shift by nothing is the value itself, not NULL.
      {"1 << 0", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(0)); }, 1, 1},
      {"-5 >> 0", [] { return Of<ENode_Func_ShiftRight>(Int(-5), Int(0)); }, -5, -5},
      {"1 << 3", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(3)); }, 8, 8},
      {"-16 >> 2", [] { return Of<ENode_Func_ShiftRight>(Int(-16), Int(2)); }, -4, -4},
      {"1 << 32", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(32)); }, 1, int64_t{1} << 32},
      {"1 << 31", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(31)); }, INT32_MIN, int64_t{1} << 31},
      {"1 << 63", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(63)); }, INT32_MIN, INT64_MIN},
      {"1 << 64", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(64)); }, 1, 0},
      {"1 << 256", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(256)); }, 1, 1},
      {"1 << -1", [] { return Of<ENode_Func_ShiftLeft>(Int(1), Int(-1)); }, INT32_MIN, 0},
      {"-1 >> 100", [] { return Of<ENode_Func_ShiftRight>(Int(-1), Int(100)); }, -1, -1},
      {"5 >> 100", [] { return Of<ENode_Func_ShiftRight>(Int(5), Int(100)); }, 0, 0},
      {"2^40 >> 36", [] { return Of<ENode_Func_ShiftRight>(Int(int64_t{1} << 40), Int(36)); }, 0, 16},
      {"NULL << 1", [] { return Of<ENode_Func_ShiftLeft>(NullLiteral(), Int(1)); }, kNull, kNull},
      {"1 << NULL", [] { return Of<ENode_Func_ShiftLeft>(Int(1), NullLiteral()); }, kNull, kNull},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    EXPECT_EQ(test::LongOf(*node), c.asLong);
    EXPECT_EQ(test::LLongOf(*node), c.asLLong);
    // The other forms come from the 64-bit value.
    std::optional<double> const real =
        c.asLLong ? std::optional<double>(static_cast<double>(*c.asLLong)) : kNull;
    EXPECT_EQ(test::DoubleOf(*node), real);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  }
}

TEST(BitwiseFunctions, ANullFirstOperandLeavesTheSecondUnread) {
  smart_ptr<test::ValueTestNode> second(new test::ValueTestNode(I_ENode::kResult_INT));
  second->mNumber = 1;
  for (smart_ptr<I_ENode> node :
       {Of<ENode_Func_BitAnd>(NullLiteral(), second), Of<ENode_Func_ShiftLeft>(NullLiteral(), second)}) {
    second->mCalls = 0;
    EXPECT_EQ(test::LLongOf(*node), kNull);
    EXPECT_EQ(test::LongOf(*node), kNull);
    EXPECT_EQ(second->mCalls, 0);
  }
}

TEST(BitwiseFunctions, DescriptionsCountsAndTheCatalogue) {
  struct Case {
    char const* sqlName;  // null: an operator, made by its class
    std::function<smart_ptr<I_ENode>()> make;
    char const* display;
    uint16_t count;
    char const* help;
  };
  Case const cases[] = {
      {"bit_and", [] { return smart_ptr<I_ENode>(new ENode_Func_BitAnd()); }, "BitAnd", 2,
       "Returns the bit AND for arguments X and Y."},
      {"bit_or", [] { return smart_ptr<I_ENode>(new ENode_Func_BitOr()); }, "BitOr", 2,
       "Returns the bit OR for arguments X and Y."},
      {"bit_xor", [] { return smart_ptr<I_ENode>(new ENode_Func_BitXor()); }, "BitXor", 2,
       "Returns the bit XOR for arguments X and Y."},
      {"bit_not", [] { return smart_ptr<I_ENode>(new ENode_Func_BitNot()); }, "BitNot", 1,
       "Returns the inverted bits of argument X."},
      {"bit_count", [] { return smart_ptr<I_ENode>(new ENode_Func_BitCount()); }, "BitCount", 1,
       "Returns the count of bits that are set in the argument X."},
      {nullptr, [] { return smart_ptr<I_ENode>(new ENode_Func_ShiftLeft(Int(1), Int(2))); }, "ShiftLeft", 2,
       "Shifts bits of the argument X to the left."},
      {nullptr, [] { return smart_ptr<I_ENode>(new ENode_Func_ShiftRight(Int(8), Int(2))); }, "ShiftRight", 2,
       "Shifts bits of the argument X to the right."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.display);
    smart_ptr<I_ENode> node = c.make();
    auto* function = dynamic_cast<ENode_Func*>(node.get());
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->get_DisplayName(), c.display);
    EXPECT_EQ(function->get_Category(), kFuncCat_Bitwise);
    EXPECT_EQ(function->get_ExpectedArgCountMin(), c.count);
    EXPECT_EQ(function->get_ExpectedArgCountMax(), c.count);
    EXPECT_EQ(std::string(function->get_ArgsDescription().getBufferUtf8()), c.count == 1 ? "X" : "X, Y");
    EXPECT_EQ(std::string(function->get_FuncDescription().getBufferUtf8()), c.help);
    if (!c.sqlName) {
      EXPECT_EQ(function->get_ArgCount(), 2u) << "the operands are arguments 1 and 2";
      continue;
    }
    // The catalogue makes the class, the arguments checked against its counts.
    smart_ptr<FuncArguments> arguments(new FuncArguments);
    for (uint16_t i = 0; i < c.count; ++i) arguments->AddItem(Int(12 - 2 * i));
    smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, c.sqlName);
    auto* madeNode = dynamic_cast<ENode_Func*>(made.get());
    ASSERT_NE(madeNode, nullptr);
    EXPECT_EQ(typeid(*madeNode), test::DynamicTypeOf(function));
    EXPECT_EQ(madeNode->get_ArgCount(), c.count);
    EXPECT_NO_THROW(madeNode->Preprocess(nullptr));
    smart_ptr<FuncArguments> tooMany(new FuncArguments);
    for (uint16_t i = 0; i <= c.count; ++i) tooMany->AddItem(Int(1));
    EXPECT_THROW(MakeFuncByName(tooMany, nullptr, c.sqlName), xMethodError);
  }
}

TEST(BitwiseFunctions, AClonedShiftShiftsTheSame) {
  ENode_Func_ShiftRight shift(Int(-64), Int(3));
  smart_ptr<I_Node> copy = shift.Clone();
  auto* node = dynamic_cast<ENode_Func_ShiftRight*>(copy.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(test::LLongOf(*node), -8);
  EXPECT_EQ(test::LongOf(*node), -8);
}

}  // namespace
}  // namespace bitwise_test
}  // namespace tqr
