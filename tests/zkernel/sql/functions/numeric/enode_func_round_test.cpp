// ROUND and TRUNC over constants and over a table's field: the half-up and
// toward-zero rules, negative decimals, decimals beyond the powers-of-ten
// table, NULL operands, and the catalogue's two names for the one class.
#include "zkernel/sql/functions/numeric/enode_func_round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/fields/field_tables.h"
#include "zkernel/startup/kernel_start.h"

namespace tqr {
namespace enode_func_round_test {
namespace {

smart_ptr<I_ENode> Real(double value) {
  return smart_ptr<I_ENode>(new ENode_Double(value));
}
smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
smart_ptr<I_ENode> Null() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

smart_ptr<ENode_Func_Round> RoundOf(bool truncate, smart_ptr<I_ENode> x, smart_ptr<I_ENode> d = nullptr) {
  smart_ptr<ENode_Func_Round> node(new ENode_Func_Round(truncate));
  node->AddArgument(std::move(x));
  if (d) node->AddArgument(std::move(d));
  return node;
}

TEST(Round, ConstantsRoundHalfUpAndTruncateTowardZero) {
  struct Case {
    char const* mName;
    bool mTruncate;
    smart_ptr<I_ENode> mX;
    smart_ptr<I_ENode> mD;
    std::optional<double> mResult;  // nullopt: NULL
  };
  double const huge = 1e300;
  Case const cases[] = {
      {"round(2.5)", false, Real(2.5), nullptr, 3.0},
      {"round(-2.5)", false, Real(-2.5), nullptr, -2.0},
      {"round(1234.5678, 2)", false, Real(1234.5678), Int(2), 1234.57},
      {"round(1234.5, -2)", false, Real(1234.5), Int(-2), 1200.0},
      {"round(-1250, -2)", false, Int(-1250), Int(-2), -1200.0},
      {"round(7) of an integer", false, Int(7), nullptr, 7.0},
      {"round(1.25, 1.7): D read as an integer", false, Real(1.25), Real(1.7), 1.3},
      {"round(1.5, 2^32 + 0): the low 32 bits of D", false, Real(1.5), Int(int64_t{1} << 32), 2.0},
      {"round(0.123456789, 40) beyond the table", false, Real(0.123456789), Int(40), 0.123456789},
      {"round(1e300, 40) whose scaling overflows", false, Real(huge), Int(40), huge},
      {"round(0, 400)", false, Real(0.0), Int(400), 0.0},
      {"round(5, -400) zeroes every digit", false, Real(5.0), Int(-400), 0.0},
      {"round(1e25, -24)", false, Real(1e25), Int(-24), 1e25},
      {"trunc(-1.99)", true, Real(-1.99), nullptr, -1.0},
      {"trunc(1.99, 1)", true, Real(1.99), Int(1), 1.9},
      {"trunc(1299, -2)", true, Int(1299), Int(-2), 1200.0},
      {"trunc(-1299, -2)", true, Int(-1299), Int(-2), -1200.0},
      {"round(NULL)", false, Null(), nullptr, std::nullopt},
      {"round(2.5, NULL)", false, Real(2.5), Null(), std::nullopt},
      {"trunc(NULL, 1)", true, Null(), Int(1), std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<ENode_Func_Round> node = RoundOf(c.mTruncate, c.mX, c.mD);
    double const result = node->get_Double(0);
    EXPECT_EQ(node->get_IsNull(), !c.mResult.has_value());
    if (c.mResult) {
      EXPECT_DOUBLE_EQ(result, *c.mResult);
    } else {
      EXPECT_EQ(result, 0.0);
    }
  }
}

TEST(Round, TheIntegerFormsTruncateTheRoundedValue) {
  smart_ptr<ENode_Func_Round> node = RoundOf(false, Real(-2.7));
  EXPECT_EQ(node->get_Long(0), -3);
  EXPECT_EQ(node->get_LLong(0), -3);
  EXPECT_EQ(node->get_String(0, -1), String(u"-3"));
  EXPECT_FALSE(node->get_IsNull());
  // A NULL operand makes the next reading NULL, and a later one not.
  smart_ptr<ENode_Func_Round> nothing = RoundOf(false, Null());
  EXPECT_EQ(nothing->get_LLong(0), 0);
  EXPECT_TRUE(nothing->get_IsNull());
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_DOUBLE);
}

TEST(Round, ThePowersComeFromTheTableTheStartFilled) {
  double const* powers = GetPowersOfTen();
  ASSERT_EQ(powers[0], 1.0) << "the kernel has started";
  for (int32_t d = 0; d < 32; ++d) {
    SCOPED_TRACE(d);
    // 1 rounded to d decimals and back: exact only with the exact power.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.0, d, false), 1.0);
    EXPECT_EQ(RoundToDecimals(powers[d], -d, false), powers[d]);
  }
}

TEST(Round, TheCatalogueMakesRoundAndTruncFromOneClass) {
  struct Case {
    char const* mName;
    char const* mRegistered;
    bool mTruncate;
  };
  Case const cases[] = {{"round", "round", false}, {"trunc", "trunc", true}, {"TRUNCATE", "truncate", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<FuncArguments> arguments(new FuncArguments(2));
    arguments->AddItem(Real(-1.7));
    smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, c.mName);
    auto* node = dynamic_cast<ENode_Func_Round*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_IsTrunc(), c.mTruncate);
    // The registered name replaces the row's display name.
    EXPECT_EQ(std::string(node->get_DisplayName()), c.mRegistered);
    EXPECT_EQ(node->get_ExpectedArgCountMin(), 1);
    EXPECT_EQ(node->get_ExpectedArgCountMax(), 2);
    EXPECT_EQ(node->get_Category(), kFuncCat_Numeric);
    EXPECT_DOUBLE_EQ(node->get_Double(0), c.mTruncate ? -1.0 : -2.0);
    smart_ptr<I_Node> copy = node->Clone();
    auto* cloned = dynamic_cast<ENode_Func_Round*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->get_IsTrunc(), c.mTruncate);
  }
  // The two rules differ where a half rounds away from zero.
  EXPECT_DOUBLE_EQ(RoundOf(false, Real(1.5))->get_Double(0), 2.0);
  EXPECT_DOUBLE_EQ(RoundOf(true, Real(1.5))->get_Double(0), 1.0);
}

TEST(Round, TheDescriptionsAreTheFunctionsOwn) {
  smart_ptr<ENode_Func_Round> round(new ENode_Func_Round(false));
  smart_ptr<ENode_Func_Round> trunc(new ENode_Func_Round(true));
  EXPECT_EQ(std::string(round->get_DisplayName()), "Round");
  EXPECT_EQ(std::string(trunc->get_DisplayName()), "Trunc");
  EXPECT_EQ(round->get_ArgsDescription(), String(u"X, D = 0"));
  EXPECT_EQ(
      trunc->get_FuncDescription(),
      String(u"Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal "
             u"point or fractional part. If D is negative, the integer part of the number is zeroed out."));
  EXPECT_EQ(
      round->get_FuncDescription(),
      String(u"Returns the argument X, rounded to the nearest integer. With two arguments, returns X "
             u"rounded to D decimals. If D is negative, the integer part of the number is zeroed out."));
}

class RoundOverFields : public test::FieldTablesTest {};

TEST_F(RoundOverFields, EachRecordIsRoundedByItsOwnValues) {
  smart_ptr<I_Table> table = NewTable(u"t");
  I_FieldEx* x = AddField(*table, u"x", kTypeDouble);
  I_FieldEx* d = AddField(*table, u"d", kTypeLong);
  struct Row {
    std::optional<double> mX;
    std::optional<int32_t> mD;
    std::optional<double> mRound;
    std::optional<double> mTrunc;
  };
  Row const rows[] = {
      {2.345, 2, 2.35, 2.34},
      {-2.345, 1, -2.3, -2.3},
      {std::nullopt, 1, std::nullopt, std::nullopt},
      {1.5, std::nullopt, std::nullopt, std::nullopt},
      {987.6, -1, 990.0, 980.0},
  };
  std::vector<uint32_t> records;
  for (Row const& row : rows) {
    table->SetBlank(kValueAccess_ForAdd);
    I_Value* xv = x->get_ValueForUpdate(kValueAccess_ForAdd);
    I_Value* dv = d->get_ValueForUpdate(kValueAccess_ForAdd);
    if (row.mX)
      xv->put_Double(*row.mX);
    else
      xv->put_IsNull(true);
    if (row.mD)
      dv->put_Long(*row.mD);
    else
      dv->put_IsNull(true);
    records.push_back(table->AddRecord());
  }
  smart_ptr<I_ENode> xNode(MakeFieldNode(nullptr, x, kTriggerReferencing_None).get());
  smart_ptr<I_ENode> dNode(MakeFieldNode(nullptr, d, kTriggerReferencing_None).get());
  smart_ptr<ENode_Func_Round> round = RoundOf(false, xNode, dNode);
  smart_ptr<ENode_Func_Round> trunc = RoundOf(true, xNode, dNode);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    for (bool truncate : {false, true}) {
      ENode_Func_Round& node = truncate ? *trunc : *round;
      std::optional<double> const expected = truncate ? rows[i].mTrunc : rows[i].mRound;
      double const result = node.get_Double(records[i]);
      EXPECT_EQ(node.get_IsNull(), !expected.has_value()) << (truncate ? "trunc" : "round");
      if (expected) {
        EXPECT_NEAR(result, *expected, 1e-9) << (truncate ? "trunc" : "round");
      }
    }
  }
}

}  // namespace
}  // namespace enode_func_round_test
}  // namespace tqr
