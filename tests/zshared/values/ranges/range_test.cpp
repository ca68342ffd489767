#include "zshared/values/ranges/range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/numeric/value_numeric.h"
#include "zshared/values/ranges/range_algebra.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace range_test {
namespace {

smart_ptr<const I_Value> Long(int32_t v) {
  return smart_ptr<const I_Value>(new Value_long(v));
}

std::string Utf8(const String& s) {
  std::string out;
  for (int i = 0; i < static_cast<int>(s.length()); ++i) out += static_cast<char>(s.charAt(i));
  return out;
}

smart_ptr<const I_Value> EndValue(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text == "-inf" || text == "+inf") return nullptr;
  return Long(std::stoi(text));
}

// Builds a range of Long values from its text form, e.g. "[1, 5)" or "(-inf, 3]".
smart_ptr<Range> MakeRange(const std::string& text) {
  size_t comma = text.find(',');
  return smart_ptr<Range>(new Range(text.front() == '[', EndValue(text.substr(1, comma - 1)),
                                    EndValue(text.substr(comma + 1, text.size() - comma - 2)),
                                    text.back() == ']'));
}

smart_ptr<const Range> R(const std::string& text) {
  return MakeRange(text);
}

smart_ptr<ArrayOfRanges> List(std::initializer_list<const char*> texts) {
  smart_ptr<ArrayOfRanges> list(new ArrayOfRanges(10));
  for (const char* t : texts) list->AddItem(MakeRange(t));
  return list;
}

std::string Text(const smart_ptr<Range>& range) {
  return range ? Utf8(range->get_String()) : "null";
}

std::string Text(const smart_ptr<ArrayOfRanges>& list) {
  if (!list) return "null";
  std::string out;
  for (uint32_t i = 1; i <= list->get_Count(); ++i) out += (i > 1 ? " " : "") + Text(list->get_ItemAt(i));
  return out;
}

class RangeTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseKernelStrings(); }
};

TEST_F(RangeTest, TextFormOfEndsAndMarkers) {
  EXPECT_EQ(Utf8(R("[1, 5)")->get_String()), "[1, 5)");
  EXPECT_EQ(Utf8(R("(-inf, 10]")->get_String()), "(-inf, 10]");
  EXPECT_EQ(Utf8(Range().get_String()), "(-inf, +inf)");
  smart_ptr<const Range> empty = R("[-inf, +inf]");
  EXPECT_TRUE(empty->get_IsEmpty());
  EXPECT_FALSE(Range().get_IsEmpty());
  EXPECT_FALSE(R("[1, 1]")->get_IsEmpty());
}

TEST_F(RangeTest, IncludesPointsByEndFlags) {
  struct Case {
    const char* range;
    int32_t value;
    bool included;
  };
  const Case cases[] = {
      {"[1, 5]", 1, true},        {"[1, 5]", 5, true},    {"(1, 5)", 1, false},    {"(1, 5)", 5, false},
      {"(1, 5)", 3, true},        {"[1, 5]", 0, false},   {"[1, 5]", 6, false},    {"(-inf, +inf)", -7, true},
      {"[-inf, +inf]", 42, true}, {"(-inf, 3]", 3, true}, {"[3, +inf)", 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R(c.range)->DoesInclude(Long(c.value)), c.included) << c.range << " " << c.value;

  EXPECT_FALSE(R("[1, 5]")->DoesInclude(smart_ptr<const I_Value>()));
  EXPECT_FALSE(R("(-inf, 5]")->DoesInclude(smart_ptr<const I_Value>()));
  EXPECT_TRUE(Range().DoesInclude(smart_ptr<const I_Value>()));
}

TEST_F(RangeTest, RangeTestsAndEquality) {
  EXPECT_FALSE(R("(1, 5)")->DoesInclude(R("(1, 5)")));  // ends are tested as points
  EXPECT_TRUE(R("[1, 5]")->DoesInclude(R("(1, 5)")));
  EXPECT_TRUE(R("(-inf, 5]")->IsEqual(R("[-inf, 5]")));  // an end without value ignores its flag
  EXPECT_FALSE(R("[1, 5]")->IsEqual(R("(1, 5]")));
  EXPECT_FALSE(R("[1, 5]")->IsEqual(R("[1, +inf)")));
  EXPECT_TRUE(R("[1, 5]")->IsLessThan(R("[3, 4]")));
  EXPECT_FALSE(R("[3, 4]")->IsLessThan(R("[1, 5]")));
}

TEST_F(RangeTest, KeepsPrivateClonesOfItsEnds) {
  smart_ptr<I_Value> five(new Value_long(5));
  smart_ptr<Range> range(MakeNewRange(true, five, five, true));
  EXPECT_EQ(range->get_RefsCount(), 1u);
  EXPECT_NE(range->get_LeftValue().get(), five.get());
  EXPECT_EQ(range->get_LeftValue().get(), range->get_LeftValue().get());
  EXPECT_EQ(range->get_Type(), five->get_Type());
  five->Assign(*Long(9));
  EXPECT_EQ(Utf8(range->get_String()), "[5, 5]");
  range->put_RightValue(nullptr);
  range->put_IsRightIncluded(false);
  EXPECT_EQ(Utf8(range->get_String()), "[5, +inf)");
  EXPECT_EQ(Range().get_Type(), 0u);
}

TEST_F(RangeTest, RawRangeStartsUncounted) {
  Range* raw = MakeNewRange(false, nullptr, Long(3), true);
  EXPECT_EQ(raw->get_RefsCount(), 0u);
  smart_ptr<Range> owned(raw);
  EXPECT_EQ(owned->get_RefsCount(), 1u);
}

TEST_F(RangeTest, SwapPutsEarlierLeftEndFirst) {
  struct Case {
    const char* a;
    const char* b;
    const char* first;
  };
  const Case cases[] = {
      {"[3, 4]", "[1, 2]", "[1, 2]"},
      {"[1, 2]", "[3, 4]", "[1, 2]"},
      {"(1, 2]", "[1, 2]", "[1, 2]"},
      {"[1, 2]", "(-inf, 0]", "(-inf, 0]"},
  };
  for (const Case& c : cases) {
    smart_ptr<const Range> a = R(c.a), b = R(c.b);
    SwapRanges(&a, &b);
    EXPECT_EQ(Utf8(a->get_String()), c.first) << c.a << " " << c.b;
  }
}

struct PairCase {
  const char* a;
  const char* b;
  const char* result;
};

TEST_F(RangeTest, IntersectionOfTwoRanges) {
  const PairCase cases[] = {
      {"[1, 5]", "[3, 8]", "[3, 5]"},
      {"[1, 5]", "[5, 8]", "[5, 5]"},
      {"[1, 5)", "[5, 8]", "null"},
      {"[1, 3]", "(3, 5]", "null"},
      {"(-inf, 5)", "(-inf, 3]", "(-inf, 3]"},
      {"[1, +inf)", "[3, +inf)", "[3, +inf)"},
      {"[1, 5]", "(1, 3]", "(1, 3]"},
      {"[1, 2]", "[4, 6]", "null"},
      {"[3, 8]", "[1, 5]", "[3, 5]"},
  };
  for (const PairCase& c : cases)
    EXPECT_EQ(Text(DoIntersection(R(c.a), R(c.b))), c.result) << c.a << " " << c.b;
}

TEST_F(RangeTest, UnionOfTwoRanges) {
  const PairCase cases[] = {
      {"[1, 3)", "[3, 5]", "[1, 5]"},   {"[1, 3)", "(3, 5]", "null"},
      {"[1, 3]", "(3, 5]", "[1, 5]"},   {"(-inf, 3)", "(-inf, 5)", "(-inf, 5)"},
      {"[1, 10]", "[3, 5]", "[1, 10]"}, {"[3, 5]", "[1, 10]", "[1, 10]"},
      {"[1, 2]", "[4, 6]", "null"},
  };
  for (const PairCase& c : cases) EXPECT_EQ(Text(DoUnion(R(c.a), R(c.b))), c.result) << c.a << " " << c.b;
}

TEST_F(RangeTest, RangeAgainstListResumesAndReportsPosition) {
  smart_ptr<ArrayOfRanges> list = List({"[1, 2]", "[4, 6]", "[8, 9]", "[11, 12]"});
  uint32_t position = 1;
  EXPECT_EQ(Text(DoIntersection(R("[5, 8]"), list.get(), &position)), "[5, 6] [8, 8]");
  EXPECT_EQ(position, 3u);
  position = 3;
  EXPECT_EQ(Text(DoIntersection(R("[0, 5]"), list.get(), &position)), "null");  // starts past the hit
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(Text(DoIntersection(R("[0, 5]"), list.get(), nullptr)), "[1, 2] [4, 5]");
  EXPECT_EQ(Text(DoUnion(R("[2, 4]"), list.get(), nullptr)), "[1, 4] [2, 6]");
}

TEST_F(RangeTest, ListsCombine) {
  smart_ptr<ArrayOfRanges> a = List({"[1, 2]", "[4, 6]", "[8, 9]"});
  EXPECT_EQ(Text(DoIntersection(a.get(), List({"[5, 8]"}).get())), "[5, 6] [8, 8]");
  EXPECT_EQ(Text(DoIntersection(a.get(), List({"[20, 30]"}).get())), "null");
  EXPECT_EQ(Text(DoIntersection(a.get(), List({}).get())), "null");
  EXPECT_EQ(Text(DoIntersection(a.get(), List({"(-inf, 1]", "[9, +inf)"}).get())), "[1, 1] [9, 9]");
  EXPECT_EQ(Text(DoUnion(List({"[1, 2]"}).get(), List({"[2, 3]"}).get())), "[1, 3]");
}

TEST_F(RangeTest, ConvertToTypeConvertsEndsAndKeepsFlags) {
  internal::RegisterStandardValues();
  smart_ptr<Range> bare = R("[-inf, +inf]")->ConvertToType(kTypeDouble);
  EXPECT_TRUE(bare->get_IsEmpty());
  smart_ptr<Range> converted = R("(1, 5]")->ConvertToType(kTypeDouble);
  EXPECT_EQ(converted->get_Type(), kTypeDouble);
  EXPECT_FALSE(converted->get_IsLeftIncluded());
  EXPECT_TRUE(converted->get_IsRightIncluded());
  EXPECT_TRUE(converted->DoesInclude(smart_ptr<const I_Value>(converted->get_RightValue())));

  smart_ptr<Range> text = R("[-3, +inf)")->ConvertToType(kTypeString);
  EXPECT_EQ(text->get_Type(), kTypeString);
  EXPECT_EQ(text->get_RightValue(), nullptr);
  EXPECT_EQ(Text(text), "[-3, +inf)");

  // A type without values must not turn a bounded range into an unbounded one.
  EXPECT_THROW(R("[1, 5]")->ConvertToType(kTypeLDouble), xValueError);
  EXPECT_TRUE(R("(-inf, +inf)")->ConvertToType(kTypeLDouble));
}

}  // namespace
}  // namespace range_test
}  // namespace tqr
