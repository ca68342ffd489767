// Values and declared types turned into constant nodes, and the array
// constructor those conversions build.
#include "zkernel/sql/expressions/constants/value_to_enode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "constant_support.h"
#include "support/error_of.h"
#include "support/two_member_enum.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_enum.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace value_to_enode_test {
namespace {

using test::Utf8;

smart_ptr<I_Value> MakeValue(uint32_t code, std::function<void(I_Value&)> fill) {
  smart_ptr<I_Value> value(internal::CreateValue(code, internal::kValueNullable));
  if (!value) return value;
  fill(*value);
  return value;
}

TEST(ValueToENode, NumbersKeepTheirExactValueAndType) {
  struct Case {
    const char* name;
    uint32_t code;
    std::function<void(I_Value&)> fill;
    uint32_t nodeValueType;
    I_ENode::ResultType result;
    int64_t asLLong;
    double asDouble;
  };
  const Case cases[] = {
      {"Boolean", kTypeBoolean, [](I_Value& v) { v.put_Boolean(true); }, kTypeBoolean, I_ENode::kResult_INT,
       1, 1},
      {"Byte 255 is not -1", kTypeByte, [](I_Value& v) { v.put_Byte(0xFF); }, kTypeByte, I_ENode::kResult_INT,
       255, 255},
      {"Short", kTypeShort, [](I_Value& v) { v.put_Short(-2); }, kTypeShort, I_ENode::kResult_INT, -2, -2},
      {"UShort 65535", kTypeUShort, [](I_Value& v) { v.put_UShort(65535); }, kTypeUShort,
       I_ENode::kResult_INT, 65535, 65535},
      {"Medium", kTypeMedium, [](I_Value& v) { v.put_Medium(-70000); }, kTypeMedium, I_ENode::kResult_INT,
       -70000, -70000},
      {"UMedium", kTypeUMedium, [](I_Value& v) { v.put_ULong(70000); }, kTypeUMedium, I_ENode::kResult_INT,
       70000, 70000},
      {"Long", kTypeLong, [](I_Value& v) { v.put_Long(-5); }, kTypeLong, I_ENode::kResult_INT, -5, -5},
      {"ULong 4294967295", kTypeULong, [](I_Value& v) { v.put_ULong(4294967295u); }, kTypeULong,
       I_ENode::kResult_INT, 4294967295ll, 4294967295.0},
      {"LLong", kTypeLLong, [](I_Value& v) { v.put_LLong(-(1ll << 40)); }, kTypeLLong, I_ENode::kResult_INT,
       -(1ll << 40), -1099511627776.0},
      {"ULLong", kTypeULLong, [](I_Value& v) { v.put_ULLong(1ull << 63); }, kTypeULLong, I_ENode::kResult_INT,
       static_cast<int64_t>(1ull << 63), 9223372036854775808.0},
      {"RecID 4294967295 is not -1", kTypeRecID, [](I_Value& v) { v.put_ULong(4294967295u); }, kTypeLLong,
       I_ENode::kResult_INT, 4294967295ll, 4294967295.0},
      {"OID", kTypeOID, [](I_Value& v) { v.put_ULLong(1ull << 40); }, kTypeLLong, I_ENode::kResult_INT,
       1ll << 40, 1099511627776.0},
      {"ObjectPtr", kTypeObjectPtr, [](I_Value& v) { v.put_ULong(4000000000u); }, kTypeLLong,
       I_ENode::kResult_INT, 4000000000ll, 4000000000.0},
      {"Float 0.1 stays the float's double", kTypeFloat, [](I_Value& v) { v.put_Float(0.1f); }, kTypeDouble,
       I_ENode::kResult_DOUBLE, 0, static_cast<double>(0.1f)},
      {"Double", kTypeDouble, [](I_Value& v) { v.put_Double(2.5); }, kTypeDouble, I_ENode::kResult_DOUBLE, 2,
       2.5},
      {"Money", kTypeMoney, [](I_Value& v) { v.put_Double(12.25); }, kTypeMoney, I_ENode::kResult_MONEY, 12,
       12.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Value> value = MakeValue(c.code, c.fill);
    ASSERT_TRUE(value);
    // Record ids and object ids are values of their width: only the code
    // the caller names makes them plain integers.
    smart_ptr<I_ENode> node = value->get_Type() == c.code
                                  ? ValueToENode(value)
                                  : MakeENodeFromValue(value, nullptr, nullptr, c.code);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->get_ValueType(), c.nodeValueType);
    EXPECT_EQ(node->get_ResultType(), c.result);
    EXPECT_EQ(node->get_LLong(0), c.asLLong);
    EXPECT_EQ(node->get_Double(0), c.asDouble);
    EXPECT_FALSE(node->get_IsNull());
    // Without a value the node of the type holds 0.
    smart_ptr<I_ENode> empty = MakeENodeFromValue(nullptr, nullptr, nullptr, c.code);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->get_ValueType(), c.nodeValueType);
    EXPECT_EQ(empty->get_LLong(0), 0);
  }
}

TEST(ValueToENode, TextsDatesAndTimes) {
  smart_ptr<I_Value> text(
      internal::CreateValue_String(internal::kValueNullable, 10, smart_ptr<I_Localizable>()));
  text->put_String(String(u"words"));
  smart_ptr<I_ENode> textNode = ValueToENode(text);
  EXPECT_NE(dynamic_cast<ENode_Str*>(textNode.get()), nullptr);
  EXPECT_EQ(Utf8(textNode->get_String(0, -1)), "words");

  smart_ptr<I_Value> date(internal::CreateValue(kTypeDate, internal::kValueNullable));
  static_cast<I_ValueDate*>(date->QueryInterface(kIID_ValueDate))->put_Date(2001, 2, 3);
  smart_ptr<I_ENode> dateNode = ValueToENode(date);
  EXPECT_NE(dynamic_cast<ENode_Date*>(dateNode.get()), nullptr);
  EXPECT_EQ(dateNode->get_Long(0), date->get_Long());
  EXPECT_EQ(Utf8(dateNode->get_String(0, -1)), Utf8(date->get_String(-1)));

  smart_ptr<I_Value> moment(internal::CreateValue(kTypeDateTime, internal::kValueNullable));
  static_cast<I_ValueDateTime*>(moment->QueryInterface(kIID_ValueDateTime))
      ->put_DateTime(2001, 2, 3, 4, 5, 6, 7);
  smart_ptr<I_ENode> momentNode = ValueToENode(moment);
  EXPECT_EQ(momentNode->get_LLong(0), moment->get_LLong());

  // Without a value: empty constants; a text has its declared length.
  DeclaredType declared;
  declared.typeCode = kTypeString;
  declared.length = 20;
  smart_ptr<I_ENode> emptyText = TypeDefToENode(declared);
  EXPECT_EQ(Utf8(emptyText->get_String(0, -1)), "");
  EXPECT_EQ(emptyText->get_MaxStringLength(0), 20);
  // A length beyond what a text can hold stops at the largest one.
  declared.length = 0xFFFFFFFFu;
  EXPECT_EQ(TypeDefToENode(declared)->get_MaxStringLength(0), INT32_MAX);
  for (uint32_t code : {kTypeDate, kTypeTime, kTypeDateTime, kTypeTimeStamp}) {
    SCOPED_TRACE(code);
    smart_ptr<I_ENode> empty = MakeENodeFromValue(nullptr, nullptr, nullptr, code);
    ASSERT_NE(dynamic_cast<ENode_DateTime_Imp*>(empty.get()), nullptr);
    EXPECT_EQ(empty->get_LLong(0), 0);
  }
}

TEST(ValueToENode, AnEnumerationTakesTheFirstTypeItFinds) {
  smart_ptr<I_Type_Enumerated> own = test::MakeTwoMemberEnum();
  smart_ptr<I_Value> value(internal::CreateValue_Enum(own, internal::kValueNullable));
  ASSERT_TRUE(value);
  value->put_ULong(2);
  // The value's own type when nothing else is given.
  smart_ptr<I_ENode> node = ValueToENode(value);
  auto* enumNode = dynamic_cast<ENode_Enum*>(node.get());
  ASSERT_NE(enumNode, nullptr);
  EXPECT_EQ(enumNode->get_EnumType(), own.get());
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "green");

  test::TwoMembers otherShape;
  otherShape.members[1] = u"blue";
  smart_ptr<I_Type_Enumerated> other = test::MakeTwoMemberEnum(otherShape);
  smart_ptr<I_Type> otherType(static_cast<I_Type*>(other->QueryInterface(I_Type::kInterfaceId)));
  // A given type comes first, then a declared one.
  smart_ptr<I_ENode> given = MakeENodeFromValue(value, nullptr, otherType, kTypeEnum8);
  EXPECT_EQ(Utf8(given->get_String(0, -1)), "blue");
  DeclaredType declared;
  declared.typeCode = kTypeEnum8;
  declared.userType = otherType;
  smart_ptr<I_ENode> fromDeclared = MakeENodeFromValue(value, &declared, nullptr, kTypeEnum8);
  EXPECT_EQ(Utf8(fromDeclared->get_String(0, -1)), "blue");
  smart_ptr<I_ENode> empty = TypeDefToENode(declared);
  EXPECT_EQ(empty->get_LLong(0), 0);

  // Nowhere to find one.
  try {
    MakeENodeFromValue(nullptr, nullptr, nullptr, kTypeEnum16);
    ADD_FAILURE() << "an enumeration without a type was made";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(Utf8(error.get_Param(1)), "Getting type info from value of ENUM16 type");
  }
}

TEST(ValueToENode, TypesWithoutAConstantAreRefusedAndLongDoubleGivesNothing) {
  EXPECT_FALSE(MakeENodeFromValue(nullptr, nullptr, nullptr, kTypeLDouble));
  struct Case {
    uint32_t code;
    const char* message;
  };
  const Case cases[] = {
      {kTypeJSON, "Getting expression from value of JSON type"},
      {kTypeFixedBinary, nullptr},
      {kTypeVarBinary, nullptr},
      {kTypeBLOB, nullptr},
      {kTypePicture, nullptr},
      {kTypeEnum, nullptr},
      {kTypeJSONB, nullptr},
      {0, "Getting expression from value of  type"},
      {99, "Getting expression from value of  type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      MakeENodeFromValue(nullptr, nullptr, nullptr, c.code);
      ADD_FAILURE() << "a node was made";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
      if (c.message) {
        EXPECT_EQ(Utf8(error.get_Param(1)), c.message);
      }
    }
  }
}

TEST(ValueToENode, VariantsStayVariants) {
  smart_ptr<I_Value> content(internal::CreateValue(kTypeLong, 0));
  content->put_Long(9);
  smart_ptr<I_Value> variant(internal::CreateValue(kTypeVariant, internal::kValueNullable));
  static_cast<I_ValueVariant*>(variant->QueryInterface(kIID_ValueVariant))
      ->put_VariantValue(smart_ptr<const I_Value>(content.get()));
  smart_ptr<I_ENode> node = ValueToENode(variant);
  EXPECT_NE(dynamic_cast<ENode_Variant*>(node.get()), nullptr);
  EXPECT_EQ(node->get_LLong(0), 9);
  smart_ptr<I_ENode> empty = MakeENodeFromValue(nullptr, nullptr, nullptr, kTypeVariant);
  EXPECT_EQ(empty->get_LLong(0), 0);
  EXPECT_TRUE(empty->get_IsNull());
}

smart_ptr<I_Value> LongArray(std::initializer_list<int> items, int nullAt) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeArray, internal::kValueNullable));
  auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
  array->put_ItemsType(kTypeLong);
  array->put_DimSize(static_cast<uint32_t>(items.size()));
  value->put_IsNull(false);
  uint32_t i = 1;
  for (int item : items) {
    if (static_cast<int>(i) != nullAt) {
      smart_ptr<I_Value> v(internal::CreateValue(kTypeLong, 0));
      v->put_Long(item);
      array->put_ValueAt(i, v);
    }
    ++i;
  }
  return value;
}

TEST(ValueToENode, ArraysBecomeArrayConstructors) {
  smart_ptr<I_ENode> node = ValueToENode(LongArray({1, 0, 3}, 2));
  auto* array = dynamic_cast<ENode_Array*>(node.get());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->get_ElementCount(), 3u);
  EXPECT_FALSE(array->get_IsNull());
  EXPECT_EQ(array->get_Elements()->get_ItemAt(1)->get_LLong(0), 1);
  EXPECT_FALSE(array->get_Elements()->get_ItemAt(1)->get_IsNull());
  EXPECT_TRUE(array->get_Elements()->get_ItemAt(2)->get_IsNull());
  EXPECT_EQ(array->get_Elements()->get_ItemAt(3)->get_LLong(0), 3);
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "1,NULL,3");

  smart_ptr<I_Value> null(internal::CreateValue(kTypeArray, internal::kValueNullable));
  null->put_IsNull(true);
  smart_ptr<I_ENode> nullNode = ValueToENode(null);
  EXPECT_TRUE(nullNode->get_IsNull());
  EXPECT_EQ(nullNode->get_ElementCount(), 0u);
}

TEST(ValueToENode, ADeclaredArrayGivesNullElementsOfItsType) {
  DeclaredType declared;
  declared.typeCode = kTypeLong;
  declared.arraySize = 3;
  smart_ptr<I_ENode> node = TypeDefToENode(declared);
  auto* array = dynamic_cast<ENode_Array*>(node.get());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->get_ElementCount(), 3u);
  for (uint32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    I_ENode* element = array->get_Elements()->get_ItemAt(i).get();
    EXPECT_EQ(element->get_ValueType(), kTypeLong);
    EXPECT_TRUE(element->get_IsNull());
  }
  EXPECT_EQ(array->get_ElementResultType(), I_ENode::kResult_INT);
  // Size 0 is no array: the declared code counts.
  declared.arraySize = 0;
  smart_ptr<I_ENode> plain = TypeDefToENode(declared);
  EXPECT_EQ(dynamic_cast<ENode_Array*>(plain.get()), nullptr);
  EXPECT_EQ(plain->get_ValueType(), kTypeLong);
}

TEST(ArrayConstants, ElementTypesTextsAndValues) {
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  EXPECT_EQ(array->get_NodeType(), kENode_ArrayConstructor);
  EXPECT_EQ(array->get_ResultType(), I_ENode::kResult_ARRAY);
  EXPECT_EQ(array->get_ElementResultType(), I_ENode::kResult_NULL);
  EXPECT_EQ(array->get_Stability(), kStability_Constant);
  array->AddElement(smart_ptr<I_ENode>(new ENode_Int(1)));
  array->AddElement(smart_ptr<I_ENode>(new ENode_Null()));
  array->AddElement(smart_ptr<I_ENode>(new ENode_Int(22)));
  EXPECT_EQ(array->get_ElementNodeType(), kENode_IntConst);
  EXPECT_EQ(array->get_ElementResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(array->get_ElementValueType(), kTypeLLong);
  EXPECT_EQ(Utf8(array->get_String(0, -1)), "1,NULL,22");
  EXPECT_EQ(Utf8(array->get_String(0, 3)), "1,N");
  EXPECT_EQ(array->CalcStringLength(0), 9);
  String dash(u"-");
  String skip;
  EXPECT_EQ(Utf8(array->JoinText(0, dash, &skip, -1)), "1-22");
  char16_t buffer[16] = {};
  EXPECT_EQ(array->CopyString(0, buffer, 15), buffer + 9);

  smart_ptr<I_Value> value = array->get_Value();
  auto* items = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->get_ItemsType(), kTypeLLong);
  EXPECT_EQ(items->get_DimSize(), 3u);
  EXPECT_FALSE(value->get_IsNull());
  EXPECT_EQ(items->get_ValueAt(3)->get_LLong(), 22);
  smart_ptr<I_Value> second = items->get_ValueAt(2);
  EXPECT_TRUE(!second || second->get_IsNull());

  // A numeric read answers NULL for an array, without making the array NULL.
  EXPECT_EQ(array->get_LLong(0), 0);
  EXPECT_TRUE(array->get_IsNull());
  EXPECT_EQ(Utf8(array->get_String(0, -1)), "1,NULL,22");
  EXPECT_FALSE(array->get_IsNull());
  EXPECT_FALSE(array->get_Value()->get_IsNull());

  // A text element makes the element type VARIANT.
  array->AddElement(smart_ptr<I_ENode>(new ENode_Str(String(u"x"))));
  EXPECT_EQ(array->get_ElementResultType(), I_ENode::kResult_VARIANT);

  array->SetNull();
  EXPECT_EQ(Utf8(array->get_String(0, -1)), "");
  EXPECT_EQ(array->CopyString(0, buffer, 15), nullptr);
  EXPECT_TRUE(array->get_Value()->get_IsNull());
}

TEST(ArrayConstants, StabilityIsTheLeastOfTheElements) {
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  array->AddElement(smart_ptr<I_ENode>(new ENode_Int(1)));
  array->AddElement(smart_ptr<I_ENode>(new ENode_Error_Int(1)));
  EXPECT_EQ(array->get_Stability(), kStability_PerEvaluation);
}

TEST(ArrayConstants, ElementArraysAreSharedByClonesAndCopiedOnRequest) {
  smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
  array->AddElement(smart_ptr<I_ENode>(new ENode_Int(1)));
  smart_ptr<I_Node> clone = array->Clone();
  auto* cloned = dynamic_cast<ENode_Array*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->get_Elements(), array->get_Elements());

  smart_ptr<ENode_Array> copy = array->CopyArrayNode();
  EXPECT_NE(copy->get_Elements(), array->get_Elements());
  EXPECT_EQ(copy->get_Elements()->get_ItemAt(1).get(), array->get_Elements()->get_ItemAt(1).get());

  // Appending to itself doubles the elements once.
  array->AppendElements(*array);
  EXPECT_EQ(array->get_ElementCount(), 2u);

  smart_ptr<ENode_Array> none(new ENode_Array());
  none->AddElement(smart_ptr<I_ENode>(new ENode_Int(5)));
  EXPECT_EQ(none->get_ElementCount(), 0u);
  none->AppendElements(*copy);
  EXPECT_EQ(none->get_Elements(), copy->get_Elements());

  smart_ptr<ENode_Array> target(new ENode_Array());
  target->Assign(array);
  EXPECT_FALSE(target->get_IsNull());
  EXPECT_EQ(target->get_ElementCount(), 2u);
  EXPECT_NE(target->get_Elements(), array->get_Elements());
  target->Assign(smart_ptr<I_ENode>(new ENode_Int(1)));
  EXPECT_TRUE(target->get_IsNull());
}

TEST(ArrayConstants, ConstantsOfArrayItemsByKind) {
  smart_ptr<I_Value> binary(internal::CreateValue(kTypeVarBinary, internal::kValueNullable));
  const uint8_t bytes[] = {0xAB, 0x01};
  static_cast<I_ValueBinary*>(binary->QueryInterface(kIID_ValueBinary))->put_Data(bytes, 2);
  smart_ptr<I_ENode> binaryNode = MakeConstNodeFromValue(binary);
  auto* hex = dynamic_cast<ENode_FixedBinary*>(binaryNode.get());
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->get_HexText(), "AB01");

  EXPECT_NE(dynamic_cast<ENode_Null*>(MakeConstNodeFromValue(nullptr).get()), nullptr);
  smart_ptr<I_Value> nullLong(internal::CreateValue(kTypeLong, internal::kValueNullable));
  nullLong->put_IsNull(true);
  EXPECT_NE(dynamic_cast<ENode_Null*>(MakeConstNodeFromValue(nullLong).get()), nullptr);

  smart_ptr<ENode_Array> fromValue = MakeArrayNodeFromValue(*LongArray({4, 5}, 0));
  ASSERT_EQ(fromValue->get_ElementCount(), 2u);
  EXPECT_EQ(fromValue->get_Elements()->get_ItemAt(2)->get_LLong(0), 5);
  EXPECT_EQ(MakeArrayNodeFromValue(*nullLong)->get_Elements(), nullptr);
}

}  // namespace
}  // namespace value_to_enode_test
}  // namespace tqr
