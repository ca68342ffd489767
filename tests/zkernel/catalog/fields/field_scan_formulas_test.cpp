// Searches that a field answers by walking its column with a field predicate:
// the texts' part searches, where a value without a character holds no part,
// and the range search that collects its records as a sorted list, where a
// NULL bound leaves its side open.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace field_scan_formulas_test {
namespace {

using test::RealTable;
using Ids = std::vector<uint32_t>;
using test::Members;

constexpr int32_t kScan = 1;

smart_ptr<I_Value> Text(const char16_t* text) {
  smart_ptr<I_Value> value(internal::CreateValue_String(internal::kValueNullable, 100, nullptr));
  value->put_String(String(text));
  return value;
}

smart_ptr<I_Value> Long(int32_t v) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_Long(v);
  return value;
}

smart_ptr<I_Value> Null() {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, internal::kValueNullable));
  value->put_IsNull(true);
  return value;
}

smart_ptr<I_Set> Selection(Ids const& ids) {
  smart_ptr<BitSet> set(new BitSet(16));
  for (uint32_t id : ids) set->Append(id);
  return smart_ptr<I_Set>(set.get());
}

// Records 1..4: "", "abc", NULL, "c".
class TextScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mField = mTable.Add<ZString>(u"s", kTypeString, kFieldFlagNullable, RealTable::MaxLength(12));
    for (const char16_t* text : {u"", u"abc", static_cast<const char16_t*>(nullptr), u"c"}) {
      mTable.AddRecord([&] {
        I_Value* current = mField->get_ValueForUpdate(kValueAccess_ForAdd);
        if (text)
          current->put_String(String(text));
        else
          current->put_IsNull(true);
      });
    }
  }
  I_FldString& Strings() { return *static_cast<I_FldString*>(mField->QueryInterface(kIID_FldString)); }
  int64_t Scans() const { return mField->get_Statistics().Get(kFieldCounter_Scan); }

  RealTable mTable;
  smart_ptr<ZString> mField;
};

TEST_F(TextScanTest, PartSearchesTestEachValue) {
  enum Kind { kStarts, kEnds, kContains };
  struct Case {
    const char* name;
    Kind kind;
    const char16_t* text;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {"contains nothing: the empty value holds no part", kContains, u"", {2, 4}},
      {"contains c", kContains, u"c", {2, 4}},
      {"contains the whole value", kContains, u"abc", {2}},
      {"contains nowhere", kContains, u"x", {}},
      {"starts with nothing", kStarts, u"", {1, 2, 4}},
      {"starts with ab", kStarts, u"ab", {2}},
      {"ends with nothing", kEnds, u"", {1, 2, 4}},
      {"ends with c", kEnds, u"c", {2, 4}},
  };
  for (Case const& row : cases) {
    SCOPED_TRACE(row.name);
    const int64_t before = Scans();
    smart_ptr<I_Value> text = Text(row.text);
    smart_ptr<I_Set> found;
    switch (row.kind) {
      case kStarts:
        found = Strings().FindStartsWith(*text, nullptr, kScan);
        break;
      case kEnds:
        found = Strings().FindEndsWith(*text, nullptr, kScan);
        break;
      case kContains:
        found = Strings().FindContains(*text, nullptr, kScan);
        break;
    }
    EXPECT_EQ(Members(found), row.expected);
    if (row.expected.empty()) {
      EXPECT_EQ(found, nullptr) << "none, never an empty set";
    }
    EXPECT_EQ(Scans() - before, 1);
  }
}

TEST_F(TextScanTest, PartSearchKeepsToTheSelection) {
  EXPECT_EQ(Members(Strings().FindContains(*Text(u"c"), Selection({1, 3, 4}), kScan)), (Ids{4}));
  EXPECT_EQ(Strings().FindContains(*Text(u"c"), Selection({1, 3}), kScan), nullptr);
}

smart_ptr<Range> Between(bool leftIncluded, smart_ptr<I_Value> left, smart_ptr<I_Value> right,
                         bool rightIncluded) {
  return smart_ptr<Range>(new Range(leftIncluded, smart_ptr<const I_Value>(left.get()),
                                    smart_ptr<const I_Value>(right.get()), rightIncluded));
}

// Records 1..6 hold 5, 3, NULL, 5, 9, 1.
class RangeScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mField = mTable.Add(u"n", kTypeLong, kFieldFlagNullable);
    mTable.AddLongRecords(*mField, {5, 3, std::nullopt, 5, 9, 1});
  }

  RealTable mTable;
  smart_ptr<Field_Imp> mField;
};

TEST_F(RangeScanTest, RangeAsArraySetIsASortedListOfTheMatches) {
  struct Case {
    const char* name;
    smart_ptr<Range> range;
    smart_ptr<I_Set> selection;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {"[3, 5]", Between(true, Long(3), Long(5), true), nullptr, {1, 2, 4}},
      {"(3, 5]", Between(false, Long(3), Long(5), true), nullptr, {1, 4}},
      {"[4, 5) finds none", Between(true, Long(4), Long(5), false), nullptr, {}},
      {"[3, 5] in 4..6", Between(true, Long(3), Long(5), true), Selection({4, 5, 6}), {4}},
      {"[1, +inf) leaves NULL out", Between(true, Long(1), nullptr, false), nullptr, {1, 2, 4, 5, 6}},
      {"a NULL right bound is no bound", Between(true, Long(3), Null(), true), nullptr, {1, 2, 4, 5}},
      {"a NULL left bound is no bound", Between(true, Null(), Long(3), true), nullptr, {2, 6}},
  };
  for (Case const& row : cases) {
    SCOPED_TRACE(row.name);
    smart_ptr<I_Set> found = mField->FindRangeAsArraySet(*row.range, row.selection, kScan);
    if (row.expected.empty()) {
      EXPECT_EQ(found, nullptr) << "none, never an empty set";
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_Kind(), static_cast<uint32_t>(kArraySetKind));
    Ids listed;
    for (uint32_t i = 1; i <= found->get_Count(); ++i) listed.push_back((*found)(i));
    EXPECT_EQ(listed, row.expected) << "ascending record ids";
  }
}

}  // namespace
}  // namespace field_scan_formulas_test
}  // namespace tqr
