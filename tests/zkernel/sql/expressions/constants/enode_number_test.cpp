// Integer, double and money constants: their getters, texts, values, printed
// forms and clones.
#include "zkernel/sql/expressions/constants/enode_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "constant_support.h"

namespace tqr {
namespace enode_number_test {
namespace {

using test::Printed;
using test::Utf8;

struct IntCase {
  const char* name;
  std::function<ENode_Const*()> make;
  uint32_t valueType;
  int32_t asLong;
  int64_t asLLong;
  double asDouble;
  const char* text;
  const char* printed;
};

TEST(NumberConstants, IntegersAnswerEveryGetterFromTheirValue) {
  const IntCase cases[] = {
      {"Int", [] { return new ENode_Int(-5); }, kTypeLLong, -5, -5, -5.0, "-5", "ENode_Int( -5 )\n"},
      {"Int beyond 32 bits", [] { return new ENode_Int(0x100000002ll); }, kTypeLLong, 2, 0x100000002ll,
       4294967298.0, "4294967298", "ENode_Int( 4294967298 )\n"},
      {"Bit", [] { return new ENode_Bit(1); }, kTypeBoolean, 1, 1, 1.0, "1", "Bit( 1 )\n"},
      {"Bool", [] { return new ENode_Bool(1); }, kTypeBoolean, 1, 1, 1.0, "1", "ENode_Bool( 1 )\n"},
      {"Byte", [] { return new ENode_Byte(-1); }, kTypeByte, -1, -1, -1.0, "-1", "ENode_Byte( -1 )\n"},
      {"Short", [] { return new ENode_Short(-300); }, kTypeShort, -300, -300, -300.0, "-300",
       "ENode_Short( -300 )\n"},
      {"Medium", [] { return new ENode_Medium(70000); }, kTypeMedium, 70000, 70000, 70000.0, "70000",
       "ENode_Medium( 70000 )\n"},
      {"Long", [] { return new ENode_Long(-2); }, kTypeLong, -2, -2, -2.0, "-2", "ENode_Long( -2 )\n"},
      {"LLong", [] { return new ENode_LLong(7); }, kTypeLLong, 7, 7, 7.0, "7", "ENode_LLong( 7 )\n"},
      {"UInt", [] { return new ENode_UInt(18446744073709551615ull); }, kTypeULLong, -1, -1,
       18446744073709551615.0, "18446744073709551615", "ENode_UInt( 18446744073709551615 )\n"},
      {"UShort", [] { return new ENode_UShort(65535); }, kTypeUShort, 65535, 65535, 65535.0, "65535",
       "ENode_UShort( 65535 )\n"},
      {"UMedium", [] { return new ENode_UMedium(5); }, kTypeUMedium, 5, 5, 5.0, "5", "ENode_UMedium( 5 )\n"},
      {"ULong", [] { return new ENode_ULong(4294967295u); }, kTypeULong, -1, 4294967295ll, 4294967295.0,
       "4294967295", "ENode_ULong( 4294967295 )\n"},
      {"ULLong", [] { return new ENode_ULLong(3); }, kTypeULLong, 3, 3, 3.0, "3", "ENode_ULLong( 3 )\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Const> node(c.make());
    EXPECT_EQ(node->get_NodeType(), kENode_IntConst);
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
    EXPECT_EQ(node->get_ValueType(), c.valueType);
    EXPECT_EQ(node->get_Stability(), kStability_Constant);
    EXPECT_EQ(node->get_StringKind(), I_ENode::kStringKind_Fixed);
    EXPECT_EQ(node->get_Long(0), c.asLong);
    EXPECT_EQ(node->get_LLong(0), c.asLLong);
    EXPECT_DOUBLE_EQ(node->get_Double(0), c.asDouble);
    EXPECT_FALSE(node->get_IsNull());
    EXPECT_EQ(Utf8(node->get_String(0, -1)), c.text);
    EXPECT_EQ(node->get_MaxStringLength(0), static_cast<int32_t>(std::string(c.text).size()));
    EXPECT_EQ(Utf8(node->get_String(0, 1)), std::string(c.text).substr(0, 1));
    EXPECT_EQ(Printed(*node), c.printed);

    smart_ptr<I_Value> value = node->get_Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), c.valueType);
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_FALSE(value->get_IsNull());
    // The Byte value keeps the bits of the byte: -1 reads back as 255.
    if (c.valueType == kTypeByte) {
      EXPECT_EQ(static_cast<int8_t>(value->get_Byte()), c.asLLong);
    } else if (c.valueType != kTypeBoolean) {
      EXPECT_EQ(value->get_LLong(), c.asLLong);
    }

    smart_ptr<I_ENode> copy = node->CloneENode();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<I_ENode*>(node.get()));
    EXPECT_EQ(copy->get_ValueType(), c.valueType);
    EXPECT_EQ(copy->get_LLong(0), c.asLLong);
    EXPECT_EQ(test::PrintedNode(*copy), c.printed);
  }
}

TEST(NumberConstants, CopyStringCutsAtTheCapacityAndEndsWithZero) {
  smart_ptr<ENode_Int> node(new ENode_Int(12345));
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  char16_t* end = node->CopyString(0, buffer, 3);
  ASSERT_EQ(end, buffer + 3);
  EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"123\0", 4));
  EXPECT_EQ(node->CopyString(0, buffer, 7), buffer + 5);
}

TEST(NumberConstants, SettingAValueRenewsTheTextAndClearsNull) {
  smart_ptr<ENode_Int> node(new ENode_Int(5));
  EXPECT_EQ(node->get_MaxStringLength(0), 1);
  node->SetNull();
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_TRUE(node->get_Value()->get_IsNull());
  node->put_LLong(-1234);
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "-1234");
  EXPECT_EQ(node->get_MaxStringLength(0), 5);

  smart_ptr<ENode_Double> real(new ENode_Double(1.5));
  EXPECT_EQ(Utf8(real->get_String(0, -1)), "1.5");
  real->put_Double(-0.25);
  EXPECT_EQ(Utf8(real->get_String(0, -1)), "-0.25");
}

TEST(NumberConstants, AssignTakesTheValueAndTheNullFlagOfTheOtherNode) {
  smart_ptr<ENode_Int> target(new ENode_Int(1));
  target->Assign(smart_ptr<I_ENode>(new ENode_Double(41.9)));
  EXPECT_EQ(target->get_LLong(0), 41);
  EXPECT_EQ(Utf8(target->get_String(0, -1)), "41");

  smart_ptr<ENode_Int> null(new ENode_Int(9));
  null->SetNull();
  target->Assign(null);
  EXPECT_TRUE(target->get_IsNull());

  smart_ptr<ENode_UInt> unsignedTarget(new ENode_UInt(0));
  unsignedTarget->Assign(smart_ptr<I_ENode>(new ENode_Int(-1)));
  EXPECT_EQ(Utf8(unsignedTarget->get_String(0, -1)), "18446744073709551615");

  smart_ptr<ENode_Double> real(new ENode_Double(0));
  real->Assign(smart_ptr<I_ENode>(new ENode_Int(3)));
  EXPECT_DOUBLE_EQ(real->get_Double(0), 3.0);
  EXPECT_FALSE(real->get_IsNull());
}

TEST(NumberConstants, AnErrorNumberIsReadOnce) {
  struct Read {
    const char* name;
    std::function<std::string(I_ENode&)> read;
    std::string first;
    std::string second;
  };
  const Read reads[] = {
      {"get_Long", [](I_ENode& n) { return std::to_string(n.get_Long(0)); }, "5", "0"},
      {"get_LLong", [](I_ENode& n) { return std::to_string(n.get_LLong(0)); }, "5", "0"},
      {"get_Double", [](I_ENode& n) { return std::to_string(static_cast<int>(n.get_Double(0))); }, "5", "0"},
      {"get_String", [](I_ENode& n) { return Utf8(n.get_String(0, -1)); }, "5", "0"},
      {"CopyString",
       [](I_ENode& n) {
         char16_t buffer[8] = {};
         n.CopyString(0, buffer, 7);
         return Utf8(String(buffer));
       },
       "5", "0"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    smart_ptr<ENode_Error_Int> node(new ENode_Error_Int(5));
    EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation);
    EXPECT_EQ(r.read(*node), r.first);
    EXPECT_EQ(r.read(*node), r.second);
    EXPECT_EQ(Printed(*node), "ENode_Int( 0 )\n");
  }
}

TEST(NumberConstants, DoublesTruncateTowardZeroAndStopAtTheLimits) {
  struct Case {
    double value;
    int32_t asLong;
    int64_t asLLong;
  };
  const Case cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {1e12, std::numeric_limits<int32_t>::max(), 1000000000000ll},
      {-1e30, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {std::nan(""), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    smart_ptr<ENode_Double> node(new ENode_Double(c.value));
    EXPECT_EQ(node->get_Long(0), c.asLong);
    EXPECT_EQ(node->get_LLong(0), c.asLLong);
  }
}

TEST(NumberConstants, MoneyIsADoubleWithItsOwnResultAndValue) {
  smart_ptr<ENode_Money> money(new ENode_Money(12.5));
  EXPECT_EQ(money->get_NodeType(), kENode_DoubleConst);
  EXPECT_EQ(money->get_ResultType(), I_ENode::kResult_MONEY);
  EXPECT_EQ(money->get_ValueType(), kTypeMoney);
  EXPECT_DOUBLE_EQ(money->get_Double(0), 12.5);
  EXPECT_EQ(Printed(*money), "ENode_Money( 12.5 )\n");
  smart_ptr<I_Value> value = money->get_Value();
  EXPECT_EQ(value->get_Type(), kTypeMoney);
  EXPECT_DOUBLE_EQ(value->get_Double(), 12.5);

  smart_ptr<ENode_Double> real(new ENode_Double(0.5));
  EXPECT_EQ(real->get_ResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_EQ(real->get_Value()->get_Type(), kTypeDouble);
  EXPECT_EQ(Printed(*real), "ENode_Double( 0.5 )\n");
  EXPECT_EQ(test::PrintedNode(*real->CloneENode()), "ENode_Double( 0.5 )\n");
}

}  // namespace
}  // namespace enode_number_test
}  // namespace tqr

namespace tqr {
namespace enode_number_test {
namespace {

TEST(NumberConstants, PreprocessingKeepsTheTextLengthFixedAndPrintsBelowAStability) {
  smart_ptr<ENode_Int> literal(new ENode_Int(12));
  EXPECT_FALSE(literal->Preprocess(nullptr));
  EXPECT_EQ(literal->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(literal->get_MaxStringLength(0), 2);
  // A literal is fixed for ever: it never prints as something to recompute.
  EXPECT_TRUE(literal->get_TextBelowStability(4).isEmpty());
  smart_ptr<ENode_Error_Int> error(new ENode_Error_Int(3));
  EXPECT_EQ(test::Utf8(error->get_TextBelowStability(2)), "ENode_Int( 3 )\n");
}

// The search value of an integer literal is the field type's own nullable
// value holding the literal's bits (a clone of it too); a type that is no
// plain integer gets none.
TEST(NumberConstants, APlainIntegerValueHasTheFieldsTypeAndTheBits) {
  struct Case {
    uint32_t type;
    int64_t bits;
  };
  for (Case const c :
       {Case{kTypeByte, 200}, Case{kTypeShort, -32768}, Case{kTypeUShort, 65535}, Case{kTypeLong, -7},
        Case{kTypeULong, 4294967295ll}, Case{kTypeLLong, INT64_MIN}, Case{kTypeULLong, -1}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", bits " << c.bits);
    smart_ptr<I_Value> value = MakePlainIntegerValue(c.type, c.bits);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get_Type(), c.type);
    EXPECT_TRUE(value->get_IsNullable());
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(value->get_LLong(), c.bits);
    smart_ptr<I_Value> copy = value->Clone(true);
    value = nullptr;
    EXPECT_EQ(copy->get_Type(), c.type);
    EXPECT_EQ(copy->get_LLong(), c.bits);
  }
  for (uint32_t type : {kTypeBoolean, kTypeMedium, kTypeUMedium, kTypeDouble, kTypeString, kTypeRecID})
    EXPECT_FALSE(MakePlainIntegerValue(type, 1)) << "type " << type;
}

}  // namespace
}  // namespace enode_number_test
}  // namespace tqr
