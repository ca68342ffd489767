// The result-type bases: every getter derived from the natural one, the
// presets of each base, and the constant folding of operators.
#include "zkernel/sql/functions/base/result_bases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "test_functions.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zshared/foundation/strings/number_text.h"

namespace tqr {
namespace result_bases_test {
namespace {

using test::Leaf;
using test::TestOper;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
smart_ptr<I_ENode> Real(double value) {
  return smart_ptr<I_ENode>(new ENode_Double(value));
}

TEST(ResultBases, EachBasePresetsItsCategoryTypeAndLength) {
  smart_ptr<test::TestIntFunc> integer(new test::TestIntFunc);
  smart_ptr<test::TestDoubleFunc> real(new test::TestDoubleFunc);
  smart_ptr<test::TestStringFunc> text(new test::TestStringFunc(Leaf("x")));
  smart_ptr<test::TestNumFunc> number(
      new test::TestNumFunc(Leaf("x", kStability_PerRecord, I_ENode::kResult_DOUBLE)));
  smart_ptr<TestOper> oper(new TestOper('+', Int(1), Leaf("x")));
  struct Case {
    char const* mName;
    ENode_Func* mNode;
    int32_t mCategory;
    I_ENode::ResultType mType;
  };
  Case const cases[] = {
      {"int", integer.get(), kFuncCat_Numeric, I_ENode::kResult_INT},
      {"double", real.get(), kFuncCat_Numeric, I_ENode::kResult_DOUBLE},
      {"string", text.get(), kFuncCat_String, I_ENode::kResult_STRING},
      {"num", number.get(), kFuncCat_Numeric, I_ENode::kResult_DOUBLE},
      {"oper", oper.get(), kFuncCat_Operators, I_ENode::kResult_INT},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(c.mNode->get_Category(), c.mCategory);
    EXPECT_EQ(c.mNode->get_ResultType(), c.mType);
  }
  EXPECT_EQ(integer->get_StringKind(), I_ENode::kStringKind_Fixed);
  EXPECT_EQ(integer->get_MaxStringLength(0), 21);
  EXPECT_EQ(real->get_MaxStringLength(0), 30);
  EXPECT_EQ(oper->get_MaxStringLength(0), 30);
}

TEST(ResultBases, AnIntegerFunctionGivesEveryOtherForm) {
  smart_ptr<test::TestIntFunc> node(new test::TestIntFunc);
  node->mValue = 1234567;
  EXPECT_EQ(Utf8(node->get_String(0, 3)), "123");
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "1234567");
  EXPECT_EQ(node->get_Double(0), 1234567.0);
  node->mValue = (int64_t{1} << 40) + 5;
  EXPECT_EQ(node->get_Long(0), 5) << "the low 32 bits";

  node->mValue = 1234;
  char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  char16_t* end = node->CopyString(0, buffer, 2);
  ASSERT_EQ(end, buffer + 2);
  EXPECT_EQ(buffer[0], u'1');
  EXPECT_EQ(buffer[1], u'2');
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(buffer[3], u'x');

  node->mNull = true;
  buffer[0] = u'x';
  EXPECT_EQ(node->CopyString(0, buffer, 5), nullptr);
  EXPECT_EQ(buffer[0], u'x') << "nothing written for NULL";
  EXPECT_EQ(Utf8(node->get_String(0, -1)), "0");
  EXPECT_TRUE(node->get_IsNull());
  node->get_Double(0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST(ResultBases, ADoubleFunctionGivesEveryOtherForm) {
  smart_ptr<test::TestDoubleFunc> node(new test::TestDoubleFunc);
  struct Case {
    double mValue;
    char const* mText;
    int32_t mLong;
    int64_t mLLong;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  Case const cases[] = {
      // The shortest text that reads back as the number: "%g" gave 0.3 and
      // 1.23457e+06, other numbers.
      {0.1 + 0.2, "0.30000000000000004", 0, 0},
      {1234567.5, "1234567.5", 1234567, 1234567},
      {1e20, "1e+20", std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
      {2.9, "2.9", 2, 2},
      {-2.9, "-2.9", -2, -2},
      {-1e300, "-1e+300", std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {kNaN, nullptr, 0, 0},
      {3e9, "3e+09", std::numeric_limits<int32_t>::max(), 3000000000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mValue);
    node->mValue = c.mValue;
    if (c.mText) {
      EXPECT_EQ(Utf8(node->get_String(0, -1)), c.mText);
    }
    EXPECT_EQ(node->get_Long(0), c.mLong);
    EXPECT_EQ(node->get_LLong(0), c.mLLong);
  }
  node->mValue = 123.456;
  EXPECT_EQ(Utf8(node->get_String(0, 4)), "123.");
  node->mNull = true;
  char16_t buffer[4] = {u'x'};
  EXPECT_EQ(node->CopyString(0, buffer, 3), nullptr);
  EXPECT_EQ(node->get_LLong(0), 0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST(ResultBases, AStringFunctionReadsTheNumberItsTextStartsWith) {
  smart_ptr<test::TestStringFunc> node(new test::TestStringFunc(Leaf("x")));
  std::string const digits60(60, '1');
  struct Case {
    char const* mText;
    int32_t mLong;
    int64_t mLLong;
    double mDouble;
  };
  Case const cases[] = {
      {"42abc", 42, 42, 42.0},
      {"abc", 0, 0, 0.0},
      {"  7", 7, 7, 7.0},
      {"2.5e1", 2, 2, 25.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mText);
    node->mText = String(c.mText);
    EXPECT_EQ(node->get_Long(0), c.mLong);
    EXPECT_EQ(node->get_LLong(0), c.mLLong);
    EXPECT_EQ(node->get_Double(0), c.mDouble);
    EXPECT_FALSE(node->get_IsNull());
  }

  node->mText = String(std::string(60, '1').c_str());
  EXPECT_EQ(node->get_LLong(0), u_utoll(String(std::string(20, '1').c_str()).c_str()));
  EXPECT_EQ(node->get_Long(0), u_utol(String(std::string(11, '1').c_str()).c_str()));
  EXPECT_EQ(node->get_Double(0), u_utof(String(std::string(40, '1').c_str()).c_str()));

  node->mNull = true;
  EXPECT_EQ(node->get_Long(0), 0);
  EXPECT_TRUE(node->get_IsNull());
  EXPECT_EQ(node->get_Double(0), 0.0);
  EXPECT_TRUE(node->get_IsNull());
}

TEST(ResultBases, AStringFunctionIsAsLongAsItsFirstArgument) {
  smart_ptr<ENode_Str> first(new ENode_Str(String(u"abcdef")));
  smart_ptr<test::TestStringFunc> node(new test::TestStringFunc(first));
  EXPECT_EQ(node->CalcStringLength(0), 6);
  node->Preprocess(nullptr);
  EXPECT_EQ(node->get_FieldLocale(), nullptr) << "no argument reads a field";
}

TEST(ResultBases, ANumberFunctionWritesItsValueInItsKind) {
  smart_ptr<test::TestNumFunc> integer(new test::TestNumFunc(Int(12345)));
  EXPECT_EQ(integer->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(Utf8(integer->get_String(0, -1)), "12345");
  EXPECT_EQ(Utf8(integer->get_String(0, 2)), "12");
  EXPECT_EQ(integer->CalcStringLength(0), Int(12345)->get_MaxStringLength(0));

  smart_ptr<test::TestNumFunc> real(new test::TestNumFunc(Real(0.5)));
  EXPECT_EQ(real->get_ResultType(), I_ENode::kResult_DOUBLE);
  EXPECT_EQ(Utf8(real->get_String(0, -1)), "0.5");
}

TEST(ResultBases, AnOperatorOverConstantsFoldsIntoAConstant) {
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mLeft;
    smart_ptr<I_ENode> mRight;
    char mOp;
    ENodeType mType;
    double mValue;
    bool mNull;
  };
  smart_ptr<I_ENode> null(new ENode_Int(0));
  null->SetNull();
  std::vector<Case> const cases{
      {"two integers", Int(2), Int(3), '+', kENode_IntConst, 5, false},
      {"a double", Int(2), Real(0.5), '+', kENode_DoubleConst, 2.5, false},
      {"a difference", Int(2), Int(5), '-', kENode_IntConst, -3, false},
      {"a NULL", Int(2), null, '*', kENode_IntConst, 0, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<TestOper> oper(new TestOper(c.mOp, c.mLeft, c.mRight));
    smart_ptr<I_ENode> folded = oper->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_NodeType(), c.mType);
    EXPECT_EQ(folded->get_Double(0), c.mValue);
    EXPECT_EQ(folded->get_IsNull(), c.mNull);
  }
}

TEST(ResultBases, AnOperatorOverAVaryingArgumentOnlyGathersItsConstants) {
  smart_ptr<test::LeafNode> x = Leaf("x");
  x->mNumber = 10;
  smart_ptr<TestOper> sum(new TestOper('+', Int(1), x));
  sum->AddArgument(Int(2));
  EXPECT_FALSE(sum->Simplify());
  ASSERT_EQ(sum->get_ArgCount(), 2u);
  EXPECT_EQ(sum->get_Arg(1), x.get());
  EXPECT_EQ(sum->get_Arg(2)->get_LLong(0), 3);
  EXPECT_EQ(sum->get_LLong(0), 13);

  smart_ptr<TestOper> difference(new TestOper('-', Int(1), x));
  difference->AddArgument(Int(2));
  EXPECT_FALSE(difference->Simplify());
  ASSERT_EQ(difference->get_ArgCount(), 3u) << "a difference keeps its order";
  EXPECT_EQ(difference->get_LLong(0), 1 - 10 - 2);

  // A difference with a constant sum as operand keeps its value.
  smart_ptr<TestOper> nested(new TestOper('-', x, smart_ptr<I_ENode>(new TestOper('+', Int(4), Int(5)))));
  EXPECT_FALSE(nested->Simplify());
  EXPECT_EQ(nested->get_LLong(0), 10 - 9);
}

}  // namespace
}  // namespace result_bases_test
}  // namespace tqr
