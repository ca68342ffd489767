// The field predicates: which values and which stored items each kind
// accepts, what it says of NULL, and that the stored-form test agrees with
// the value test wherever a kind has one.
#include "zkernel/sql/predicates/field/field_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/string_field_records.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/approximate/value_double.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::StringValue;

smart_ptr<I_Value> LongOrNull(std::optional<int32_t> n) {
  smart_ptr<I_Value> value(new Value_long_null());
  if (n)
    value->put_Long(*n);
  else
    value->put_IsNull(true);
  return value;
}

smart_ptr<Range> MakeRange(bool leftIn, std::optional<int32_t> left, std::optional<int32_t> right,
                           bool rightIn) {
  return smart_ptr<Range>(
      new Range(leftIn, left ? LongOrNull(left) : nullptr, right ? LongOrNull(right) : nullptr, rightIn));
}

// The item of a Long column that holds n.
bool Stored(Predicate_FieldEx const& predicate, int32_t n) {
  int32_t item = n;
  return predicate.get_StoredTest().Evaluate(reinterpret_cast<uint8_t const*>(&item));
}

struct LongCase {
  char const* name;
  FieldPredicatePtr predicate;
  bool rejectsNull;
  bool acceptsNull;
  std::vector<int32_t> accepted;  // among 0 to 10
};

std::vector<LongCase> LongCases() {
  return {
      {"= 5", std::make_shared<Predicate_Field_Equal_Value>(LongOrNull(5)), true, false, {5}},
      {"= NULL", std::make_shared<Predicate_Field_Equal_Value>(LongOrNull(std::nullopt)), false, true, {}},
      {"= none", std::make_shared<Predicate_Field_Equal_Value>(nullptr), true, false, {}},
      {"<> 5",
       std::make_shared<Predicate_Field_Not_Equal_Value>(LongOrNull(5)),
       true,
       false,
       {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}},
      {"<> NULL",
       std::make_shared<Predicate_Field_Not_Equal_Value>(LongOrNull(std::nullopt)),
       false,
       false,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"IN (9, 1, 5)",
       std::make_shared<Predicate_Field_Equal_Values>(
           FieldValues{LongOrNull(9), LongOrNull(1), LongOrNull(5)}),
       true,
       false,
       {1, 5, 9}},
      {"IN (2, NULL)",
       std::make_shared<Predicate_Field_Equal_Values>(FieldValues{LongOrNull(2), LongOrNull(std::nullopt)}),
       false,
       true,
       {2}},
      {"IN ()", std::make_shared<Predicate_Field_Equal_Values>(FieldValues{}), true, false, {}},
      {"[1, 3]", MakeRangePredicate(*MakeRange(true, 1, 3, true)), true, false, {1, 2, 3}},
      {"[1, 3)", MakeRangePredicate(*MakeRange(true, 1, 3, false)), true, false, {1, 2}},
      {"(1, 3]", MakeRangePredicate(*MakeRange(false, 1, 3, true)), true, false, {2, 3}},
      {"(1, 3)", MakeRangePredicate(*MakeRange(false, 1, 3, false)), true, false, {2}},
      {">= 5",
       MakeRangePredicate(*MakeRange(true, 5, std::nullopt, false)),
       false,
       false,
       {5, 6, 7, 8, 9, 10}},
      {"< 2", MakeRangePredicate(*MakeRange(false, std::nullopt, 2, false)), false, false, {0, 1}},
      {"<= 2 open left included",
       MakeRangePredicate(*MakeRange(true, std::nullopt, 2, true)),
       false,
       false,
       {0, 1, 2}},
      {"(NULL, 2]: a NULL bound is none",
       MakeRangePredicate(*MakeRange(false, std::nullopt, 2, true)),
       false,
       false,
       {0, 1, 2}},
      {"(3, 3)", MakeRangePredicate(*MakeRange(false, 3, 3, false)), true, false, {}},
      {"[1, 3] or (7, +inf)",
       std::make_shared<Predicate_Field_Ranges>(std::vector<smart_ptr<Range>>{
           MakeRange(true, 1, 3, true), MakeRange(false, 7, std::nullopt, false)}),
       false,
       false,
       {1, 2, 3, 8, 9, 10}},
      {"[1, 3] or [6, 6]",
       std::make_shared<Predicate_Field_Ranges>(
           std::vector<smart_ptr<Range>>{MakeRange(true, 1, 3, true), MakeRange(true, 6, 6, true)}),
       true,
       false,
       {1, 2, 3, 6}},
      {"no ranges",
       std::make_shared<Predicate_Field_Ranges>(std::vector<smart_ptr<Range>>{}),
       true,
       false,
       {}},
      {"0, 5 or (8, 9]",
       std::make_shared<Predicate_Field_ValuesAndRanges>(
           FieldValues{LongOrNull(0), LongOrNull(5)},
           std::vector<smart_ptr<Range>>{MakeRange(false, 8, 9, true)}),
       true,
       false,
       {0, 5, 9}},
      {"NULL or [2, 3]",
       std::make_shared<Predicate_Field_ValuesAndRanges>(
           FieldValues{LongOrNull(std::nullopt)}, std::vector<smart_ptr<Range>>{MakeRange(true, 2, 3, true)}),
       false,
       true,
       {2, 3}},
  };
}

TEST(FieldPredicates, LongKindsAcceptTheirValuesInBothForms) {
  for (LongCase const& c : LongCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.predicate->get_RejectsNull(), c.rejectsNull);
    EXPECT_EQ(c.predicate->TestValue(*LongOrNull(std::nullopt)), c.acceptsNull);
    std::vector<int32_t> byValue;
    std::vector<int32_t> byItem;
    for (int32_t n = 0; n <= 10; ++n) {
      if (c.predicate->TestValue(*LongOrNull(n))) byValue.push_back(n);
      if (Stored(*c.predicate, n)) byItem.push_back(n);
    }
    EXPECT_EQ(byValue, c.accepted);
    EXPECT_EQ(byItem, c.accepted) << "the stored form";
  }
}

smart_ptr<I_Value> DoubleOf(double number) {
  smart_ptr<I_Value> value(new Value_double_null());
  value->put_Double(number);
  return value;
}

smart_ptr<Range> DoubleRange(bool leftIn, std::optional<double> left, std::optional<double> right,
                             bool rightIn) {
  return smart_ptr<Range>(
      new Range(leftIn, left ? DoubleOf(*left) : nullptr, right ? DoubleOf(*right) : nullptr, rightIn));
}

// NaN sorts above every number, yet a comparison with it is false (but <>):
// it lies in no range with a bound, equals nothing, and a NaN bound or list
// entry holds nothing; the stored form agrees.
TEST(FieldPredicates, NaNIsInNoRangeAndEqualsNothingInBothForms) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<double> const values = {-inf, -1.0, 0.0, 2.0, inf, nan};
  struct DoubleCase {
    char const* name;
    FieldPredicatePtr predicate;
    std::vector<double> accepted;  // in the order of `values`, NaN written as such
    bool acceptsNaN;
  } const cases[] = {
      {"> 0", MakeRangePredicate(*DoubleRange(false, 0.0, std::nullopt, false)), {2.0, inf}, false},
      {">= -inf",
       MakeRangePredicate(*DoubleRange(true, -inf, std::nullopt, false)),
       {-inf, -1.0, 0.0, 2.0, inf},
       false},
      {"< 1", MakeRangePredicate(*DoubleRange(false, std::nullopt, 1.0, false)), {-inf, -1.0, 0.0}, false},
      {"[0, inf]", MakeRangePredicate(*DoubleRange(true, 0.0, inf, true)), {0.0, 2.0, inf}, false},
      {"> NaN", MakeRangePredicate(*DoubleRange(false, nan, std::nullopt, false)), {}, false},
      {"<= NaN", MakeRangePredicate(*DoubleRange(false, std::nullopt, nan, true)), {}, false},
      {"= 2", std::make_shared<Predicate_Field_Equal_Value>(DoubleOf(2.0)), {2.0}, false},
      {"= NaN", std::make_shared<Predicate_Field_Equal_Value>(DoubleOf(nan)), {}, false},
      {"<> 2",
       std::make_shared<Predicate_Field_Not_Equal_Value>(DoubleOf(2.0)),
       {-inf, -1.0, 0.0, inf},
       true},
      {"<> NaN",
       std::make_shared<Predicate_Field_Not_Equal_Value>(DoubleOf(nan)),
       {-inf, -1.0, 0.0, 2.0, inf},
       true},
      {"IN (NaN, 0)",
       std::make_shared<Predicate_Field_Equal_Values>(FieldValues{DoubleOf(nan), DoubleOf(0.0)}),
       {0.0},
       false},
  };
  for (DoubleCase const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> byValue, byItem;
    bool nanByValue = false, nanByItem = false;
    for (double const number : values) {
      bool const value = c.predicate->TestValue(*DoubleOf(number));
      bool const item = c.predicate->get_StoredTest().Evaluate(reinterpret_cast<uint8_t const*>(&number));
      if (std::isnan(number)) {
        nanByValue = value;
        nanByItem = item;
        continue;
      }
      if (value) byValue.push_back(number);
      if (item) byItem.push_back(number);
    }
    EXPECT_EQ(byValue, c.accepted);
    EXPECT_EQ(byItem, c.accepted) << "the stored form";
    EXPECT_EQ(nanByValue, c.acceptsNaN);
    EXPECT_EQ(nanByItem, c.acceptsNaN) << "the stored form";
  }
}

TEST(FieldPredicates, RangeBoundsAreCopiesOfTheGivenValues) {
  smart_ptr<I_Value> low = LongOrNull(1);
  FieldPredicatePtr range = MakeRangePredicate(*smart_ptr<Range>(new Range(true, low, LongOrNull(3), true)));
  low->put_Long(7);
  EXPECT_TRUE(range->TestValue(*LongOrNull(2)));
  EXPECT_FALSE(range->TestValue(*LongOrNull(7)));
}

// A page scan collects the records of the matching items that the
// candidates hold.
TEST(FieldPredicates, APageScanListsTheMatchingCandidates) {
  std::vector<int32_t> const items = {4, 5, 6, 5, 5, 1};
  Predicate_Field_Equal_Value const equal(LongOrNull(5));
  smart_ptr<BitSet> candidates(new BitSet(20));
  candidates->SetItemsInRange(10, 13);
  struct Run {
    char const* name;
    I_Set const* candidates;
    std::vector<ID_TYPE> matches;
  };
  Run const runs[] = {{"all candidates", nullptr, {11, 13, 14}},
                      {"records 10 to 13", candidates.get(), {11, 13}}};
  for (Run const& run : runs) {
    SCOPED_TRACE(run.name);
    std::vector<ID_TYPE> matches;
    auto const* begin = reinterpret_cast<uint8_t const*>(items.data());
    equal.EvaluateRange(begin, begin + items.size() * sizeof(int32_t), sizeof(int32_t), 10, run.candidates,
                        matches);
    EXPECT_EQ(matches, run.matches);
  }
}

struct TextCase {
  char const* name;
  FieldPredicatePtr predicate;
  std::vector<std::u16string> accepted;
};

TEST(FieldPredicates, TextKindsMatchAsTheFieldSearchesDo) {
  std::vector<std::u16string> const texts = {u"abc", u"bac", u"a%", u"a%b", u"", u"ABC", u"xbx", u"ab"};
  smart_ptr<I_Value> scratch = StringValue(u"");
  TextCase const cases[] = {
      {"LIKE 'a%'",
       std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"a%"), u'\\', false),
       {u"abc", u"a%", u"a%b", u"ab"}},
      {"LIKE 'a\\%'",
       std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"a\\%"), u'\\', false),
       {u"a%"}},
      {"LIKE '%'", std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"%"), u'\\', false),
       texts},
      {"LIKE '_b_'",
       std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"_b_"), 0, false),
       {u"abc", u"xbx"}},
      {"ILIKE 'A%C'",
       std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"A%C"), 0, true),
       {u"abc", u"ABC"}},
      {"units LIKE 'a%'",
       std::make_shared<Predicate_Field_Like_Units>(scratch, *StringValue(u"a%"), 0, false),
       {u"abc", u"a%", u"a%b", u"ab"}},
      {"units ILIKE 'a%c'",
       std::make_shared<Predicate_Field_Like_Units>(scratch, *StringValue(u"a%c"), 0, true),
       {u"abc", u"ABC"}},
      {"REGEX 'b.$'",
       std::make_shared<Predicate_Field_RegEx_Text>(scratch, *StringValue(u"b.$")),
       {u"abc", u"xbx"}},
      {"REGEX '^a'",
       std::make_shared<Predicate_Field_RegEx_Text>(scratch, *StringValue(u"^a")),
       {u"abc", u"a%", u"a%b", u"ab"}},
      {"starts with 'ab'",
       std::make_shared<Predicate_Field_StartsWith_Value>(*StringValue(u"ab")),
       {u"abc", u"ab"}},
      {"ends with 'b'",
       std::make_shared<Predicate_Field_EndsWith_Value>(*StringValue(u"b")),
       {u"a%b", u"ab"}},
      {"contains 'b'",
       std::make_shared<Predicate_Field_Contains_Value>(*StringValue(u"b")),
       {u"abc", u"bac", u"a%b", u"xbx", u"ab"}},
      {"contains ''",
       std::make_shared<Predicate_Field_Contains_Value>(*StringValue(u"")),
       {u"abc", u"bac", u"a%", u"a%b", u"ABC", u"xbx", u"ab"}},
  };
  smart_ptr<I_Value> null = StringValue(u"");
  null->put_IsNull(true);
  for (TextCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.predicate->get_RejectsNull());
    EXPECT_FALSE(c.predicate->TestValue(*null));
    std::vector<std::u16string> accepted;
    for (std::u16string const& text : texts)
      if (c.predicate->TestValue(*StringValue(text))) accepted.push_back(text);
    EXPECT_EQ(accepted, c.accepted);
  }
}

// The pattern kinds read a stored item into their scratch value; the text
// searches have no stored-form test at all.
TEST(FieldPredicates, StoredItemsOfTheTextKinds) {
  smart_ptr<I_Value> item = StringValue(u"abc");
  std::vector<char> bytes(item->get_BinaryRepresentationByteLength());
  item->ToBinaryRepresentation(bytes.data());
  auto const* raw = reinterpret_cast<uint8_t const*>(bytes.data());
  smart_ptr<I_Value> scratch = StringValue(u"");
  struct StoredCase {
    char const* name;
    FieldPredicatePtr predicate;
    bool accepted;
  };
  StoredCase const cases[] = {
      {"LIKE 'a%'", std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"a%"), 0, false),
       true},
      {"LIKE 'b%'", std::make_shared<Predicate_Field_Like_Text>(scratch, *StringValue(u"b%"), 0, false),
       false},
      {"REGEX 'bc$'", std::make_shared<Predicate_Field_RegEx_Text>(scratch, *StringValue(u"bc$")), true},
      {"starts with 'a'", std::make_shared<Predicate_Field_StartsWith_Value>(*StringValue(u"a")), false},
      {"ends with 'c'", std::make_shared<Predicate_Field_EndsWith_Value>(*StringValue(u"c")), false},
      {"contains 'b'", std::make_shared<Predicate_Field_Contains_Value>(*StringValue(u"b")), false},
  };
  for (StoredCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.predicate->get_StoredTest().Evaluate(raw), c.accepted);
  }
}

TEST(FieldPredicates, ABadRegularExpressionIsRefusedWhenBuilt) {
  EXPECT_THROW(Predicate_Field_RegEx_Text(StringValue(u""), *StringValue(u"(")), xFeatureError);
}

}  // namespace
}  // namespace tqr
