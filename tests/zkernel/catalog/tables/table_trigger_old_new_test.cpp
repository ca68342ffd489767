// What a row-level trigger reads of the record it fires for: as OLD the
// values the record had before the change, of the changed fields and of the
// others; as NEW the values of the change, the others as stored. A trigger
// body reads OLD from the fields' old values and NEW from their current
// ones, as the trigger bodies' field references do; earlier changes of other
// records leave other values in both, which must not show through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "table_ops_fixture.h"

namespace tqr {
namespace table_trigger_old_new_test {
namespace {

using test::NativeTrigger;
using Fixture = test::TableFixture<test::OpsTable>;

constexpr uint16_t kDelete = kTriggerEvent_Delete;
constexpr uint16_t kUpdate = kTriggerEvent_Update;
constexpr TriggeredTime kBefore = kTriggeredTime_Before;
constexpr TriggeredTime kAfter = kTriggeredTime_After;

// The table's position of a field, as a trigger tells the fields it reads.
uint16_t PositionOf(Fixture const& t, size_t field) {
  for (uint16_t position = 1; position <= t.table->get_FieldCount(); ++position)
    if (t.table->get_FieldPtr(position) == t.fields[field].get()) return position;
  return 0;
}

// The table with the fields a, b and c and the records 1 (1, 2, 3) and 2
// (4, 5, 6); record 1 was changed to (10, 20, 3) field by field through the
// buffer, so that the fields' old and current values hold record 1's.
struct Records {
  Fixture t{{0, 0, 0}};
  Records() {
    t.Add({1, 2, 3});
    t.Add({4, 5, 6});
    t.table->put_RecID(1);
    t.Set(0, 10);
    t.Set(1, 20);
    t.table->UpdateRecord(1);
  }
  uint16_t Position(size_t field) const { return PositionOf(t, field); }
  // A row trigger whose body reads every field as NEW (unless `oldOnly`) and
  // as OLD, noting "NEW a b c / OLD a b c".
  smart_ptr<NativeTrigger> Reader(char const* name, TriggeredTime time, uint16_t event, bool oldOnly,
                                  std::vector<std::string>& seen) {
    smart_ptr<NativeTrigger> trigger = t.Trigger(name, time, event, true);
    for (size_t f = 0; f < 3; ++f) {
      if (!oldOnly) trigger->mNewFields.push_back(Position(f));
      trigger->mOldFields.push_back(Position(f));
    }
    trigger->mBody = [this, oldOnly, &seen](uint32_t) {
      std::string text;
      if (!oldOnly) {
        text += "NEW";
        for (auto const& field : t.fields) text += " " + std::to_string(field->get_Value()->get_Long());
        text += " / ";
      }
      text += "OLD";
      for (auto const& field : t.fields)
        text += " " + std::to_string(field->get_OriginalValue(0)->get_Long());
      seen.push_back(text);
    };
    return trigger;
  }
};

TEST(TableTriggerOldNewTest, RowUpdateTriggersSeeTheStoredRecordAsOldAndTheChangeAsNew) {
  struct Case {
    char const* what;
    // The record current when the change is put; 2 is the one changed.
    uint32_t current;
  };
  for (Case const& c : {Case{"the changed record current", 2}, Case{"another record current", 1}}) {
    SCOPED_TRACE(c.what);
    Records r;
    std::vector<std::string> seen;
    smart_ptr<NativeTrigger> before = r.Reader("bur", kBefore, kUpdate, false, seen);
    smart_ptr<NativeTrigger> after = r.Reader("aur", kAfter, kUpdate, false, seen);
    r.t.table->put_RecID(c.current);
    r.t.Set(0, 40);
    r.t.table->UpdateRecord(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"NEW 40 5 6 / OLD 4 5 6", "NEW 40 5 6 / OLD 4 5 6"}));
    EXPECT_EQ(r.t.Stored(2, 0), 40);
    EXPECT_EQ(r.t.Stored(2, 1), 5);
    EXPECT_EQ(r.t.Stored(1, 1), 20) << "only the record changed is written";
    EXPECT_EQ(before->mPrepares, 1) << "prepared once, then fired without preparing";
    EXPECT_EQ(after->mPrepares, 1);
  }
}

// Writing one field of the current record is a change of the record too.
TEST(TableTriggerOldNewTest, WritingOneFieldShowsTheStoredRecordAsOld) {
  Records r;
  std::vector<std::string> seen;
  r.Reader("bur", kBefore, kUpdate, false, seen);
  r.Reader("aur", kAfter, kUpdate, false, seen);
  r.t.table->put_RecID(2);
  r.t.Set(0, 40);
  r.t.table->UpdateFieldOfCurrentRecord(r.t.fields[0].get(), false, false, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"NEW 40 5 6 / OLD 4 5 6", "NEW 40 5 6 / OLD 4 5 6"}));
  EXPECT_EQ(r.t.Stored(2, 0), 40);
}

// Only the fields the body reads are read for it; the others keep what the
// buffer holds.
TEST(TableTriggerOldNewTest, ARowUpdateTriggerReadsOnlyTheFieldsItUses) {
  Records r;
  std::vector<std::string> seen;
  smart_ptr<NativeTrigger> before = r.t.Trigger("bur", kBefore, kUpdate, true);
  before->mOldFields = {r.Position(1)};
  before->mNewFields = {r.Position(2)};
  before->mBody = [&](uint32_t) {
    seen.push_back(std::to_string(r.t.fields[1]->get_OriginalValue(0)->get_Long()) + " " +
                   std::to_string(r.t.fields[2]->get_Value()->get_Long()));
  };
  r.t.table->put_RecID(1);
  r.t.Set(0, 40);
  r.t.table->UpdateRecord(2);
  EXPECT_EQ(seen, std::vector<std::string>{"5 6"});
  EXPECT_EQ(r.t.Stored(2, 0), 40);
  EXPECT_EQ(r.t.Stored(2, 2), 6);
}

TEST(TableTriggerOldNewTest, RowDeleteTriggersSeeTheStoredRecordAsOld) {
  struct Case {
    char const* what;
    // Deletes record 2 with the table.
    void (*remove)(Fixture& t);
  };
  Case const cases[] = {
      {"DeleteRecord of the record", [](Fixture& t) { t.table->DeleteRecord(2); }},
      {"DeleteRecord of the current record",
       [](Fixture& t) {
         t.table->put_RecID(2);
         t.table->DeleteRecord(0);
       }},
      {"DeleteAllRecords of a set", [](Fixture& t) { t.table->DeleteAllRecords(Fixture::SetOf({2})); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Records r;
    std::vector<std::string> seen;
    r.Reader("bdr", kBefore, kDelete, true, seen);
    r.Reader("adr", kAfter, kDelete, true, seen);
    r.t.table->put_RecID(1);
    c.remove(r.t);
    EXPECT_FALSE(r.t.table->get_RecordExists(2));
    EXPECT_EQ(seen, (std::vector<std::string>{"OLD 4 5 6", "OLD 4 5 6"}));
  }
}

// A before-update trigger that assigns a field makes it part of the change:
// it is written, and the table's checks of the field see it.
TEST(TableTriggerOldNewTest, AFieldABeforeUpdateTriggerAssignsIsWrittenAndChecked) {
  Fixture t{{0, kFieldFlagIndexed | kFieldFlagUnique}};
  t.Add({1, 2});
  t.Add({4, 5});
  smart_ptr<NativeTrigger> stamp = t.Trigger("stamp", kBefore, kUpdate, true);
  stamp->mOldFields = {PositionOf(t, 1)};
  int32_t assigned = 50;
  std::vector<int32_t> oldB;
  stamp->mBody = [&](uint32_t) {
    oldB.push_back(t.fields[1]->get_OriginalValue(0)->get_Long());
    t.Set(1, assigned);
  };
  t.table->put_RecID(1);
  t.Set(0, 40);
  t.table->UpdateRecord(2);
  EXPECT_EQ(t.Stored(2, 0), 40);
  EXPECT_EQ(t.Stored(2, 1), 50) << "the field the trigger assigned was not written";
  EXPECT_EQ(oldB, std::vector<int32_t>{5});
  EXPECT_FALSE(t.fields[1]->get_IsDirty());

  // A value the checks refuse refuses the change.
  assigned = 2;
  t.Set(0, 41);
  EXPECT_NE(test::ErrorOf([&] { t.table->UpdateRecord(2); }), 0u) << "b = 2 is record 1's";
  for (auto const& field : t.fields) field->put_IsDirty(false);
  EXPECT_EQ(t.Stored(2, 0), 40);
  EXPECT_EQ(t.Stored(2, 1), 50);
  EXPECT_EQ(t.Stored(1, 1), 2);
  EXPECT_EQ(oldB, (std::vector<int32_t>{5, 50}));
}

}  // namespace
}  // namespace table_trigger_old_new_test
}  // namespace tqr
