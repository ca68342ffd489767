// LIKE and ILIKE over constants and over a real string field: the wildcard
// and escape rules, NULL operands, the NOT forms, folding, cloning, the
// refusals of preprocessing and the collator ILIKE takes from its field.
#include "zkernel/sql/predicates/pattern/like_predicates.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "pattern_test_support.h"
#include "support/error_of.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/predicates/truth_tests.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {
namespace like_predicates_test {
namespace {

using test::Negated;
using test::Text;
using test::TruthLetter;
using test::Utf8Of;

// A escape operand that is absent.
constexpr char16_t const* kNoEscape = u"<none>";

smart_ptr<I_ENode> EscapeNode(char16_t const* escape) {
  if (escape == kNoEscape) return nullptr;
  return Text(escape);
}

TEST(LikePredicate, MatchesByTheWildcardAndEscapeRules) {
  struct Case {
    char16_t const* subject;  // null: the NULL literal
    char16_t const* pattern;
    char16_t const* escape;  // kNoEscape, null for the NULL literal, or the text
    char truth;              // of LIKE; NOT LIKE is its negation
    char ilike = 0;          // of ILIKE where letter case makes it differ
  };
  Case const cases[] = {
      {u"abc", u"a%", kNoEscape, 'T'},
      {u"abc", u"A%", kNoEscape, 'F', 'T'},
      {u"abc", u"a_c", kNoEscape, 'T'},
      {u"abc", u"_", kNoEscape, 'F'},
      {u"abc", u"%b", kNoEscape, 'F'},
      {u"abc", u"%b%", kNoEscape, 'T'},
      {u"mississippi", u"%iss%pi", kNoEscape, 'T'},
      {u"", u"%", kNoEscape, 'T'},
      {u"", u"", kNoEscape, 'T'},
      {u"a", u"", kNoEscape, 'F'},
      {u"", u"_", kNoEscape, 'F'},
      // The backslash escapes by default.
      {u"a%c", u"a\\%c", kNoEscape, 'T'},
      {u"abc", u"a\\%c", kNoEscape, 'F'},
      {u"a_c", u"a\\_c", kNoEscape, 'T'},
      {u"abc", u"a\\_c", kNoEscape, 'F'},
      {u"a\\c", u"a\\\\c", kNoEscape, 'T'},
      // Another escape character.
      {u"a%c", u"a!%c", u"!", 'T'},
      {u"abc", u"a!%c", u"!", 'F'},
      {u"a\\%", u"a\\%", u"!", 'T'},
      // Only the first unit of a longer escape text counts.
      {u"a%", u"a!%", u"!?", 'T'},
      // A NULL escape is the backslash; an empty one escapes nothing.
      {u"a%c", u"a\\%c", nullptr, 'T'},
      {u"abc", u"a\\%c", nullptr, 'F'},
      {u"a\\bc", u"a\\%", u"", 'T'},
      // A pattern ending in the escape matches nothing.
      {u"a\\", u"a\\", kNoEscape, 'F'},
      {u"a", u"a\\", kNoEscape, 'F'},
      {u"a!", u"a!", u"!", 'F'},
      {u"", u"!", u"!", 'F'},
      // NULL operands: UNKNOWN in both forms.
      {nullptr, u"%", kNoEscape, 'U'},
      {u"abc", nullptr, kNoEscape, 'U'},
      {nullptr, nullptr, u"!", 'U'},
      // Letters beyond ASCII are units like any other; LIKE keeps their case.
      {u"\u00E9t\u00E9", u"_t_", kNoEscape, 'T'},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", kNoEscape, 'F', 'T'},
      {u"na\u00EFve", u"na%ve", kNoEscape, 'T'},
      {u"\u0436\u0443\u043A", u"\u0436%", kNoEscape, 'T'},
      // A character beyond the BMP is two units: '_' takes one of them.
      {u"\U0001F600", u"_", kNoEscape, 'F'},
      {u"\U0001F600", u"__", kNoEscape, 'T'},
      {u"a\U0001F600b", u"a__b", kNoEscape, 'T'},
      {u"a\U0001F600b", u"a_b", kNoEscape, 'F'},
      {u"a\U0001F600b", u"%\U0001F600%", kNoEscape, 'T'},
      {u"\U0001F600", u"\U0001F601", kNoEscape, 'F'},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8Of(c.subject) + " LIKE " + Utf8Of(c.pattern) + " ESCAPE " +
                 (c.escape == kNoEscape ? std::string("<none>") : Utf8Of(c.escape)));
    ENode_Pred_Like like(Text(c.subject), Text(c.pattern), EscapeNode(c.escape), false);
    ENode_Pred_Like notLike(Text(c.subject), Text(c.pattern), EscapeNode(c.escape), true);
    // ILIKE matches as LIKE does but for letter case.
    ENode_Pred_ILike ilike(Text(c.subject), Text(c.pattern), EscapeNode(c.escape), false);
    EXPECT_EQ(TruthLetter(like, 0), c.truth);
    EXPECT_EQ(TruthLetter(notLike, 0), Negated(c.truth));
    EXPECT_EQ(TruthLetter(ilike, 0), c.ilike ? c.ilike : c.truth);
  }
}

TEST(LikePredicate, DescribesItselfAsTheCatalogueAndThePlannerRead) {
  ENode_Pred_Like like(Text(u"a"), Text(u"b"), nullptr, false);
  ENode_Pred_Like notLike(Text(u"a"), Text(u"b"), Text(u"!"), true);
  ENode_Pred_ILike ilike(Text(u"a"), Text(u"b"), nullptr, false);
  ENode_Pred_ILike notILike(Text(u"a"), Text(u"b"), nullptr, true);
  struct Case {
    ENode_Pred_Like* node;
    char const* display;
    char const* name;
    PredicateKind kind;
    uint32_t args;
  };
  Case const cases[] = {
      {&like, "LIKE", "LIKE", kPred_Like, 2},
      {&notLike, "LIKE", "NOT LIKE", kPred_Like, 3},
      {&ilike, "ILIKE", "ILIKE", kPred_ILike, 2},
      {&notILike, "ILIKE", "NOT ILIKE", kPred_ILike, 2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.node->get_DisplayName(), c.display);
    EXPECT_EQ(test::TextOf(c.node->get_Name()), c.name);
    EXPECT_EQ(c.node->GetPredicateKind(), c.kind);
    EXPECT_EQ(c.node->get_ArgCount(), c.args);
    EXPECT_EQ(c.node->get_ExpectedArgCountMin(), 2);
    EXPECT_EQ(c.node->get_ExpectedArgCountMax(), 3);
    EXPECT_EQ(test::TextOf(c.node->get_ArgsDescription()), "arg1, arg2 [, arg3]");
    EXPECT_EQ(c.node->get_Category(), kFuncCat_Predicates);
    EXPECT_EQ(c.node->get_ResultType(), I_ENode::kResult_INT);
  }
}

TEST(LikePredicate, ConstantOperandsFoldToTheirTruth) {
  struct Case {
    char const* name;
    smart_ptr<ENode_Pred_Like> node;
    char truth;
  };
  Case const cases[] = {
      {"'abc' LIKE 'a%'", new ENode_Pred_Like(Text(u"abc"), Text(u"a%"), nullptr, false), 'T'},
      {"'abc' NOT LIKE 'a%'", new ENode_Pred_Like(Text(u"abc"), Text(u"a%"), nullptr, true), 'F'},
      {"'abc' ILIKE 'x%'", new ENode_Pred_ILike(Text(u"abc"), Text(u"x%"), nullptr, false), 'F'},
      {"NULL NOT LIKE 'a'", new ENode_Pred_Like(Text(nullptr), Text(u"a"), nullptr, true), 'U'},
      {"'a' LIKE 'a' ESCAPE NULL", new ENode_Pred_Like(Text(u"a"), Text(u"a"), Text(nullptr), false), 'T'},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node->get_Stability(), kStability_Constant);
    smart_ptr<I_ENode> folded = c.node->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_Stability(), kStability_Constant);
    EXPECT_EQ(TruthLetter(*folded, 0), c.truth);
    if (c.truth == 'U') {
      // UNKNOWN must stay UNKNOWN under a NOT: a plain 0 would turn into TRUE.
      EXPECT_NE(dynamic_cast<ENode_Truth_Value*>(folded.get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<ENode_Int*>(folded.get()), nullptr);
    }
  }
}

TEST(LikePredicate, MakersBuildTheClassesWithTheirNotForm) {
  struct Case {
    char const* className;
    bool negated;
    bool withEscape;
    char const* name;
  };
  Case const cases[] = {
      {"ENode_Pred_Like", false, false, "LIKE"},
      {"ENode_Pred_Like", true, true, "NOT LIKE"},
      {"ENode_Pred_ILike", false, true, "ILIKE"},
      {"ENode_Pred_ILike", true, false, "NOT ILIKE"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ENodeMakeRequest request;
    request.mOperands = {Text(u"a%c"), Text(u"a!%c")};
    if (c.withEscape) request.mOperands.push_back(Text(u"!"));
    request.mFlag = c.negated;
    smart_ptr<I_ENode> made = MakeENodeOfClass(c.className, std::move(request));
    auto* like = dynamic_cast<ENode_Pred_Like*>(made.get());
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(test::TextOf(like->get_Name()), c.name);
    EXPECT_EQ(like->get_IsNot(), c.negated);
    EXPECT_EQ(like->get_ArgCount(), c.withEscape ? 3u : 2u);
    // With '!' as the escape "a!%c" matches "a%c"; with the backslash it does not.
    EXPECT_EQ(TruthLetter(*like, 0), c.withEscape != c.negated ? 'T' : 'F');
  }
  for (size_t count : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(count);
    ENodeMakeRequest request;
    for (size_t i = 0; i < count; ++i) request.mOperands.push_back(Text(u"a"));
    EXPECT_EQ(test::ErrorOf([&] { MakeENodeOfClass("ENode_Pred_Like", std::move(request)); }),
              count == 1 ? ERR_METHOD_PARAMS_TOO_FEW : ERR_METHOD_PARAMS_TOO_MUCH);
  }
}

TEST(LikePredicate, ACloneKeepsTheNotFormAndSharesNothingThatChanges) {
  smart_ptr<ENode_Pred_Like> original(new ENode_Pred_Like(Text(u"abc"), Text(u"a%"), Text(u"!"), true));
  smart_ptr<I_Node> copy = original->Clone();
  auto* clone = dynamic_cast<ENode_Pred_Like*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, original.get());
  EXPECT_TRUE(clone->get_IsNot());
  EXPECT_EQ(clone->get_ArgCount(), 3u);
  EXPECT_EQ(TruthLetter(*clone, 0), 'F');
  smart_ptr<ENode_Pred_Like> ilike(new ENode_Pred_ILike(Text(u"abc"), Text(u"a%"), nullptr, false));
  smart_ptr<I_Node> ilikeCopy = ilike->Clone();
  EXPECT_NE(dynamic_cast<ENode_Pred_ILike*>(ilikeCopy.get()), nullptr);
}

// ---- over a real string field

class LikeOverField : public test::FieldTablesTest {
 protected:
  void SetUp() override {
    FieldTablesTest::SetUp();
    mTable = NewTable(u"t");
    mText = AddField(*mTable, u"s", kTypeString, MaxLength(20));
    for (char16_t const* text : {u"ABC", u"abd", static_cast<char16_t const*>(nullptr), u"\u00C9t\u00E9"}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      I_Value* value = mText->get_ValueForUpdate(kValueAccess_ForAdd);
      if (text)
        value->put_String(String(text));
      else
        value->put_IsNull(true);
      mRecords.push_back(mTable->AddRecord());
    }
  }

  smart_ptr<I_ENode> Field() { return MakeFieldNode(nullptr, mText, kTriggerReferencing_None); }

  std::string PerRecord(I_ENode& predicate) {
    std::string truths;
    for (uint32_t record : mRecords) truths += TruthLetter(predicate, record);
    return truths;
  }

  // Strength secondary: letter case ignored, accents not.
  void IgnoreCase() {
    smart_ptr<I_ENode> field = Field();
    field->get_Localizable()->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
  }

  smart_ptr<I_Table> mTable;
  I_FieldEx* mText = nullptr;
  std::vector<uint32_t> mRecords;
};

TEST_F(LikeOverField, EachRecordIsMatchedAndANullValueIsUnknownInBothForms) {
  Environment& environment = StatementOver({mTable});
  smart_ptr<I_ENode> like(new ENode_Pred_Like(Field(), Text(u"_b%"), nullptr, false));
  smart_ptr<I_ENode> notLike(new ENode_Pred_Like(Field(), Text(u"_b%"), nullptr, true));
  EXPECT_FALSE(like->Preprocess(&environment));
  EXPECT_FALSE(notLike->Preprocess(&environment));
  EXPECT_EQ(PerRecord(*like), "FTUF");
  EXPECT_EQ(PerRecord(*notLike), "TFUT");
  // A field is not constant: nothing to fold.
  EXPECT_FALSE(like->Simplify());
  // The varying operand is what the plan printer names.
  EXPECT_FALSE(like->get_TextBelowStability(kStability_Constant).isEmpty());
}

// The field's collation keeps letter case (its default): ILIKE ignores it
// all the same, before and after preprocessing.
TEST_F(LikeOverField, ILikeIgnoresCaseWhateverTheCollationOfItsField) {
  Environment& environment = StatementOver({mTable});
  smart_ptr<ENode_Pred_ILike> ilike(new ENode_Pred_ILike(Field(), Text(u"abc"), nullptr, false));
  EXPECT_EQ(PerRecord(*ilike), "TFUF") << "before preprocessing";
  ilike->Preprocess(&environment);
  EXPECT_EQ(PerRecord(*ilike), "TFUF");

  struct Case {
    char16_t const* pattern;
    char16_t const* escape;
    bool negated;
    char const* truths;
  };
  Case const cases[] = {
      {u"A%", kNoEscape, false, "TTUF"},
      {u"%C", kNoEscape, false, "TFUF"},
      {u"\u00E9T\u00C9", kNoEscape, false, "FFUT"},
      // Accents still count.
      {u"ete", kNoEscape, false, "FFUF"},
      // An escaped unit compares lower-cased.
      {u"!a!B!c", u"!", false, "TFUF"},
      {u"a%", kNoEscape, true, "FFUT"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8Of(c.pattern) + (c.negated ? " (NOT)" : ""));
    smart_ptr<ENode_Pred_ILike> node(
        new ENode_Pred_ILike(Field(), Text(c.pattern), EscapeNode(c.escape), c.negated));
    node->Preprocess(&environment);
    EXPECT_EQ(PerRecord(*node), c.truths);
  }

  // LIKE over the same field keeps letter case.
  smart_ptr<I_ENode> like(new ENode_Pred_Like(Field(), Text(u"abc"), nullptr, false));
  like->Preprocess(&environment);
  EXPECT_EQ(PerRecord(*like), "FFUF");
}

// Trees are copied before their names are bound (a bound field reference is
// not copied): the copy binds its own field and matches as the original.
TEST_F(LikeOverField, ACopyOfILikeMatchesAsTheOriginal) {
  IgnoreCase();
  Environment& environment = StatementOver({mTable});
  smart_ptr<ENode_Pred_ILike> ilike(
      new ENode_Pred_ILike(MakeFieldDescForName(String(u"s")), Text(u"abc"), nullptr, true));
  smart_ptr<I_Node> copy = ilike->Clone();
  auto* clone = dynamic_cast<ENode_Pred_ILike*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->get_IsNot());
  ilike->Preprocess(&environment);
  clone->Preprocess(&environment);
  EXPECT_EQ(PerRecord(*clone), "FTUT");
  EXPECT_EQ(PerRecord(*ilike), "FTUT");
}

TEST_F(LikeOverField, PreprocessingRefusesAValuePlaceholderAsTheSubject) {
  Environment& environment = StatementOver({mTable});
  for (bool insensitive : {false, true}) {
    SCOPED_TRACE(insensitive ? "ILIKE" : "LIKE");
    smart_ptr<I_ENode> subject(new ENode_Value());
    smart_ptr<I_ENode> node(insensitive ? new ENode_Pred_ILike(subject, Text(u"a"), nullptr, false)
                                        : new ENode_Pred_Like(subject, Text(u"a"), nullptr, false));
    EXPECT_EQ(test::ErrorOf([&] { node->Preprocess(&environment); }), ERR_FIELD_BAD_NAME);
  }
  // Other constants are subjects like any other.
  smart_ptr<I_ENode> literal(new ENode_Pred_Like(Text(u"x"), Text(u"x"), nullptr, false));
  EXPECT_EQ(test::ErrorOf([&] { literal->Preprocess(&environment); }), 0u);
  EXPECT_EQ(TruthLetter(*literal, 0), 'T');
}

}  // namespace
}  // namespace like_predicates_test
}  // namespace tqr
