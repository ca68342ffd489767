#include "zkernel/catalog/database/schema_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "named_objects.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::Named;
using test::Utf8;

template <class Face>
std::vector<std::string> NamesOf(SchemaListPtr<Face> const& list) {
  std::vector<std::string> names;
  for (uint32_t i = 1; i <= list->get_Count(); ++i)
    names.push_back(Utf8(SchemaObjectName(list->get_ItemAt(i).get())));
  return names;
}

using Names = std::vector<std::string>;

// The process's dump order and the thread's client handler, put back after.
class DumpOrder : public ::testing::Test {
 protected:
  ~DumpOrder() override {
    gDumpSortOrder = mSavedOrder;
    GetClientContext()->ClientHandler = nullptr;
  }
  void Order(EDumpSortOrder global) { gDumpSortOrder = global; }
  void Connect(EDumpSortOrder own) {
    mHandler.order = own;
    GetClientContext()->ClientHandler = &mHandler;
  }

  EDumpSortOrder const mSavedOrder = gDumpSortOrder;
  test::OrderHandler mHandler;
};

// A database on disk: its tables' storage tells their kind.
class TableLists : public DumpOrder {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "lists.zdb").c_str())));
    mDatabase->Create();
    // b and B may then both be tables.
    mDatabase->put_IdentsCaseSensitive(true);
  }
  void TearDown() override { mDatabase->Close(); }
  void Make(char16_t const* name, ETableKind kind) {
    mDatabase->CreateTable(String(name), kind, kStorage_Default, 0);
  }
  // A system table beside the schema's own.
  void AddSystem(char16_t const* name) { Make(name, kTblSystem); }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(TableLists, KindsChooseTheTablesOfEachList) {
  Order(kSchemaDefined);
  Make(u"b", kTblPermanent);
  Make(u"scratch", kTblTemporary);
  AddSystem(u"B");
  Make(u"a", kTblPermanent);
  EXPECT_EQ(NamesOf(GetPermanentTables(*mDatabase)), (Names{"b", "a"}));
  EXPECT_EQ(NamesOf(GetSystemTables(*mDatabase)), (Names{"B"}));
  EXPECT_EQ(NamesOf(GetPermanentAndSystemTables(*mDatabase)), (Names{"b", "B", "a"}));
  EXPECT_EQ(NamesOf(GetTablesForDump(*mDatabase)), (Names{"b", "B", "a"}));
  // Sorted by code unit: capitals first; the plain lists keep the database's order.
  Order(kSorted);
  EXPECT_EQ(NamesOf(GetTablesForDump(*mDatabase)), (Names{"B", "a", "b"}));
  EXPECT_EQ(NamesOf(GetPermanentTables(*mDatabase)), (Names{"b", "a"}));
  // A caller's own filter sees every table.
  auto const all = CollectTables(*mDatabase, [](I_Table&) { return true; });
  ASSERT_EQ(all->get_Count(), 4u);
  EXPECT_EQ(StorageKindOf(*all->get_ItemAt(2)), kTblTemporary);
}

// A database in memory holding objects of the other kinds.
class ObjectLists : public DumpOrder {
 protected:
  ObjectLists() : database(new Database(kStorage_RAM, false)) {
    for (auto [name, id] :
         {std::pair{u"b", 1}, std::pair{u"tmp", -1}, std::pair{u"B", 2}, std::pair{u"a", 3}}) {
      database->AddLink(smart_ptr<I_Link>(new test::NamedLink(name, id)));
      database->AddView(smart_ptr<I_View>(new Named<I_View>(name, id)));
      database->AddProcedure(smart_ptr<I_StoredProcedure>(new Named<I_StoredProcedure>(name, id)));
      database->AddTrigger(smart_ptr<I_Trigger>(new test::NamedTrigger(name, id)));
      database->AddUDF_Aggr(smart_ptr<I_UDF_Aggr>(new Named<I_UDF_Aggr>(name, id)));
    }
  }
  smart_ptr<Database> database;
};

TEST_F(ObjectLists, TemporaryObjectsAreLeftOutOfTheUserLists) {
  Order(kSorted);
  Connect(kSchemaDefined);
  EXPECT_EQ(NamesOf(GetUserLinks(*database)), (Names{"b", "B", "a"}));
  EXPECT_EQ(NamesOf(GetUserViews(*database)), (Names{"b", "B", "a"}));
  // Every procedure, trigger and aggregate counts, temporary or not.
  EXPECT_EQ(NamesOf(GetStoredProcedures(*database)), (Names{"b", "tmp", "B", "a"}));
  EXPECT_EQ(NamesOf(GetTriggers(*database)), (Names{"b", "tmp", "B", "a"}));
  EXPECT_EQ(NamesOf(GetUDFAggregates(*database)), (Names{"b", "tmp", "B", "a"}));
}

TEST_F(ObjectLists, TheCallersOrderDecidesWhetherDumpListsAreSorted) {
  struct Case {
    char const* label;
    EDumpSortOrder global;
    bool handler;
    EDumpSortOrder own;
    bool sorted;
  };
  std::vector<Case> const cases = {
      {"global sorted, no handler", kSorted, false, kSchemaDefined, true},
      {"global schema order, no handler", kSchemaDefined, false, kSorted, false},
      {"handler's schema order wins", kSorted, true, kSchemaDefined, false},
      {"handler's sorted order wins", kSchemaDefined, true, kSorted, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    Order(c.global);
    if (c.handler)
      Connect(c.own);
    else
      GetClientContext()->ClientHandler = nullptr;
    Names const users = c.sorted ? Names{"B", "a", "b"} : Names{"b", "B", "a"};
    Names const every = c.sorted ? Names{"B", "a", "b", "tmp"} : Names{"b", "tmp", "B", "a"};
    EXPECT_EQ(NamesOf(GetLinksForDump(*database)), users);
    EXPECT_EQ(NamesOf(GetViewsForDump(*database)), users);
    EXPECT_EQ(NamesOf(GetStoredProceduresForDump(*database)), every);
    EXPECT_EQ(NamesOf(GetUDFAggregatesForDump(*database)), every);
    // Triggers have no sorted form.
    EXPECT_EQ(NamesOf(GetTriggers(*database)), (Names{"b", "tmp", "B", "a"}));
  }
}

TEST_F(ObjectLists, IndexStylesAndTheSortingBuilder) {
  Order(kSorted);
  EXPECT_EQ(GetUserIndexStyles(*database)->get_Count(), 0u);
  std::function<SchemaListPtr<I_Link>(I_DatabaseEx&)> const everyLink = [](I_DatabaseEx& d) {
    return CollectLinks(d, nullptr);
  };
  EXPECT_EQ(NamesOf(SortForDump(everyLink, *database)), (Names{"B", "a", "b", "tmp"}));
  Order(kSchemaDefined);
  EXPECT_EQ(NamesOf(SortForDump(everyLink, *database)), (Names{"b", "tmp", "B", "a"}));
}

}  // namespace
}  // namespace tqr
