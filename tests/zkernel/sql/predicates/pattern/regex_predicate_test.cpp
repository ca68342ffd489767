// REGEX over constants: a search anywhere in the subject, NULL operands,
// the NOT form, typed errors for a pattern that does not compile and for a
// search that runs past its step limit, folding, cloning and the maker.
#include "zkernel/sql/predicates/pattern/regex_predicate.h"

#include <gtest/gtest.h>

#include <string>

#include "pattern_test_support.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/truth_tests.h"

namespace tqr {
namespace regex_predicate_test {
namespace {

using test::ErrorOf;
using test::Negated;
using test::Text;
using test::TruthLetter;
using test::Utf8Of;

TEST(RegExPredicate, SearchesThePatternAnywhereInTheSubject) {
  struct Case {
    char16_t const* subject;  // null: the NULL literal
    char16_t const* pattern;
    char truth;  // of REGEX; NOT REGEX is its negation
  };
  Case const cases[] = {
      {u"abcdef", u"cd", 'T'},
      {u"abc", u"^b", 'F'},
      {u"abc", u"x", 'F'},
      {u"abc", u"^abc$", 'T'},
      {u"ABC", u"abc", 'F'},
      {u"a1b22", u"\\d{2}", 'T'},
      {u"", u"", 'T'},
      {u"", u"^$", 'T'},
      {u"abc", u"", 'T'},
      {u"\u00E9t\u00E9", u"^.t.$", 'T'},
      // A character beyond the BMP is one character to the expression.
      {u"\U0001F600", u"^.$", 'T'},
      {u"a\U0001F600b", u"a.b", 'T'},
      {nullptr, u"a", 'U'},
      {u"a", nullptr, 'U'},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8Of(c.subject) + " REGEX " + Utf8Of(c.pattern));
    ENode_Pred_RegEx regex(Text(c.subject), Text(c.pattern), false);
    ENode_Pred_RegEx notRegex(Text(c.subject), Text(c.pattern), true);
    EXPECT_EQ(TruthLetter(regex, 0), c.truth);
    EXPECT_EQ(TruthLetter(notRegex, 0), Negated(c.truth));
    // The compiled constant is reused: a second evaluation agrees.
    EXPECT_EQ(TruthLetter(regex, 0), c.truth);
  }
}

TEST(RegExPredicate, APatternThatDoesNotCompileIsATypedErrorInBothForms) {
  for (char16_t const* pattern : {u"(", u"[a-", u"a{2,1}", u"*"}) {
    for (bool negated : {false, true}) {
      SCOPED_TRACE(Utf8Of(pattern) + (negated ? " (NOT)" : ""));
      smart_ptr<ENode_Pred_RegEx> node(new ENode_Pred_RegEx(Text(u"abc"), Text(pattern), negated));
      EXPECT_EQ(ErrorOf([&] { node->get_Long(0); }), ERR_METHOD_WRONG_PARAM_VALUE);
      EXPECT_EQ(ErrorOf([&] { node->Simplify(); }), ERR_METHOD_WRONG_PARAM_VALUE);
    }
  }
  // A NULL subject decides before the pattern is compiled.
  ENode_Pred_RegEx unknown(Text(nullptr), Text(u"("), false);
  EXPECT_EQ(TruthLetter(unknown, 0), 'U');
}

TEST(RegExPredicate, ASearchPastItsStepLimitIsRefusedAndTheNodeStaysUsable) {
  // Nested repetition over a text that almost matches: exponential backtracking.
  std::u16string subject(40, u'a');
  subject += u'!';
  smart_ptr<ENode_Pred_RegEx> node(new ENode_Pred_RegEx(Text(subject.c_str()), Text(u"(a+)+$"), false));
  EXPECT_EQ(node->get_TimeLimit(), kRegExTimeLimit);
  node->put_TimeLimit(1);
  EXPECT_EQ(ErrorOf([&] { node->get_Long(0); }), ERR_METHOD_OUT_OF_RANGE);
  // The copy keeps the limit.
  smart_ptr<I_Node> copy = node->Clone();
  auto* clone = dynamic_cast<ENode_Pred_RegEx*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->get_TimeLimit(), 1);
  EXPECT_EQ(ErrorOf([&] { clone->get_Long(0); }), ERR_METHOD_OUT_OF_RANGE);

  // A search within the limit still answers.
  smart_ptr<ENode_Pred_RegEx> quick(new ENode_Pred_RegEx(Text(u"aaa"), Text(u"(a+)+$"), false));
  quick->put_TimeLimit(1);
  EXPECT_EQ(TruthLetter(*quick, 0), 'T');
}

TEST(RegExPredicate, DescribesItselfAndFoldsOverConstants) {
  ENode_Pred_RegEx regex(Text(u"abc"), Text(u"b"), false);
  ENode_Pred_RegEx notRegex(Text(u"abc"), Text(u"b"), true);
  EXPECT_STREQ(regex.get_DisplayName(), "REGEX");
  EXPECT_EQ(test::TextOf(regex.get_Name()), "REGEX");
  EXPECT_EQ(test::TextOf(notRegex.get_Name()), "NOT REGEX");
  EXPECT_EQ(regex.GetPredicateKind(), kPred_RegEx);
  EXPECT_EQ(regex.get_ExpectedArgCountMin(), 2);
  EXPECT_EQ(regex.get_ExpectedArgCountMax(), 2);
  EXPECT_EQ(test::TextOf(regex.get_ArgsDescription()), "arg1, arg2");
  // The comparison base's other evaluation forms.
  EXPECT_EQ(test::TextOf(regex.get_String(0, -1)), "1");
  EXPECT_DOUBLE_EQ(notRegex.get_Double(0), 0.0);

  struct Case {
    char const* name;
    smart_ptr<ENode_Pred_RegEx> node;
    char truth;
  };
  Case const cases[] = {
      {"'abcdef' REGEX 'cd'", new ENode_Pred_RegEx(Text(u"abcdef"), Text(u"cd"), false), 'T'},
      {"'abc' NOT REGEX 'x'", new ENode_Pred_RegEx(Text(u"abc"), Text(u"x"), true), 'T'},
      {"'abc' REGEX '^b'", new ENode_Pred_RegEx(Text(u"abc"), Text(u"^b"), false), 'F'},
      {"NULL NOT REGEX 'x'", new ENode_Pred_RegEx(Text(nullptr), Text(u"x"), true), 'U'},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_ENode> folded = c.node->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(TruthLetter(*folded, 0), c.truth);
    if (c.truth == 'U')
      EXPECT_NE(dynamic_cast<ENode_Truth_Value*>(folded.get()), nullptr);
    else
      EXPECT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
  }
}

TEST(RegExPredicate, TheMakerBuildsItWithItsNotForm) {
  for (bool negated : {false, true}) {
    SCOPED_TRACE(negated ? "NOT REGEX" : "REGEX");
    ENodeMakeRequest request;
    request.mOperands = {Text(u"abc"), Text(u"b")};
    request.mFlag = negated;
    smart_ptr<I_ENode> made = MakeENodeOfClass("ENode_Pred_RegEx", std::move(request));
    auto* regex = dynamic_cast<ENode_Pred_RegEx*>(made.get());
    ASSERT_NE(regex, nullptr);
    EXPECT_EQ(regex->get_IsNot(), negated);
    EXPECT_EQ(TruthLetter(*regex, 0), negated ? 'F' : 'T');
    smart_ptr<I_Node> copy = regex->Clone();
    auto* clone = dynamic_cast<ENode_Pred_RegEx*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->get_IsNot(), negated);
    EXPECT_EQ(TruthLetter(*clone, 0), negated ? 'F' : 'T');
  }
  ENodeMakeRequest three;
  three.mOperands = {Text(u"a"), Text(u"b"), Text(u"c")};
  EXPECT_EQ(ErrorOf([&] { MakeENodeOfClass("ENode_Pred_RegEx", std::move(three)); }),
            ERR_METHOD_PARAMS_TOO_MUCH);
}

}  // namespace
}  // namespace regex_predicate_test
}  // namespace tqr
