// Triggers made and dropped by a database: each made by the trigger factory
// (refused without one), set up, attached to its table, view, link or to the
// database itself, listed and stored; read back at open through the factory
// and attached again; dropped on their own or with their owner; refused on
// a read-only database and under a name in use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database_on_disk.h"
#include "database_stand_ins.h"
#include "support/schema_trigger.h"
#include "support/stub_trigger.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/schema/schema_change_message.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Native;
using test::SchemaTrigger;

// A database with the tables "items" and "others", the view "recent" and
// the binary link "pairs" between the two tables.
class DatabaseTriggerObjects : public test::DatabaseOnDisk {
 protected:
  void SetUp() override {
    DatabaseOnDisk::SetUp();
    mDatabase = OnDisk();
    mDatabase->Create();
    MakeTable(*mDatabase, u"items", {u"n"});
    MakeTable(*mDatabase, u"others", {u"n"});
    mDatabase->CreateView(String(u"recent"), String(u"CREATE VIEW recent AS SELECT n FROM items"), false);
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(Items().get()), smart_ptr<I_Unknown>(Others().get()), kLinkSide_One,
        kLinkSide_Many, kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    mDatabase->CreateLink(String(u"pairs"), kLink_BinaryLink,
                          smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())),
                          false, 0);
  }
  void TearDown() override {
    if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
  }

  void Reopen() {
    mDatabase->Close();
    mDatabase = OnDisk();
    mDatabase->Open();
  }

  smart_ptr<I_Table> Items() const { return mDatabase->get_Table(String(u"items")); }
  smart_ptr<I_Table> Others() const { return mDatabase->get_Table(String(u"others")); }
  smart_ptr<I_View> Recent() const { return mDatabase->get_View(String(u"recent")); }
  smart_ptr<I_Link> Pairs() const { return mDatabase->get_Link(String(u"pairs")); }
  Link_Imp& PairsImp() const { return dynamic_cast<Link_Imp&>(*Pairs()); }

  // One trigger of each owner.
  smart_ptr<I_Trigger> OnItems() {
    return mDatabase->CreateTrigger(String(u"on_items"), Items(), true, String(u"CREATE TRIGGER on_items"),
                                    true, kTriggeredTime_After, kTriggerEvent_Insert | kTriggerEvent_Update);
  }
  smart_ptr<I_Trigger> OnRecent() {
    return mDatabase->CreateTrigger(String(u"on_recent"), Recent(), false,
                                    String(u"CREATE TRIGGER on_recent"), true, kTriggeredTime_InsteadOf,
                                    kTriggerEvent_Delete);
  }
  smart_ptr<I_Trigger> OnPairs() {
    return mDatabase->CreateTrigger(String(u"on_pairs"), Pairs(), String(u"CREATE TRIGGER on_pairs"), false,
                                    kTriggeredTime_Before, kTriggerEvent_Link);
  }
  smart_ptr<I_Trigger> OnLogOn() {
    return mDatabase->CreateTrigger(String(u"on_logon"), false, String(u"CREATE TRIGGER on_logon"), true,
                                    kTriggeredTime_After, kTriggerEvent_DB_Logon);
  }

  // Where each owner holds its trigger now; null for an empty slot.
  I_Trigger* InItems() const {
    return Native(Items()).get_Trigger(kTriggerEvent_Update, kTriggeredTime_After, true).get();
  }
  I_Trigger* InRecent() const { return Recent()->get_Trigger(kTriggerEvent_Delete).get(); }
  I_Trigger* InPairs() const { return PairsImp().get_Trigger(kTriggeredTime_Before, kTriggerEvent_Link); }
  I_Trigger* InDatabase() const { return mDatabase->get_DatabaseTrigger(kTriggerEvent_DB_Logon).get(); }

  int64_t Counter(uint32_t which) const { return mDatabase->get_Statistics()->Get(which); }

  test::SchemaTriggerFactoryScope mFactory;
  smart_ptr<Database> mDatabase;
};

TEST_P(DatabaseTriggerObjects, WithoutAFactoryNoTriggerIsMade) {
  GetDatabaseEngines().mCreateTrigger = nullptr;
  struct Case {
    char const* mName;
    std::function<smart_ptr<I_Trigger>()> mCreate;
  };
  std::vector<Case> const cases = {{"table", [&] { return OnItems(); }},
                                   {"view", [&] { return OnRecent(); }},
                                   {"link", [&] { return OnPairs(); }},
                                   {"database", [&] { return OnLogOn(); }}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(ErrorOf(c.mCreate), ERR_FEATURE_NOT_SUPPORTED);
  }
  EXPECT_EQ(ErrorOf([&] {
              mDatabase->CreateTrigger(String(u"-bad"), false, String(), true, kTriggeredTime_After,
                                       kTriggerEvent_DB_Logon);
            }),
            ERR_TRIGGER_BAD_NAME)
      << "the name is checked first";
  EXPECT_EQ(mDatabase->get_TriggerCount(), 0u);
  EXPECT_EQ(InItems(), nullptr);
  EXPECT_EQ(InDatabase(), nullptr);
  EXPECT_EQ(Counter(Db_Statistics::kCreateTrigger), 0);
  EXPECT_EQ(mDatabase->GetNextTriggerID(), 1) << "no identifier was taken";

  // A trigger that cannot be set up is refused too, and not listed.
  GetDatabaseEngines().mCreateTrigger = [](I_DatabaseEx&, int32_t, String const& name) {
    return smart_ptr<I_Trigger>(
        new test::StubTrigger(name, kTriggeredTime_After, kTriggerEvent_Insert, kTriggeringObject_Table));
  };
  EXPECT_EQ(ErrorOf([&] { OnItems(); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_EQ(mDatabase->get_TriggerCount(), 0u);
}

TEST_P(DatabaseTriggerObjects, ATriggerOfEachOwnerIsAttachedListedStoredAndComesBack) {
  test::SchemaNotices notices;
  notices.Subscribe();
  std::vector<smart_ptr<I_Trigger>> const made = {OnItems(), OnRecent(), OnPairs(), OnLogOn()};
  for (smart_ptr<I_Trigger> const& trigger : made) {
    ASSERT_TRUE(trigger);
    EXPECT_EQ(notices.Next(30000),
              test::Utf8(CreateMessage(kCreateActionType, kTriggerObjectType, trigger->get_Name())));
  }
  EXPECT_EQ(InItems(), made[0].get());
  EXPECT_EQ(Native(Items()).get_Trigger(kTriggerEvent_Insert, kTriggeredTime_After, true).get(),
            made[0].get());
  EXPECT_EQ(InRecent(), made[1].get());
  EXPECT_EQ(InPairs(), made[2].get());
  EXPECT_EQ(InDatabase(), made[3].get());
  EXPECT_EQ(mDatabase->get_TriggerCount(), 4u);
  EXPECT_EQ(Counter(Db_Statistics::kCreateTrigger), 4);
  for (smart_ptr<I_Trigger> const& trigger : made)
    EXPECT_EQ(mDatabase->get_Trigger(trigger->get_Name()).get(), trigger.get());

  Reopen();
  ASSERT_EQ(mDatabase->get_TriggerCount(), 4u);
  struct Expected {
    char16_t const* mName;
    TriggeringObjectType mOwner;
    TriggeredTime mTime;
    uint16_t mEvents;
    bool mForEachRow;
    bool mEnabled;
  };
  std::vector<Expected> const expected = {
      {u"on_items", kTriggeringObject_Table, kTriggeredTime_After,
       kTriggerEvent_Insert | kTriggerEvent_Update, true, true},
      {u"on_recent", kTriggeringObject_View, kTriggeredTime_InsteadOf, kTriggerEvent_Delete, false, true},
      {u"on_pairs", kTriggeringObject_Link, kTriggeredTime_Before, kTriggerEvent_Link, true, false},
      {u"on_logon", kTriggeringObject_Database, kTriggeredTime_After, kTriggerEvent_DB_Logon, false, true}};
  for (Expected const& e : expected) {
    SCOPED_TRACE(test::Utf8(String(e.mName)));
    smart_ptr<I_Trigger> back = mDatabase->get_Trigger(String(e.mName));
    ASSERT_TRUE(back);
    auto const& stored = dynamic_cast<SchemaTrigger const&>(*back);
    EXPECT_EQ(back->get_TriggeringObjectType(), e.mOwner);
    EXPECT_EQ(back->get_TriggeredTime(), e.mTime);
    EXPECT_EQ(back->get_TriggeredEvents(), e.mEvents);
    EXPECT_EQ(back->get_IsForEachRow(), e.mForEachRow);
    EXPECT_EQ(stored.get_Enabled(), e.mEnabled);
    EXPECT_EQ(test::Utf8(stored.get_Text()), "CREATE TRIGGER " + test::Utf8(String(e.mName)));
  }
  EXPECT_EQ(InItems(), mDatabase->get_Trigger(String(u"on_items")).get()) << "attached to its owners again";
  EXPECT_EQ(InRecent(), mDatabase->get_Trigger(String(u"on_recent")).get());
  EXPECT_EQ(InPairs(), mDatabase->get_Trigger(String(u"on_pairs")).get());
  EXPECT_EQ(InDatabase(), mDatabase->get_Trigger(String(u"on_logon")).get());
  EXPECT_EQ(mDatabase->GetNextTriggerID(), 5) << "above the stored IDs";
}

TEST_P(DatabaseTriggerObjects, ADroppedTriggerLeavesItsOwnerTheListAndTheSchema) {
  std::vector<smart_ptr<I_Trigger>> made = {OnItems(), OnRecent(), OnPairs(), OnLogOn()};
  uint64_t const changes = mDatabase->get_SchemaChangesCounter(true);
  test::SchemaNotices notices;
  notices.Subscribe();
  for (smart_ptr<I_Trigger> const& trigger : made) {
    mDatabase->DropTrigger(trigger);
    EXPECT_EQ(notices.Next(30000),
              test::Utf8(CreateMessage(kDeleteActionType, kTriggerObjectType, trigger->get_Name())));
    EXPECT_FALSE(mDatabase->get_Trigger(trigger->get_Name()));
  }
  EXPECT_GT(mDatabase->get_SchemaChangesCounter(true), changes) << "their items went";
  EXPECT_EQ(InItems(), nullptr);
  EXPECT_EQ(InRecent(), nullptr);
  EXPECT_EQ(InPairs(), nullptr);
  EXPECT_EQ(InDatabase(), nullptr);
  EXPECT_EQ(mDatabase->get_TriggerCount(), 0u);
  EXPECT_EQ(Counter(Db_Statistics::kDropTrigger), 4);
  mDatabase->DropTrigger(nullptr);
  EXPECT_EQ(Counter(Db_Statistics::kDropTrigger), 4) << "null does nothing";
  made.clear();

  Reopen();
  EXPECT_EQ(mDatabase->get_TriggerCount(), 0u);
  EXPECT_EQ(InItems(), nullptr);
  EXPECT_EQ(InDatabase(), nullptr);
}

TEST_P(DatabaseTriggerObjects, RefusedTriggersLeaveNothingBehind) {
  smart_ptr<I_Trigger> const kept = OnItems();
  struct Case {
    char const* mName;
    std::function<void()> mCreate;
    uint32_t mCode;
  };
  std::vector<Case> const cases = {
      {"a used name in another letter case",
       [&] {
         mDatabase->CreateTrigger(String(u"ON_ITEMS"), false, String(), true, kTriggeredTime_After,
                                  kTriggerEvent_DB_Logon);
       },
       ERR_TRIGGER_NAME_NOT_UNIQUE},
      {"an empty name",
       [&] {
         mDatabase->CreateTrigger(String(), false, String(), true, kTriggeredTime_After,
                                  kTriggerEvent_DB_Logon);
       },
       ERR_TRIGGER_BAD_NAME},
      {"a view refuses a before trigger",
       [&] {
         mDatabase->CreateTrigger(String(u"before_view"), Recent(), false, String(), true,
                                  kTriggeredTime_Before, kTriggerEvent_Delete);
       },
       ERR_TRIGGER_TIME},
      {"a table's slot is taken",
       [&] {
         mDatabase->CreateTrigger(String(u"second"), Items(), true, String(), true, kTriggeredTime_After,
                                  kTriggerEvent_Update);
       },
       ERR_TRIGGER_EXISTS},
      {"a link has no insert event",
       [&] {
         mDatabase->CreateTrigger(String(u"insert_pair"), Pairs(), String(), true, kTriggeredTime_After,
                                  kTriggerEvent_Insert);
       },
       ERR_TRIGGER_ACTION},
      {"the database has one log-on slot",
       [&] {
         OnLogOn();
         mDatabase->CreateTrigger(String(u"second_logon"), false, String(), true, kTriggeredTime_After,
                                  kTriggerEvent_DB_Logon);
       },
       ERR_TRIGGER_EXISTS},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    uint32_t const before = mDatabase->get_TriggerCount();
    EXPECT_EQ(ErrorOf(c.mCreate), c.mCode);
    EXPECT_LE(mDatabase->get_TriggerCount(), before + 1) << "only what the case made first";
  }
  EXPECT_EQ(InItems(), kept.get()) << "the taken slot keeps its trigger";
  EXPECT_EQ(InRecent(), nullptr);
  EXPECT_EQ(mDatabase->get_TriggerCount(), 2u);

  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { OnRecent(); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropTrigger(kept); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(InItems(), kept.get()) << "still attached";
  EXPECT_EQ(InRecent(), nullptr);
  mDatabase->put_IsReadOnly(false);

  Reopen();
  EXPECT_EQ(mDatabase->get_TriggerCount(), 2u) << "the schema holds the two made, nothing refused";
  EXPECT_TRUE(mDatabase->get_Trigger(String(u"on_items")));
  EXPECT_TRUE(mDatabase->get_Trigger(String(u"on_logon")));
}

TEST_P(DatabaseTriggerObjects, DroppingAnOwnerDropsItsTriggers) {
  OnItems();
  OnRecent();
  OnPairs();
  OnLogOn();
  mDatabase->DropLink(Pairs());
  EXPECT_FALSE(mDatabase->get_Trigger(String(u"on_pairs")));
  mDatabase->DropView(Recent().get());
  EXPECT_FALSE(mDatabase->get_Trigger(String(u"on_recent")));
  mDatabase->DropTable(Items());
  EXPECT_FALSE(mDatabase->get_Trigger(String(u"on_items")));
  EXPECT_EQ(Counter(Db_Statistics::kDropTrigger), 3);
  EXPECT_EQ(mDatabase->get_TriggerCount(), 1u);

  Reopen();
  EXPECT_EQ(mDatabase->get_TriggerCount(), 1u) << "the dropped ones left the schema";
  EXPECT_TRUE(mDatabase->get_Trigger(String(u"on_logon")));
}

TEST_P(DatabaseTriggerObjects, ATriggerOfATemporaryTableIsListedButNotStored) {
  smart_ptr<I_Table> scratch = mDatabase->CreateTable(String(u"scratch"), kTblTemporary, kStorage_Default, 0);
  smart_ptr<I_Trigger> trigger = mDatabase->CreateTrigger(String(u"on_scratch"), scratch, false, String(),
                                                          true, kTriggeredTime_Before, kTriggerEvent_Delete);
  EXPECT_EQ(mDatabase->get_Trigger(String(u"on_scratch")).get(), trigger.get());
  EXPECT_EQ(Native(scratch).get_Trigger(kTriggerEvent_Delete, kTriggeredTime_Before, false).get(),
            trigger.get());
  EXPECT_EQ(dynamic_cast<SchemaTrigger&>(*trigger).get_SchemaID(), 0) << "no item";
  uint64_t const changes = mDatabase->get_SchemaChangesCounter(true);
  mDatabase->DropTrigger(trigger);
  EXPECT_EQ(mDatabase->get_SchemaChangesCounter(true), changes + 1) << "a change without an item";
  EXPECT_FALSE(mDatabase->get_Trigger(String(u"on_scratch")));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseTriggerObjects, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
