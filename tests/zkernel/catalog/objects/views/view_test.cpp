// Views made through the database: the CREATE form of their text, their
// instead-of triggers, renames, what a change does to the compiled query
// and to the view's users, and their schema item across a close and an open.
#include "zkernel/catalog/objects/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/schema_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

class Node final : public UnknownImpl<I_SqlNode> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{1, 0}, {0, 0}};
    return table;
  }
  void Run(void*) override {}
};

smart_ptr<I_SqlNode> MakeNode() {
  return smart_ptr<I_SqlNode>(new Node());
}

class Trigger final : public UnknownJoined<UnknownImpl<I_Trigger>, Goods_Imp> {
 public:
  Trigger(char16_t const* name, TriggeredTime time, uint16_t events)
      : mName(name), mTime(time), mEvents(events) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {1, FaceOffset<I_Trigger>(this)}, {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return table;
  }
  String const& get_Name() const override { return mName; }
  TriggeredTime get_TriggeredTime() const override { return mTime; }
  uint16_t get_TriggeredEvents() const override { return mEvents; }
  TriggeringObjectType get_TriggeringObjectType() const override { return kTriggeringObject_View; }
  smart_ptr<I_Table> get_Table() const override { return {}; }
  smart_ptr<I_Database> get_Database() const override { return {}; }
  String get_ViewName() const override { return {}; }
  String get_LinkName() const override { return {}; }

 private:
  String mName;
  TriggeredTime mTime;
  uint16_t mEvents;
};

// An object compiled against what it uses, as a view or a procedure is.
class User final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  int32_t get_ConsumerKind() const override { return 5; }
  void ResetCompiled() override { ++resets; }
  int resets = 0;
};

// Something a view reads.
class Used final : public UnknownJoined<UnknownImpl<I_Unknown>, Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return table;
  }
};

TEST(MakeCreateViewText, RewritesOnlyTheAlterThatOpensAnAlterView) {
  struct Case {
    char16_t const* text;
    char16_t const* expected;
  };
  std::vector<Case> const cases = {
      {u"ALTER VIEW v AS SELECT 1", u"CREATE VIEW v AS SELECT 1"},
      {u"alter  view v AS SELECT 1", u"CREATE  view v AS SELECT 1"},
      {u"ALTER VIEW a AS SELECT 1; ALTER\tVIEW b AS SELECT 2",
       u"CREATE VIEW a AS SELECT 1; CREATE\tVIEW b AS SELECT 2"},
      {u"x\nALTER\n VIEW v", u"x\nCREATE\n VIEW v"},
      {u"ALTER\r\nVIEW v", u"ALTER\r\nVIEW v"},
      {u"xALTER VIEW v", u"xALTER VIEW v"},
      {u"ALTERVIEW v", u"ALTERVIEW v"},
      {u"ALTER TABLE t", u"ALTER TABLE t"},
      {u"SELECT 1", u"SELECT 1"},
      {u"", u""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.text)));
    EXPECT_EQ(Utf8(MakeCreateViewText(String(c.text))), Utf8(String(c.expected)));
  }
}

class Views : public ::testing::Test {
 protected:
  void SetUp() override { mDatabase = Make(true); }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make(bool create) {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "views.zdb").c_str())));
    if (create)
      database->Create();
    else
      database->Open();
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = nullptr;
    mDatabase = Make(false);
  }
  smart_ptr<I_View> Create(char16_t const* name, char16_t const* text = u"CREATE VIEW v AS SELECT 1",
                           bool temporary = false) {
    return mDatabase->CreateView(String(name), String(text), temporary);
  }
  smart_ptr<I_View> Find(char16_t const* name) {
    StWarningsModeSaver const quiet;
    return mDatabase->get_View(String(name));
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(Views, ANewViewKeepsItsTextInItsCreateForm) {
  smart_ptr<I_View> view = Create(u"v", u"ALTER VIEW v AS SELECT 1");
  EXPECT_EQ(Utf8(view->get_Text()), "CREATE VIEW v AS SELECT 1");
  view->put_Text(String(u"alter view v AS SELECT 2"));
  EXPECT_EQ(Utf8(view->get_Text()), "CREATE view v AS SELECT 2");
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kCreateView), 1);
}

TEST_F(Views, BadOrTakenNamesAreRefused) {
  Create(u"taken");
  struct Case {
    char const* name;
    String viewName;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"empty", String(), ERR_VIEW_BAD_NAME},
      {"leading minus", String(u"-v"), ERR_VIEW_BAD_NAME},
      {"129 units", String(std::u16string(129, u'a').c_str()), ERR_VIEW_BAD_NAME},
      {"another view has it", String(u"TAKEN"), ERR_VIEW_NAME_NOT_UNIQUE}};
  smart_ptr<I_View> view = Create(u"mine");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        ErrorOf([&] { mDatabase->CreateView(c.viewName, String(u"CREATE VIEW x AS SELECT 1"), false); }),
        c.code);
    EXPECT_EQ(ErrorOf([&] { view->put_Name(c.viewName); }), c.code) << "a rename checks the same";
    EXPECT_EQ(Utf8(view->get_Name()), "mine");
  }
  EXPECT_EQ(mDatabase->get_ViewCount(), 2u);
}

TEST_F(Views, ARenameMovesTheNameAndLetterCaseAloneChangesNothing) {
  smart_ptr<I_View> view = Create(u"old");
  view->put_Name(String(u"OLD"));
  EXPECT_EQ(Utf8(view->get_Name()), "old");
  view->put_Name(String(u"new"));
  EXPECT_EQ(Find(u"new").get(), view.get());
  EXPECT_FALSE(Find(u"old"));
}

TEST_F(Views, ANewTextDropsTheCompiledQueryAndWarnsTheUsers) {
  smart_ptr<I_View> view = Create(u"v");
  view->put_SqlNode(MakeNode());
  view->put_SelectNode(MakeNode());
  view->put_ColumnNames(MakeNode());
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(view.get()), 3);
  view->put_Text(String(u"CREATE VIEW v AS SELECT 2"));
  EXPECT_FALSE(view->get_SqlNode());
  EXPECT_FALSE(view->get_ColumnNames());
  EXPECT_TRUE(view->get_SelectNode()) << "kept until the next compilation";
  EXPECT_EQ(user->resets, 1) << "the users compiled against the old query";
  EXPECT_EQ(user->get_UsedCount(), 0u);
}

// The rows the query engine keeps for a view go with what they were made
// from: a new table in their place, a new compiled query or a new text
// drops the table from the database.
TEST_F(Views, TheMaterializedTableIsDroppedWhenItsQueryChanges) {
  smart_ptr<I_View> view = Create(u"v");
  struct Case {
    char const* name;
    std::function<void()> change;
  };
  int made = 0;
  auto table = [&] {
    std::u16string const name = u"rows" + std::u16string(1, static_cast<char16_t>(u'a' + made++));
    return mDatabase->CreateTable(String(name.c_str()), kTblTemporary, kStorage_Default, 0);
  };
  std::vector<Case> const cases = {
      {"another table", [&] { view->put_MaterializedTable(table()); }},
      {"a new compiled query", [&] { view->put_SqlNode(MakeNode()); }},
      {"no compiled query", [&] { view->put_SqlNode(nullptr); }},
      {"a new text", [&] { view->put_Text(String(u"CREATE VIEW v AS SELECT 2")); }},
      {"no table", [&] { view->put_MaterializedTable(nullptr); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<I_Table> rows = table();
    String const name = rows->get_Name();
    view->put_MaterializedTable(rows);
    EXPECT_EQ(view->get_MaterializedTable().get(), rows.get());
    c.change();
    EXPECT_NE(view->get_MaterializedTable().get(), rows.get());
    StWarningsModeSaver const quiet;
    EXPECT_FALSE(mDatabase->get_Table(name)) << "dropped from its database";
    view->put_MaterializedTable(nullptr);
  }
}

TEST_F(Views, AChangeOfWhatTheViewReadsRunsDownTheChainOfUsers) {
  smart_ptr<I_View> view = Create(u"v");
  auto* consumer = static_cast<I_Consumer*>(view->QueryInterface(I_Consumer::kInterfaceId));
  ASSERT_TRUE(consumer);
  smart_ptr<Used> table(new Used());
  dynamic_cast<Consumer_Imp*>(consumer)->RegisterUsed(
      smart_ptr<I_Unknown>(static_cast<I_Goods*>(table.get())), 1);
  view->put_SqlNode(MakeNode());
  view->put_SelectNode(MakeNode());
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(view.get()), 3);
  EXPECT_TRUE(view->get_SqlNode());
  table->WarnAffectedConsumers(String());
  EXPECT_FALSE(view->get_SqlNode());
  EXPECT_FALSE(view->get_SelectNode());
  EXPECT_EQ(user->resets, 1);
  EXPECT_EQ(view->get_Statistics()->Get(0), 2) << "each read of the compiled query counts";
}

TEST_F(Views, OnlyOneInsteadOfTriggerPerEvent) {
  smart_ptr<I_View> view = Create(u"v");
  smart_ptr<Trigger> both(
      new Trigger(u"both", kTriggeredTime_InsteadOf, kTriggerEvent_Insert | kTriggerEvent_Update));
  view->CheckTrigger(*both);
  view->AddTrigger(*both);
  EXPECT_EQ(view->get_TriggerCount(), 2u);
  EXPECT_EQ(view->get_Trigger(kTriggerEvent_Insert).get(), static_cast<I_Trigger*>(both.get()));
  EXPECT_EQ(view->get_Trigger(kTriggerEvent_Update).get(), static_cast<I_Trigger*>(both.get()));
  EXPECT_FALSE(view->get_Trigger(kTriggerEvent_Delete));
  EXPECT_FALSE(view->get_Trigger(3)) << "not one event";
  EXPECT_EQ(both->get_ConsumerCount(), 1u) << "the view uses its trigger";

  struct Case {
    char const* name;
    TriggeredTime time;
    uint16_t events;
    uint32_t code;
    char const* word;
  };
  std::vector<Case> const cases = {
      {"before", kTriggeredTime_Before, kTriggerEvent_Delete, ERR_TRIGGER_TIME, "Before"},
      {"after", kTriggeredTime_After, kTriggerEvent_Delete, ERR_TRIGGER_TIME, "After"},
      {"unknown", kTriggeredTime_Unknown, kTriggerEvent_Delete, ERR_TRIGGER_TIME, "Unknown"},
      {"update taken", kTriggeredTime_InsteadOf, kTriggerEvent_Update, ERR_TRIGGER_EXISTS, "UpdateInsteadOf"},
      {"insert taken", kTriggeredTime_InsteadOf, kTriggerEvent_Insert | kTriggerEvent_Delete,
       ERR_TRIGGER_EXISTS, "InsertInsteadOf"},
      {"not a row event", kTriggeredTime_InsteadOf, kTriggerEvent_Delete | kTriggerEvent_DDL_Drop,
       ERR_TRIGGER_ACTION, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Trigger refused(u"refused", c.time, c.events);
    try {
      view->CheckTrigger(refused);
      ADD_FAILURE() << "accepted";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), c.code);
      if (c.word) {
        EXPECT_EQ(Utf8(error.get_Param(2)), c.word);
      }
    }
  }
  view->RemoveTrigger(*both);
  EXPECT_EQ(view->get_TriggerCount(), 0u);
  EXPECT_EQ(both->get_ConsumerCount(), 0u);
  smart_ptr<Trigger> update(new Trigger(u"update", kTriggeredTime_InsteadOf, kTriggerEvent_Update));
  view->CheckTrigger(*update);
}

TEST_F(Views, TheDefinitionOutlivesACloseAndATemporaryViewLeavesNoTrace) {
  std::u16string longText = u"CREATE VIEW kept AS SELECT ";
  while (longText.size() <= 600) longText += u"column_name, ";
  longText += u"1";
  smart_ptr<I_View> view = Create(u"kept", longText.c_str());
  view->put_Name(String(u"kept2"));
  int32_t const id = view->get_ID();
  Create(u"short");
  Create(u"passing", u"CREATE VIEW passing AS SELECT 1", true);
  view = nullptr;
  Reopen();
  smart_ptr<I_View> again = Find(u"kept2");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_ID(), id);
  EXPECT_EQ(Utf8(again->get_Text()), Utf8(String(longText.c_str())));
  EXPECT_EQ(Utf8(Find(u"short")->get_Text()), "CREATE VIEW v AS SELECT 1");
  EXPECT_FALSE(Find(u"passing"));
  EXPECT_EQ(mDatabase->get_ViewCount(), 2u);
  EXPECT_GT(Create(u"later")->get_ID(), Find(u"short")->get_ID()) << "IDs continue above the stored ones";
}

// Its instead-of triggers go with it, through the database.
TEST_F(Views, ADroppedViewWarnsItsUsersAndLeavesTheSchema) {
  test::SchemaTriggerFactoryScope factory;
  smart_ptr<I_View> view = Create(u"gone");
  smart_ptr<User> user(new User());
  user->RegisterUsed(smart_ptr<I_Unknown>(view.get()), 3);
  smart_ptr<I_Trigger> trigger = mDatabase->CreateTrigger(String(u"t"), view, false, String(), true,
                                                          kTriggeredTime_InsteadOf, kTriggerEvent_Delete);
  ASSERT_EQ(view->get_Trigger(kTriggerEvent_Delete).get(), trigger.get());
  mDatabase->DropView(view.get());
  EXPECT_EQ(user->resets, 1);
  EXPECT_EQ(view->get_TriggerCount(), 0u);
  EXPECT_EQ(dynamic_cast<test::SchemaTrigger&>(*trigger).get_ConsumerCount(), 0u);
  EXPECT_FALSE(mDatabase->get_Trigger(String(u"t")));
  EXPECT_FALSE(Find(u"gone"));
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropView), 1);
  EXPECT_EQ(mDatabase->get_Statistics()->Get(Db_Statistics::kDropTrigger), 1);
  view = nullptr;
  trigger = nullptr;
  Reopen();
  EXPECT_FALSE(Find(u"gone"));
  EXPECT_EQ(mDatabase->get_TriggerCount(), 0u) << "the trigger left the schema with the view";
}

TEST_F(Views, AReadOnlyDatabaseRefusesChangesToStoredViewsOnly) {
  smart_ptr<I_View> view = Create(u"stored");
  smart_ptr<I_View> temporary = Create(u"temporary", u"CREATE VIEW t AS SELECT 1", true);
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { view->put_Name(String(u"other")); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { view->put_Text(String(u"SELECT 2")); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { Create(u"more"); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(Utf8(view->get_Text()), "CREATE VIEW v AS SELECT 1");
  temporary->put_Name(String(u"renamed"));
  temporary->put_Text(String(u"CREATE VIEW t AS SELECT 2"));
  EXPECT_EQ(Utf8(temporary->get_Name()), "renamed");
  mDatabase->put_IsReadOnly(false);
}

TEST(ViewsInMemory, AViewOfADatabaseInMemoryIsTemporary) {
  smart_ptr<Database> memory(new Database(kStorage_RAM, false));
  memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation("memory.zdb")));
  memory->Create();
  smart_ptr<I_View> view = memory->CreateView(String(u"v"), String(u"CREATE VIEW v AS SELECT 1"), false);
  EXPECT_TRUE(view->get_IsTemporary());
  view->put_Text(String(u"ALTER VIEW v AS SELECT 2"));
  EXPECT_EQ(Utf8(view->get_Text()), "CREATE VIEW v AS SELECT 2");
  memory->DropView(view.get());
  EXPECT_EQ(memory->get_ViewCount(), 0u);
  memory->Close();
}

}  // namespace
}  // namespace tqr
