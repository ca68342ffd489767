#include "zkernel/sql/functions/strings/string_slicing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "string_nodes.h"

namespace tqr {
namespace string_slicing_test {
namespace {

using test::Call;
using test::Evaluated;
using test::NullLiteral;
using test::Number;
using test::Text;
using test::Varying;

struct Case {
  char const* name;
  std::function<smart_ptr<I_ENode>()> make;
  char const* expected;
  int32_t bound = -1;
};

// Each case with its arguments as constants and again as varying values, so
// that the constant paths and the per-call paths give the same texts.
template <class Node>
void Check(std::initializer_list<Case> cases) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    EXPECT_EQ(Evaluated(*node, 0, c.bound), c.expected);
    EXPECT_EQ(Evaluated(*node, 0, c.bound), c.expected) << "evaluated again";
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_STRING);
    smart_ptr<I_ENode> varying(new Node());
    for (uint32_t i = 1; i <= node->get_ArgCount(); ++i) varying->AddArgument(Varying(node->get_Arg(i)));
    varying->Preprocess(nullptr);
    EXPECT_EQ(Evaluated(*varying, 0, c.bound), c.expected) << "over varying arguments";
  }
}

TEST(StringSlicing, LeftAndRight) {
  Check<ENode_Func_Left>({
      {"negative length",
       [] {
         return Call<ENode_Func_Left>({Text("abc"), Number(-1)});
       },
       "''"},
      {"NULL text, negative length",
       [] {
         return Call<ENode_Func_Left>({NullLiteral(), Number(-1)});
       },
       "''"},
      {"longer than the text",
       [] {
         return Call<ENode_Func_Left>({Text("abc"), Number(5)});
       },
       "'abc'"},
      {"two",
       [] {
         return Call<ENode_Func_Left>({Text("abcdef"), Number(2)});
       },
       "'ab'"},
      {"NULL length",
       [] {
         return Call<ENode_Func_Left>({Text("abc"), NullLiteral()});
       },
       "NULL"},
      {"NULL text",
       [] {
         return Call<ENode_Func_Left>({NullLiteral(), Number(1)});
       },
       "NULL"},
      {"bound",
       [] {
         return Call<ENode_Func_Left>({Text("abcdef"), Number(4)});
       },
       "'ab'", 2},
      {"widest length",
       [] {
         return Call<ENode_Func_Left>({Text("abc"), Number(2147483647)});
       },
       "'abc'"},
      {"text of a number",
       [] {
         return Call<ENode_Func_Left>({Number(12345), Text("2")});
       },
       "'12'"},
  });
  Check<ENode_Func_Right>({
      {"two",
       [] {
         return Call<ENode_Func_Right>({Text("abcdef"), Number(2)});
       },
       "'ef'"},
      {"NULL text, negative length",
       [] {
         return Call<ENode_Func_Right>({NullLiteral(), Number(-1)});
       },
       "NULL"},
      {"negative length",
       [] {
         return Call<ENode_Func_Right>({Text("abc"), Number(-1)});
       },
       "''"},
      {"longer than the text",
       [] {
         return Call<ENode_Func_Right>({Text("abc"), Number(9)});
       },
       "'abc'"},
      {"NULL length",
       [] {
         return Call<ENode_Func_Right>({Text("abc"), NullLiteral()});
       },
       "NULL"},
      {"bound",
       [] {
         return Call<ENode_Func_Right>({Text("abcdef"), Number(4)});
       },
       "'cd'", 2},
  });
}

TEST(StringSlicing, SubStr) {
  Check<ENode_Func_SubStr>({
      {"from 3",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(3)});
       },
       "'cdef'"},
      {"from 3, two",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(3), Number(2)});
       },
       "'cd'"},
      {"from 3, zero",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(3), Number(0)});
       },
       "'cdef'"},
      {"from 0",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(0), Number(2)});
       },
       "''"},
      {"past the end",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(7)});
       },
       "''"},
      {"from 1",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(1), Number(3)});
       },
       "'abc'"},
      {"longer than the rest",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(5), Number(10)});
       },
       "'ef'"},
      {"negative length",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(2), Number(-1)});
       },
       "''"},
      {"NULL text",
       [] {
         return Call<ENode_Func_SubStr>({NullLiteral(), Number(2)});
       },
       "NULL"},
      {"NULL text, from 0",
       [] {
         return Call<ENode_Func_SubStr>({NullLiteral(), Number(0)});
       },
       "''"},
      {"NULL position",
       [] {
         return Call<ENode_Func_SubStr>({Text("abc"), NullLiteral()});
       },
       "NULL"},
      {"NULL length",
       [] {
         return Call<ENode_Func_SubStr>({Text("abc"), Number(2), NullLiteral()});
       },
       "NULL"},
      {"bound from 1",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(1)});
       },
       "'abc'", 3},
      {"bound from 2",
       [] {
         return Call<ENode_Func_SubStr>({Text("abcdef"), Number(2)});
       },
       "'bcd'", 3},
      {"widest position",
       [] {
         return Call<ENode_Func_SubStr>({Text("abc"), Number(2147483647)});
       },
       "''"},
      {"widest length",
       [] {
         return Call<ENode_Func_SubStr>({Text("abc"), Number(2), Number(2147483647)});
       },
       "'bc'"},
      {"text of a number",
       [] {
         return Call<ENode_Func_SubStr>({Number(12345), Number(2), Number(3)});
       },
       "'234'"},
  });
}

TEST(StringSlicing, SubStrOfAConstantTellsTheLengthOfItsResult) {
  struct LengthCase {
    char const* name;
    smart_ptr<I_ENode> node;
    int32_t length;
  };
  LengthCase const cases[] = {
      {"to the end", Call<ENode_Func_SubStr>({Text("abcdef"), Number(3)}), 4},
      {"two", Call<ENode_Func_SubStr>({Text("abcdef"), Number(3), Number(2)}), 2},
      {"past the end", Call<ENode_Func_SubStr>({Text("abcdef"), Number(9)}), 0},
      {"from 0", Call<ENode_Func_SubStr>({Text("abcdef"), Number(0)}), 0},
      {"negative length", Call<ENode_Func_SubStr>({Text("abcdef"), Number(1), Number(-2)}), 0},
      {"NULL position", Call<ENode_Func_SubStr>({Text("abcdef"), NullLiteral()}), 0},
  };
  for (LengthCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node->get_MaxStringLength(0), c.length);
  }
}

TEST(StringSlicing, HeadAndTail) {
  using test::NotNode;
  Check<ENode_Func_Head>({
      {"run",
       [] {
         return Call<ENode_Func_Head>({Text("aabxa"), Text("ab")});
       },
       "'aab'"},
      {"no run",
       [] {
         return Call<ENode_Func_Head>({Text("xab"), Text("ab")});
       },
       "''"},
      {"NULL text",
       [] {
         return Call<ENode_Func_Head>({NullLiteral(), Text("ab")});
       },
       "NULL"},
      {"NULL set",
       [] {
         return Call<ENode_Func_Head>({Text("ab"), NullLiteral()});
       },
       "NULL"},
      {"bound",
       [] {
         return Call<ENode_Func_Head>({Text("aaaa"), Text("a")});
       },
       "'aa'", 2},
  });
  Check<ENode_Func_Tail>({
      {"after the run",
       [] {
         return Call<ENode_Func_Tail>({Text("aabxa"), Text("ab")});
       },
       "'xa'"},
      {"all in the set",
       [] {
         return Call<ENode_Func_Tail>({Text("abab"), Text("ab")});
       },
       "''"},
      {"NULL set",
       [] {
         return Call<ENode_Func_Tail>({Text("ab"), NullLiteral()});
       },
       "NULL"},
      {"bound",
       [] {
         return Call<ENode_Func_Tail>({Text("aaxyz"), Text("a")});
       },
       "'xy'", 2},
  });
  // NOT over the set takes the characters outside it.
  smart_ptr<I_ENode> digits(new NotNode(Text("0123456789")));
  smart_ptr<I_ENode> head = Call<ENode_Func_Head>({Text("abc1"), digits});
  EXPECT_EQ(Evaluated(*head), "'abc'");
  smart_ptr<I_ENode> tail =
      Call<ENode_Func_Tail>({Text("abc1"), smart_ptr<I_ENode>(new NotNode(Text("0123")))});
  EXPECT_EQ(Evaluated(*tail), "'1'");
  smart_ptr<I_ENode> copy = smart_ptr<I_ENode>(head->CloneENode());
  EXPECT_EQ(Evaluated(*copy), "'abc'") << "a copy keeps the NOT";
}

TEST(StringSlicing, Padding) {
  Check<ENode_Func_LPad>({
      {"zeros",
       [] {
         return Call<ENode_Func_LPad>({Text("7"), Number(3), Text("0")});
       },
       "'007'"},
      {"shortened",
       [] {
         return Call<ENode_Func_LPad>({Text("abcdef"), Number(3), Text("*")});
       },
       "'abc'"},
      {"empty pad",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), Number(5), Text("")});
       },
       "'ab'"},
      {"zero length",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), Number(0), Text("x")});
       },
       "''"},
      {"zero length, NULL text",
       [] {
         return Call<ENode_Func_LPad>({NullLiteral(), Number(0), Text("x")});
       },
       "''"},
      {"NULL length",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), NullLiteral(), Text("x")});
       },
       "NULL"},
      {"NULL pad",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), Number(5), NullLiteral()});
       },
       "NULL"},
      {"NULL pad, no gap",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), Number(2), NullLiteral()});
       },
       "NULL"},
      {"repeated pad",
       [] {
         return Call<ENode_Func_LPad>({Text("ab"), Number(7), Text("xyz")});
       },
       "'xyzxyab'"},
      {"bound",
       [] {
         return Call<ENode_Func_LPad>({Text("7"), Number(5), Text("0")});
       },
       "'000'", 3},
      {"widest length",
       [] {
         return Call<ENode_Func_LPad>({Text("a"), Number(2147483647), Text("x")});
       },
       "'xxxxx'", 5},
  });
  Check<ENode_Func_RPad>({
      {"repeated pad",
       [] {
         return Call<ENode_Func_RPad>({Text("ab"), Number(5), Text("xy")});
       },
       "'abxyx'"},
      {"shortened",
       [] {
         return Call<ENode_Func_RPad>({Text("abcdef"), Number(3), Text("*")});
       },
       "'abc'"},
      {"NULL text",
       [] {
         return Call<ENode_Func_RPad>({NullLiteral(), Number(3), Text("*")});
       },
       "NULL"},
  });
}

TEST(StringSlicing, Trimming) {
  Check<ENode_Func_Trim>({
      {"set and spaces",
       [] {
         return Call<ENode_Func_Trim>({Text("xx a xx"), Text("x")});
       },
       "'a'"},
      {"only spaces", [] { return Call<ENode_Func_Trim>({Text("   ")}); }, "''"},
      {"one argument", [] { return Call<ENode_Func_Trim>({Text("  a b  ")}); }, "'a b'"},
      {"NULL text", [] { return Call<ENode_Func_Trim>({NullLiteral()}); }, "NULL"},
      {"NULL set",
       [] {
         return Call<ENode_Func_Trim>({Text(" xa "), NullLiteral()});
       },
       "'xa'"},
      {"empty set",
       [] {
         return Call<ENode_Func_Trim>({Text("xax"), Text("")});
       },
       "'xax'"},
      {"bound after trimming", [] { return Call<ENode_Func_Trim>({Text("  abc")}); }, "'ab'", 2},
  });
  Check<ENode_Func_LTrim>({
      {"left only", [] { return Call<ENode_Func_LTrim>({Text("  a ")}); }, "'a '"},
      {"set",
       [] {
         return Call<ENode_Func_LTrim>({Text("yx ay"), Text("xy")});
       },
       "'ay'"},
      {"NULL text",
       [] {
         return Call<ENode_Func_LTrim>({NullLiteral(), Text("x")});
       },
       "NULL"},
  });
  Check<ENode_Func_RTrim>({
      {"right only", [] { return Call<ENode_Func_RTrim>({Text(" a  ")}); }, "' a'"},
      {"set",
       [] {
         return Call<ENode_Func_RTrim>({Text("ab b"), Text("b")});
       },
       "'a'"},
      {"bound after trimming", [] { return Call<ENode_Func_RTrim>({Text("a  b")}); }, "'a  '", 3},
  });
}

TEST(StringSlicing, SpaceRepeatAndInsert) {
  Check<ENode_Func_Space>({
      {"three", [] { return Call<ENode_Func_Space>({Number(3)}); }, "'   '"},
      {"negative", [] { return Call<ENode_Func_Space>({Number(-3)}); }, "''"},
      {"NULL", [] { return Call<ENode_Func_Space>({NullLiteral()}); }, "NULL"},
      {"bound", [] { return Call<ENode_Func_Space>({Number(300)}); }, "'  '", 2},
  });
  Check<ENode_Func_Repeat>({
      {"three times",
       [] {
         return Call<ENode_Func_Repeat>({Text("ab"), Number(3)});
       },
       "'ababab'"},
      {"zero times",
       [] {
         return Call<ENode_Func_Repeat>({Text("ab"), Number(0)});
       },
       "''"},
      {"negative",
       [] {
         return Call<ENode_Func_Repeat>({Text("ab"), Number(-1)});
       },
       "''"},
      {"NULL text, zero times",
       [] {
         return Call<ENode_Func_Repeat>({NullLiteral(), Number(0)});
       },
       "NULL"},
      {"NULL count",
       [] {
         return Call<ENode_Func_Repeat>({Text("ab"), NullLiteral()});
       },
       "NULL"},
      {"bound",
       [] {
         return Call<ENode_Func_Repeat>({Text("ab"), Number(2147483647)});
       },
       "'ababa'", 5},
  });
  Check<ENode_Func_Insert>({
      {"replaced by a longer text",
       [] {
         return Call<ENode_Func_Insert>({Text("abcdef"), Number(2), Number(2), Text("XYZ")});
       },
       "'aXYZdef'"},
      {"length past the end",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(2), Number(9), Text("X")});
       },
       "'aX'"},
      {"position past the end",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(4), Number(1), Text("X")});
       },
       "'abc'"},
      {"negative length",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(2), Number(-1), Text("X")});
       },
       "'abc'"},
      {"NULL new text unread",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(4), Number(1), NullLiteral()});
       },
       "'abc'"},
      {"NULL new text",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(2), Number(1), NullLiteral()});
       },
       "NULL"},
      {"NULL text",
       [] {
         return Call<ENode_Func_Insert>({NullLiteral(), Number(2), Number(1), Text("X")});
       },
       "NULL"},
      {"widest length",
       [] {
         return Call<ENode_Func_Insert>({Text("abc"), Number(2), Number(2147483647), Text("X")});
       },
       "'aX'"},
      {"bound",
       [] {
         return Call<ENode_Func_Insert>({Text("abcdef"), Number(2), Number(2), Text("XYZ")});
       },
       "'aXY'", 3},
  });
}

TEST(StringSlicing, RepeatBuildsTextsLongerThanTheRoomInsideTheNode) {
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "abc";
  smart_ptr<I_ENode> repeat = Call<ENode_Func_Repeat>({Varying(Text("abc")), Number(100)});
  EXPECT_EQ(Evaluated(*repeat), "'" + expected + "'");
  EXPECT_EQ(Evaluated(*repeat, 0, 299), "'" + expected.substr(0, 299) + "'");
}

TEST(StringSlicing, LengthsOfConstantCountsDoNotOverflow) {
  smart_ptr<I_ENode> repeat = Call<ENode_Func_Repeat>({Text("ab"), Number(2147483647)});
  EXPECT_EQ(repeat->get_MaxStringLength(0), 2147483646);
  smart_ptr<I_ENode> pad = Call<ENode_Func_LPad>({Text("ab"), Number(-5), Text("x")});
  EXPECT_EQ(pad->get_MaxStringLength(0), 2);
  smart_ptr<I_ENode> space = Call<ENode_Func_Space>({Number(-5)});
  EXPECT_EQ(space->get_MaxStringLength(0), 0);
}

TEST(StringSlicing, ACopyGivesTheSameTextsBeforeAndAfterItIsPreprocessed) {
  smart_ptr<I_ENode> const nodes[] = {
      Call<ENode_Func_SubStr>({Text("abcdef"), Number(2), Number(3)}),
      Call<ENode_Func_Trim>({Text("xx a xx"), Text("x")}),
      Call<ENode_Func_LTrim>({Text("  a ")}),
      Call<ENode_Func_Left>({Text("abcdef"), Number(2)}),
      Call<ENode_Func_Repeat>({Text("ab"), Number(2)}),
  };
  for (smart_ptr<I_ENode> const& node : nodes) {
    std::string const expected = Evaluated(*node);
    SCOPED_TRACE(expected);
    smart_ptr<I_ENode> copy = node->CloneENode();
    EXPECT_NE(copy.get(), node.get());
    EXPECT_EQ(Evaluated(*copy), expected);
    copy->Preprocess(nullptr);
    EXPECT_EQ(Evaluated(*copy), expected);
  }
}

TEST(StringSlicing, TooFewArgumentsAreRefusedAlsoWithoutPreprocessing) {
  smart_ptr<I_ENode> left(new ENode_Func_Left());
  left->AddArgument(Text("abc"));
  try {
    left->get_String(0, -1);
    ADD_FAILURE() << "evaluated with one argument";
  } catch (xMethodError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_METHOD_PARAMS_TOO_FEW});
    EXPECT_EQ(test::Utf8(error.get_Param(1)), "LEFT");
  }
  smart_ptr<I_ENode> insert(new ENode_Func_Insert());
  EXPECT_THROW(insert->CopyString(0, nullptr, 0), xMethodError);
}

TEST(StringSlicing, TheSpecialKindsTellLeftAndRight) {
  EXPECT_EQ(Call<ENode_Func_Left>({Text("a"), Number(1)})->get_SpecialKind(), int32_t{kSpecial_Prefix});
  EXPECT_EQ(Call<ENode_Func_Right>({Text("a"), Number(1)})->get_SpecialKind(), int32_t{kSpecial_Right});
  EXPECT_EQ(Call<ENode_Func_SubStr>({Text("a"), Number(1)})->get_SpecialKind(), int32_t{kSpecial_None});
}

TEST(StringSlicing, TrimDescribesItselfAsTheCatalogueDoes) {
  struct DescriptionCase {
    smart_ptr<ENode_Func> node;
    char const* name;
    char const* params;
  };
  DescriptionCase const cases[] = {
      {smart_ptr<ENode_Func>(new ENode_Func_Trim()), "TRIM", "str [, charSet]"},
      {smart_ptr<ENode_Func>(new ENode_Func_LTrim()), "LTRIM", "str [, charSet]"},
      {smart_ptr<ENode_Func>(new ENode_Func_RTrim()), "RTRIM", "str, charSet = ' '"},
      {smart_ptr<ENode_Func>(new ENode_Func_SubStr()), "SUBSTR", "Str, Pos [, Len]"},
  };
  for (DescriptionCase const& c : cases) {
    SCOPED_TRACE(c.name);
    FuncInfo const described = c.node->get_Description();
    EXPECT_EQ(described.mName, c.name);
    EXPECT_EQ(described.mCategory, uint32_t{kFuncCat_String});
    EXPECT_EQ(test::Utf8(described.mParams), c.params);
    EXPECT_EQ(c.node->get_ResultType(), I_ENode::kResult_STRING);
  }
  EXPECT_EQ(
      test::Utf8(smart_ptr<ENode_Func_Trim>(new ENode_Func_Trim())->get_FuncDescription()),
      "Returns the string str with both left and right space and, optionally charSet, characters removed.");
}

}  // namespace
}  // namespace string_slicing_test
}  // namespace tqr
