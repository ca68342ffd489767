// What SQL files cannot see of the data-change statements: the count each
// reports, and which statement-level and row-level trigger groups of the
// table fire (triggers hung on the table directly, as the kernel's factory
// would make them).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/property_bundles.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr::test {
namespace {

// Counts its firings in a shared tally under its name.
class TallyTrigger final : public StubTrigger {
 public:
  TallyTrigger(char16_t const* name, TriggeredTime time, uint16_t events, bool row,
               std::map<std::string, int>& tally)
      : StubTrigger(name, time, events, kTriggeringObject_Table), mRow(row), mTally(tally) {}
  bool get_IsForEachRow() const override { return mRow; }
  void Fire(uint32_t, bool) override { ++mTally[get_Name().getBufferUtf8()]; }

 private:
  bool mRow;
  std::map<std::string, int>& mTally;
};

class ChangeCountTest : public ::testing::Test {
 protected:
  ChangeCountTest() {
    mSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    Kernel().put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "changes.zdb").c_str())));
    Kernel().Create();
    Execute(u"CREATE TABLE t (id LONG UNIQUE, v LONG)");
    Execute(u"INSERT INTO t VALUES (1, 10), (2, 20), (3, 30), (4, 40), (5, 50)");
  }
  ~ChangeCountTest() override {
    StGlobalEngineLock lock;
    if (Table* table = Target())
      for (smart_ptr<I_Trigger> const& trigger : mTriggers) table->RemoveTrigger(trigger.get());
    if (Kernel().get_IsOpen()) Kernel().Close();
    mSql = nullptr;
  }
  I_DatabaseEx& Kernel() const {
    return *static_cast<zsql::I_SqlDatabaseEx*>(mSql.get())->get_DatabaseObject();
  }
  Table* Target() const { return dynamic_cast<Table*>(Kernel().FindTable(String(u"t"))); }
  uint32_t Execute(char16_t const* text) const { return mSql->SqlExecute(String(text)); }
  uint32_t RecordCount() const { return Target()->get_RecordCount(); }
  // One trigger per event, time and level, each named after its slot.
  void HangTriggers() {
    struct Slot {
      char16_t const* name;
      TriggeredTime time;
      uint16_t event;
      bool row;
    };
    Slot const slots[] = {
        {u"before insert", kTriggeredTime_Before, kTriggerEvent_Insert, false},
        {u"after insert", kTriggeredTime_After, kTriggerEvent_Insert, false},
        {u"row insert", kTriggeredTime_After, kTriggerEvent_Insert, true},
        {u"before update", kTriggeredTime_Before, kTriggerEvent_Update, false},
        {u"after update", kTriggeredTime_After, kTriggerEvent_Update, false},
        {u"row update", kTriggeredTime_After, kTriggerEvent_Update, true},
        {u"before delete", kTriggeredTime_Before, kTriggerEvent_Delete, false},
        {u"after delete", kTriggeredTime_After, kTriggerEvent_Delete, false},
    };
    for (Slot const& slot : slots) {
      smart_ptr<I_Trigger> trigger(new TallyTrigger(slot.name, slot.time, slot.event, slot.row, mTally));
      Target()->AddTrigger(trigger);
      mTriggers.push_back(trigger);
    }
  }

  TempFolder mFolder;
  smart_ptr<zsql::I_SqlDatabase> mSql;
  std::map<std::string, int> mTally;
  std::vector<smart_ptr<I_Trigger>> mTriggers;
};

TEST_F(ChangeCountTest, EachStatementReportsTheRecordsItChanged) {
  struct Case {
    char16_t const* text;
    uint32_t count;
    uint32_t left;
  };
  Case const cases[] = {
      {u"DELETE FROM t WHERE id = 999", 0, 5},
      {u"UPDATE t SET v = 1 WHERE id = 999", 0, 5},
      {u"UPDATE t SET v = v + 1 WHERE id = 999", 0, 5},
      {u"UPDATE t SET v = 1 WHERE id > 3", 2, 5},
      {u"UPDATE t SET v = v + 1 WHERE id <= 3", 3, 5},
      {u"UPDATE t SET v = v + 1", 5, 5},
      // An upsert row counts as one row, added or updating.
      {u"INSERT INTO t VALUES (1, 0) ON DUPLICATE KEY UPDATE v = 7", 1, 5},
      {u"INSERT INTO t VALUES (1, 0), (6, 60) ON DUPLICATE KEY UPDATE v = 8", 2, 6},
      {u"DELETE FROM t WHERE id = 6", 1, 5},
      {u"DELETE FROM t", 5, 0},
      {u"INSERT INTO t VALUES (1, 1), (2, 2)", 2, 2},
      {u"TRUNCATE t", 2, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Execute(c.text), c.count);
    EXPECT_EQ(RecordCount(), c.left);
  }
}

// MERGE counts the records its actions deleted, inserted or updated; the
// UPDATE it runs for a correlated subquery counts every record it wrote.
TEST_F(ChangeCountTest, MergeReportsTheRecordsItsActionsChanged) {
  Execute(u"CREATE TABLE s (id LONG, v LONG)");
  Execute(u"INSERT INTO s VALUES (2, 200), (4, 400), (7, 700)");
  struct Case {
    char16_t const* text;
    uint32_t count;
    uint32_t left;
  };
  Case const cases[] = {
      {u"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET v = s.v", 2, 5},
      {u"MERGE INTO t USING s ON t.id = s.id AND s.v > 1000 WHEN MATCHED THEN DELETE", 0, 5},
      {u"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET v = 0 "
       u"WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.v)",
       3, 6},
      {u"MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED BY SOURCE THEN DELETE", 3, 3},
      {u"UPDATE t SET v = (SELECT s.v FROM s WHERE s.id = t.id)", 3, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Execute(c.text), c.count);
    EXPECT_EQ(RecordCount(), c.left);
  }
}

TEST_F(ChangeCountTest, AKeyValueDeleteReportsThePairsItTookOut) {
  Execute(u"CREATE KEYVALUE kv");
  Execute(u"KEYVALUE kv INSERT ('a' : 1, 'b' : 2, 'c' : 3, 'd' : 4)");
  struct Case {
    char16_t const* text;
    uint32_t count;
  };
  Case const cases[] = {
      {u"KEYVALUE kv DELETE ('missing')", 0},  {u"KEYVALUE kv DELETE ('a', 'a', 'missing')", 1},
      {u"KEYVALUE kv DELETE RLIKE ('^b')", 1}, {u"KEYVALUE kv DELETE (ALL)", 2},
      {u"KEYVALUE kv DELETE (ALL)", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(Execute(c.text), c.count);
  }
}

// A view keeps no records of its own to truncate; SQL cannot make one yet.
TEST_F(ChangeCountTest, TruncateRefusesAView) {
  Kernel().CreateView(String(u"v"), String(u"SELECT id FROM t"), false);
  try {
    Execute(u"TRUNCATE v");
    ADD_FAILURE() << "the view was truncated";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "Truncate for view");
  }
  EXPECT_EQ(RecordCount(), 5u);
}

// Without an instead-of trigger of the event a view takes no change.
TEST_F(ChangeCountTest, AViewWithoutAnInsteadOfTriggerTakesNoChange) {
  Kernel().CreateView(String(u"v"), String(u"SELECT id FROM t"), false);
  struct Case {
    char16_t const* text;
    uint32_t code;
  };
  Case const cases[] = {
      {u"UPDATE v SET id = 1", ERR_VIEW_READONLY},
      {u"DELETE FROM v", ERR_VIEW_READONLY},
      {u"DELETE FROM v WHERE id = 1", ERR_VIEW_READONLY},
      {u"INSERT INTO v VALUES (9)", ERR_VIEW_READONLY},
      {u"INSERT INTO v VALUES (9) ON DUPLICATE KEY UPDATE id = 1", ERR_FEATURE_NOT_SUPPORTED},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { Execute(c.text); }), c.code);
  }
  EXPECT_EQ(RecordCount(), 5u);
}

// A link's store heads its keys with the ids of linked records, which FOR
// gives in pairs as numbers or through a query; SQL cannot make the link yet.
TEST_F(ChangeCountTest, ALinksStoreTakesTheRecordsOfItsKeysFromTheList) {
  Execute(u"CREATE TABLE u (id LONG)");
  Execute(u"INSERT INTO u VALUES (1), (2)");
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(static_cast<I_Table*>(Target())),
      smart_ptr<I_Unknown>(Kernel().FindTable(String(u"u"))), kLinkSide_Many, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  smart_ptr<I_Link> link = Kernel().CreateLink(
      String(u"l"), kLink_BinaryLink,
      smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
  dynamic_cast<I_LinkEx&>(*link).LinkRecords({1, 2});
  dynamic_cast<I_LinkEx&>(*link).LinkRecords({3, 1});
  Execute(u"CREATE KEYVALUE notes FOR LINK l");
  Execute(u"KEYVALUE notes OF LINK l INSERT ('colour' : 'red') FOR (1, 2)");
  Execute(u"KEYVALUE notes OF LINK l INSERT ('3.1.colour' : 'blue')");
  Execute(
      u"KEYVALUE notes OF LINK l UPSERT ('colour' : 'green') FOR (SELECT id FROM t WHERE id = 3 OR id = 1 "
      u"ORDER BY id DESC)");
  smart_ptr<zsql::I_Cursor> cursor =
      mSql->SqlSelect(String(u"KEYVALUE notes OF LINK l GET ('1.2.colour', '3.1.colour')"),
                      zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  std::vector<std::string> values;
  for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
    values.emplace_back(cursor->get_Field(2)->get_Value()->get_String(-1).getBufferUtf8());
  // The query gave the ids 3 and 1: the upsert changed the pair (3, 1).
  EXPECT_EQ(values, (std::vector<std::string>{"red", "green"}));
  EXPECT_EQ(ErrorOf([&] { Execute(u"KEYVALUE notes OF LINK l INSERT ('x' : 'y') FOR (1)"); }),
            uint32_t{ERR_TOO_MUCH_VALUES});
  Execute(u"DROP KEYVALUE notes OF LINK l");
  Kernel().DropLink(link);
}

TEST_F(ChangeCountTest, AnUpsertTwiceOverOneKeyLeavesOneUpdatedRecord) {
  Execute(u"INSERT INTO t VALUES (9, 1) ON DUPLICATE KEY UPDATE v = v + 100");
  Execute(u"INSERT INTO t VALUES (9, 1) ON DUPLICATE KEY UPDATE v = v + 100");
  smart_ptr<zsql::I_Cursor> cursor =
      mSql->SqlSelect(String(u"SELECT v FROM t WHERE id = 9"), zsql::kCursor_Server, zsql::kLock_NoLocks,
                      zsql::kDirection_Random);
  ASSERT_EQ(cursor->get_RecordCount(), 1u);
  cursor->FirstRecord();
  EXPECT_EQ(cursor->get_Field(1)->get_Value()->get_LLong(), 101);
}

TEST_F(ChangeCountTest, StatementsFireTheTriggerGroupsOfTheirEvent) {
  struct Case {
    char16_t const* text;
    std::map<std::string, int> fired;
  };
  std::vector<Case> const cases = {
      // An empty selection fires only the statement-level BEFORE group.
      {u"UPDATE t SET v = v + 1 WHERE id = 999", {{"before update", 1}}},
      {u"UPDATE t SET v = 0 WHERE id = 999", {{"before update", 1}, {"after update", 1}}},
      {u"UPDATE t SET v = v + 1 WHERE id < 3",
       {{"before update", 1}, {"after update", 1}, {"row update", 2}}},
      {u"UPDATE t SET v = 3", {{"before update", 1}, {"after update", 1}, {"row update", 5}}},
      // Each VALUES row is one addition between the statement-level groups.
      {u"INSERT INTO t VALUES (6, 0), (7, 0)",
       {{"before insert", 2}, {"after insert", 2}, {"row insert", 2}}},
      // A query's records share one pair of them.
      {u"INSERT INTO t SELECT id + 10, v FROM t WHERE id > 5",
       {{"before insert", 1}, {"after insert", 1}, {"row insert", 2}}},
      {u"INSERT INTO t SELECT id, v FROM t WHERE id > 100", {}},
      // A repeated key runs the update, not the row-level insert trigger.
      {u"INSERT INTO t VALUES (1, 0) ON DUPLICATE KEY UPDATE v = 9",
       {{"before insert", 1}, {"after insert", 1}, {"row update", 1}}},
      {u"DELETE FROM t WHERE id > 10", {{"before delete", 1}, {"after delete", 1}}},
      {u"DELETE FROM t", {{"before delete", 1}, {"after delete", 1}}},
  };
  HangTriggers();
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    mTally.clear();
    Execute(c.text);
    EXPECT_EQ(mTally, c.fired);
  }
}

}  // namespace
}  // namespace tqr::test
