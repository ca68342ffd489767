// Ranges: counting, indexing, membership and text, through the native
// handle, the script members and the sequence interface, up to the 64-bit
// limits.
#include "zshared/quon/generators/integer_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/support/collection_fixture.h"

namespace quon {
namespace integer_range_test {
namespace {

using quon::testing::call_member;
using quon::testing::shown;

constexpr int64_t k_min = std::numeric_limits<int64_t>::min();
constexpr int64_t k_max = std::numeric_limits<int64_t>::max();

std::string items_of(Range const& r) {
  std::string text;
  for (int i = 0; i < r.length() && i < 20; ++i) text += (i ? "," : "") + std::to_string(r.at(i).value());
  return text;
}

TEST(Ranges, CountIndexAndTextByCase) {
  struct row {
    Range range;
    int length;
    char const* items;  // the first 20 at most
    int64_t first;      // at(0), 0 when empty
    int64_t last;       // at(-1)
    char const* text;
  };
  row const rows[] = {
      {Range(0, 10, 2), 5, "0,2,4,6,8", 0, 8, "range(0, 10, 2)"},
      {Range(10, 0, -3), 4, "10,7,4,1", 10, 1, "range(10, 0, -3)"},
      {Range(10, 1, -3), 3, "10,7,4", 10, 4, "range(10, 1, -3)"},
      {Range(5, 5, 1), 0, "", 0, 0, "range(5, 5)"},
      {Range(5, 6, -1), 0, "", 0, 0, "range(5, 6, -1)"},
      {Range(3), 3, "0,1,2", 0, 2, "range(0, 3)"},
      {Range(1, 4, 0), 3, "1,2,3", 1, 3, "range(1, 4)"},
      {Range(), 0, "", 0, 0, "range(0, 0)"},
      // At the limits: the distances overflow 64 signed bits.
      {Range(k_max - 2, k_max, 1), 2, "9223372036854775805,9223372036854775806", k_max - 2, k_max - 1,
       "range(9223372036854775805, 9223372036854775807)"},
      {Range(k_min, k_max, k_max), 3, "-9223372036854775808,-1,9223372036854775806", k_min, k_max - 1,
       "range(-9223372036854775808, 9223372036854775807, 9223372036854775807)"},
      {Range(k_max, k_min, k_min), 2, "9223372036854775807,-1", k_max, -1,
       "range(9223372036854775807, -9223372036854775808, -9223372036854775808)"},
      {Range(k_min, k_max, 1), INT_MAX, nullptr, k_min, k_min + INT_MAX - 1, nullptr},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text ? r.text : "the whole 64-bit range");
    EXPECT_EQ(r.range.length(), r.length);
    EXPECT_EQ(r.range.isEmpty(), r.length == 0);
    if (r.items) {
      EXPECT_EQ(items_of(r.range), r.items);
    }
    EXPECT_EQ(r.range.at(0).value(), r.first);
    EXPECT_EQ(r.range.at(-1).value(), r.last);
    EXPECT_EQ(r.range.at(r.length).value(), 0);
    EXPECT_EQ(r.range.atOr(r.length, Integer(99)).value(), 99);
    EXPECT_EQ(r.range.atOr(-r.length - 1, Integer(98)).value(), 98);
    if (r.text) {
      EXPECT_EQ(r.range.toISOString().u8(), r.text);
    }
  }
}

TEST(Ranges, MembershipByCase) {
  struct row {
    char const* name;
    Range range;
    int64_t value;
    bool in;
  };
  row const rows[] = {
      {"step 2 hit", Range(0, 10, 2), 4, true},
      {"step 2 between", Range(0, 10, 2), 5, false},
      {"the stop", Range(0, 10, 2), 10, false},
      {"below", Range(0, 10, 2), -2, false},
      {"down hit", Range(10, 0, -3), 1, true},
      {"down the stop", Range(10, 0, -3), 0, false},
      {"down the start", Range(10, 0, -3), 10, true},
      {"down above", Range(10, 0, -3), 13, false},
      {"empty", Range(5, 5, 1), 5, false},
      {"far ends, least", Range(k_min, k_max, 1), k_min, true},
      {"far ends, the stop", Range(k_min, k_max, 1), k_max, false},
      {"huge step", Range(k_min, k_max, k_max), k_max - 1, true},
      {"huge step miss", Range(k_min, k_max, k_max), 0, false},
      {"least step", Range(k_max, k_min, k_min), -1, true},
      {"least step, the stop", Range(k_max, k_min, k_min), k_min, false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.range.contains(Integer(static_cast<long long>(r.value))), r.in);
    EXPECT_EQ(shown(call_member(r.range, "contains", Any(r.value))), r.in ? "TRUE" : "FALSE");
  }
  EXPECT_TRUE(Range(-1, 2, 1).contains(Integer(Any())));  // empty counts as 0
}

TEST(Ranges, ScriptConstructorPropertiesAndOrder) {
  Class_Generic const& cls = Range::getClass();
  Any made = internal::unwrap(cls(Any(0), Any(10), Any(2)));
  ASSERT_FALSE(Range::cast(made).empty()) << shown(made);
  EXPECT_EQ(shown(made.propertyValue(meta_property_untyped("start"))), "0");
  EXPECT_EQ(shown(made.propertyValue(meta_property_untyped("stop"))), "10");
  EXPECT_EQ(shown(made.propertyValue(meta_property_untyped("step"))), "2");
  EXPECT_EQ(shown(made.propertyValue(meta_property_untyped("__len__"))), "5");
  EXPECT_EQ(shown(call_member(made, "at", Any(-1))), "8");
  EXPECT_EQ(shown(call_member(made, "atOr", Any(7), Any(99))), "99");
  EXPECT_EQ(shown(call_member(made, "__display__")), "'range(0, 10, 2)'");
  EXPECT_EQ(shown(internal::unwrap(cls(Any(1), Any(2), Any(0)))), "error: Range step cannot be zero.");
  // One argument is the start: no items.
  Any from_ten = internal::unwrap(cls(Any(10)));
  EXPECT_EQ(Range(from_ten).toISOString().u8(), "range(10, 0)");
  EXPECT_TRUE(Range(from_ten).isEmpty());
  EXPECT_NE(shown(internal::unwrap(cls(String("x")))).find("Expected argument of type"), std::string::npos);

  EXPECT_TRUE(Range().same_object(Range()));
  EXPECT_TRUE(call_member(made, "clone").same_object(made));
  EXPECT_TRUE(call_member(made, "deepClone").same_object(made));
  EXPECT_EQ(shown(call_member(Range(0, 10, 1), "__compare__", Range(0, 10, 1))), "0");
  EXPECT_EQ(shown(call_member(Range(0, 5, 1), "__compare__", Range(1, 0, 1))), "-1");
  EXPECT_EQ(shown(call_member(Range(0, 5, 2), "__compare__", Range(0, 5, 1))), "1");
  std::string by_identity = shown(call_member(Range(0, 5, 1), "__compare__", Any(3)));
  EXPECT_TRUE(by_identity == "-1" || by_identity == "1") << by_identity;
  EXPECT_TRUE(Range::cast(List_Generic::create(internal::small_vector<Any, 6>{})).empty());
  EXPECT_TRUE(Range::getType().matches(made));
}

// Through the sequence interface a range answers the members it supplies
// and the interface's defaults over them.
TEST(Ranges, TheSequenceInterfaceOverARange) {
  Range r(1, 10, 3);  // 1, 4, 7
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(r);
  ASSERT_FALSE(cast.empty());
  I_Sequence_Generic seq(static_cast<Any const&>(cast));
  EXPECT_EQ(seq.length(), 3u);
  EXPECT_EQ(shown(seq.at(2)), "7");
  EXPECT_EQ(shown(seq.indexOf(Any(7))), "2");
  EXPECT_EQ(shown(seq.count(Any(4))), "1");
  EXPECT_EQ(shown(seq.sliced(1)), "[4,7]");
  std::string looped;
  for (Any const& item : r) looped += shown(item) + ";";
  EXPECT_EQ(looped, "1;4;7;");
  I_Iterable_Generic iterable(static_cast<Any const&>(r));
  EXPECT_EQ(shown(iterable.collect()), "[1,4,7]");
  EXPECT_EQ(std::string(iterable.elementsType().name().u8()), "Integer");
  EXPECT_EQ(shown(iterable.contains(Any(4))), "TRUE");
}

}  // namespace
}  // namespace integer_range_test
}  // namespace quon
