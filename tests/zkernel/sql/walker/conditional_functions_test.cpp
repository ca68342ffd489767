// The SQL forms written with keywords rather than as calls by name walked
// into their nodes: NULLIF, COALESCE, both CASE forms, IF, CAST, POSITION, the
// length functions, SUBSTRING, UPPER, LOWER and TRIM, with their operands in
// argument order; and the refusals when their classes are missing.
#include <antlr/ASTFactory.hpp>
#include <antlr/RecognitionException.hpp>

#include "recorded_shapes.h"
#include "support/error_of.h"
#include "zkernel/sql/walker/sql_node_builders.h"

namespace tqr::zsql::test {
namespace {

struct Case {
  char const* sql;
  char const* shape;
};

class ConditionalFunctions : public RecordedConditions {};

TEST_F(ConditionalFunctions, CaseFormsKeepTheirClausesInOrder) {
  // The operand count tells whether an ELSE result closes the list.
  Case const cases[] = {
      {"case x when 1 then 'a' when 2 then null end", "ENode_Func_SimpleCase(x, 1, 'a', 2, NULL)"},
      {"case x when 1 then 'a' else 'z' end", "ENode_Func_SimpleCase(x, 1, 'a', 'z')"},
      {"case x when 1 then 'a' else null end", "ENode_Func_SimpleCase(x, 1, 'a', NULL)"},
      {"case when c then 1 else null end", "ENode_Func_SearchedCase(ENode_Pred_Expr(c), 1, NULL)"},
      {"case when a = 1 then 'one' when a = 2 then 'two' end",
       "ENode_Func_SearchedCase(MakeCmpPredicate#6(a, 1), 'one', MakeCmpPredicate#6(a, 2), 'two')"},
      {"case a + 1 when b then case when c then 1 end end",
       "ENode_Func_SimpleCase(ENode_Func_Plus(a, 1), b, ENode_Func_SearchedCase(ENode_Pred_Expr(c), 1))"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ExpressionShape(c.sql), c.shape);
  }
}

TEST_F(ConditionalFunctions, NullIfCoalesceAndIf) {
  Case const cases[] = {
      {"nullif(a, b + 1)", "ENode_Func_NullIf(a, ENode_Func_Plus(b, 1))"},
      {"coalesce(a, b, 3)", "ENode_Func_Coalesce(a, b, 3)"},
      // Too few arguments are left to the node's preparation.
      {"coalesce(a)", "ENode_Func_Coalesce(a)"},
      {"if(c, 1, null)", "ENode_Func_If(ENode_Pred_Expr(c), 1, NULL)"},
      {"if(a = 1 and b = 2, x, y)",
       "ENode_Func_If(ENode_Pred_And(MakeCmpPredicate#6(a, 1), MakeCmpPredicate#6(b, 2)), x, y)"},
      {"if(c, null, 2) + 1", "ENode_Func_Plus(ENode_Func_If(ENode_Pred_Expr(c), NULL, 2), 1)"},
      {"1 + if(c, 1, 2)", "ENode_Func_Plus(1, ENode_Func_If(ENode_Pred_Expr(c), 1, 2))"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ExpressionShape(c.sql), c.shape);
  }
}

TEST_F(ConditionalFunctions, CoalesceCarriesTheCatalogueDescription) {
  ENodePtr const built = Expression("coalesce(a, b)");
  auto* node = tqr::test::Recorded(built.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->mDescription.mName, "Coalesce");
  EXPECT_EQ(node->mDescription.mCategory, uint32_t{kFuncCat_Service});
  EXPECT_EQ(node->mDescription.mMinArgs, 2);
  EXPECT_EQ(node->mDescription.mMaxArgs, kUnlimitedArgs);
  EXPECT_EQ(Utf8(node->mDescription.mParams), "arg1, arg2 [, ... , argN]");
}

TEST_F(ConditionalFunctions, CastTakesTheValueAndTheTypeDefinition) {
  Case const cases[] = {
      {"cast(a as integer)", "ENode_Func_Cast(a, type 8)"},
      {"cast(null as varchar(5))", "ENode_Func_Cast(NULL, type 20)"},
      {"cast(a + 1 as integer) + 2", "ENode_Func_Plus(ENode_Func_Cast(ENode_Func_Plus(a, 1), type 8), 2)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ExpressionShape(c.sql), c.shape);
  }
  // The suffix form builds the same node.
  EXPECT_EQ(ExpressionShape("a::integer"), ExpressionShape("cast(a as integer)"));
}

TEST_F(ConditionalFunctions, PositionAndLengthFunctions) {
  Case const cases[] = {
      {"position('b' in 'abc')", "ENode_Func_Locate('b', 'abc')"},
      {"position(null in s)", "ENode_Func_Locate(NULL, s)"},
      {"char_length(s)", "ENode_Func_Length(s)"},
      {"character_length(s || 'x')", "ENode_Func_Length(ENode_Func_Concat(s, 'x'))"},
      {"octet_length(s)", "ENode_Func_OctetLength(s)"},
      {"bit_length(null)", "ENode_Func_BitLength(NULL)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ExpressionShape(c.sql), c.shape);
  }
}

TEST_F(ConditionalFunctions, LengthFunctionsKeepTheirDisplayNames) {
  struct Named {
    char const* sql;
    char const* name;
  };
  Named const cases[] = {{"char_length(s)", "Char_Length"},
                         {"character_length(s)", "Char_Length"},
                         {"octet_length(s)", "Octet_Length"},
                         {"bit_length(s)", "Bit_Length"},
                         {"upper(s)", "UPPER"},
                         {"lower(s)", "LOWER"}};
  for (Named const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodePtr const built = Expression(c.sql);
    auto* node = tqr::test::Recorded(built.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->mDescription.mName, c.name);
  }
}

TEST_F(ConditionalFunctions, SubstringCaseFoldingAndTrim) {
  Case const cases[] = {
      {"substring(s from 2)", "ENode_Func_SubStr(s, 2)"},
      {"substring(s from 2 for null)", "ENode_Func_SubStr(s, 2, NULL)"},
      {"substring(s from a + 1 for 3)", "ENode_Func_SubStr(s, ENode_Func_Plus(a, 1), 3)"},
      {"upper(s)", "ENode_Func_Upper(s)"},
      {"lower(upper(s))", "ENode_Func_Lower(ENode_Func_Upper(s))"},
      {"trim(s)", "ENode_Func_Trim(s, none)"},
      {"trim(both ' ' from s)", "ENode_Func_Trim(s, ' ')"},
      {"trim(' ' from s)", "ENode_Func_Trim(s, ' ')"},
      {"trim(leading 'x' from s)", "ENode_Func_LTrim(s, 'x')"},
      {"trim(trailing 'x' from s)", "ENode_Func_RTrim(s, 'x')"},
      {"trim(trailing s)", "ENode_Func_RTrim(s, none)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ExpressionShape(c.sql), c.shape);
  }
}

// Each form asks for its own class: without it the form is refused naming
// the class, and the operands walked so far are released (the sanitizer
// build checks).
TEST_F(ConditionalFunctions, EachFormIsRefusedWithoutItsClass) {
  struct Refused {
    char const* sql;
    char const* className;
  };
  Refused const cases[] = {
      {"nullif(a, b)", "ENode_Func_NullIf"},
      {"coalesce(a, b)", "ENode_Func_Coalesce"},
      {"case x when 1 then 2 end", "ENode_Func_SimpleCase"},
      {"case when a then 2 else 3 end", "ENode_Func_SearchedCase"},
      {"if(a, 1, 2)", "ENode_Func_If"},
      {"cast(a as integer)", "ENode_Func_Cast"},
      {"position('a' in b)", "ENode_Func_Locate"},
      {"octet_length(b)", "ENode_Func_OctetLength"},
      {"substring(b from 1)", "ENode_Func_SubStr"},
      {"trim(leading 'x' from s)", "ENode_Func_LTrim"},
  };
  for (Refused const& c : cases) {
    SCOPED_TRACE(c.sql);
    ENodeMaker const maker = SetENodeMaker(c.className, nullptr);
    try {
      Expression(c.sql);
      ADD_FAILURE() << "no refusal";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
      EXPECT_NE(Utf8(error.get_Param(1)).find(c.className), std::string::npos) << Utf8(error.get_Param(1));
    }
    SetENodeMaker(c.className, maker);
  }
}

}  // namespace
}  // namespace tqr::zsql::test
