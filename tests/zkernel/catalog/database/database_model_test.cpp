// The static model: tables and links declared in code before a database is
// created or opened get their files and schema items, take the stored ones
// at open, and must be among them; stored objects missing among them are
// reported.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "database_on_disk.h"
#include "support/fake_schema.h"
#include "support/stub_trigger.h"
#include "zkernel/catalog/database/database_engines.h"
#include "zkernel/catalog/schema/schema_catalogue.h"
#include "zkernel/catalog/schema/schema_on_sys_tables.h"
#include "zkernel/faces/schema/trigger_kinds.h"

namespace tqr {
namespace database_model_test {
namespace {

using test::AddLongs;
using test::ErrorOf;
using test::Native;

class DatabaseModel : public test::DatabaseOnDisk {};

TEST_P(DatabaseModel, StoredObjectsMissingAmongTheDeclaredOnesAreReported) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    MakeTable(*database, u"declared", {u"n"});
    MakeTable(*database, u"undeclared", {u"n"});
    database->Close();
  }
  for (bool declares : {false, true}) {
    SCOPED_TRACE(declares ? "with declarations" : "without declarations");
    smart_ptr<Database> database = OnDisk();
    if (declares) MakeTable(*database, u"declared", {u"n"});
    std::vector<std::string> warnings;
    {
      test::WarningsCollector collector;
      database->Open();
      warnings = collector.Entries();
    }
    int missed = 0;
    for (std::string const& line : warnings)
      if (line.find("Static model") != std::string::npos &&
          line.find("undeclared was missed in static-way definitions.") != std::string::npos)
        ++missed;
    EXPECT_EQ(missed, declares ? 1 : 0);
    EXPECT_EQ(database->get_TableCount(), 2u);
    database->Close();
  }
}

TEST_P(DatabaseModel, TablesDeclaredInCodeGetTheirFilesAtCreationAndTheirItemsAtOpen) {
  {
    smart_ptr<Database> database = OnDisk();
    smart_ptr<I_Table> first = MakeTable(*database, u"first", {u"n"});
    smart_ptr<I_Table> second = MakeTable(*database, u"second", {u"n"});
    database->Create();
    EXPECT_EQ(Native(first).get_ID(), 3) << "clear of the IDs of the schema's own tables";
    EXPECT_EQ(Native(second).get_ID(), 4);
    AddLongs(first, {7});
    AddLongs(second, {8});
    database->Close();
  }
  // Declared again, in the other order: each takes its stored item, ID and files.
  smart_ptr<Database> database = OnDisk();
  smart_ptr<I_Table> second = MakeTable(*database, u"second", {u"n"});
  smart_ptr<I_Table> first = MakeTable(*database, u"first", {u"n"});
  database->Open();
  EXPECT_EQ(database->get_TableCount(), 2u);
  for (auto const& [table, value] : {std::pair{first, 7}, std::pair{second, 8}}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(table->get_Field(1)->get_Value()->get_Long(), value);
  }
  EXPECT_EQ(Native(first).get_ID(), 3);
  database->Close();
}

// Two tables and a one-to-many binary link between them, declared in code.
smart_ptr<I_Link> DeclareLink(Database& database, char16_t const* name) {
  smart_ptr<I_Table> left = database.get_Table(String(u"lefts"));
  smart_ptr<I_Table> right = database.get_Table(String(u"rights"));
  smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
      smart_ptr<I_Unknown>(left.get()), smart_ptr<I_Unknown>(right.get()), kLinkSide_One, kLinkSide_Many,
      kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
  return database.CreateLink(String(name), kLink_BinaryLink,
                             smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())),
                             false, 0);
}

TEST_P(DatabaseModel, ALinkDeclaredInCodeMustBeInTheStoredSchema) {
  {
    smart_ptr<Database> database = OnDisk();
    MakeTable(*database, u"lefts", {u"n"});
    MakeTable(*database, u"rights", {u"n"});
    smart_ptr<I_Link> link = DeclareLink(*database, u"owns");
    database->Create();
    AddLongs(database->get_Table(String(u"lefts")), {1});
    AddLongs(database->get_Table(String(u"rights")), {1});
    dynamic_cast<I_LinkEx&>(*link).LinkRecords({1, 1});
    database->Close();
  }
  for (char16_t const* name : {u"owns", u"other"}) {
    SCOPED_TRACE(String(name).getBufferUtf8());
    smart_ptr<Database> database = OnDisk();
    MakeTable(*database, u"lefts", {u"n"});
    MakeTable(*database, u"rights", {u"n"});
    smart_ptr<I_Link> link = DeclareLink(*database, name);
    bool const stored = String(name) == String(u"owns");
    EXPECT_EQ(ErrorOf([&] { database->Open(); }), stored ? 0u : uint32_t{ERR_LINK_NOT_FOUND});
    EXPECT_EQ(database->get_IsOpen(), stored);
    if (stored) {
      EXPECT_TRUE(dynamic_cast<I_LinkEx&>(*link).get_IsLinked({1, 1}))
          << "the declared link has the stored pairs";
      database->Close();
    }
  }
}

// Table IDs go on above the largest stored one, whatever its place in the
// list, and after the two system tables when no user table is stored.
TEST_P(DatabaseModel, TableIdsContinueAboveTheLargestStoredOne) {
  struct Case {
    char const* name;
    std::vector<char16_t const*> made;
    std::vector<char16_t const*> dropped;
  };
  for (Case const& c : {Case{"no user table", {}, {}},
                        Case{"a gap between the stored ones", {u"a", u"b", u"c", u"d"}, {u"b", u"c"}},
                        Case{"the largest dropped", {u"a", u"b", u"c"}, {u"c"}}}) {
    SCOPED_TRACE(c.name);
    for (auto const& entry : std::filesystem::directory_iterator(mFolder / ""))
      std::filesystem::remove_all(entry.path());
    int32_t largest = 0;
    {
      smart_ptr<Database> database = OnDisk();
      database->Create();
      for (char16_t const* name : c.made) MakeTable(*database, name, {u"n"});
      for (char16_t const* name : c.dropped) database->DropTable(database->get_Table(String(name)));
      for (uint32_t i = 1; i <= database->get_TableCount(); ++i)
        largest = std::max(largest, Native(database->get_Table(i)).get_ID());
      database->Close();
    }
    smart_ptr<Database> database = OnDisk();
    database->Open();
    EXPECT_EQ(database->PeekNextTableID(false), c.made.empty() ? 3 : largest + 1);
    database->Close();
  }
}

// A trigger as the SQL layer's factory makes it from a stored item.
class StoredTrigger final : public test::StubTrigger {
 public:
  explicit StoredTrigger(String const& name)
      : StubTrigger(name, kTriggeredTime_After, kTriggerEvent_DDL_Create, kTriggeringObject_Database) {}
};

// The database's stored triggers come back through the SQL layer's factory;
// without one they are left unloaded, and their IDs stay taken either way.
TEST_P(DatabaseModel, StoredTriggersComeBackThroughTheFactoryOnly) {
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    Schema_OnSysTables& store = dynamic_cast<SysTablesSchema&>(*database->get_Schema()).get_Store();
    for (auto const& [id, name] : {std::pair{4, u"audit"}, std::pair{9, u"stamp"}}) {
      uint32_t const item = store.AddObject(ESchemaKind::kTrigger, kDatabaseItem);
      String const text(name);
      store.PutLong(item, *CatalogueRowOfId(-1501), id, false);
      store.PutString(item, *CatalogueRowOfId(-1504), &text, false);
    }
    database->Close();
  }
  struct EnginesInPlace {
    DatabaseEngines saved = GetDatabaseEngines();
    ~EnginesInPlace() { GetDatabaseEngines() = saved; }
  } const restore;
  std::vector<std::string> made;
  for (bool factory : {false, true}) {
    SCOPED_TRACE(factory ? "with a factory" : "without one");
    made.clear();
    if (factory)
      GetDatabaseEngines().mCreateTrigger = [&](I_DatabaseEx&, int32_t id, String const& name) {
        made.push_back(std::to_string(id) + " " + name.getBufferUtf8());
        return smart_ptr<I_Trigger>(new StoredTrigger(name));
      };
    smart_ptr<Database> database = OnDisk();
    database->Open();
    EXPECT_EQ(made, factory ? (std::vector<std::string>{"4 audit", "9 stamp"}) : std::vector<std::string>{});
    EXPECT_EQ(database->get_TriggerCount(), factory ? 2u : 0u);
    EXPECT_EQ(database->GetNextTriggerID(), 10) << "above every stored ID";
    database->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseModel, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace database_model_test
}  // namespace tqr
