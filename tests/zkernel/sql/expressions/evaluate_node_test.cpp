#include "zkernel/sql/expressions/evaluate_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "value_test_node.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/array/value_array.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace evaluate_node_test {
namespace {

using test::NullNode;
using test::NumberNode;
using test::TextNode;
using test::ValueTestNode;

constexpr DateEncoded kDate = DateEncoded::Make(2024, 7, 15);
constexpr TimeEncoded kTime = TimeEncoded::Make(13, 45, 30, 250);
constexpr int64_t kDateTime = DateTimeEncoded::Make(kDate, kTime).encoded;

smart_ptr<I_Value> Make(uint32_t type) {
  smart_ptr<I_Value> value(internal::CreateValue(type, internal::kValueNullable));
  EXPECT_TRUE(value) << "type " << type;
  return value;
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

struct NumberCase {
  char const* name;
  uint32_t target;
  I_ENode::ResultType kind;
  int64_t number;
  int64_t expected;
};

TEST(EvaluateNodeIntoValue, NumbersDatesAndTimesGoByTheTargetsCategory) {
  NumberCase const cases[] = {
      {"IntegerIntoLLong", kTypeLLong, I_ENode::kResult_INT, -42, -42},
      {"IntegerIntoULLong", kTypeULLong, I_ENode::kResult_INT, 42, 42},
      {"DateTimeIntoDateKeepsTheDate", kTypeDate, I_ENode::kResult_DATETIME, kDateTime, kDate.encoded},
      {"DateTimeIntoTimeKeepsTheTime", kTypeTime, I_ENode::kResult_DATETIME, kDateTime,
       static_cast<int32_t>(kTime.encoded)},
      {"TimeIntoDateIsZero", kTypeDate, I_ENode::kResult_TIME, kTime.encoded, 0},
      {"DateIntoTimeIsZero", kTypeTime, I_ENode::kResult_DATE, kDate.encoded, 0},
      {"DateIntoDate", kTypeDate, I_ENode::kResult_DATE, kDate.encoded, kDate.encoded},
      {"DateIntoDateTimeHasMidnight", kTypeDateTime, I_ENode::kResult_DATE, kDate.encoded,
       DateTimeEncoded::Make(kDate, TimeEncoded{}).encoded},
      {"TimeIntoDateTimeHasNoDate", kTypeDateTime, I_ENode::kResult_TIME, kTime.encoded,
       DateTimeEncoded::Make(DateEncoded{}, kTime).encoded},
      {"DateTimeIntoDateTime", kTypeDateTime, I_ENode::kResult_DATETIME, kDateTime, kDateTime},
  };
  for (NumberCase const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Value> target = Make(c.target);
    smart_ptr<ValueTestNode> node = NumberNode(c.kind, c.number);
    EvaluateNodeIntoValue(*target, node.get(), 7, false);
    EXPECT_FALSE(target->get_IsNull());
    EXPECT_EQ(node->mLastRecord, 7u);
    int64_t const got = c.target == kTypeDateTime || c.target == kTypeLLong || c.target == kTypeULLong
                            ? target->get_LLong()
                            : target->get_Long();
    EXPECT_EQ(got, c.expected);
  }
}

TEST(EvaluateNodeIntoValue, RealsAndMoneyTakeTheDouble) {
  for (uint32_t type : {kTypeDouble, kTypeMoney}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    smart_ptr<I_Value> target = Make(type);
    smart_ptr<ValueTestNode> node(new ValueTestNode(I_ENode::kResult_DOUBLE));
    node->mReal = 12.5;
    EvaluateNodeIntoValue(*target, node.get(), 0, false);
    EXPECT_DOUBLE_EQ(target->get_Double(), 12.5);
  }
}

// An integer target of a real expression takes the real result cut by the
// target, not the operator's integer form (which cuts each operand first:
// 2.5 * 2 would be 4).
TEST(EvaluateNodeIntoValue, IntegerTargetsOfRealExpressionsCutTheResult) {
  struct Case {
    char const* name;
    uint32_t target;
    double left;
    int64_t right;
    int64_t expected;
  };
  Case const cases[] = {
      {"HalfTimesTwoIntoLong", kTypeLong, 2.5, 2, 5},
      {"HalfTimesTwoIntoULong", kTypeULong, 2.5, 2, 5},
      {"NegativeCutsTowardZero", kTypeLong, -2.5, 3, -7},
      {"IntoLLong", kTypeLLong, 0.75, 4, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> product(new ENode_Func_Mult(smart_ptr<I_ENode>(new ENode_Double(c.left)),
                                                   smart_ptr<I_ENode>(new ENode_Int(c.right))));
    ASSERT_EQ(product->get_ResultType(), I_ENode::kResult_DOUBLE);
    smart_ptr<I_Value> target = Make(c.target);
    EvaluateNodeIntoValue(*target, product.get(), 0, false);
    EXPECT_FALSE(target->get_IsNull());
    EXPECT_EQ(target->get_LLong(), c.expected);
  }
}

TEST(EvaluateNodeIntoValue, TextInTheTargetsFormatBecomesADateOrTime) {
  for (uint32_t type : {kTypeDate, kTypeTime, kTypeDateTime}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    // The target's own text of a moment, read back through a text node.
    smart_ptr<I_Value> source = Make(type);
    if (type == kTypeDateTime)
      source->put_LLong(DateTimeEncoded::Make(kDate, TimeEncoded::Make(13, 45, 30, 0)).encoded);
    else
      source->put_Long(type == kTypeDate ? kDate.encoded
                                         : static_cast<int32_t>(TimeEncoded::Make(13, 45, 30, 0).encoded));
    source->put_IsNull(false);
    smart_ptr<ValueTestNode> node = TextNode(source->get_String().c_str());
    smart_ptr<I_Value> target = Make(type);
    EvaluateNodeIntoValue(*target, node.get(), 0, false);
    EXPECT_FALSE(target->get_IsNull());
    EXPECT_EQ(target->Compare(*source), 0)
        << Utf8(source->get_String()) << " read as " << Utf8(target->get_String());
  }
}

TEST(EvaluateNodeIntoValue, TextThatIsNotADateFailsWithTheParsersError) {
  smart_ptr<I_Value> target = Make(kTypeDate);
  smart_ptr<ValueTestNode> node = TextNode(u"no date at all");
  EXPECT_THROW(EvaluateNodeIntoValue(*target, node.get(), 0, false), xException);
}

TEST(EvaluateNodeIntoValue, ANullResultMakesEveryKindOfTargetNull) {
  uint32_t const types[] = {kTypeLLong,   kTypeULLong,      kTypeDouble,   kTypeMoney,
                            kTypeDate,    kTypeTime,        kTypeDateTime, kTypeString,
                            kTypeVarChar, kTypeFixedBinary, kTypeVariant};
  for (uint32_t type : types) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    smart_ptr<I_Value> target = Make(type);
    target->put_IsNull(false);
    smart_ptr<ValueTestNode> node =
        NullNode(type == kTypeString || type == kTypeVarChar ? I_ENode::kResult_STRING : I_ENode::kResult_INT,
                 type == kTypeVariant ? kTypeLLong : 0);
    node->mBytes = {1};
    EvaluateNodeIntoValue(*target, node.get(), 0, true);
    EXPECT_TRUE(target->get_IsNull());
    // A missing node reads as NULL too.
    target->put_IsNull(false);
    EvaluateNodeIntoValue(*target, nullptr, 0, true);
    EXPECT_TRUE(target->get_IsNull());
  }
}

TEST(EvaluateNodeIntoValue, GrowingMakesRoomForTheWholeText) {
  String const text(u"a text of thirty-one characters");
  for (bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "grow" : "keep the size");
    smart_ptr<I_Value> target(internal::CreateValue_String(internal::kValueNullable, 5, nullptr));
    smart_ptr<ValueTestNode> node = TextNode(text.c_str());
    EvaluateNodeIntoValue(*target, node.get(), 0, grow);
    if (grow)
      EXPECT_EQ(Utf8(target->get_String()), Utf8(text));
    else
      EXPECT_EQ(Utf8(target->get_String()), "a tex");
  }
}

TEST(EvaluateNodeIntoValue, BinaryTargetsTakeTheNodesBytes) {
  std::vector<uint8_t> const bytes = {0x00, 0x7F, 0x80, 0xFF, 0x10};
  smart_ptr<I_Value> target = Make(kTypeVarBinary);
  target->put_Allocated(2);
  smart_ptr<ValueTestNode> node(new ValueTestNode(I_ENode::kResult_STRING, kTypeVarBinary));
  node->mBytes = bytes;
  node->mHoldsBytes = true;
  EvaluateNodeIntoValue(*target, node.get(), 0, true);
  ASSERT_FALSE(target->get_IsNull());
  ASSERT_EQ(target->get_Length(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t const*>(target->begin())));
}

smart_ptr<I_Value> ArrayOf(uint32_t itemType, uint32_t count) {
  smart_ptr<I_Value> value(new Value_Array_null());
  auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
  array->put_ItemsType(itemType);
  array->put_DimSize(count);
  value->put_IsNull(false);
  return value;
}

smart_ptr<ValueTestNode> ArrayLiteral(std::vector<smart_ptr<ValueTestNode>> const& elements) {
  smart_ptr<ValueTestNode> node(
      new ValueTestNode(I_ENode::kResult_ARRAY, kTypeArray, kENode_ArrayConstructor));
  for (auto const& element : elements) node->mElements.push_back(smart_ptr<I_ENode>(element.get()));
  return node;
}

TEST(EvaluateNodeIntoValue, AnArrayLiteralFillsTheItemsItHas) {
  smart_ptr<ValueTestNode> literal =
      ArrayLiteral({NumberNode(I_ENode::kResult_INT, 10), NullNode(I_ENode::kResult_INT),
                    NumberNode(I_ENode::kResult_INT, 30)});
  smart_ptr<I_Value> target = ArrayOf(kTypeLong, 5);
  auto* array = static_cast<I_ValueArray*>(target->QueryInterface(kIID_ValueArray));
  for (uint32_t i = 1; i <= 5; ++i) {
    smart_ptr<I_Value> item = array->get_ValueAt(i);
    item->put_Long(static_cast<int32_t>(i));
    array->put_ValueAt(i, item);
  }
  EvaluateNodeIntoValue(*target, literal.get(), 0, false);
  ASSERT_EQ(array->get_DimSize(), 5u);
  std::vector<std::string> items;
  for (uint32_t i = 1; i <= 5; ++i) {
    smart_ptr<I_Value> item = array->get_ValueAt(i);
    items.push_back(!item || item->get_IsNull() ? "NULL" : std::to_string(item->get_Long()));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"10", "NULL", "30", "NULL", "NULL"}));
}

std::vector<std::string> ItemsOf(I_Value& value) {
  auto* array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray));
  std::vector<std::string> items;
  for (uint32_t i = 1; i <= array->get_DimSize(); ++i) {
    smart_ptr<I_Value> item = array->get_ValueAt(i);
    if (auto* variant =
            item ? static_cast<I_ValueVariant*>(item->QueryInterface(kIID_ValueVariant)) : nullptr)
      item = item->get_IsNull() ? nullptr : variant->get_VariantValue();
    items.push_back(!item || item->get_IsNull() ? "NULL" : Utf8(item->get_String()));
  }
  return items;
}

TEST(EvaluateNodeIntoValue, GrowingGivesTheArrayExactlyTheLiteralsItems) {
  struct Case {
    char const* name;
    uint32_t itemsType;  // 0: an array without items yet
    std::vector<smart_ptr<ValueTestNode>> elements;
    uint32_t expectedType;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {"AnEmptyArrayTakesVariants",
       0,
       {NumberNode(I_ENode::kResult_INT, 10, kTypeLLong), TextNode(u"two"),
        NumberNode(I_ENode::kResult_INT, 30, kTypeLLong)},
       kTypeVariant,
       {"10", "two", "30"}},
      {"ATypedArrayKeepsItsType",
       kTypeLong,
       {NumberNode(I_ENode::kResult_INT, 10), NullNode(I_ENode::kResult_INT),
        NumberNode(I_ENode::kResult_INT, 30)},
       kTypeLong,
       {"10", "NULL", "30"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Value> target =
        c.itemsType ? ArrayOf(c.itemsType, 5) : smart_ptr<I_Value>(new Value_Array_null());
    EvaluateNodeIntoValue(*target, ArrayLiteral(c.elements).get(), 0, true);
    EXPECT_FALSE(target->get_IsNull());
    auto* array = static_cast<I_ValueArray*>(target->QueryInterface(kIID_ValueArray));
    EXPECT_EQ(array->get_ItemsType(), c.expectedType);
    EXPECT_EQ(ItemsOf(*target), c.expected);
  }
}

TEST(EvaluateNodeIntoValue, AnArrayNodeThatIsNoLiteralGivesItsValue) {
  smart_ptr<I_Value> held = ArrayOf(kTypeLong, 2);
  auto* heldArray = static_cast<I_ValueArray*>(held->QueryInterface(kIID_ValueArray));
  smart_ptr<I_Value> item = heldArray->get_ValueAt(2);
  item->put_Long(5);
  heldArray->put_ValueAt(2, item);
  smart_ptr<ValueTestNode> node(new ValueTestNode(I_ENode::kResult_ARRAY, kTypeArray));
  node->mValue = held;
  smart_ptr<I_Value> target = ArrayOf(kTypeLong, 2);
  EvaluateNodeIntoValue(*target, node.get(), 0, false);
  EXPECT_EQ(ItemsOf(*target), (std::vector<std::string>{"NULL", "5"}));
  node->mValue = nullptr;
  EvaluateNodeIntoValue(*target, node.get(), 0, false);
  EXPECT_TRUE(target->get_IsNull());
}

TEST(EvaluateNodeIntoValue, AVariantTakesAValueOfTheNodesType) {
  smart_ptr<I_Value> target = Make(kTypeVariant);
  smart_ptr<ValueTestNode> node = NumberNode(I_ENode::kResult_INT, 77, kTypeShort);
  EvaluateNodeIntoValue(*target, node.get(), 0, false);
  auto* variant = static_cast<I_ValueVariant*>(target->QueryInterface(kIID_ValueVariant));
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->get_VariantValueType(), kTypeShort);
  smart_ptr<I_Value> held = variant->get_VariantValue();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->get_LLong(), 77);
}

struct KindCase {
  char const* name;
  I_ENode::ResultType kind;
  uint32_t expectedType;
};

TEST(MakeValueByNodeKind, EachResultKindHasItsValueType) {
  KindCase const cases[] = {
      {"Integer", I_ENode::kResult_INT, kTypeLLong},
      {"Pointer", I_ENode::kResult_POINTER, kTypeLLong},
      {"Enum", I_ENode::kResult_ENUM, kTypeLLong},
      {"Real", I_ENode::kResult_DOUBLE, kTypeDouble},
      {"Text", I_ENode::kResult_STRING, kTypeString},
      {"DateTime", I_ENode::kResult_DATETIME, kTypeDateTime},
      {"Date", I_ENode::kResult_DATE, kTypeDate},
      {"Time", I_ENode::kResult_TIME, kTypeTime},
      {"Money", I_ENode::kResult_MONEY, kTypeMoney},
      {"Array", I_ENode::kResult_ARRAY, kTypeArray},
      {"Variant", I_ENode::kResult_VARIANT, kTypeVariant},
  };
  for (KindCase const& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool null : {false, true}) {
      smart_ptr<ValueTestNode> node(new ValueTestNode(c.kind));
      node->mNumber = 3;
      node->mReal = 3.0;
      node->mText = String(u"3");
      node->mNull = null;
      smart_ptr<I_Value> value = MakeValueByNodeKind(*node, 0);
      ASSERT_TRUE(value);
      EXPECT_EQ(value->get_Type(), c.expectedType);
      EXPECT_TRUE(value->get_IsNullable());
      if (null || c.kind == I_ENode::kResult_ARRAY || c.kind == I_ENode::kResult_VARIANT) {
        EXPECT_TRUE(value->get_IsNull()) << (null ? "NULL node" : "node without a value");
      } else {
        EXPECT_FALSE(value->get_IsNull());
        EXPECT_EQ(Utf8(value->get_String()).empty(), false);
      }
    }
  }
  smart_ptr<ValueTestNode> nothing(new ValueTestNode(I_ENode::kResult_NULL));
  EXPECT_FALSE(MakeValueByNodeKind(*nothing, 0));
}

TEST(MakeValueFromNode, TheValueTypeCodeDecides) {
  smart_ptr<ValueTestNode> small = NumberNode(I_ENode::kResult_INT, 200, kTypeUShort);
  smart_ptr<I_Value> value = MakeValueFromNode(*small, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeUShort);
  EXPECT_EQ(value->get_LLong(), 200);

  smart_ptr<ValueTestNode> blob(new ValueTestNode(I_ENode::kResult_STRING, kTypeBLOB));
  blob->mBytes = {9, 8, 7};
  blob->mHoldsBytes = true;
  value = MakeValueFromNode(*blob, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeFixedBinary);
  ASSERT_EQ(value->get_Length(), 3u);
  EXPECT_EQ(static_cast<uint8_t>(value->begin()[2]), 7);

  // Codes without a rule of their own go by the result type.
  smart_ptr<ValueTestNode> text = TextNode(u"abc");
  value = MakeValueFromNode(*text, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->get_Type(), kTypeString);
  EXPECT_EQ(Utf8(value->get_String()), "abc");

  smart_ptr<ValueTestNode> nullNumber = NullNode(I_ENode::kResult_INT, kTypeLong);
  value = MakeValueFromNode(*nullNumber, 0);
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->get_IsNull());
}

}  // namespace
}  // namespace evaluate_node_test
}  // namespace tqr
