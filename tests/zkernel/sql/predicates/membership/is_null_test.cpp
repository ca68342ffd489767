// IS [NOT] NULL over constants and real fields: never NULL itself, arrays
// read as arrays, and the folding over a field that admits no NULL.
#include "zkernel/sql/predicates/membership/is_null.h"

#include <gtest/gtest.h>

#include "../logic/test_comparison.h"
#include "../test_predicates.h"
#include "membership_table.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"

namespace tqr {
namespace is_null_test {
namespace {

using test::Int;
using test::Null;
using test::Str;
using test::Utf8;

smart_ptr<I_ENode> IsNull(smart_ptr<I_ENode> operand, bool isNot) {
  return MakeIsNullPredicate(std::move(operand), isNot);
}

TEST(IsNull, AnswersOneOrZeroAndIsNeverNull) {
  smart_ptr<I_ENode> nullInt = Int(4);
  nullInt->SetNull();
  smart_ptr<ArrayOfENodes> elements(new ArrayOfENodes);
  elements->AddItem(Int(1));
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mOperand;
    bool mNull;
  };
  Case const cases[] = {
      {"the NULL literal", Null(), true},
      {"5", Int(5), false},
      {"0", Int(0), false},
      {"an empty text", Str(u""), false},
      {"a NULL integer", nullInt, true},
      {"an UNKNOWN predicate", smart_ptr<I_ENode>(new test::FixedPred(kTruth_Unknown)), true},
      {"an array", smart_ptr<I_ENode>(new ENode_Array(elements)), false},
      {"an array of no list", smart_ptr<I_ENode>(new ENode_Array()), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> test = IsNull(c.mOperand, false);
    EXPECT_EQ(test->get_Long(0), c.mNull ? 1 : 0);
    EXPECT_FALSE(test->get_IsNull());
    smart_ptr<I_ENode> negated = IsNull(c.mOperand, true);
    EXPECT_EQ(negated->get_Long(0), c.mNull ? 0 : 1);
    EXPECT_FALSE(negated->get_IsNull());
  }
}

TEST(IsNull, DescriptionAndMaker) {
  for (bool isNot : {false, true}) {
    SCOPED_TRACE(isNot ? "IS NOT NULL" : "IS NULL");
    ENodeMakeRequest request;
    request.mOperands = {Int(1)};
    request.mCode = isNot ? 1 : 0;
    smart_ptr<I_ENode> node = MakeENodeOfClass("ENode_Pred_IsNull", std::move(request));
    auto* test = dynamic_cast<ENode_Pred_IsNull*>(node.get());
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->get_IsNot(), isNot);
    EXPECT_STREQ(test->get_DisplayName(), isNot ? "IS NOT NUL" : "IS NULL");
    EXPECT_EQ(Utf8(test->get_Name()), isNot ? "IS NOT NUL" : "IS NULL");
    EXPECT_EQ(test->GetPredicateKind(), kPred_IsNull);
    EXPECT_EQ(test->get_ExpectedArgCountMin(), 1u);
    EXPECT_EQ(test->get_ExpectedArgCountMax(), 2u);
    EXPECT_EQ(Utf8(test->get_ArgsDescription()), "arg1 [, arg2]");
    EXPECT_EQ(test->get_Category(), kFuncCat_Predicates);
    EXPECT_EQ(node->get_Long(0), isNot ? 1 : 0);

    smart_ptr<I_ENode> copy = node->CloneENode();
    auto* copied = dynamic_cast<ENode_Pred_IsNull*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->get_IsNot(), isNot);
    EXPECT_EQ(copy->get_Long(0), isNot ? 1 : 0);
  }
}

using IsNullOverFields = test::MembershipTable;

TEST_F(IsNullOverFields, ReadsEveryRecordAndFoldsOnlyWhereTheFieldAdmitsNoNull) {
  struct Case {
    char const* mName;
    I_FieldEx* mField;
    bool mIsNot;
    char const* mTruths;
    int mFoldsTo;  // -1: stays
  };
  Case const cases[] = {
      {"f IS NULL", mF, false, "10000000", -1}, {"f IS NOT NULL", mF, true, "01111111", -1},
      {"s IS NULL", mS, false, "10000000", -1}, {"d IS NOT NULL", mD, true, "01111111", -1},
      {"n IS NULL", mN, false, "00000000", 0},  {"n IS NOT NULL", mN, true, "11111111", 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<I_ENode> test = IsNull(Ref(c.mField), c.mIsNot);
    EXPECT_EQ(Truths(*test), c.mTruths);
    smart_ptr<I_ENode> folded = test->Simplify();
    if (c.mFoldsTo < 0) {
      EXPECT_FALSE(folded);
      continue;
    }
    ASSERT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
    EXPECT_EQ(folded->get_Long(0), c.mFoldsTo);
  }
}

}  // namespace
}  // namespace is_null_test
}  // namespace tqr
