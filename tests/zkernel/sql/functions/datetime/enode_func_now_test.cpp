// NOW(): the clock on every reading, never NULL, never folded; the node the
// catalogue, the node makers and CURRENT_TIMESTAMP make.
#include "zkernel/sql/functions/datetime/enode_func_now.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zshared/values/date/current_date.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/datetime/i_value_datetime.h"

namespace tqr {
namespace {

TEST(Now, EveryReadingIsTheClockAndNeverNull) {
  smart_ptr<I_FuncNode> made = MakeFuncByName(nullptr, nullptr, "NOW");
  auto* node = dynamic_cast<ENode_Func_Now*>(made.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DATETIME);
  EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation) << "a new value on every call";
  EXPECT_EQ(node->get_Category(), kFuncCat_DateTime);
  EXPECT_EQ(node->get_FuncDescription(), String(u"Returns the current date and time."));

  int64_t const before = GetCurrentDateTime();
  int64_t const now = node->get_LLong(0);
  int64_t const after = GetCurrentDateTime();
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_EQ(static_cast<uint32_t>(node->get_Long(0)) >> 27 <= 23, true) << "the time word's hour";

  String const text = node->get_String(0, -1);
  EXPECT_FALSE(node->get_IsNull());
  EXPECT_GE(text.length(), 19);
  EXPECT_LE(text.length(), node->get_MaxStringLength(0));
  EXPECT_EQ(node->get_String(0, 4).length(), 4) << "cut to the length asked";
  char16_t buffer[8];
  char16_t* end = node->CopyString(0, buffer, 7);
  ASSERT_EQ(end, buffer + 7);
  EXPECT_EQ(buffer[7], 0);

  smart_ptr<I_Value> value = node->get_Value();
  ASSERT_TRUE(value);
  EXPECT_FALSE(value->get_IsNull());
  EXPECT_NE(value->QueryInterface(kIID_ValueDateTime), nullptr);
}

TEST(Now, TheNodeMakersMakeItAndACountedOperandIsRefused) {
  smart_ptr<I_ENode> node = MakeENodeOfClass("ENode_Func_Now", ENodeMakeRequest{});
  ASSERT_NE(dynamic_cast<ENode_Func_Now*>(node.get()), nullptr);
  EXPECT_EQ(node->Preprocess_alg(nullptr), nullptr);

  ENodeMakeRequest request;
  request.mOperands.push_back(smart_ptr<I_ENode>(new ENode_Int(1)));
  smart_ptr<I_ENode> wrong = MakeENodeOfClass("ENode_Func_Now", std::move(request));
  EXPECT_EQ(test::ErrorOf([&] { wrong->Preprocess_alg(nullptr); }), uint32_t{ERR_METHOD_PARAMS_TOO_MUCH});
}

TEST(Now, CurrentTimestampHoldsANowNodeOfItsOwn) {
  smart_ptr<ENode_Current_TimeStamp> first(new ENode_Current_TimeStamp());
  smart_ptr<ENode_Current_TimeStamp> second(new ENode_Current_TimeStamp());
  auto* now = dynamic_cast<ENode_Func_Now*>(first->get_NowNode());
  ASSERT_NE(now, nullptr);
  EXPECT_NE(first->get_NowNode(), second->get_NowNode());
  smart_ptr<I_Node> copy = first->Clone();
  auto* cloned = dynamic_cast<ENode_Current_TimeStamp*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(dynamic_cast<ENode_Func_Now*>(cloned->get_NowNode()), nullptr);
  EXPECT_NE(cloned->get_NowNode(), now);
}

}  // namespace
}  // namespace tqr
