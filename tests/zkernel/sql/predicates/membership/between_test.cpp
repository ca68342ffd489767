// BETWEEN: both ends included, the kind of the tested value, NULL operands,
// the flag byte of the builders, and folding that keeps every record's
// answer over a real table.
#include "zkernel/sql/predicates/membership/between.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../logic/test_comparison.h"
#include "membership_table.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/predicates/membership/is_null.h"

namespace tqr {
namespace between_test {
namespace {

using test::CountedInt;
using test::Dbl;
using test::Int;
using test::Null;
using test::RefusingNode;
using test::Str;
using test::TestComparison;
using test::Utf8;

smart_ptr<ENode_Pred_Between> Between(smart_ptr<I_ENode> value, smart_ptr<I_ENode> low,
                                      smart_ptr<I_ENode> high, bool isNot = false) {
  return smart_ptr<ENode_Pred_Between>(
      new ENode_Pred_Between(std::move(value), std::move(low), std::move(high), isNot ? 1 : 0));
}

// A date constant, its text parsed as a statement's preparation does.
smart_ptr<I_ENode> Date(char const* text) {
  smart_ptr<I_ENode> date(new ENode_Date(text));
  date->Preprocess(nullptr);
  return date;
}

TEST(Between, BothEndsIncludedInTheKindOfTheTestedValue) {
  smart_ptr<I_ENode> early = Date("2024-01-02");
  smart_ptr<I_ENode> late = Date("2024-03-04");
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mValue, mLow, mHigh;
    int32_t mBetween;
    int32_t mNotBetween;
  };
  std::vector<Case> const cases{
      {"2.5 BETWEEN 2.1 AND 2.4", Dbl(2.5), Dbl(2.1), Dbl(2.4), 0, 1},
      {"'b' BETWEEN 'a' AND 'c'", Str(u"b"), Str(u"a"), Str(u"c"), 1, 0},
      {"'10' BETWEEN '1' AND '9' as texts", Str(u"10"), Str(u"1"), Str(u"9"), 1, 0},
      {"5 BETWEEN 5 AND 5", Int(5), Int(5), Int(5), 1, 0},
      {"5 BETWEEN 1 AND 4", Int(5), Int(1), Int(4), 0, 1},
      {"5 BETWEEN 9 AND 1", Int(5), Int(9), Int(1), 0, 1},
      {"1 BETWEEN 1.5 AND 3: no truncation", Int(1), Dbl(1.5), Int(3), 0, 1},
      {"3 BETWEEN 1 AND 2.9", Int(3), Int(1), Dbl(2.9), 0, 1},
      {"5000000000 BETWEEN 4999999999 AND 5000000001", Int(5000000000), Int(4999999999), Int(5000000001), 1,
       0},
      {"the largest integer above its neighbour", Int(INT64_MAX), Int(INT64_MIN), Int(INT64_MAX - 1), 0, 1},
      {"5 BETWEEN 1 AND NULL", Int(5), Int(1), Null(), 0, 0},
      {"NULL BETWEEN 1 AND 9", Null(), Int(1), Int(9), 0, 0},
      {"a date between two dates", Date("2024-02-03"), early, late, 1, 0},
      {"a date before them", Date("2023-12-31"), early, late, 0, 1},
      {"a date after them", Date("2024-03-05"), early, late, 0, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Pred_Between> between = Between(c.mValue, c.mLow, c.mHigh);
    EXPECT_EQ(between->get_Long(0), c.mBetween);
    EXPECT_FALSE(between->get_IsNull());
    smart_ptr<ENode_Pred_Between> notBetween = Between(c.mValue, c.mLow, c.mHigh, true);
    EXPECT_EQ(notBetween->get_Long(0), c.mNotBetween);
    EXPECT_FALSE(notBetween->get_IsNull());
  }
}

TEST(Between, ANullOperandEndsTheEvaluation) {
  smart_ptr<I_ENode> refused(new RefusingNode());
  EXPECT_EQ(Between(Null(), refused, refused)->get_Long(0), 0);
  EXPECT_EQ(Between(Int(1), Null(), refused, true)->get_Long(0), 0);
  EXPECT_THROW(Between(Int(1), Int(0), refused)->get_Long(0), xMethodError);
}

TEST(Between, TheBuildersFlagByteMakesTheNotForm) {
  struct Case {
    uint8_t mFlag;
    bool mIsNot;
    char const* mName;
  };
  Case const cases[] = {{0, false, "BETWEEN"}, {1, true, "NOT BETWEEN"}, {0x80, true, "NOT BETWEEN"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mFlag));
    smart_ptr<I_ENode> node = MakeBetweenPredicate(c.mFlag, Int(4), Int(1), Int(9));
    auto* between = dynamic_cast<ENode_Pred_Between*>(node.get());
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->get_IsNot(), c.mIsNot);
    EXPECT_STREQ(between->get_DisplayName(), c.mName);
    EXPECT_EQ(between->GetPredicateKind(), kPred_Between);
    EXPECT_EQ(between->get_ExpectedArgCountMin(), 3u);
    EXPECT_EQ(between->get_ExpectedArgCountMax(), 4u);
    EXPECT_EQ(Utf8(between->get_ArgsDescription()), "arg1, arg2, arg3 [, arg4]");
    ASSERT_EQ(node->get_ArgCount(), 3u);
    EXPECT_EQ(node->get_Arg(1)->get_LLong(0), 4);
    EXPECT_EQ(node->get_Long(0), c.mIsNot ? 0 : 1);

    smart_ptr<I_ENode> copy = node->CloneENode();
    auto* copied = dynamic_cast<ENode_Pred_Between*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->get_IsNot(), c.mIsNot);
  }
  ENodeMakeRequest twoOperands;
  twoOperands.mOperands = {Int(1), Int(2)};
  try {
    MakeENodeOfClass("ENode_Pred_Between", std::move(twoOperands));
    ADD_FAILURE() << "made over two operands";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
  }
}

TEST(Between, AFourthArgumentTakesNoPart) {
  smart_ptr<ENode_Pred_Between> between = Between(Int(3), Int(1), Int(5));
  between->AddArgument(smart_ptr<I_ENode>(new RefusingNode()));
  EXPECT_EQ(between->get_Long(0), 1);
  EXPECT_EQ(between->get_Stability(), kStability_Constant);
  smart_ptr<I_ENode> folded = between->Simplify();
  ASSERT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
  EXPECT_EQ(folded->get_Long(0), 1);
}

// Bounds of literals are read once: a bound put in another's place, or
// another tested value, is read anew, and so are a clone's bounds.
TEST(Between, BoundsReadOnceFollowTheirReplacement) {
  smart_ptr<ENode_Pred_Between> between = Between(Int(3), Int(1), Int(5));
  EXPECT_EQ(between->get_Long(0), 1);
  between->put_Arg(2, Int(4));
  EXPECT_EQ(between->get_Long(0), 0);
  between->put_Arg(3, Dbl(2.5));
  between->put_Arg(2, Int(2));
  EXPECT_EQ(between->get_Long(0), 0);
  between->put_Arg(1, Dbl(2.5));
  EXPECT_EQ(between->get_Long(0), 1);
  between->put_Arg(3, Null());
  EXPECT_EQ(between->get_Long(0), 0);
  between->put_Arg(3, Int(9));
  smart_ptr<I_ENode> copy = between->CloneENode();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_Long(0), 1);
  copy->put_Arg(2, Int(3));
  EXPECT_EQ(copy->get_Long(0), 0);
  EXPECT_EQ(between->get_Long(0), 1);
}

using BetweenOverFields = test::MembershipTable;

// What each folding gives: "c0"/"c1" a constant, "=" or "<>" a comparison of
// the tested value with the low bound, "notnull" an IS NOT NULL test, "" no
// replacement; and the records' answers stay those of the predicate.
TEST_F(BetweenOverFields, FoldingKeepsEveryRecordsAnswer) {
  test::ComparisonScope comparisons;
  struct Case {
    char const* mName;
    smart_ptr<ENode_Pred_Between> mNode;
    char const* mTruths;
    char const* mFolded;
  };
  std::vector<Case> const cases{
      {"f BETWEEN 2 AND 4", Between(Ref(mF), Int(2), Int(4)), "00011100", ""},
      {"f NOT BETWEEN 2 AND 4", Between(Ref(mF), Int(2), Int(4), true), "01100011", ""},
      {"f BETWEEN 5 AND 5", Between(Ref(mF), Int(5), Int(5)), "?0000010", "="},
      {"f NOT BETWEEN 5 AND 5", Between(Ref(mF), Int(5), Int(5), true), "?1111101", "<>"},
      {"f BETWEEN 9 AND 1", Between(Ref(mF), Int(9), Int(1)), "00000000", "c0"},
      {"f NOT BETWEEN 9 AND 1", Between(Ref(mF), Int(9), Int(1), true), "01111111", "notnull"},
      {"1 BETWEEN 5 AND f", Between(Int(1), Int(5), Ref(mF)), "00000000", "c0"},
      {"1 NOT BETWEEN 5 AND f", Between(Int(1), Int(5), Ref(mF), true), "01111111", "notnull"},
      {"9 BETWEEN f AND 5", Between(Int(9), Ref(mF), Int(5)), "00000000", "c0"},
      {"9 NOT BETWEEN n AND 5", Between(Int(9), Ref(mN), Int(5), true), "11111111", "c1"},
      {"3 BETWEEN f AND 5", Between(Int(3), Ref(mF), Int(5)), "01111000", ""},
      {"f BETWEEN f AND f", Between(Ref(mF), Ref(mF), Ref(mF)), "01111111", "notnull"},
      {"n BETWEEN n AND n", Between(Ref(mN), Ref(mN), Ref(mN)), "11111111", "c1"},
      {"f NOT BETWEEN f AND f", Between(Ref(mF), Ref(mF), Ref(mF), true), "00000000", "c0"},
      {"f BETWEEN 0 AND n", Between(Ref(mF), Int(0), Ref(mN)), "01111110", ""},
      {"d BETWEEN 1 AND 2", Between(Ref(mD), Int(1), Int(2)), "00100000", ""},
      {"s BETWEEN 'b' AND 'c'", Between(Ref(mS), Str(u"b"), Str(u"c")), "00110000", ""},
      {"2 BETWEEN 1 AND 3", Between(Int(2), Int(1), Int(3)), "11111111", "c1"},
      {"NULL BETWEEN 1 AND 3", Between(Null(), Int(1), Int(3)), "00000000", "c0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    std::string const before = Truths(*c.mNode);
    // An equality of the test comparison is UNKNOWN for NULL; the predicate
    // itself never is.
    std::string expected = c.mTruths;
    if (expected[0] == '?') expected[0] = '0';
    EXPECT_EQ(before, expected);
    smart_ptr<I_ENode> folded = c.mNode->Simplify();
    std::string kind;
    if (!folded) {
      kind = "";
    } else if (auto* comparison = dynamic_cast<TestComparison*>(folded.get())) {
      kind = comparison->mKind == kPred_Equal ? "=" : comparison->mKind == kPred_NotEqual ? "<>" : "?";
      EXPECT_EQ(comparison->get_Arg(1), c.mNode->get_Arg(1));
    } else if (auto* test = dynamic_cast<ENode_Pred_IsNull*>(folded.get())) {
      kind = test->get_IsNot() ? "notnull" : "null";
    } else if (dynamic_cast<ENode_Int*>(folded.get())) {
      kind = "c" + std::to_string(folded->get_Long(0));
    }
    EXPECT_EQ(kind, c.mFolded);
    EXPECT_EQ(Truths(folded ? *folded : *c.mNode), c.mTruths);
  }
}

TEST_F(BetweenOverFields, WithoutTheComparisonFactoryAOneValueRangeStays) {
  test::ComparisonScope none(false);
  smart_ptr<ENode_Pred_Between> between = Between(Ref(mF), Int(5), Int(5));
  EXPECT_FALSE(between->Simplify());
  EXPECT_EQ(Truths(*between), "00000010");
}

TEST_F(BetweenOverFields, OriginTextAndStability) {
  smart_ptr<ENode_Pred_Between> between = Between(Int(1), Ref(mF), Int(3));
  EXPECT_EQ(between->get_Stability(), kStability_PerRecord);
  EXPECT_EQ(Utf8(between->get_TextBelowStability(kStability_Constant)),
            Utf8(between->get_Arg(2)->get_TextBelowStability(kStability_Constant)));
  EXPECT_EQ(Between(Int(1), Int(2), Int(3))->get_Stability(), kStability_Constant);
}

}  // namespace
}  // namespace between_test
}  // namespace tqr
