// The common link base: names, rules, read-only answers, the definition in
// the schema, link triggers, and the generic count and find operations of a
// link between two tables.
#include "zkernel/catalog/links/link_imp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "support/test_link.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/streams/string_stream.h"

namespace tqr {
namespace link_imp_test {
namespace {

using test::ErrorOf;

using test::TestLink;

template <class Action>
std::string MessageOf(Action action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_ErrorString().getBufferUtf8();
  }
  return {};
}

std::vector<uint32_t> Ids(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> ids;
  if (!set) return ids;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem()) ids.push_back(id);
  return ids;
}

smart_ptr<Table> MakeTable(char16_t const* name, int32_t id) {
  smart_ptr<Table> table(new Table(nullptr, String(name), id, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  return table;
}

struct TwoTables {
  smart_ptr<Table> left = MakeTable(u"Orders", 1);
  smart_ptr<Table> right = MakeTable(u"Lines", 2);
  smart_ptr<TestLink> link{new TestLink(nullptr, 1, u"OrderLines", left.get(), right.get())};
};

TEST(LinkBase, NamesAreCheckedBeforeTheyChange) {
  TwoTables tables;
  struct Case {
    char const* what;
    std::u16string name;
    uint32_t code;
  };
  std::vector<Case> const cases = {{"129 units", std::u16string(129, u'a'), ERR_LINK_BAD_NAME},
                                   {"empty", u"", ERR_LINK_BAD_NAME},
                                   {"leading minus", u"-x", ERR_LINK_BAD_NAME},
                                   {"128 units from a digit", u"9" + std::u16string(127, u'b'), 0},
                                   {"underscore", u"_links", 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    const String before = tables.link->get_LinkName();
    EXPECT_EQ(ErrorOf([&] { tables.link->put_LinkName(String(c.name.c_str())); }), c.code);
    EXPECT_EQ(tables.link->get_LinkName(), c.code ? before : String(c.name.c_str()));
  }
}

TEST(LinkBase, RulesOutsideOneToFourAreRefusedAndKept) {
  TwoTables tables;
  for (int32_t rule : {0, 5, -1}) {
    SCOPED_TRACE(rule);
    EXPECT_EQ(ErrorOf([&] { tables.link->put_OnDelete(static_cast<EOnDeletion>(rule)); }),
              ERR_LINK_WRONG_ON_DELETE_FLAG);
    EXPECT_EQ(ErrorOf([&] { tables.link->put_OnUpdate(static_cast<EOnUpdate>(rule)); }),
              ERR_LINK_WRONG_ON_UPDATE_FLAG);
  }
  EXPECT_EQ(tables.link->get_OnDelete(), kOnDelete_Restrict);
  EXPECT_EQ(tables.link->get_OnUpdate(), kOnUpdate_Restrict);
  tables.link->put_OnDelete(kOnDelete_Cascade);
  tables.link->put_OnUpdate(kOnUpdate_SetNull);
  EXPECT_EQ(tables.link->get_OnDelete(), kOnDelete_Cascade);
  EXPECT_EQ(tables.link->get_OnUpdate(), kOnUpdate_SetNull);
}

TEST(LinkBase, StorageAnswersOfALinkWithoutData) {
  TwoTables tables;
  TestLink& link = *tables.link;
  EXPECT_TRUE(link.get_Exists());
  EXPECT_TRUE(link.get_IsOpen());
  EXPECT_EQ(link.get_Size(), 0u);
  EXPECT_EQ(link.get_BranchCount(), 2u);
  EXPECT_EQ(link.get_KeyValueCount(), 0u);
  EXPECT_FALSE(link.get_KeyValue(1u));
  EXPECT_EQ(MessageOf([&] { link.get_IsReadOnly(); }).find("get_IsReadOnly() for not-inited link") !=
                std::string::npos,
            true);
  EXPECT_EQ(ErrorOf([&] { link.put_IsReadOnly(true); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_NE(
      MessageOf([&] { link.CreateKeyValue(String(u"kv"), 0); }).find("KeyValue_ForLink for not-Binary link"),
      std::string::npos);
  EXPECT_EQ(ErrorOf([&] { link.DropKeyValue(nullptr); }), ERR_FEATURE_NOT_SUPPORTED);
}

TEST(LinkBase, QueryInterfaceReachesEveryFace) {
  TwoTables tables;
  I_Link* link = tables.link.get();
  EXPECT_EQ(link->QueryInterface(kIID_Link), static_cast<void*>(link));
  auto* storage = static_cast<I_Storage*>(link->QueryInterface(I_Storage::kInterfaceId));
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->get_IsOpen());
  auto* two = static_cast<I_Link2*>(link->QueryInterface(kIID_Link2));
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->get_IsRecursive());
  ASSERT_NE(LinkExOf(link), nullptr);
  EXPECT_EQ(LinkExOf(link)->get_LinkName(), String(u"OrderLines"));
}

TEST(LinkBase, DiagnoseWritesAPassedSectionNamedAfterTheLink) {
  TwoTables tables;
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_TRUE(tables.link->DiagnoseToStream(stream.get(), kVerbose_Normal));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("Link: OrderLines"), std::string::npos)
      << text.getBufferUtf8();
}

TEST(LinkBase, DiagnoseReportsGoOnlyToFoldersCallersMayWrite) {
  TwoTables tables;
  test::TempFolder allowed;
  test::TempFolder outside;
  SetAllowedCallerFolders({allowed / ""});
  struct Restore {
    ~Restore() { SetAllowedCallerFolders({}); }
  } restore;
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "inside the allowed folder" : "outside it");
    std::string const path = (inside ? allowed : outside) / "link.txt";
    smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(tables.link->Diagnose(location, kVerbose_Normal)); }),
              inside ? 0u : uint32_t{ERR_INVALID_PATH});
    EXPECT_EQ(std::filesystem::exists(path), inside);
  }
  std::ifstream report(allowed / "link.txt");
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  // The report is UTF-16 text: its ASCII letters are every other byte.
  std::erase(text, '\0');
  EXPECT_NE(text.find("Link: OrderLines"), std::string::npos);
}

// ---- the database's name map and identifier case

class LinkInDatabase : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"links.zdb")));
    if (GetParam()) mDatabase->put_IdentsCaseSensitive(true);
    mLink = smart_ptr<TestLink>(
        new TestLink(mDatabase.get(), 1, u"Owns", mLeft.get(), mRight.get(), false, kLink_BinaryLink, true));
    mDatabase->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(mLink.get())));
  }

  smart_ptr<Database> mDatabase{new Database(kStorage_RAM, false)};
  smart_ptr<Table> mLeft = MakeTable(u"A", 1);
  smart_ptr<Table> mRight = MakeTable(u"B", 2);
  smart_ptr<TestLink> mLink;
};

TEST_P(LinkInDatabase, ACaseOnlyRenameFollowsTheDatabasesIdentifiers) {
  const bool sensitive = GetParam();
  mLink->put_LinkName(String(u"OWNS"));
  EXPECT_EQ(mLink->get_LinkName(), String(sensitive ? u"OWNS" : u"Owns"));
  EXPECT_EQ(mDatabase->get_Link(String(u"OWNS")).get(), static_cast<I_Link*>(mLink.get()));
}

TEST_P(LinkInDatabase, ARenameMovesTheDatabasesEntryAndRefusesATakenName) {
  mDatabase->AddLink(smart_ptr<I_Link>(
      static_cast<I_Link*>(new TestLink(mDatabase.get(), 2, u"Other", mLeft.get(), mRight.get()))));
  EXPECT_EQ(ErrorOf([&] { mLink->put_LinkName(String(u"Other")); }), ERR_LINK_NAME_NOT_UNIQUE);
  EXPECT_EQ(mLink->get_LinkName(), String(u"Owns"));
  mLink->put_LinkName(String(u"Holds"));
  EXPECT_EQ(mDatabase->get_Link(String(u"Holds")).get(), static_cast<I_Link*>(mLink.get()));
  EXPECT_FALSE(mDatabase->get_Link(String(u"Owns")));
}

TEST_P(LinkInDatabase, AClosedDatabaseIsNamedWhenTheLinkNeedsItOpen) {
  try {
    mLink->CheckDatabaseIsOpen();
    ADD_FAILURE() << "no error";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_OPEN);
    EXPECT_NE(std::string(error.get_ErrorString().getBufferUtf8()).find("links.zdb"), std::string::npos);
  }
  EXPECT_EQ(mLink->get_Database().get(), static_cast<I_Database*>(mDatabase.get()));
}

INSTANTIATE_TEST_SUITE_P(IdentifierCase, LinkInDatabase, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return row.param ? "CaseSensitive" : "CaseInsensitive";
                         });

// ---- the definition in the schema

struct StoredLink {
  explicit StoredLink(bool temporary)
      : link(new TestLink(nullptr, temporary ? -3 : 3, u"Stored", tables.left.get(), tables.right.get(),
                          temporary)) {
    link->put_SchemaContainer(schema);
  }
  int32_t Int(uint32_t code) const { return schema->ReadInt(*link, code); }
  String Text(uint32_t code) const { return schema->ReadString(*link, code); }

  TwoTables tables;
  smart_ptr<Schema_InMemory> schema{new Schema_InMemory()};
  smart_ptr<TestLink> link;
};

TEST(LinkSchema, APersistentLinkWritesItsDefinitionAndChanges) {
  StoredLink stored(false);
  stored.link->SaveToSchema(0, 0);
  EXPECT_EQ(stored.Int(kLinkAttr_LinkID), 3);
  EXPECT_EQ(stored.Text(kLinkAttr_Name), String(u"Stored"));
  EXPECT_EQ(stored.Int(kLinkAttr_LinkType), kLink_BinaryLink);
  EXPECT_EQ(stored.Int(kLinkAttr_DeletionControl), kOnDelete_Restrict);
  EXPECT_EQ(stored.Int(kLinkAttr_UpdateControl), kOnUpdate_Restrict);
  stored.link->put_LinkName(String(u"Renamed"));
  stored.link->put_OnDelete(kOnDelete_SetNull);
  stored.link->put_OnUpdate(kOnUpdate_Cascade);
  EXPECT_EQ(stored.Text(kLinkAttr_Name), String(u"Renamed"));
  EXPECT_EQ(stored.Int(kLinkAttr_DeletionControl), kOnDelete_SetNull);
  EXPECT_EQ(stored.Int(kLinkAttr_UpdateControl), kOnUpdate_Cascade);
}

TEST(LinkSchema, ATemporaryLinkOnlyCountsItsChanges) {
  StoredLink stored(true);
  const uint64_t before = stored.schema->get_ChangeCounter();
  stored.link->SaveToSchema(0, 0);
  stored.link->put_LinkName(String(u"Renamed"));
  EXPECT_EQ(stored.link->get_LinkName(), String(u"Renamed"));
  EXPECT_EQ(stored.Text(kLinkAttr_Name), String());
  EXPECT_EQ(stored.schema->get_RecordCount(), 0u);
  EXPECT_EQ(stored.schema->get_ChangeCounter(), before + 2);
}

TEST(LinkSchema, AReadOnlyStoreRefusesChangesOfAPersistentLink) {
  StoredLink stored(false);
  stored.link->SaveToSchema(0, 0);
  stored.schema->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { stored.link->put_LinkName(String(u"Other")); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { stored.link->put_OnDelete(kOnDelete_Cascade); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(stored.link->get_LinkName(), String(u"Stored"));
  EXPECT_EQ(stored.link->get_OnDelete(), kOnDelete_Restrict);
}

TEST(LinkSchema, LoadingTakesTheIdAndAStaticLinkChecksItsKind) {
  StoredLink stored(false);
  stored.link->SaveToSchema(0, 0);
  stored.schema->WriteInt(*stored.link, kLinkAttr_LinkID, 17);
  stored.link->LoadFromSchema();
  EXPECT_EQ(stored.link->get_ID(), 17);
  stored.schema->WriteInt(*stored.link, kLinkAttr_LinkType, kLink_RdbLink);
  stored.link->LoadFromSchema();  // a link that is not static takes what was stored
  stored.link->MakeStatic(true);
  EXPECT_EQ(ErrorOf([&] { stored.link->LoadFromSchema(); }), ERR_LINK_WRONG_TYPE);
}

TEST(LinkSchema, AStoredTwoTableDefinitionIsComparedWithTheLink) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  smart_ptr<Table> a(new Table(database.get(), String(u"A"), 1, kTableStorage_Separate));
  smart_ptr<Table> b(new Table(database.get(), String(u"B"), 2, kTableStorage_Separate));
  database->AddTable(smart_ptr<I_Table>(a.get()), false);
  database->AddTable(smart_ptr<I_Table>(b.get()), false);
  smart_ptr<TestLink> link(new TestLink(database.get(), 1, u"AB", a.get(), b.get()));
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  link->put_SchemaContainer(schema);
  link->SaveToSchema(0, 0);
  struct Case {
    char const* what;
    uint32_t attribute;
    int32_t value;
    uint32_t code;
    char const* name;
  };
  std::vector<Case> const cases = {
      {"as made", kLinkAttr_LeftTable, 1, 0, ""},
      {"another right table", kLinkAttr_RightTable, 1, ERR_LINK_WRONG_TABLE, "\"B\""},
      {"another left table", kLinkAttr_LeftTable, 2, ERR_LINK_WRONG_TABLE, "\"A\""},
      {"an owner", kLinkAttr_LinkOwner, 1, ERR_LINK_WRONG_OWNER, "\"A\""},
      {"another deletion rule", kLinkAttr_DeletionControl, 2, ERR_LINK_WRONG_ON_DELETE_FLAG, "AB"},
      {"another update rule", kLinkAttr_UpdateControl, 1, ERR_LINK_WRONG_ON_UPDATE_FLAG, "AB"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    schema->WriteInt(*link, kLinkAttr_LeftTable, 1);
    schema->WriteInt(*link, kLinkAttr_RightTable, 2);
    schema->WriteInt(*link, kLinkAttr_LinkOwner, 0);
    schema->WriteInt(*link, kLinkAttr_DeletionControl, kOnDelete_Restrict);
    schema->WriteInt(*link, kLinkAttr_UpdateControl, kOnUpdate_Restrict);
    schema->WriteInt(*link, c.attribute, c.value);
    EXPECT_EQ(ErrorOf([&] { link->CheckTwoTableDefinition(); }), c.code);
    EXPECT_NE(MessageOf([&] { link->CheckTwoTableDefinition(); }).find(c.name), std::string::npos);
  }
  database->RemoveTable(a.get());
  database->RemoveTable(b.get());
}

TEST(LinkSchema, ARenameOfARegisteredLinkReachesTheTablesThatListIt) {
  TwoTables tables;
  tables.link = smart_ptr<TestLink>(new TestLink(nullptr, 1, u"OrderLines", tables.left.get(),
                                                 tables.right.get(), false, kLink_BinaryLink, true));
  I_Link* face = tables.link.get();
  tables.left->AddLink(smart_ptr<I_Link>(face));
  tables.right->AddLink(smart_ptr<I_Link>(face));
  tables.link->put_LinkName(String(u"Renamed"));
  for (Table* table : {tables.left.get(), tables.right.get()}) {
    SCOPED_TRACE(table->get_Name().getBufferUtf8());
    EXPECT_EQ(table->get_Link(String(u"renamed")).get(), face);
    EXPECT_FALSE(table->get_Link(String(u"OrderLines")));
    table->RemoveLink(face);
  }
}

// ---- link triggers

class LinkTrigger final : public test::StubTrigger {
 public:
  LinkTrigger(char16_t const* name, TriggeredTime time, uint16_t events)
      : StubTrigger(name, time, events, kTriggeringObject_Link) {}
};

constexpr uint16_t kLink = kLinkTriggerEvent_Link;
constexpr uint16_t kUnlink = kLinkTriggerEvent_UnLink;

TEST(LinkTriggers, SlotsAreCheckedByTimeAndEvent) {
  TwoTables tables;
  TestLink& link = *tables.link;
  smart_ptr<LinkTrigger> both(new LinkTrigger(u"both", kTriggeredTime_Before, kLink | kUnlink));
  link.CheckTriggerSlot(*both);
  link.AddTrigger(*both);
  EXPECT_EQ(link.get_Trigger(kTriggeredTime_Before, kLink), both.get());
  EXPECT_EQ(link.get_Trigger(kTriggeredTime_Before, kUnlink), both.get());
  EXPECT_EQ(link.mGoods, std::vector<I_Unknown*>{both.get()});

  struct Case {
    char const* what;
    TriggeredTime time;
    uint16_t events;
    uint32_t code;
    char const* text;
  };
  std::vector<Case> const cases = {
      {"unknown time", kTriggeredTime_Unknown, kLink, ERR_TRIGGER_TIME, "Unknown"},
      {"instead of", kTriggeredTime_InsteadOf, kLink, ERR_TRIGGER_TIME, "InsteadOf"},
      {"second before link", kTriggeredTime_Before, kLink, ERR_TRIGGER_EXISTS, "Before Link"},
      {"second before unlink", kTriggeredTime_Before, kUnlink, ERR_TRIGGER_EXISTS, "Before UnLink"},
      {"an insert event", kTriggeredTime_After, kLink | 0x1, ERR_TRIGGER_ACTION, ""},
      {"after link is free", kTriggeredTime_After, kLink, 0, ""}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    smart_ptr<LinkTrigger> trigger(new LinkTrigger(u"t", c.time, c.events));
    EXPECT_EQ(ErrorOf([&] { link.CheckTriggerSlot(*trigger); }), c.code);
    EXPECT_NE(MessageOf([&] { link.CheckTriggerSlot(*trigger); }).find(c.text), std::string::npos);
  }
  link.PutTrigger(both.get(), false);
  EXPECT_EQ(link.get_Trigger(kTriggeredTime_Before, kLink), nullptr);
  EXPECT_EQ(link.get_Trigger(kTriggeredTime_Before, kUnlink), nullptr);
}

struct Fired {
  std::string trigger;
  uint32_t left;
  uint32_t right;
  bool linked;
};
std::vector<Fired> gFired;

TEST(LinkTriggers, TriggersFireAroundTheChangeWithThePair) {
  TwoTables tables;
  TestLink& link = *tables.link;
  smart_ptr<LinkTrigger> before(new LinkTrigger(u"before", kTriggeredTime_Before, kLink));
  smart_ptr<LinkTrigger> after(new LinkTrigger(u"after", kTriggeredTime_After, kLink | kUnlink));
  link.AddTrigger(*before);
  link.AddTrigger(*after);
  gFired.clear();
  LinkTriggerFirer previous = SetLinkTriggerFirer([](I_Trigger& trigger, I_Link& fired) {
    auto& pairLink = dynamic_cast<TestLink&>(fired);
    gFired.push_back({trigger.get_Name().getBufferUtf8(), pairLink.get_CurrentLeft(),
                      pairLink.get_CurrentRight(),
                      pairLink.get_IsLinked({pairLink.get_CurrentLeft(), pairLink.get_CurrentRight()})});
  });
  link.LinkRecords({4, 7});
  link.UnlinkRecords(LinkPair{4, 7});
  SetLinkTriggerFirer(previous);
  ASSERT_EQ(gFired.size(), 3u);
  EXPECT_EQ(gFired[0].trigger, "before");
  EXPECT_FALSE(gFired[0].linked) << "a before trigger runs ahead of the change";
  EXPECT_EQ(gFired[1].trigger, "after");
  EXPECT_TRUE(gFired[1].linked);
  EXPECT_EQ(gFired[2].trigger, "after");
  EXPECT_FALSE(gFired[2].linked);
  for (Fired const& fired : gFired) {
    EXPECT_EQ(fired.left, 4u);
    EXPECT_EQ(fired.right, 7u);
  }
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kLinkRecords), 1);
  EXPECT_EQ(link.get_Statistics()->Get(Link_Statistics::kUnlinkRecords), 1);
}

// ---- generic count and find

TEST(TwoTableLink, DirectionsOfPairsOfTables) {
  TwoTables tables;
  smart_ptr<Table> other = MakeTable(u"Other", 3);
  TestLink& link = *tables.link;
  I_Table* left = tables.left.get();
  I_Table* right = tables.right.get();
  EXPECT_EQ(link.GetDirection(left, right), kLinkDirection_LeftToRight);
  EXPECT_EQ(link.GetDirection(right, left), kLinkDirection_RightToLeft);
  EXPECT_EQ(link.GetDirection(left, other.get()), kLinkDirection_None);
  EXPECT_TRUE(link.get_IsBetween(right, left));
  EXPECT_FALSE(link.get_IsBetween(left, other.get()));
  EXPECT_EQ(link.get_OppositeTable(left).get(), right);
  EXPECT_EQ(link.get_OppositeTable(right).get(), left);
  EXPECT_FALSE(link.get_OppositeTable(other.get()));
  TestLink self(nullptr, 2, u"Self", left, left);
  EXPECT_EQ(self.GetDirection(other.get(), left), kLinkDirection_Recursive);
  EXPECT_EQ(self.GetDirection(left, other.get()), kLinkDirection_None);
  EXPECT_EQ(self.get_OppositeTable(left).get(), left);
}

TEST(TwoTableLink, CountAndFindDispatchByTheTablesAndCount) {
  TwoTables tables;
  smart_ptr<Table> other = MakeTable(u"Other", 3);
  TestLink& link = *tables.link;
  I_Table* left = tables.left.get();
  I_Table* right = tables.right.get();
  link.LinkRecords({1, 10});
  link.LinkRecords({1, 11});
  link.LinkRecords({2, 11});
  EXPECT_EQ(link.CountLinked(1, left, right, kFromParentToChild), 2u);
  EXPECT_EQ(link.CountLinked(11, right, left, kFromParentToChild), 2u);
  EXPECT_EQ(Ids(link.FindLinked(11, right, left, kFromParentToChild)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Ids(link.FindAllLinked(left, right, kFromParentToChild)), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(Ids(link.FindAllLinked(right, left, kFromParentToChild)), (std::vector<uint32_t>{1, 2}));

  Statistics const& counters = *link.get_Statistics();
  EXPECT_EQ(counters.Get(Link_Statistics::kCountLinked), 0);
  EXPECT_EQ(link.CountLinked(1, left, other.get(), kFromParentToChild), 0u);
  EXPECT_EQ(counters.Get(Link_Statistics::kCountLinked), 1);
  const int64_t finds = counters.Get(Link_Statistics::kFindLinked);
  EXPECT_FALSE(link.FindLinked(1, other.get(), left, kFromParentToChild));
  EXPECT_EQ(counters.Get(Link_Statistics::kFindLinked), finds + 1);
  link.FindExclusivelyLinked(1, left, right, kFromParentToChild);
  EXPECT_EQ(counters.Get(Link_Statistics::kFindExclusivelyLinked), 1);
  EXPECT_EQ(counters.Get(Link_Statistics::kFindLinked), finds + 2);
  EXPECT_EQ(ErrorOf([&] { link.CountLinked(1, nullptr, right, kFromParentToChild); }),
            ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { link.FindAllLinked(left, nullptr, kFromParentToChild); }),
            ERR_INTERNAL_INVALID_PARAMETER);
}

TEST(TwoTableLink, FindAsASetUnitesAndAnswersNullForNoPartners) {
  TwoTables tables;
  TestLink& link = *tables.link;
  for (int i = 0; i < 12; ++i) tables.right->AddRecord();
  link.LinkRecords({1, 10});
  link.LinkRecords({2, 11});
  link.LinkRecords({2, 10});
  smart_ptr<ArraySet> lefts(new ArraySet(3));
  for (uint32_t id : {1u, 2u, 3u}) lefts->Append(id);
  EXPECT_EQ(Ids(link.FindLinkedAsBitSet(MakeNewRowSet(lefts), tables.left.get(), tables.right.get(),
                                        kFromParentToChild)),
            (std::vector<uint32_t>{10, 11}));
  smart_ptr<ArraySet> alone(new ArraySet(1));
  alone->Append(5);
  EXPECT_FALSE(link.FindLinkedAsBitSet(MakeNewRowSet(alone), tables.left.get(), tables.right.get(),
                                       kFromParentToChild));
  EXPECT_FALSE(link.FindLinkedAsBitSet(nullptr, tables.left.get(), tables.right.get(), kFromParentToChild));
}

TEST(TwoTableLink, LinkingChecksTheRecordsAndTheDatabase) {
  TwoTables tables;
  TestLink& link = *tables.link;
  const uint32_t order = tables.left->AddRecord();
  const uint32_t line = tables.right->AddRecord();
  link.LinkRecords2(order, line);
  link.LinkRecords2(order, line);  // linked already: nothing more
  EXPECT_EQ(link.get_Count(), 1u);
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords2(order + 5, line); }), ERR_TABLE_RECORD_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords2(order, line + 5); }), ERR_TABLE_RECORD_NOT_FOUND);
  link.UnlinkRecords2(order, line);
  EXPECT_EQ(link.get_Count(), 0u);

  const uint32_t second = tables.right->AddRecord();
  smart_ptr<ArraySet> lines(new ArraySet(2));
  lines->Append(line);
  lines->Append(second);
  link.LinkRecords_RecToSet(order, MakeNewRowSet(lines));
  EXPECT_EQ(link.get_Count(), 2u);
  EXPECT_EQ(ErrorOf([&] { link.LinkRecords_RecToSet(order + 5, MakeNewRowSet(lines)); }),
            ERR_TABLE_RECORD_NOT_FOUND);
  link.LinkRecords_RecToSet(order, nullptr);
  EXPECT_EQ(link.get_Count(), 2u);
}

TEST(TwoTableLink, CopyingIntoALinkPairGoesThroughNewMiddleRecords) {
  TwoTables tables;
  smart_ptr<Table> middle = MakeTable(u"Middle", 3);
  TestLink& link = *tables.link;
  link.LinkRecords({1, 10});
  link.LinkRecords({1, 11});
  link.LinkRecords({2, 11});
  for (uint32_t i = 0; i < 2; ++i) tables.left->AddRecord();
  smart_ptr<TestLink> toMiddle(new TestLink(nullptr, 2, u"ToMiddle", tables.left.get(), middle.get()));
  smart_ptr<TestLink> fromRight(new TestLink(nullptr, 3, u"FromRight", tables.right.get(), middle.get()));
  link.CopyLinksTo(toMiddle.get(), fromRight.get());
  EXPECT_EQ(middle->get_RecordCount(), 3u);
  EXPECT_EQ(toMiddle->get_Count(), 3u);
  EXPECT_EQ(fromRight->get_Count(), 3u);
  for (uint32_t m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    std::vector<uint32_t> l = Ids(toMiddle->FindLinkedFromManyTo1(m));
    std::vector<uint32_t> r = Ids(fromRight->FindLinkedFromManyTo1(m));
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(link.get_IsLinked({l[0], r[0]}));
  }
  EXPECT_EQ(ErrorOf([&] { link.CopyLinksTo(fromRight.get(), toMiddle.get()); }),
            ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
  EXPECT_EQ(ErrorOf([&] { link.CopyLinksFrom(toMiddle.get(), fromRight.get()); }), ERR_FEATURE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace link_imp_test
}  // namespace tqr
