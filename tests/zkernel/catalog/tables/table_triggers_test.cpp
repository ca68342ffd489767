// The trigger slots of a table: which triggers the table takes, the slots
// they fill and empty, the switch of their activity, and where the record
// changes fire them (statement-level with record id 0, row-level with the
// record's id).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "table_ops_fixture.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace table_triggers_test {
namespace {

using test::ErrorOf;
using test::FiringLog;
using test::NativeTrigger;
using Fixture = test::TableFixture<test::OpsTable>;

constexpr uint16_t kInsert = kTriggerEvent_Insert;
constexpr uint16_t kDelete = kTriggerEvent_Delete;
constexpr uint16_t kUpdate = kTriggerEvent_Update;
constexpr TriggeredTime kBefore = kTriggeredTime_Before;
constexpr TriggeredTime kAfter = kTriggeredTime_After;

std::string ParamOf(std::function<void()> const& action, uint32_t param) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_Param(param).getBufferUtf8();
  }
  return "no error";
}

TEST(TableTriggersTest, CheckRefusesWhatTheTableCannotTake) {
  Fixture t;
  smart_ptr<NativeTrigger> taken = t.Trigger("taken", kBefore, kUpdate, true);
  struct Case {
    char const* what;
    TriggeredTime time;
    uint16_t events;
    bool row;
    uint32_t code;
    char const* text;
  };
  std::vector<Case> const cases = {
      {"row before insert and update", kBefore, kInsert | kUpdate, true, ERR_TRIGGER_EXISTS, "Before update"},
      {"the same at statement level", kBefore, kInsert | kUpdate, false, 0, ""},
      {"after update, row", kAfter, kUpdate, true, 0, ""},
      {"insert and link", kBefore, kInsert | kTriggerEvent_Link, false, ERR_TRIGGER_ACTION, "Link "},
      {"a database event", kAfter, kTriggerEvent_DB_Logon | kDelete, true, ERR_TRIGGER_ACTION, "DB_Logon "},
      {"instead of, before any slot", kTriggeredTime_InsteadOf, kUpdate, true, ERR_TRIGGER_TIME,
       "Instead of"},
      {"unknown time", kTriggeredTime_Unknown, kInsert, true, ERR_TRIGGER_TIME, "Unknown"},
      {"a time past the known ones", static_cast<TriggeredTime>(4), kUpdate | kTriggerEvent_Link, true, 0,
       ""}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    smart_ptr<NativeTrigger> trigger(new NativeTrigger("t", c.time, c.events, c.row, nullptr));
    EXPECT_EQ(ErrorOf([&] { t.table->CheckTrigger(*trigger); }), c.code);
    if (c.code != 0) {
      EXPECT_EQ(ParamOf([&] { t.table->CheckTrigger(*trigger); }, 2), c.text);
    }
  }
  EXPECT_EQ(ParamOf([&] { t.table->CheckTrigger(*taken); }, 3), "T") << "the table is named";
  EXPECT_EQ(t.table->get_TriggerCount(), 1u) << "a check fills no slot";
}

TEST(TableTriggersTest, OneTriggerFillsOneSlotPerEvent) {
  Fixture t;
  smart_ptr<NativeTrigger> both = t.Trigger("both", kAfter, kInsert | kUpdate, false);
  EXPECT_EQ(t.table->get_TriggerCount(), 2u);
  EXPECT_EQ(t.table->get_Trigger(kInsert, kAfter, false).get(), both.get());
  EXPECT_EQ(t.table->get_Trigger(kUpdate, kAfter, false).get(), both.get());
  EXPECT_FALSE(t.table->get_Trigger(kUpdate, kAfter, true)) << "the row-level slot stays empty";
  EXPECT_FALSE(t.table->get_Trigger(kInsert | kDelete, kAfter, false)) << "two events name no slot";
  EXPECT_FALSE(t.table->get_Trigger(kInsert, kTriggeredTime_InsteadOf, false));
}

TEST(TableTriggersTest, RemoveEmptiesTheTriggersSlotsWhateverTheyHold) {
  Fixture t;
  smart_ptr<NativeTrigger> first = t.Trigger("first", kBefore, kUpdate, true);
  // A second trigger overwrites the update slot and takes the insert slot.
  smart_ptr<NativeTrigger> second(new NativeTrigger("second", kBefore, kInsert | kUpdate, true, nullptr));
  t.table->AddTrigger(smart_ptr<I_Trigger>(second.get()));
  t.table->RemoveTrigger(first.get());
  EXPECT_FALSE(t.table->get_Trigger(kUpdate, kBefore, true));
  EXPECT_EQ(t.table->get_Trigger(kInsert, kBefore, true).get(), second.get());
  EXPECT_EQ(t.table->get_TriggerCount(), 1u);
}

TEST(TableTriggersTest, EnableTellsEveryOccupiedSlotAndInactiveTriggersDoNotFire) {
  Fixture t;
  smart_ptr<NativeTrigger> trigger = t.Trigger("t", kBefore, kInsert | kDelete, false);
  t.table->EnableTriggers(false);
  EXPECT_EQ(trigger->mActiveCalls, 2) << "once per slot";
  t.Add({1, 1});
  t.table->DeleteRecord(1);
  EXPECT_EQ(t.log, FiringLog{});
  t.table->EnableTriggers(true);
  t.Add({1, 1});
  EXPECT_EQ(t.log, FiringLog{"t:0"});
}

// Every slot filled with a trigger named by its time, event and level.
void FillEverySlot(Fixture& t) {
  for (TriggeredTime time : {kBefore, kAfter})
    for (uint16_t event : {kInsert, kUpdate, kDelete})
      for (bool row : {true, false}) {
        std::string name = time == kBefore ? "b" : "a";
        name += event == kInsert ? "i" : event == kUpdate ? "u" : "d";
        name += row ? "r" : "s";
        t.Trigger(name.c_str(), time, event, row);
      }
}

TEST(TableTriggersTest, RecordChangesFireTheirSlotsInOrder) {
  Fixture t;
  FillEverySlot(t);
  EXPECT_EQ(t.table->get_TriggerCount(), 12u);
  t.Add({5, 0});
  t.Add({6, 0});
  t.Add({7, 0});
  EXPECT_EQ(FiringLog(t.log.begin(), t.log.begin() + 4), (FiringLog{"bis:0", "bir:0", "air:1", "ais:0"}))
      << "the new record has no id before it is added";

  struct Case {
    char const* what;
    std::function<void()> change;
    FiringLog fired;
  };
  std::vector<Case> const cases = {
      {"update without a changed field", [&] { t.table->UpdateRecord(1); }, {"bus:0", "aus:0"}},
      {"update of one record",
       [&] {
         t.table->put_RecID(1);
         t.Set(1, 9);
         t.table->UpdateRecord(1);
       },
       {"bus:0", "bur:1", "aur:1", "aus:0"}},
      {"delete in the middle: the after-trigger gets the record made current",
       [&] { t.table->DeleteRecord(2); },
       {"bds:0", "bdr:2", "adr:3", "ads:0"}},
      {"delete of all with row triggers",
       [&] { t.table->DeleteAllRecords(nullptr); },
       {"bds:0", "bdr:1", "adr:3", "bdr:3", "adr:0", "ads:0"}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    t.log.clear();
    c.change();
    EXPECT_EQ(t.log, c.fired);
  }
}

TEST(TableTriggersTest, RowDeleteTriggersSeeTheValuesOfTheRecordThatGoes) {
  Fixture t;
  t.Add({5, 0});
  t.Add({6, 0});
  smart_ptr<NativeTrigger> before = t.Trigger("bdr", kBefore, kDelete, true);
  std::vector<int32_t> seen;
  before->mBody = [&](uint32_t) { seen.push_back(t.fields[0]->get_Value()->get_Long()); };
  t.table->put_RecID(2);
  t.table->DeleteRecord(1);
  EXPECT_EQ(seen, std::vector<int32_t>{5});
}

TEST(TableTriggersTest, ARefusingBeforeTriggerPreventsTheChange) {
  Fixture t;
  smart_ptr<NativeTrigger> guard = t.Trigger("guard", kBefore, kInsert | kDelete, true);
  t.Add({5, 0});
  guard->mBody = [](uint32_t) { throw xTriggerError(ERR_TRIGGER_ERROR, "refused"); };
  EXPECT_EQ(ErrorOf([&] { t.Add({6, 0}); }), ERR_TRIGGER_ERROR);
  EXPECT_EQ(t.table->get_RecordCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { t.table->DeleteRecord(1); }), ERR_TRIGGER_ERROR);
  EXPECT_TRUE(t.table->get_RecordExists(1));
}

TEST(TableTriggersTest, ARowBeforeUpdateTriggerAddsTheFieldsItAssigns) {
  Fixture t;
  t.Add({5, 0});
  smart_ptr<NativeTrigger> stamp = t.Trigger("stamp", kBefore, kUpdate, true);
  stamp->mBody = [&](uint32_t recID) { t.Set(1, static_cast<int32_t>(recID) * 100); };
  t.table->put_RecID(1);
  t.Set(0, 50);
  t.table->UpdateRecord(1);
  EXPECT_EQ(t.Stored(1, 0), 50);
  EXPECT_EQ(t.Stored(1, 1), 100) << "the field the trigger assigned was not written";
  EXPECT_FALSE(t.fields[1]->get_IsDirty());
}

TEST(TableTriggersTest, WritingOneFieldFiresTheRowUpdateTriggers) {
  Fixture t;
  t.Add({5, 0});
  t.Add({6, 0});
  t.Trigger("bur", kBefore, kUpdate, true);
  t.Trigger("aur", kAfter, kUpdate, true);
  t.Trigger("bus", kBefore, kUpdate, false);
  t.table->put_RecID(2);
  t.Set(0, 60);
  t.table->UpdateFieldOfCurrentRecord(t.fields[0].get(), false, false, false);
  EXPECT_EQ(t.log, (FiringLog{"bur:2", "aur:2"})) << "statement-level triggers belong to the statement";
  EXPECT_EQ(t.Stored(2, 0), 60);
}

// A trigger that keeps its dependants, as the schema's triggers do.
class UsedTrigger final : public UnknownJoined<UnknownImpl<I_Trigger>, Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Trigger::kInterfaceId, FaceOffset<I_Trigger>(this)},
                                            {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
                                            {0, 0}};
    return kTable;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return kAfter; }
  uint16_t get_TriggeredEvents() const override { return kInsert | kUpdate; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Table; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }
  void Fire(uint32_t, bool) override {}

 private:
  String mName{u"used"};
};

TEST(TableTriggersTest, ATriggerIsUsedByItsTableWhileItSitsInTheSlots) {
  Fixture t;
  smart_ptr<UsedTrigger> trigger(new UsedTrigger);
  t.table->AddTrigger(smart_ptr<I_Trigger>(trigger.get()));
  EXPECT_EQ(trigger->get_ConsumerCount(), 1u) << "two slots, one consumer";
  EXPECT_EQ(trigger->get_Consumer(1), static_cast<I_Consumer*>(t.table.get()));
  EXPECT_EQ(t.table->get_GoodsCount(), 1u);
  t.table->RemoveTrigger(trigger.get());
  EXPECT_EQ(trigger->get_ConsumerCount(), 0u);
  EXPECT_EQ(t.table->get_GoodsCount(), 0u);
  EXPECT_EQ(t.table->get_TriggerCount(), 0u);
  EXPECT_EQ(trigger->get_RefsCount(), 1u) << "the table still holds the trigger";
}

TEST(TableTriggersTest, ATriggerWithoutABodyRefusesToFire) {
  // The face's own answer for triggers made before firing existed.
  class Bare final : public UnknownImpl<I_Trigger> {
   public:
    INTERFACE_ITEM const* GetInterfaceTable() const override {
      static INTERFACE_ITEM const kTable[] = {{0, 0}};
      return kTable;
    }
    String const& get_Name() const override { return mName; }
    TriggeredTime get_TriggeredTime() const override { return kBefore; }
    uint16_t get_TriggeredEvents() const override { return kInsert; }
    TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_Table; }
    smart_ptr<I_Table> get_Table() const override { return {}; }
    smart_ptr<I_Database> get_Database() const override { return {}; }
    String get_ViewName() const override { return {}; }
    String get_LinkName() const override { return {}; }

   private:
    String mName{u"bare"};
  };
  Fixture t;
  smart_ptr<Bare> bare(new Bare);
  t.table->AddTrigger(smart_ptr<I_Trigger>(bare.get()));
  EXPECT_EQ(ErrorOf([&] { t.Add({1, 1}); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(t.table->get_RecordCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { t.table->EnableTriggers(false); }), ERR_FEATURE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace table_triggers_test
}  // namespace tqr
