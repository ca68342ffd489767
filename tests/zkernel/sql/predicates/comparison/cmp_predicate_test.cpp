// The comparison factory: which class it makes for an operator and a pair of
// operand types, the operator bases' descriptions and ranges, the
// outer-join markers, the comparison decided late and its refusal of the
// NULL literal, and the builders' comparisons.
#include "zkernel/sql/predicates/comparison/cmp_predicate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "cmp_operands.h"
#include "support/dynamic_type.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/ranges/range.h"

namespace tqr {
namespace cmp_predicate_test {
namespace {

using test::NullOperand;
using test::NumberOperand;
using test::Operand;
using test::RealOperand;
using test::TextOperand;

using RT = I_ENode::ResultType;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

ENode_Func& Func(smart_ptr<I_ENode> const& node) {
  auto* func = dynamic_cast<ENode_Func*>(node.get());
  if (!func) throw std::logic_error("not a function node");
  return *func;
}

std::string NameOf(smart_ptr<I_ENode> const& node) {
  return node ? Func(node).get_DisplayName() : std::string("(none)");
}

smart_ptr<I_ENode> OfType(RT type) {
  return smart_ptr<I_ENode>(new Operand(type));
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}

smart_ptr<I_ENode> NullLiteral() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

char const* const kTypeNames[] = {"NULL", "INT",     "DOUBLE", "STRING", "DATETIME", "DATE",
                                  "TIME", "POINTER", "ENUM",   "MONEY",  "ARRAY",    "VARIANT"};

TEST(CmpPredicate, TheFactoryPicksTheTypedClassByTheOperandTypes) {
  struct Case {
    RT left;
    RT right;
    int32_t op;
    char const* name;
  };
  Case const cases[] = {
      {RT::kResult_INT, RT::kResult_DOUBLE, kPred_Equal, "Equal_Double"},
      {RT::kResult_STRING, RT::kResult_INT, kPred_Less, "Less_Double"},
      {RT::kResult_MONEY, RT::kResult_DATETIME, kPred_GreaterEqual, "GreaterEqual_Int"},
      {RT::kResult_STRING, RT::kResult_ENUM, kPred_NotEqual, "NotEqual_Enum"},
      {RT::kResult_DATE, RT::kResult_DATE, kPred_Equal, "Equal_Int"},
      {RT::kResult_DATE, RT::kResult_DATETIME, kPred_Equal, "Equal_DateTime"},
      {RT::kResult_ARRAY, RT::kResult_ARRAY, kPred_Equal, "Equal_Array"},
      {RT::kResult_MONEY, RT::kResult_MONEY, kPred_Equal, "Equal_Double"},
      {RT::kResult_STRING, RT::kResult_STRING, kPred_LessEqual, "LessEqual_Str"},
      {RT::kResult_STRING, RT::kResult_TIME, kPred_Greater, "Greater_DateTime"},
      {RT::kResult_ENUM, RT::kResult_ENUM, kPred_Less, "Less_Int"},
      {RT::kResult_ENUM, RT::kResult_DOUBLE, kPred_Less, "Less_Double"},
      {RT::kResult_ENUM, RT::kResult_STRING, kPred_Less, "Equal_Less"},
      {RT::kResult_ARRAY, RT::kResult_ARRAY, kPred_Less, "Equal_Array"},
      {RT::kResult_ARRAY, RT::kResult_ARRAY, kPred_Greater, "Greater_Array"},
      {RT::kResult_DOUBLE, RT::kResult_DATE, kPred_Equal, "Equal_Int"},
      // Pairs without a kind wait for their types.
      {RT::kResult_ARRAY, RT::kResult_INT, kPred_Equal, "CmpOp_Desc"},
      {RT::kResult_POINTER, RT::kResult_POINTER, kPred_Equal, "CmpOp_Desc"},
      {RT::kResult_NULL, RT::kResult_INT, kPred_Equal, "CmpOp_Desc"},
      {RT::kResult_VARIANT, RT::kResult_VARIANT, kPred_Equal, "CmpOp_Desc"},
      {RT::kResult_ENUM, RT::kResult_DATETIME, kPred_Equal, "CmpOp_Desc"},
      // The outer-join markers whatever the kind.
      {RT::kResult_INT, RT::kResult_INT, kPred_StarEqual, "*="},
      {RT::kResult_INT, RT::kResult_STRING, kPred_EqualStar, "*="},
      {RT::kResult_DATE, RT::kResult_TIME, kPred_StarEqualStar, "*=*"},
      {RT::kResult_STRING, RT::kResult_ARRAY, kPred_EqualStar, "CmpOp_Desc"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(kTypeNames[c.left]) + " op " + std::to_string(c.op) + " " + kTypeNames[c.right]);
    smart_ptr<I_ENode> left = OfType(c.left);
    smart_ptr<I_ENode> right = OfType(c.right);
    smart_ptr<I_ENode> made = MakeCmpPredicate(left, right, c.op);
    EXPECT_EQ(NameOf(made), c.name);
    EXPECT_EQ(made->get_Arg(1), left.get()) << "the operands are shared, not copied";
    EXPECT_EQ(made->get_Arg(2), right.get());
    auto* pred = dynamic_cast<ENode_Pred*>(made.get());
    ASSERT_TRUE(pred);
    EXPECT_EQ(pred->GetPredicateKind(), c.op) << "the operator is the kind";
  }
}

TEST(CmpPredicate, TheKindsAreSymmetricAndOnlyTypedRefusesPairsWithout) {
  for (int32_t left = 0; left < 12; ++left) {
    for (int32_t right = 0; right < 12; ++right) {
      SCOPED_TRACE(std::string(kTypeNames[left]) + " / " + kTypeNames[right]);
      CmpKind const kind = GetCmpKind(static_cast<RT>(left), static_cast<RT>(right));
      EXPECT_EQ(kind, GetCmpKind(static_cast<RT>(right), static_cast<RT>(left)));
      smart_ptr<I_ENode> typed =
          MakeCmpPredicate(OfType(static_cast<RT>(left)), OfType(static_cast<RT>(right)), kPred_Less, true);
      EXPECT_EQ(typed == nullptr, kind == kCmp_None);
      if (left == 0 || right == 0 || left == RT::kResult_POINTER || right == RT::kResult_POINTER ||
          left == RT::kResult_VARIANT || right == RT::kResult_VARIANT) {
        EXPECT_EQ(kind, kCmp_None);
      }
    }
  }
  EXPECT_EQ(GetCmpKind(static_cast<RT>(12), RT::kResult_INT), kCmp_None) << "outside the table";
  EXPECT_EQ(GetCmpKind(static_cast<RT>(-1), RT::kResult_INT), kCmp_None);
  EXPECT_FALSE(
      MakeCmpPredicate(OfType(RT::kResult_STRING), OfType(RT::kResult_ARRAY), kPred_EqualStar, true));
}

TEST(CmpPredicate, EveryTypedClassDescribesItselfAsAComparisonOfTwo) {
  char const* const operatorWords[] = {"Less", "LessEqual", "NotEqual", "GreaterEqual", "Greater", "Equal"};
  struct Kind {
    RT left;
    RT right;
    char const* word;
  };
  Kind const kinds[] = {
      {RT::kResult_INT, RT::kResult_INT, "Int"},       {RT::kResult_DOUBLE, RT::kResult_DOUBLE, "Double"},
      {RT::kResult_STRING, RT::kResult_STRING, "Str"}, {RT::kResult_DATETIME, RT::kResult_STRING, "DateTime"},
      {RT::kResult_ENUM, RT::kResult_STRING, "Enum"},  {RT::kResult_ARRAY, RT::kResult_ARRAY, "Array"}};
  for (int32_t op = kPred_Less; op <= kPred_Equal; ++op) {
    for (Kind const& kind : kinds) {
      std::string expected = std::string(operatorWords[op - 1]) + "_" + kind.word;
      if (expected == "Less_Enum") expected = "Equal_Less";
      if (expected == "Less_Array") expected = "Equal_Array";
      SCOPED_TRACE(expected);
      smart_ptr<I_ENode> made = MakeCmpPredicate(OfType(kind.left), OfType(kind.right), op);
      ENode_Func& func = Func(made);
      EXPECT_EQ(func.get_DisplayName(), expected);
      EXPECT_EQ(func.get_ExpectedArgCountMin(), 2u);
      EXPECT_EQ(func.get_ExpectedArgCountMax(), 2u);
      EXPECT_EQ(Utf8(func.get_ArgsDescription()), "arg1, arg2");
      EXPECT_EQ(Utf8(func.get_FuncDescription()), "");
      EXPECT_EQ(func.get_Category(), kFuncCat_Predicates);
      EXPECT_EQ(made->get_ResultType(), RT::kResult_INT);
      EXPECT_EQ(func.get_ArgCount(), 2u);

      smart_ptr<I_ENode> copy = made->CloneENode();
      EXPECT_EQ(NameOf(copy), expected) << "a clone is of the same class";
      EXPECT_EQ(test::DynamicTypeOf(copy), test::DynamicTypeOf(made));
    }
  }
}

TEST(CmpPredicate, AnOperatorOutsideTheComparisonsIsRefused) {
  for (int32_t op : {-1, 0, 10, 20}) {
    SCOPED_TRACE(op);
    try {
      MakeCmpPredicate(Int(1), Int(2), op);
      ADD_FAILURE() << "made a comparison";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
      EXPECT_EQ(Utf8(error.get_Param(2)), std::to_string(op));
    }
  }
}

TEST(CmpPredicate, TheOuterJoinMarkersAreNeverTrueAndLeaveTheNullMark) {
  for (int32_t op : {kPred_StarEqual, kPred_EqualStar, kPred_StarEqualStar}) {
    SCOPED_TRACE(op);
    smart_ptr<I_ENode> marker = MakeCmpPredicate(Int(1), Int(1), op);
    EXPECT_EQ(marker->get_Long(0), 0);
    EXPECT_EQ(marker->get_Long(7), 0);
    EXPECT_FALSE(marker->get_IsNull());
    EXPECT_FALSE(marker->get_Ranges()) << "no index search";
    EXPECT_EQ(Func(marker).get_ExpectedArgCountMax(), 2u);
    EXPECT_EQ(Utf8(Func(marker).get_ArgsDescription()), "arg1, arg2");
    EXPECT_EQ(dynamic_cast<ENode_Pred&>(*marker.get()).GetPredicateKind(), op);
    EXPECT_EQ(dynamic_cast<ENode_Pred&>(*marker->CloneENode()).GetPredicateKind(), op);
  }
}

TEST(CmpPredicate, AComparisonReadsAsOneOrZeroInEveryForm) {
  smart_ptr<I_ENode> yes = MakeCmpPredicate(Int(1), Int(2), kPred_Less);
  EXPECT_EQ(yes->get_Long(0), 1);
  EXPECT_EQ(yes->get_LLong(0), 1);
  EXPECT_EQ(yes->get_Double(0), 1.0);
  EXPECT_EQ(Utf8(yes->get_String(0, -1)), "1");
  EXPECT_EQ(Utf8(yes->get_String(0, 0)), "");
  EXPECT_EQ(Utf8(yes->get_String(0, 5)), "1");
  smart_ptr<I_ENode> no = MakeCmpPredicate(Int(3), Int(2), kPred_Less);
  EXPECT_EQ(Utf8(no->get_String(0, -1)), "0");
  EXPECT_EQ(no->get_Double(0), 0.0);
}

TEST(CmpPredicate, TheRangesOfAFieldAgainstTheRightValue) {
  struct Case {
    int32_t op;
    char const* ranges;
  };
  Case const cases[] = {
      {kPred_Less, "(-inf, 5)"},
      {kPred_LessEqual, "(-inf, 5]"},
      {kPred_NotEqual, "(-inf, 5) (5, +inf)"},
      {kPred_GreaterEqual, "[5, +inf)"},
      {kPred_Greater, "(5, +inf)"},
      {kPred_Equal, "[5, 5]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.op);
    smart_ptr<I_ENode> cmp = MakeCmpPredicate(OfType(RT::kResult_INT), Int(5), c.op);
    smart_ptr<ArrayOfENodeRanges> ranges = cmp->get_Ranges();
    ASSERT_TRUE(ranges);
    std::string text;
    for (uint32_t i = 1; i <= ranges->get_Count(); ++i) {
      if (!text.empty()) text += " ";
      text += Utf8(ranges->get_ItemAt(i)->get_String());
    }
    EXPECT_EQ(text, c.ranges);
  }
  smart_ptr<I_ENode> equal = MakeCmpPredicate(OfType(RT::kResult_INT), Int(5), kPred_Equal);
  smart_ptr<I_Value> value = equal->get_Value();
  ASSERT_TRUE(value) << "EQUAL gives the value searched for";
  EXPECT_EQ(value->get_LLong(), 5);
}

std::string Printed(I_Node& node) {
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  node.Print(*stream);
  return Utf8(text);
}

TEST(CmpPredicate, ExplainPrintsTheTypedNameOverBothOperands) {
  smart_ptr<I_ENode> less =
      MakeCmpPredicate(OfType(RT::kResult_ENUM), OfType(RT::kResult_STRING), kPred_Less);
  std::string const printed = Printed(dynamic_cast<I_Node&>(*less));
  EXPECT_EQ(printed.rfind("Equal_Less {join_index = ", 0), 0u) << printed;
  smart_ptr<I_ENode> nested =
      MakeCmpPredicate(MakeCmpPredicate(Int(1), Int(2), kPred_Equal), Int(1), kPred_Equal);
  Func(nested).FlattenArgs();
  EXPECT_EQ(Func(nested).get_ArgCount(), 2u) << "a nested comparison stays an operand";
  EXPECT_EQ(Printed(dynamic_cast<I_Node&>(*nested)),
            "Equal_Int {join_index = (Kind::NoTable) 0}\n"
            "\tEqual_Int {join_index = (Kind::NoTable) 0}\n"
            "\t\tENode_Int( 1 )\n"
            "\t\tENode_Int( 2 )\n"
            "\tENode_Int( 1 )\n");
  EXPECT_EQ(nested->get_Long(0), 0) << "(1 = 2) = 1";
}

// ---- the comparison decided late

TEST(CmpPredicate, TheDeferredComparisonDescribesItselfAndKeepsItsOperator) {
  smart_ptr<I_ENode> desc = MakeCmpPredicate(OfType(RT::kResult_NULL), Int(1), kPred_GreaterEqual);
  ENode_Func& func = Func(desc);
  EXPECT_STREQ(func.get_DisplayName(), "CmpOp_Desc");
  EXPECT_EQ(func.get_ExpectedArgCountMin(), 3u);
  EXPECT_EQ(func.get_ExpectedArgCountMax(), 3u);
  EXPECT_EQ(Utf8(func.get_ArgsDescription()), "arg1, arg2, arg3");
  EXPECT_EQ(func.get_ArgCount(), 2u);
  smart_ptr<I_ENode> copy = desc->CloneENode();
  auto* copied = dynamic_cast<ENode_Pred_CmpOp_Desc*>(copy.get());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->get_Operator(), kPred_GreaterEqual);
  EXPECT_EQ(copied->GetPredicateKind(), kPred_GreaterEqual);
}

TEST(CmpPredicate, ComparingWithTheNullLiteralIsRefusedAtPreprocessing) {
  struct Case {
    char const* name;
    bool leftNull;
    bool rightNull;
    int32_t op;
    bool refused;
  };
  Case const cases[] = {
      {"x = NULL", false, true, kPred_Equal, true},       {"NULL = x", true, false, kPred_Equal, true},
      {"NULL = NULL", true, true, kPred_Equal, false},    {"x < NULL", false, true, kPred_Less, true},
      {"NULL <> NULL", true, true, kPred_NotEqual, true}, {"x *= NULL", false, true, kPred_StarEqual, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> cmp =
        MakeCmpPredicate(c.leftNull ? NullLiteral() : Int(1), c.rightNull ? NullLiteral() : Int(1), c.op);
    ASSERT_EQ(NameOf(cmp), "CmpOp_Desc") << "the literal has no type";
    try {
      smart_ptr<I_ENode> replacement = cmp->Preprocess(nullptr);
      EXPECT_FALSE(c.refused) << "preprocessed";
      ASSERT_TRUE(replacement);
      EXPECT_EQ(NameOf(replacement), "CmpOp_Desc") << "still no kind";
      EXPECT_EQ(replacement->get_Long(0), 0);
      EXPECT_TRUE(replacement->get_IsNull()) << "UNKNOWN";
    } catch (xWarning const& warning) {
      EXPECT_TRUE(c.refused) << Utf8(warning.get_ErrorString());
      EXPECT_EQ(warning.get_ErrorCode(), uint32_t{ERR_WARNING_NULL_COMPARE});
      EXPECT_EQ(std::string(warning.what()),
                "It is not correct to use compare to NULL. You must use IS (NOT) NULL instead.");
    }
  }
}

TEST(CmpPredicate, PreprocessingGivesTheTypedComparisonOnceTheTypesAreKnown) {
  smart_ptr<I_ENode> name(new test::UnresolvedOperand(Int(4)));
  smart_ptr<I_ENode> cmp = MakeCmpPredicate(name, Int(3), kPred_Greater);
  ASSERT_EQ(NameOf(cmp), "CmpOp_Desc");
  smart_ptr<I_ENode> typed = cmp->Preprocess(nullptr);
  EXPECT_EQ(NameOf(typed), "Greater_Int");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->get_Long(0), 1);
  EXPECT_FALSE(typed->get_IsNull());
  EXPECT_EQ(Func(typed).get_Arg(1), Func(cmp).get_Arg(1)) << "the resolved operand, shared";
}

TEST(CmpPredicate, TheDeferredComparisonDecidesAtEveryEvaluationByTheTypesThen) {
  smart_ptr<Operand> left = NumberOperand(RT::kResult_NULL, 7);
  smart_ptr<I_ENode> cmp = MakeCmpPredicate(left, Int(7), kPred_Equal);
  ASSERT_EQ(NameOf(cmp), "CmpOp_Desc");
  EXPECT_EQ(cmp->get_Long(0), 0);
  EXPECT_TRUE(cmp->get_IsNull()) << "no kind yet: UNKNOWN";
  EXPECT_EQ(left->mReads, 0) << "nothing is read without a kind";

  left->mResultType = RT::kResult_INT;
  EXPECT_EQ(cmp->get_Long(0), 1);
  EXPECT_FALSE(cmp->get_IsNull());
  EXPECT_EQ(cmp->get_LLong(0), 1);
  EXPECT_EQ(cmp->get_Double(0), 1.0);
  EXPECT_EQ(Utf8(cmp->get_String(0, -1)), "1");

  left->mNull = true;
  EXPECT_EQ(cmp->get_Long(0), 0);
  EXPECT_TRUE(cmp->get_IsNull()) << "the typed comparison's null mark";
}

// ---- through the builders

TEST(CmpPredicate, TheBuildersMakeComparisonsThroughTheFactory) {
  smart_ptr<I_ENode> less = MakeCmpPredicateNode(kPred_Less, Int(1), Int(2));
  EXPECT_EQ(NameOf(less), "Less_Int");
  EXPECT_EQ(less->get_Long(0), 1);
  smart_ptr<I_ENode> text = MakeCmpPredicateNode(kPred_Equal, TextOperand(u"b"), TextOperand(u"b"));
  EXPECT_EQ(NameOf(text), "Equal_Str");
  EXPECT_EQ(text->get_Long(0), 1);
  smart_ptr<I_ENode> later = MakeCmpPredicateNode(kPred_Equal, Int(1), NullLiteral());
  EXPECT_EQ(NameOf(later), "CmpOp_Desc");
  EXPECT_EQ(test::ErrorOf([&] { later->Preprocess(nullptr); }), uint32_t{ERR_WARNING_NULL_COMPARE});
  EXPECT_EQ(NameOf(MakeCmpPredicateNode(kPred_StarEqualStar, Int(1), Int(2))), "*=*");
  EXPECT_EQ(test::ErrorOf([&] { MakeCmpPredicateNode(0, Int(1), Int(2)); }),
            uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
}

TEST(CmpPredicate, TheMakerTakesExactlyTwoOperandsAndTheOnlyTypedFlag) {
  ENodeMaker const maker = FindENodeMaker(kCmpPredicateMaker);
  ASSERT_TRUE(maker) << "installed by the kernel start";
  ENodeMakeRequest one;
  one.mOperands = {Int(1)};
  one.mCode = kPred_Equal;
  EXPECT_EQ(test::ErrorOf([&] { maker(one); }), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
  ENodeMakeRequest three;
  three.mOperands = {Int(1), Int(2), Int(3)};
  three.mCode = kPred_Equal;
  EXPECT_EQ(test::ErrorOf([&] { maker(three); }), uint32_t{ERR_METHOD_PARAMS_TOO_MUCH});

  ENodeMakeRequest typedOnly;
  typedOnly.mOperands = {OfType(RT::kResult_ARRAY), Int(2)};
  typedOnly.mCode = kPred_Equal;
  typedOnly.mFlag = true;
  EXPECT_FALSE(maker(typedOnly)) << "no kind and only a typed comparison asked for";
}

}  // namespace
}  // namespace cmp_predicate_test
}  // namespace tqr
