#include "zkernel/sql/functions/strings/string_transforms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "string_nodes.h"
#include "support/error_of.h"

namespace tqr {
namespace string_transforms_test {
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

void Check(std::initializer_list<Case> cases) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> node = c.make();
    EXPECT_EQ(Evaluated(*node, 0, c.bound), c.expected);
    EXPECT_EQ(Evaluated(*node, 0, c.bound), c.expected) << "evaluated again";
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_STRING);
  }
}

TEST(StringTransforms, Concat) {
  Check({
      {"NULL in the middle",
       [] {
         return Call<ENode_Func_Concat>({Text("a"), NullLiteral(), Text("b")});
       },
       "NULL"},
      {"a number",
       [] {
         return Call<ENode_Func_Concat>({Text("a"), Number(1), Text("b")});
       },
       "'a1b'"},
      {"bound",
       [] {
         return Call<ENode_Func_Concat>({Text("abc"), Text("d")});
       },
       "'ab'", 2},
      {"NULL past the bound",
       [] {
         return Call<ENode_Func_Concat>({Text("abc"), NullLiteral()});
       },
       "NULL", 2},
      {"one", [] { return Call<ENode_Func_Concat>({Text("x")}); }, "'x'"},
      {"varying",
       [] {
         return Call<ENode_Func_Concat>({Varying(Text("ab")), Varying(Number(-7))});
       },
       "'ab-7'"},
  });
}

TEST(StringTransforms, ConcatBuildsTextsLongerThanTheRoomInsideTheNode) {
  std::string const a(200, 'a');
  std::string const b(200, 'b');
  smart_ptr<I_ENode> node = Call<ENode_Func_Concat>({Text(a.c_str()), Varying(Text(b.c_str()))});
  EXPECT_EQ(Evaluated(*node), "'" + a + b + "'");
  EXPECT_EQ(node->get_MaxStringLength(0), 400);
  EXPECT_EQ(Evaluated(*node, 0, 300), "'" + a + b.substr(0, 100) + "'");
}

TEST(StringTransforms, Case) {
  Check({
      {"lower accented",
       [] {
         return Call<ENode_Func_Lower>(
             {Text("\xC3\x80"
                   "B")});
       },
       "'\xC3\xA0"
       "b'"},
      {"lower NULL", [] { return Call<ENode_Func_Lower>({NullLiteral()}); }, "NULL"},
      {"lower bound", [] { return Call<ENode_Func_Lower>({Text("ABC")}); }, "'ab'", 2},
      {"upper sharp s",
       [] {
         return Call<ENode_Func_Upper>(
             {Text("stra\xC3\x9F"
                   "e")});
       },
       "'STRASSE'"},
      {"upper NULL", [] { return Call<ENode_Func_Upper>({NullLiteral()}); }, "NULL"},
      {"upper bound", [] { return Call<ENode_Func_Upper>({Text("abc")}); }, "'AB'", 2},
      {"upper number", [] { return Call<ENode_Func_Upper>({Number(12)}); }, "'12'"},
  });
  smart_ptr<I_ENode> upper =
      Call<ENode_Func_Upper>({Text("stra\xC3\x9F"
                                   "e")});
  EXPECT_EQ(upper->get_String(0, -1).length(), 7) << "seven characters";
}

TEST(StringTransforms, ReverseKeepsSurrogatePairs) {
  Check({
      {"abc", [] { return Call<ENode_Func_Reverse>({Text("abc")}); }, "'cba'"},
      {"pair",
       [] {
         return Call<ENode_Func_Reverse>(
             {Text("\xF0\x9F\x98\x80"
                   "a")});
       },
       "'a\xF0\x9F\x98\x80'"},
      {"NULL", [] { return Call<ENode_Func_Reverse>({NullLiteral()}); }, "NULL"},
      {"empty", [] { return Call<ENode_Func_Reverse>({Text("")}); }, "''"},
      {"bound", [] { return Call<ENode_Func_Reverse>({Text("abc")}); }, "'cb'", 2},
  });
}

TEST(StringTransforms, Replace) {
  Check({
      {"no overlap",
       [] {
         return Call<ENode_Func_Replace>({Text("aaaa"), Text("aa"), Text("b")});
       },
       "'bb'"},
      {"empty from",
       [] {
         return Call<ENode_Func_Replace>({Text("abc"), Text(""), Text("x")});
       },
       "'abc'"},
      {"NULL to",
       [] {
         return Call<ENode_Func_Replace>({Text("abc"), Text("b"), NullLiteral()});
       },
       "NULL"},
      {"NULL to unread",
       [] {
         return Call<ENode_Func_Replace>({Text("abc"), Text("z"), NullLiteral()});
       },
       "'abc'"},
      {"NULL from",
       [] {
         return Call<ENode_Func_Replace>({Text("abc"), NullLiteral(), Text("x")});
       },
       "NULL"},
      {"longer",
       [] {
         return Call<ENode_Func_Replace>({Text("abcabc"), Text("bc"), Text("XYZ")});
       },
       "'aXYZaXYZ'"},
      {"shorter",
       [] {
         return Call<ENode_Func_Replace>({Text("abcabc"), Text("bc"), Text("")});
       },
       "'aa'"},
      {"bound",
       [] {
         return Call<ENode_Func_Replace>({Text("abcabc"), Text("bc"), Text("XYZ")});
       },
       "'aXYZa'", 5},
  });
}

TEST(StringTransforms, InitCap) {
  Check({
      {"words", [] { return Call<ENode_Func_INITCAP>({Text("hello wORLD")}); }, "'Hello World'"},
      {"NULL", [] { return Call<ENode_Func_INITCAP>({NullLiteral()}); }, "NULL"},
      {"longer title case",
       [] {
         return Call<ENode_Func_INITCAP>(
             {Text("\xC3\x9F"
                   "a")});
       },
       "NULL"},
      {"varying", [] { return Call<ENode_Func_INITCAP>({Varying(Text("a-b c"))}); }, "'A-B C'"},
      {"bound", [] { return Call<ENode_Func_INITCAP>({Text("abc def")}); }, "'Abc'", 3},
  });
}

TEST(StringTransforms, RegExReplace) {
  auto constant = [](char const* source, char const* pattern, char const* replacement) {
    return Call<ENode_Func_RegExReplace>({Text(source), Text(pattern), Text(replacement)});
  };
  auto varying = [](char const* source, char const* pattern, char const* replacement) {
    return Call<ENode_Func_RegExReplace>(
        {Varying(Text(source)), Varying(Text(pattern)), Varying(Text(replacement))});
  };
  for (auto make : {+constant, +varying}) {
    Check({
        {"digits", [&] { return make("a1b22", "[0-9]+", "#"); }, "'a#b#'"},
        {"groups", [&] { return make("ab", "(a)(b)", "$2$1"); }, "'ba'"},
        {"bad group", [&] { return make("abc", "b", "$7"); }, "NULL"},
        {"case counts", [&] { return make("aA", "a", "x"); }, "'xA'"},
        {"longer result", [&] { return make("aaa", "a", "xyz"); }, "'xyzxyzxyz'"},
        {"empty source", [&] { return make("", "^", "x"); }, "''"},
        {"bound", [&] { return make("aaa", "a", "xyz"); }, "'xyzx'", 4},
        {"bad group, no room", [&] { return make("abc", "b", "$7"); }, "NULL", 0},
    });
  }
  // A pattern the library refuses is the user's error, not a NULL result: at
  // preprocessing when it is constant, else when the record is evaluated.
  EXPECT_EQ(test::ErrorOf([&] { constant("abc", "(", "x"); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
  smart_ptr<I_ENode> const bad = varying("abc", "(", "x");
  EXPECT_EQ(test::ErrorOf([&] { bad->get_String(0, -1); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
  Check({
      {"NULL source",
       [] {
         return Call<ENode_Func_RegExReplace>({NullLiteral(), Text("a"), Text("b")});
       },
       "NULL"},
      {"NULL pattern",
       [] {
         return Call<ENode_Func_RegExReplace>({Text("a"), NullLiteral(), Text("b")});
       },
       "NULL"},
      {"NULL replacement",
       [] {
         return Call<ENode_Func_RegExReplace>({Text("a"), Text("a"), NullLiteral()});
       },
       "NULL"},
  });
  // A constant pattern over varying sources: each call stands alone.
  smart_ptr<I_ENode> node = Call<ENode_Func_RegExReplace>({Varying(NullLiteral()), Text("[0-9]"), Text("#")});
  EXPECT_EQ(Evaluated(*node), "NULL");
  node = Call<ENode_Func_RegExReplace>({Varying(Text("x1")), Text("[0-9]"), Text("#")});
  EXPECT_EQ(Evaluated(*node), "'x#'");
  smart_ptr<I_ENode> copy = node->CloneENode();
  EXPECT_EQ(Evaluated(*copy), "'x#'") << "a copy before it is preprocessed";
  copy->Preprocess(nullptr);
  EXPECT_EQ(Evaluated(*copy), "'x#'");
}

TEST(StringTransforms, NumbersMixWithTextsBothWays) {
  smart_ptr<I_ENode> real(new ENode_Double(2.5));
  EXPECT_EQ(Evaluated(*Call<ENode_Func_Concat>({Text("x"), real})), "'x2.5'");
  // A string function read as a number reads the number its text starts with.
  smart_ptr<I_ENode> digits = Call<ENode_Func_Concat>({Number(12), Text("34x")});
  EXPECT_EQ(digits->get_Long(0), 1234);
  EXPECT_EQ(digits->get_LLong(0), 1234);
  EXPECT_EQ(digits->get_Double(0), 1234.0);
  EXPECT_FALSE(digits->get_IsNull());
  smart_ptr<I_ENode> none = Call<ENode_Func_Concat>({Number(12), NullLiteral()});
  EXPECT_EQ(none->get_Long(0), 0);
  EXPECT_TRUE(none->get_IsNull());
}

TEST(StringTransforms, ArgumentCountsAreCheckedAtPreprocessing) {
  EXPECT_THROW(Call<ENode_Func_Concat>({}), xMethodError);
  EXPECT_THROW(Call<ENode_Func_Upper>({Text("a"), Text("b")}), xMethodError);
  EXPECT_THROW(Call<ENode_Func_Replace>({Text("a"), Text("b")}), xMethodError);
}

}  // namespace
}  // namespace string_transforms_test
}  // namespace tqr
