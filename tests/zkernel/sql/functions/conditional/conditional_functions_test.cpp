// IF, IFNULL, NULLIF and COALESCE: the operand chosen, read in every form,
// the operands left unread, the type checks at preprocessing and lengths.
#include "zkernel/sql/functions/conditional/conditional_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../expressions/value_test_node.h"
#include "support/dynamic_type.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/functions/numeric/operator_test_nodes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace conditional_functions_test {
namespace {

using test::Int;
using test::NullLiteral;
using test::Real;
using test::Text;

constexpr std::nullopt_t kNull = std::nullopt;

smart_ptr<I_ENode> If(smart_ptr<I_ENode> c, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
  return smart_ptr<I_ENode>(new ENode_Func_If(std::move(c), std::move(a), std::move(b)));
}
smart_ptr<I_ENode> IfNull(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
  return smart_ptr<I_ENode>(new ENode_Func_IfNull(std::move(a), std::move(b)));
}
smart_ptr<I_ENode> NullIf(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
  return smart_ptr<I_ENode>(new ENode_Func_NullIf(std::move(a), std::move(b)));
}
smart_ptr<I_ENode> Coalesce(std::vector<smart_ptr<I_ENode>> const& arguments) {
  smart_ptr<ArrayOfENodes> array(new ArrayOfENodes());
  for (smart_ptr<I_ENode> const& argument : arguments) array->AddItem(argument);
  return smart_ptr<I_ENode>(new ENode_Func_Coalesce(array));
}

smart_ptr<test::ValueTestNode> Counted(int64_t number, I_ENode::ResultType type = I_ENode::kResult_INT) {
  smart_ptr<test::ValueTestNode> node(new test::ValueTestNode(type));
  node->mNumber = number;
  node->mReal = static_cast<double>(number);
  node->mText = String(std::to_string(number).c_str());
  return node;
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// The error code and parameters that preprocessing throws; 0 when it passes.
struct Refusal {
  uint32_t code = 0;
  std::string name;
  std::string position;
  bool operator==(Refusal const&) const = default;
};
Refusal PreprocessRefusal(I_ENode& node) {
  try {
    node.Preprocess(nullptr);
  } catch (xException const& error) {
    return {error.get_ErrorCode(), Utf8(error.get_Param(1)), Utf8(error.get_Param(2))};
  }
  return {};
}

TEST(ConditionalFunctions, TheChosenOperandAnswersEveryForm) {
  struct Case {
    char const* name;
    std::function<smart_ptr<I_ENode>()> make;
    std::optional<int64_t> number;  // as 32 and 64 bits
    std::optional<double> real;
    std::optional<std::string> text;
  };
  Case const cases[] = {
      {"IF(NULL, 1, 2)", [] { return If(NullLiteral(), Int(1), Int(2)); }, 2, 2.0, "2"},
      {"IF(1, 1, 2)", [] { return If(Int(1), Int(1), Int(2)); }, 1, 1.0, "1"},
      {"IF(0.0, 1, 2)", [] { return If(Real(0.0), Int(1), Int(2)); }, 2, 2.0, "2"},
      {"IF(1, 'a', 'b')", [] { return If(Int(1), Text("a"), Text("b")); }, 0, 0.0, "a"},
      {"IF(0, 1, NULL)", [] { return If(Int(0), Int(1), NullLiteral()); }, kNull, kNull, kNull},
      {"IFNULL(NULL, 'x')", [] { return IfNull(NullLiteral(), Text("x")); }, 0, 0.0, "x"},
      {"IFNULL(0, 5)", [] { return IfNull(Int(0), Int(5)); }, 0, 0.0, "0"},
      {"IFNULL(NULL, NULL)", [] { return IfNull(NullLiteral(), NullLiteral()); }, kNull, kNull, kNull},
      {"NULLIF(5, 5)", [] { return NullIf(Int(5), Int(5)); }, kNull, kNull, kNull},
      {"NULLIF(5, 6)", [] { return NullIf(Int(5), Int(6)); }, 5, 5.0, "5"},
      {"NULLIF(NULL, 6)", [] { return NullIf(NullLiteral(), Int(6)); }, kNull, kNull, kNull},
      {"NULLIF(5, NULL)", [] { return NullIf(Int(5), NullLiteral()); }, kNull, kNull, kNull},
      {"NULLIF('ab', 'ab')", [] { return NullIf(Text("ab"), Text("ab")); }, kNull, kNull, kNull},
      // As numbers both texts read 0: equal, so NULL.
      {"NULLIF('ab', 'ac')", [] { return NullIf(Text("ab"), Text("ac")); }, kNull, kNull, "ab"},
      {"COALESCE(NULL, NULL, 3)",
       [] {
         return Coalesce({NullLiteral(), NullLiteral(), Int(3)});
       },
       3, 3.0, "3"},
      {"COALESCE(NULL, NULL)",
       [] {
         return Coalesce({NullLiteral(), NullLiteral()});
       },
       kNull, kNull, kNull},
      {"COALESCE(NULL, 'b', 'c')",
       [] {
         return Coalesce({NullLiteral(), Text("b"), Text("c")});
       },
       0, 0.0, "b"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    std::optional<int32_t> const narrow =
        c.number ? std::optional<int32_t>(static_cast<int32_t>(*c.number)) : kNull;
    EXPECT_EQ(test::LongOf(*node), narrow);
    EXPECT_EQ(test::LLongOf(*node), c.number);
    EXPECT_EQ(test::DoubleOf(*node), c.real);
    EXPECT_EQ(test::StringOf(*node), c.text);
    EXPECT_EQ(test::CharsOf(*node), c.text);
    if (c.text) {
      EXPECT_EQ(test::CharsOf(*node, 1), c.text->substr(0, 1)) << "cut to the caller's room";
    }
  }
}

TEST(ConditionalFunctions, OperandsThatAreNotChosenAreNotEvaluated) {
  smart_ptr<test::ValueTestNode> a = Counted(1);
  smart_ptr<test::ValueTestNode> b = Counted(2);
  smart_ptr<test::ValueTestNode> x = Counted(4);
  smart_ptr<I_ENode> choose = If(Int(1), a, b);
  smart_ptr<I_ENode> fallBack = IfNull(a, b);
  smart_ptr<I_ENode> first = Coalesce({NullLiteral(), a, b, x});
  for (I_ENode* node : {choose.get(), fallBack.get(), first.get()}) {
    a->mCalls = b->mCalls = x->mCalls = 0;
    EXPECT_EQ(test::LLongOf(*node), 1);
    EXPECT_EQ(test::StringOf(*node), "1");
    EXPECT_EQ(a->mCalls, 2);
    EXPECT_EQ(b->mCalls + x->mCalls, 0);
  }
  // NULLIF always reads both.
  smart_ptr<I_ENode> both = NullIf(a, b);
  a->mCalls = b->mCalls = 0;
  EXPECT_EQ(test::LLongOf(*both), 1);
  EXPECT_EQ(a->mCalls + b->mCalls, 2);
}

TEST(ConditionalFunctions, IfReadsItsConditionInTheWidthOfTheForm) {
  // 2^32 is 0 in 32 bits: get_Long takes the other branch.
  smart_ptr<I_ENode> node = If(Int(int64_t{1} << 32), Int(1), Int(2));
  EXPECT_EQ(test::LongOf(*node), 2);
  EXPECT_EQ(test::LLongOf(*node), 1);
  EXPECT_EQ(test::DoubleOf(*node), 1.0);
}

TEST(ConditionalFunctions, TheNullMarkBelongsToTheLastEvaluation) {
  smart_ptr<test::ValueTestNode> a = Counted(7);
  smart_ptr<I_ENode> node = IfNull(a, NullLiteral());
  a->mNull = true;
  EXPECT_EQ(test::LLongOf(*node), kNull);
  a->mNull = false;
  EXPECT_EQ(test::LLongOf(*node), 7);
  a->mNull = true;
  EXPECT_EQ(test::CharsOf(*node), kNull);
}

TEST(ConditionalFunctions, ResultTypes) {
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    I_ENode::ResultType type;
  };
  Case const cases[] = {
      {"IF(1, 'a', 'b')", If(Int(1), Text("a"), Text("b")), I_ENode::kResult_STRING},
      {"IF(1, 2, 3.5)", If(Int(1), Int(2), Real(3.5)), I_ENode::kResult_DOUBLE},
      {"IFNULL(NULL, 'x')", IfNull(NullLiteral(), Text("x")), I_ENode::kResult_STRING},
      {"NULLIF(2.5, NULL)", NullIf(Real(2.5), NullLiteral()), I_ENode::kResult_DOUBLE},
      {"COALESCE('a', NULL)", Coalesce({Text("a"), NullLiteral()}), I_ENode::kResult_STRING},
      {"COALESCE(NULL, NULL, 'a')", Coalesce({NullLiteral(), NullLiteral(), Text("a")}),
       I_ENode::kResult_STRING},
      {"NULLIF(NULL, 2.5)", NullIf(NullLiteral(), Real(2.5)), I_ENode::kResult_DOUBLE},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node->get_ResultType(), c.type);
    EXPECT_EQ(PreprocessRefusal(*c.node), Refusal{});
    EXPECT_EQ(c.node->get_ResultType(), c.type);
  }
}

TEST(ConditionalFunctions, OperandsOfAnotherTypeAreRefusedAtPreprocessing) {
  smart_ptr<I_ENode> const enumValue = Counted(1, I_ENode::kResult_ENUM);
  struct Case {
    char const* name;
    smart_ptr<I_ENode> node;
    Refusal refusal;
  };
  Case const cases[] = {
      {"COALESCE(1, 'a')", Coalesce({Int(1), Text("a")}), {ERR_METHOD_WRONG_PARAM_VALUE, "Coalesce", "2"}},
      {"COALESCE(1, 2, 'a')",
       Coalesce({Int(1), Int(2), Text("a")}),
       {ERR_METHOD_WRONG_PARAM_VALUE, "Coalesce", "3"}},
      {"COALESCE(NULL, 5)", Coalesce({NullLiteral(), Int(5)}), {}},
      {"COALESCE(NULL, 5, 'a')",
       Coalesce({NullLiteral(), Int(5), Text("a")}),
       {ERR_METHOD_WRONG_PARAM_VALUE, "Coalesce", "3"}},
      {"COALESCE(1, NULL)", Coalesce({Int(1), NullLiteral()}), {}},
      {"COALESCE(5)", Coalesce({Int(5)}), {ERR_METHOD_PARAMS_TOO_FEW, "Coalesce", "2"}},
      {"NULLIF(1, 'a')", NullIf(Int(1), Text("a")), {ERR_METHOD_WRONG_PARAM_VALUE, "NullIF", "2"}},
      {"NULLIF(NULL, 5)", NullIf(NullLiteral(), Int(5)), {}},
      {"NULLIF(enum, 'a')", NullIf(enumValue, Text("a")), {}},
      {"COALESCE(enum, 'a', 2.5)", Coalesce({enumValue, Text("a"), Real(2.5)}), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreprocessRefusal(*c.node), c.refusal);
  }
}

TEST(ConditionalFunctions, LengthsCoverEveryOperandThatCanBeReturned) {
  smart_ptr<I_ENode> coalesce = Coalesce({Text("a"), Text("bb"), Text("cccc")});
  coalesce->Preprocess(nullptr);
  EXPECT_EQ(coalesce->get_MaxStringLength(0), 4);
  EXPECT_EQ(coalesce->get_StringKind(), I_ENode::kStringKind_Fixed);

  // IF counts its condition too.
  smart_ptr<I_ENode> choose = If(Text("123456"), Text("a"), Text("bb"));
  choose->Preprocess(nullptr);
  EXPECT_EQ(choose->get_MaxStringLength(0), 6);

  // One variable operand makes the result variable.
  smart_ptr<I_ENode> variable = IfNull(Text("ab"), Counted(12345, I_ENode::kResult_STRING));
  variable->Preprocess(nullptr);
  EXPECT_EQ(variable->get_StringKind(), I_ENode::kStringKind_Variable);
  EXPECT_EQ(variable->get_MaxStringLength(0), 5);
}

TEST(ConditionalFunctions, NullIfComparesLongTextsWhole) {
  std::string const longText(1000, 'x');
  std::string const otherText = longText.substr(0, 999) + "y";
  smart_ptr<I_ENode> same = NullIf(Text(longText.c_str()), Text(longText.c_str()));
  smart_ptr<I_ENode> differ = NullIf(Text(longText.c_str()), Text(otherText.c_str()));
  EXPECT_EQ(test::CharsOf(*same, 2000), kNull);
  EXPECT_EQ(test::CharsOf(*differ, 2000), longText);
  EXPECT_EQ(test::CharsOf(*differ, 3), "xxx");
  // The working buffers stay and serve a copy of their own.
  smart_ptr<I_Node> copy = dynamic_cast<I_Node*>(differ.get())->Clone();
  EXPECT_EQ(test::CharsOf(*dynamic_cast<I_ENode*>(copy.get()), 2000), longText);
}

TEST(ConditionalFunctions, DescriptionsAndTheCatalogueNames) {
  struct Case {
    smart_ptr<I_ENode> node;
    char const* display;
    int32_t category;
    uint16_t min;
    uint16_t max;
    char const* params;
  };
  Case const cases[] = {
      {If(Int(1), Int(2), Int(3)), "IF", kFuncCat_FlowControl, 3, 3, "expr1,expr2,expr3"},
      {IfNull(Int(1), Int(2)), "IFNULL", kFuncCat_Service, 2, 2, "expr1,expr2"},
      {NullIf(Int(1), Int(2)), "NullIF", kFuncCat_Service, 2, 2, "arg_condition, arg_value_on_true"},
      {Coalesce({Int(1), Int(2)}), "Coalesce", kFuncCat_Service, 2, kUnlimitedArgs,
       "arg1, arg2 [, ... , argN]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.display);
    auto* function = dynamic_cast<ENode_Func*>(c.node.get());
    ASSERT_NE(function, nullptr);
    EXPECT_STREQ(function->get_DisplayName(), c.display);
    EXPECT_EQ(function->get_Category(), c.category);
    EXPECT_EQ(function->get_ExpectedArgCountMin(), c.min);
    EXPECT_EQ(function->get_ExpectedArgCountMax(), c.max);
    EXPECT_EQ(Utf8(function->get_ArgsDescription()), c.params);
    smart_ptr<I_Node> copy = function->Clone();
    EXPECT_EQ(test::DynamicTypeOf(copy), test::DynamicTypeOf(function));
  }
  smart_ptr<I_ENode> const chooseNode = If(Int(1), Int(2), Int(3));
  auto* choose = dynamic_cast<ENode_Func*>(chooseNode.get());
  EXPECT_EQ(Utf8(choose->get_FuncDescription()),
            "if (TRUE, expr1, expr2) => expr1;\tif (FALSE, expr1, expr2) => expr2");

  for (char const* name : {"ifnull", "isnull"}) {
    SCOPED_TRACE(name);
    smart_ptr<FuncArguments> arguments(new FuncArguments);
    arguments->AddItem(NullLiteral());
    arguments->AddItem(Int(5));
    smart_ptr<I_FuncNode> made = MakeFuncByName(arguments, nullptr, name);
    auto* node = dynamic_cast<ENode_Func_IfNull*>(made.get());
    ASSERT_NE(node, nullptr);
    node->Preprocess(nullptr);
    EXPECT_EQ(test::LLongOf(*node), 5);
  }
}

}  // namespace
}  // namespace conditional_functions_test
}  // namespace tqr
