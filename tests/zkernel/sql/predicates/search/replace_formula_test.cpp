// The replacing formula run by the apply-formula task over some records of a
// field: those records receive the value (NULL included), whatever they held,
// the others keep theirs, the field's index follows, and the value is the
// one given when the formula was made.
#include "zkernel/sql/predicates/replace_formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::Members;
using test::RealTable;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kRecords = 4;

// A field of records whose values are "1", "2", ... in its own type.
class ReplaceTable {
 public:
  ReplaceTable(uint32_t type, uint16_t flags) {
    mField = mTable.Add(u"f", type, flags, type == kTypeString ? RealTable::MaxLength(20) : nullptr);
    for (uint32_t i = 1; i <= kRecords; ++i)
      mTable.AddRecord(
          [&] { mField->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(std::to_string(i).c_str()); });
  }

  Field_Imp& field() { return *mField; }
  // A value of the field's type, for the formula and for searches.
  smart_ptr<I_Value> NewValue() { return mField->get_Value()->Clone(false); }

  smart_ptr<I_Value> Stored(uint32_t recID) {
    smart_ptr<I_Value> value = NewValue();
    mField->ReadValueInto(recID, *value);
    return value;
  }

  // Replaces the values of `records` through the task.
  void Replace(ReplaceFormula& formula, Ids const& records) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(records.size())));
    for (uint32_t id : records) set->Append(id);
    ApplyFormula task(smart_ptr<I_Field>(mField.get()), formula, MakeNewRowSet(smart_ptr<I_Set>(set.get())),
                      String(u"ApplyFormula"));
    task.Run();
  }

  Ids Found(I_Value const& value) {
    return Members(
        smart_ptr<I_Set>(mField->get_Storage()->get_Index(false)->FindValue(value, kRecords).get()));
  }

 private:
  RealTable mTable;
  smart_ptr<Field_Imp> mField;
};

struct ReplaceCase {
  char const* name;
  uint32_t type;
  uint16_t flags;
  char const* given;  // null: the NULL value
};

constexpr ReplaceCase kCases[] = {
    {"a number into an indexed Long field", kTypeLong, kFieldFlagIndexed, "42"},
    {"a text into an indexed String field", kTypeString, kFieldFlagIndexed, "replaced"},
    {"NULL into a nullable indexed Long field", kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr},
    {"NULL into a nullable indexed String field", kTypeString, kFieldFlagIndexed | kFieldFlagNullable,
     nullptr},
    {"a value equal to one replaced", kTypeLong, kFieldFlagIndexed, "3"},
};

TEST(ReplaceFormulaTest, GivesTheRecordsOfTheSetTheValueAndKeepsTheIndexInStep) {
  for (ReplaceCase const& c : kCases) {
    SCOPED_TRACE(c.name);
    ReplaceTable table(c.type, c.flags);
    smart_ptr<I_Value> given = table.NewValue();
    if (c.given)
      given->put_String(c.given);
    else
      given->put_IsNull(true);
    ReplaceFormula formula(*given);
    table.Replace(formula, {1, 3});
    EXPECT_FALSE(table.field().get_IsDirty());
    for (uint32_t recID = 1; recID <= kRecords; ++recID) {
      SCOPED_TRACE("record " + std::to_string(recID));
      smart_ptr<I_Value> const stored = table.Stored(recID);
      bool const replaced = recID == 1 || recID == 3;
      if (replaced && !c.given) {
        EXPECT_TRUE(stored->get_IsNull());
        continue;
      }
      std::string const expected = replaced ? c.given : std::to_string(recID);
      ASSERT_FALSE(stored->get_IsNull());
      EXPECT_EQ(stored->get_String().getBufferUtf8(), expected);
      std::vector<uint32_t> const found = table.Found(*stored);
      EXPECT_NE(std::find(found.begin(), found.end(), recID), found.end()) << "found by its value";
    }
    // The old keys of the replaced records are gone.
    for (uint32_t recID : {1u, 3u}) {
      smart_ptr<I_Value> old = table.NewValue();
      old->put_String(std::to_string(recID).c_str());
      std::vector<uint32_t> const found = table.Found(*old);
      bool const keepsKey = c.given && std::to_string(recID) == c.given;
      EXPECT_EQ(std::find(found.begin(), found.end(), recID) != found.end(), keepsKey)
          << "record " << recID << " under its old value";
    }
    if (c.given) {
      EXPECT_EQ(table.Found(*given), (Ids{1, 3}));
    }
  }
}

TEST(ReplaceFormulaTest, WritesTheValueItWasGivenNotWhatTheCallersValueBecameLater) {
  ReplaceTable table(kTypeLong, kFieldFlagIndexed);
  smart_ptr<I_Value> given = table.NewValue();
  given->put_Long(7);
  ReplaceFormula formula(*given);
  given->put_Long(8);
  table.Replace(formula, {2});
  EXPECT_EQ(table.Stored(2)->get_Long(), 7);
  // Another run of the same formula writes the same value again.
  table.Replace(formula, {4});
  EXPECT_EQ(table.Stored(4)->get_Long(), 7);
  EXPECT_EQ(table.Found(*table.Stored(2)), (Ids{2, 4}));
}

}  // namespace
}  // namespace tqr
