// CAST: the result type from the target, the evaluation handed to the
// expression, the refused targets, lengths and copies.
#include "zkernel/sql/functions/enode_func_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/value_test_node.h"
#include "zkernel/sql/functions/numeric/operator_test_nodes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/type_names.h"

namespace tqr {
namespace enode_func_cast_test {
namespace {

smart_ptr<ENode_TypeDef> Target(uint32_t dataType, uint32_t length = 0, uint32_t arrayItems = 0) {
  smart_ptr<ENode_TypeDef> target(new ENode_TypeDef());
  target->mDataType = dataType;
  target->mLength = length;
  target->mArrayItemsCount = arrayItems;
  return target;
}

smart_ptr<ENode_Func_Cast> Cast(smart_ptr<I_ENode> value, smart_ptr<ENode_TypeDef> target) {
  return smart_ptr<ENode_Func_Cast>(new ENode_Func_Cast(std::move(value), smart_ptr<I_ENode>(target.get())));
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(Cast, TheTargetGivesTheResultType) {
  struct Case {
    uint32_t code;
    I_ENode::ResultType type;
  };
  Case const cases[] = {
      {kTypeShort, I_ENode::kResult_INT},         {kTypeUShort, I_ENode::kResult_INT},
      {kTypeLong, I_ENode::kResult_INT},          {kTypeULong, I_ENode::kResult_INT},
      {kTypeLLong, I_ENode::kResult_INT},         {kTypeULLong, I_ENode::kResult_INT},
      {kTypeFloat, I_ENode::kResult_DOUBLE},      {kTypeDouble, I_ENode::kResult_DOUBLE},
      {kTypeDate, I_ENode::kResult_DATE},         {kTypeTime, I_ENode::kResult_TIME},
      {kTypeDateTime, I_ENode::kResult_DATETIME}, {kTypeTimeStamp, I_ENode::kResult_DATETIME},
      {kTypeString, I_ENode::kResult_STRING},     {kTypeVarChar, I_ENode::kResult_STRING},
      {kTypeText, I_ENode::kResult_STRING},       {kTypeMoney, I_ENode::kResult_MONEY},
      {kTypeBoolean, I_ENode::kResult_INT},       {kTypeByte, I_ENode::kResult_INT},
      {kTypeMedium, I_ENode::kResult_INT},        {kTypeUMedium, I_ENode::kResult_INT},
      {kTypeLDouble, I_ENode::kResult_NULL},      {kTypeDecimal, I_ENode::kResult_DOUBLE},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    smart_ptr<ENode_Func_Cast> node = Cast(test::Int(7), Target(c.code));
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_NULL) << "no target before preprocessing";
    EXPECT_EQ(node->Preprocess(nullptr), nullptr);
    EXPECT_EQ(node->get_TargetType(), node->get_Arg(2));
    EXPECT_EQ(node->get_ResultType(), c.type);
  }
}

TEST(Cast, TargetsThatCannotBeCastToAreRefusedNamingTheType) {
  uint32_t const refused[] = {kTypeEmpty,    kTypeEnum,    kTypeFixedBinary, kTypeVarBinary,
                              kTypeBLOB,     kTypePicture, kTypeSound,       kTypeMovie,
                              kTypeRecID,    kTypeOID,     kTypeObjectPtr,   kTypeObjectsPtr,
                              kTypeEnum8,    kTypeEnum16,  kTypeSerial32,    kTypeSerial64,
                              kTypeVariant,  kTypeArray,   kTypeJSON,        kTypeJSONB,
                              kTypeCompound, 101};
  for (uint32_t code : refused) {
    SCOPED_TRACE(code);
    smart_ptr<ENode_Func_Cast> node = Cast(test::Int(7), Target(code));
    try {
      node->Preprocess(nullptr);
      ADD_FAILURE() << "cast accepted";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      EXPECT_EQ(Utf8(error.get_Param(1)), "Cast to " + Utf8(Type2String(code)));
    }
  }
}

TEST(Cast, TheRefusalReadsAsAMessage) {
  smart_ptr<ENode_Func_Cast> node = Cast(test::Int(7), Target(kTypeBLOB));
  try {
    node->Preprocess(nullptr);
    FAIL() << "cast to BLOB accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(std::string(error.what()),
              "\"Cast to " + Utf8(Type2String(kTypeBLOB)) + "\" is not supported.");
  }
  EXPECT_TRUE(node->get_TargetType()) << "the node keeps its target";
}

TEST(Cast, AnArrayTargetIsRefusedAsAnArray) {
  smart_ptr<ENode_Func_Cast> node = Cast(test::Int(7), Target(kTypeLong, 0, 3));
  try {
    node->Preprocess(nullptr);
    FAIL() << "cast to an array accepted";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(Utf8(error.get_Param(1)), "Cast to " + Utf8(Type2String(kTypeArray)));
  }
}

TEST(Cast, ArgumentsThatAreNotExpressionAndTypeAreRefused) {
  smart_ptr<ENode_Func_Cast> notAType(new ENode_Func_Cast(test::Int(7), test::Int(8)));
  try {
    notAType->Preprocess(nullptr);
    FAIL() << "a number taken as a type";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
    EXPECT_EQ(Utf8(error.get_Param(1)), "CAST");
    EXPECT_EQ(Utf8(error.get_Param(2)), "2");
  }
  smart_ptr<ENode_Func_Cast> three = Cast(test::Int(7), Target(kTypeLong));
  three->AddArgument(test::Int(9));
  try {
    three->Preprocess(nullptr);
    FAIL() << "three arguments accepted";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_MUCH});
    EXPECT_EQ(Utf8(error.get_Param(1)), "CAST");
  }
}

TEST(Cast, EveryFormIsTheExpressionsOwn) {
  smart_ptr<test::ValueTestNode> value(new test::ValueTestNode(I_ENode::kResult_INT));
  value->mNumber = 42;
  value->mReal = 2.75;
  value->mText = String(u"two");
  smart_ptr<ENode_Func_Cast> node = Cast(value, Target(kTypeLLong));
  node->Preprocess(nullptr);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(test::LLongOf(*node, 5), 42);
  EXPECT_EQ(value->mLastRecord, 5u) << "the record is handed on";
  EXPECT_EQ(test::LongOf(*node), 42);
  EXPECT_EQ(test::DoubleOf(*node), 2.75);
  EXPECT_EQ(test::StringOf(*node), "two");

  value->mNull = true;
  EXPECT_EQ(test::LLongOf(*node), std::nullopt);
  EXPECT_EQ(test::LongOf(*node), std::nullopt);
  EXPECT_EQ(test::DoubleOf(*node), std::nullopt);
  EXPECT_EQ(test::StringOf(*node), std::nullopt);
  EXPECT_TRUE(node->get_String(0, -1).isEmpty());
}

TEST(Cast, AnIntegerTargetOfAnotherKindIsItsWholeNumberInEveryForm) {
  // A real whose integer reading drops its fraction: the real and the text
  // of the cast are that integer's, not the real's own.
  smart_ptr<test::ValueTestNode> value(new test::ValueTestNode(I_ENode::kResult_DOUBLE));
  value->mNumber = 42;
  value->mReal = 42.75;
  value->mText = String(u"42.75");
  smart_ptr<ENode_Func_Cast> node = Cast(value, Target(kTypeLLong));
  node->Preprocess(nullptr);
  EXPECT_EQ(test::LLongOf(*node), 42);
  EXPECT_EQ(test::DoubleOf(*node), 42.0);
  EXPECT_EQ(test::StringOf(*node), "42");
  EXPECT_EQ(test::CharsOf(*node), "42");

  smart_ptr<test::ValueTestNode> text(new test::ValueTestNode(I_ENode::kResult_STRING));
  text->mNumber = -1;
  text->mReal = -1.5;
  text->mText = String(u"-1.5");
  smart_ptr<ENode_Func_Cast> unsignedCast = Cast(text, Target(kTypeULLong));
  unsignedCast->Preprocess(nullptr);
  EXPECT_EQ(test::DoubleOf(*unsignedCast), 18446744073709551615.0) << "the unsigned number's real";
  EXPECT_EQ(test::StringOf(*unsignedCast), "18446744073709551615");

  value->mNull = true;
  EXPECT_EQ(test::DoubleOf(*node), std::nullopt);
  EXPECT_EQ(test::StringOf(*node), std::nullopt);
  EXPECT_EQ(test::CharsOf(*node), std::nullopt);
}

TEST(Cast, ATextOfANullIsEmpty) {
  // A value whose text is not empty even when it is NULL: the cast empties it.
  smart_ptr<test::ValueTestNode> value(new test::ValueTestNode(I_ENode::kResult_STRING));
  value->mText = String(u"stale");
  smart_ptr<ENode_Func_Cast> node = Cast(value, Target(kTypeText));
  node->Preprocess(nullptr);
  value->mNull = true;
  EXPECT_TRUE(node->get_String(0, -1).isEmpty());
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(test::CharsOf(*test::Text("abc")), "abc");
  smart_ptr<ENode_Func_Cast> text = Cast(test::Text("abcdef"), Target(kTypeVarChar, 3));
  text->Preprocess(nullptr);
  EXPECT_EQ(test::CharsOf(*text, 4), "abcd") << "cut to the caller's room, not the target's length";
}

TEST(Cast, LengthsAreTheExpressionsAndTextTargetsVary) {
  smart_ptr<ENode_Func_Cast> text = Cast(test::Text("abcdefghijklmno"), Target(kTypeVarChar, 10));
  text->Preprocess(nullptr);
  EXPECT_EQ(text->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(text->get_StringKind(), I_ENode::kStringKind_Variable);
  EXPECT_EQ(text->get_MaxStringLength(0), 15) << "the expression's length, not the 10 of the type";

  smart_ptr<ENode_Func_Cast> number = Cast(test::Text("12345"), Target(kTypeLong));
  number->Preprocess(nullptr);
  EXPECT_EQ(number->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(number->get_MaxStringLength(0), 20) << "room for the text of any 64-bit number it reads as";

  smart_ptr<ENode_Func_Cast> integer = Cast(test::Int(12345), Target(kTypeLong));
  integer->Preprocess(nullptr);
  EXPECT_EQ(integer->get_MaxStringLength(0), test::Int(12345)->get_MaxStringLength(0));
}

TEST(Cast, ACopyKeepsTheTypeAndTakesItsTargetAgain) {
  smart_ptr<ENode_Func_Cast> node = Cast(test::Int(7), Target(kTypeMoney));
  node->Preprocess(nullptr);
  smart_ptr<I_Node> copy = node->Clone();
  auto* cast = dynamic_cast<ENode_Func_Cast*>(copy.get());
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->get_TargetType(), nullptr);
  EXPECT_EQ(cast->get_ResultType(), I_ENode::kResult_MONEY) << "the cached type is copied";
  cast->Preprocess(nullptr);
  ASSERT_NE(cast->get_TargetType(), nullptr);
  EXPECT_NE(cast->get_TargetType(), node->get_TargetType()) << "its own type definition";
  EXPECT_EQ(cast->get_TargetType()->mDataType, kTypeMoney);
  EXPECT_EQ(test::DoubleOf(*cast), 7.0);
  EXPECT_STREQ(cast->get_DisplayName(), "CAST");
  EXPECT_EQ(Utf8(cast->get_ArgsDescription()), "Expr, TargetType");
  EXPECT_EQ(Utf8(cast->get_FuncDescription()), "Executes type cast of Expr result into TargetType.");
  EXPECT_EQ(cast->get_Category(), 0);
}

}  // namespace
}  // namespace enode_func_cast_test
}  // namespace tqr
