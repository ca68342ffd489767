#include "zkernel/sql/functions/strings/string_function_classes.h"

#include <gtest/gtest.h>

#include <string>

#include "string_nodes.h"
#include "support/error_of.h"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/strings/string_measures.h"
#include "zkernel/sql/functions/strings/string_slicing.h"
#include "zkernel/sql/functions/strings/string_transforms.h"

namespace tqr {
namespace string_function_classes_test {
namespace {

using test::Evaluated;
using test::Number;
using test::Text;

smart_ptr<FuncArguments> ArgumentsOf(std::initializer_list<smart_ptr<I_ENode>> nodes) {
  smart_ptr<FuncArguments> arguments(new FuncArguments);
  for (smart_ptr<I_ENode> const& node : nodes) arguments->AddItem(node);
  return arguments;
}

smart_ptr<I_ENode> Face(smart_ptr<I_FuncNode> const& node) {
  return smart_ptr<I_ENode>(static_cast<I_ENode*>(node->QueryInterface(I_ENode::kInterfaceId)));
}

// The kernel start registered the classes: the catalogue makes them by name,
// each with its row's description (named by the name it was called by).
TEST(StringFunctionClasses, TheCatalogueMakesTheNodesByName) {
  struct Case {
    char const* name;
    std::initializer_list<smart_ptr<I_ENode>> arguments;
    std::string expected;
  };
  Case const cases[] = {
      {"concat", {Text("a"), Number(1)}, "'a1'"},
      {"substr", {Text("abcdef"), Number(3), Number(2)}, "'cd'"},
      {"btrim", {Text("xax"), Text("x")}, "'a'"},
      {"ltrim", {Text("  a ")}, "'a '"},
      {"rtrim", {Text(" a  ")}, "' a'"},
      {"upper", {Text("ab")}, "'AB'"},
      {"lower", {Text("AB")}, "'ab'"},
      {"left", {Text("abc"), Number(2)}, "'ab'"},
      {"right", {Text("abc"), Number(2)}, "'bc'"},
      {"head", {Text("aab"), Text("a")}, "'aa'"},
      {"tail", {Text("aab"), Text("a")}, "'b'"},
      {"lpad", {Text("7"), Number(3), Text("0")}, "'007'"},
      {"rpad", {Text("7"), Number(3), Text("0")}, "'700'"},
      {"space", {Number(2)}, "'  '"},
      {"repeat", {Text("ab"), Number(2)}, "'abab'"},
      {"insert_str", {Text("abc"), Number(2), Number(1), Text("X")}, "'aXc'"},
      {"reverse", {Text("ab")}, "'ba'"},
      {"replace", {Text("abc"), Text("b"), Text("X")}, "'aXc'"},
      {"initcap", {Text("ab cd")}, "'Ab Cd'"},
      {"regex_replace", {Text("a1"), Text("[0-9]"), Text("#")}, "'a#'"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_FuncNode> made = MakeFuncByName(ArgumentsOf(c.arguments), nullptr, c.name);
    EXPECT_EQ(made->get_Description().mName, c.name);
    EXPECT_EQ(made->get_Description().mCategory, uint32_t{kFuncCat_String});
    EXPECT_EQ(dynamic_cast<ENode_Func&>(*made).get_ExtraText(), String(u"STRING"));
    smart_ptr<I_ENode> node = Face(made);
    ASSERT_TRUE(node);
    node->Preprocess(nullptr);
    EXPECT_EQ(Evaluated(*node), c.expected);
  }
  smart_ptr<I_FuncNode> upper = MakeFuncByName(ArgumentsOf({Text("a")}), nullptr, "upper");
  EXPECT_EQ(test::Utf8(upper->get_Description().mHelp),
            "Returns the string str with all characters changed to upper case.");
}

TEST(StringFunctionClasses, TheCatalogueMakesTheMeasuresByName) {
  struct Case {
    char const* name;
    std::initializer_list<smart_ptr<I_ENode>> arguments;
    uint32_t category;
    int64_t expected;
  };
  Case const cases[] = {
      {"length", {Text("abc")}, kFuncCat_Bitwise, 3},
      {"locate", {Text("c"), Text("abc")}, kFuncCat_String, 3},
      {"strspn", {Text("aab"), Text("a")}, kFuncCat_Numeric, 2},
      {"strcspn", {Text("aab"), Text("b")}, kFuncCat_Numeric, 2},
      {"binary_length", {Number(3)}, kFuncCat_Numeric, 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_FuncNode> made = MakeFuncByName(ArgumentsOf(c.arguments), nullptr, c.name);
    EXPECT_EQ(made->get_Description().mCategory, c.category);
    smart_ptr<I_ENode> node = Face(made);
    ASSERT_TRUE(node);
    node->Preprocess(nullptr);
    EXPECT_EQ(node->get_LLong(0), c.expected);
    EXPECT_FALSE(node->get_IsNull());
  }
  EXPECT_NE(MakeFuncByName(ArgumentsOf({Text("abc")}), nullptr, "murmurhash"), nullptr);
}

TEST(StringFunctionClasses, TheCatalogueChecksCountsAndMakesTheNormalisingFunctions) {
  try {
    MakeFuncByName(ArgumentsOf({Text("a")}), nullptr, "substr");
    ADD_FAILURE() << "made with one argument";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
    EXPECT_EQ(test::Utf8(error.get_Param(2)), "2");
  }
  // The functions over the Unicode normaliser are made.
  EXPECT_EQ(test::ErrorOf([] { MakeFuncByName(ArgumentsOf({Text("a")}), nullptr, "normalize"); }), 0u);
  EXPECT_EQ(test::ErrorOf([] {
              MakeFuncByName(ArgumentsOf({Text("a"), Text("NFD")}), nullptr, "isnormalized");
            }),
            0u);
}

TEST(StringFunctionClasses, TheBuildersMakeTheNodesFromOperands) {
  smart_ptr<I_ENode> concat = MakeBinaryFuncNode(kFuncOp_Concat, Text("ab"), Number(3));
  ASSERT_TRUE(dynamic_cast<ENode_Func_Concat*>(concat.get()));
  concat->Preprocess(nullptr);
  EXPECT_EQ(Evaluated(*concat), "'ab3'");

  smart_ptr<I_ENode> position = MakeBinaryFuncNode(kFuncOp_Locate, Text("c"), Text("abc"));
  ASSERT_TRUE(dynamic_cast<ENode_Func_Locate*>(position.get()));
  position->Preprocess(nullptr);
  EXPECT_EQ(position->get_LLong(0), 3) << "the substring first";

  struct TrimCase {
    FuncOpKind code;
    char const* expected;
  };
  for (TrimCase const& c :
       {TrimCase{kFuncOp_Trim, "'a'"}, TrimCase{kFuncOp_LTrim, "'a x'"}, TrimCase{kFuncOp_RTrim, "'x a'"}}) {
    SCOPED_TRACE(c.expected);
    smart_ptr<I_ENode> trim = MakeBinaryFuncNode(c.code, Text("x a x"), Text("x"));
    ASSERT_TRUE(dynamic_cast<ENode_Func_Trim*>(trim.get()));
    trim->Preprocess(nullptr);
    EXPECT_EQ(Evaluated(*trim), c.expected);
  }

  smart_ptr<I_ENode> three = MakeSubStrNode(Text("abcdef"), Number(2), Number(3));
  ASSERT_TRUE(dynamic_cast<ENode_Func_SubStr*>(three.get()));
  three->Preprocess(nullptr);
  EXPECT_EQ(Evaluated(*three), "'bcd'");
  smart_ptr<I_ENode> two = MakeSubStrNode(Text("abcdef"), Number(4), nullptr);
  ASSERT_EQ(two->get_ArgCount(), 2u);
  two->Preprocess(nullptr);
  EXPECT_EQ(Evaluated(*two), "'def'");
}

TEST(StringFunctionClasses, KeywordFunctionsKeepTheDescriptionTheBuilderGives) {
  struct Case {
    FuncOpKind code;
    char const* displayName;
    uint32_t category;
    char const* text;
    char const* expected;
  };
  Case const cases[] = {
      {kFuncOp_CharLength, "Char_Length", kFuncCat_Bitwise, "abc", "3"},
      {kFuncOp_OctetLength, "Octet_Length", kFuncCat_Trigonometry, "\xC3\xA9", "2"},
      {kFuncOp_BitLength, "Bit_Length", kFuncCat_Trigonometry, "\xC3\xA9", "16"},
      {kFuncOp_Upper, "UPPER", kFuncCat_String, "ab", "AB"},
      {kFuncOp_Lower, "LOWER", kFuncCat_String, "AB", "ab"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.displayName);
    smart_ptr<I_ENode> node = MakeUnaryFuncNode(c.code, Text(c.text));
    auto* function = dynamic_cast<ENode_Func*>(node.get());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->get_Description().mName, c.displayName);
    EXPECT_EQ(function->get_Description().mCategory, c.category);
    node->Preprocess(nullptr);
    EXPECT_EQ(test::Utf8(node->get_String(0, -1)), c.expected);
  }
}

}  // namespace
}  // namespace string_function_classes_test
}  // namespace tqr
