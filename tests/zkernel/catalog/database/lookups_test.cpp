#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database_stand_ins.h"
#include "support/index_stand_in.h"
#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::Named;
using test::Utf8;

class FakeLinkBase : public test::FakeLink, public test::Identity {
 public:
  using Identity::Identity;
};

smart_ptr<I_Index> MakeIndex() {
  IndexCreation creation;
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  return smart_ptr<I_Index>(new test::IndexStandIn(creation));
}

using Warnings = test::WarningsCollector;

// A database with one object of every kind, each named after its kind.
struct Filled {
  Filled() : database(new Database(kStorage_RAM, false)) {
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"shop.zdb")));
    database->AddTable(smart_ptr<I_Table>(new test::NamedTable(u"Orders", 1)), false);
    database->AddLink(smart_ptr<I_Link>(new test::NamedLink(u"OrderLines", 1)));
    database->AddKeyValue(smart_ptr<I_KeyValue>(new test::NamedKeyValue(u"Cache", 1)));
    database->AddType(smart_ptr<I_Type>(new test::NamedType(u"Colour", 1)));
    database->AddSequence(smart_ptr<Sequence>(new test::NamedSequence(u"Numbers", 1)));
    database->AddProcedure(smart_ptr<I_StoredProcedure>(new Named<I_StoredProcedure>(u"Refill", 1)));
    database->AddTrigger(smart_ptr<I_Trigger>(new test::NamedTrigger(u"OnStart", 1)));
    database->AddView(smart_ptr<I_View>(new Named<I_View>(u"Open", 1)));
    database->AddUDF_Aggr(smart_ptr<I_UDF_Aggr>(new Named<I_UDF_Aggr>(u"Median", 1)));
  }
  smart_ptr<Database> database;
};

struct LookupCase {
  char const* name;
  std::function<bool(Database&)> found;
  bool hit;             // the look-up answers an object
  char const* warning;  // empty: nothing logged
};

class Lookups : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookups, AnswerNullAndWarnWithTheExactText) {
  Filled filled;
  Warnings warnings;
  bool found = false;
  EXPECT_NO_THROW(found = GetParam().found(*filled.database));
  std::string const expected = GetParam().warning;
  EXPECT_EQ(found, GetParam().hit);
  std::vector<std::string> want;
  if (!expected.empty()) want.push_back(expected);
  EXPECT_EQ(warnings.Entries(), want);
}

bool Some(auto const& object) {
  return static_cast<bool>(object);
}

INSTANTIATE_TEST_SUITE_P(
    Database, Lookups,
    ::testing::Values(
        LookupCase{"SequenceAtZero", [](Database& d) { return Some(d.get_Sequence(0u)); }, false,
                   "Get Sequence : No Sequence with index 0 in shop.zdb."},
        LookupCase{"SequenceFirst", [](Database& d) { return Some(d.get_Sequence(1u)); }, true, ""},
        LookupCase{"SequencePastEnd", [](Database& d) { return Some(d.get_Sequence(2u)); }, false,
                   "Get Sequence : No Sequence with index 2 in shop.zdb."},
        LookupCase{"SequenceByName", [](Database& d) { return Some(d.get_Sequence(String(u"Other"))); },
                   false, "Get Sequence : No Sequence with name Other in shop.zdb."},
        LookupCase{"SequenceByNegativeId", [](Database& d) { return Some(d.GetSequenceByID(-4)); }, false,
                   "Get Sequence : No Sequence with ID -4 in shop.zdb."},
        LookupCase{"ProcedureByPosition", [](Database& d) { return Some(d.get_Procedure(3u)); }, false,
                   "Get SP : No SP with index 3 in shop.zdb."},
        LookupCase{"ProcedureByName", [](Database& d) { return Some(d.get_Procedure(String(u"x"))); }, false,
                   "Get SP : No SP with name x in shop.zdb."},
        LookupCase{"ProcedureById", [](Database& d) { return Some(d.GetProcedureByID(1)); }, true, ""},
        LookupCase{"TriggerByPosition", [](Database& d) { return Some(d.get_Trigger(2u)); }, false,
                   "Get Trigger : No trigger with index 2 in shop.zdb."},
        LookupCase{"TriggerById", [](Database& d) { return Some(d.GetTriggerByID(2)); }, false,
                   "Get Trigger : No trigger with ID 2 in shop.zdb."},
        LookupCase{"TriggerByName", [](Database& d) { return Some(d.get_Trigger(String(u"onstart"))); }, true,
                   ""},
        LookupCase{"ViewByName", [](Database& d) { return Some(d.get_View(String(u"Closed"))); }, false,
                   "Get View : No view with name Closed in shop.zdb."},
        LookupCase{"ViewById", [](Database& d) { return Some(d.GetViewByID(7)); }, false,
                   "Get View : No view with ID 7 in shop.zdb."},
        LookupCase{"AggregateByPosition", [](Database& d) { return Some(d.get_UDF_Aggr(0u)); }, false,
                   "Get UDF_Aggr : No UDF_Aggr with index 0 in shop.zdb."},
        LookupCase{"AggregateByName", [](Database& d) { return Some(d.get_UDF_Aggr(String(u"Mode"))); },
                   false, "Get UDF_Aggr : No UDF_Aggr with name Mode in shop.zdb."},
        LookupCase{"TypeByPosition", [](Database& d) { return Some(d.get_Type(5u)); }, false,
                   "Get Type : No type with index 5 in shop.zdb."},
        LookupCase{"TypeByName", [](Database& d) { return Some(d.get_Type(String(u"Size"))); }, false,
                   "Get Type : No type with name Size in shop.zdb."},
        LookupCase{"TypeById", [](Database& d) { return Some(d.GetTypeByID(-1)); }, false,
                   "Get Type : No type with ID -1 in shop.zdb."},
        LookupCase{"KeyValueByPosition", [](Database& d) { return Some(d.get_KeyValue(2u)); }, false,
                   "Get KeyValue : No KeyValue at 2 in shop.zdb."},
        LookupCase{"KeyValueByName", [](Database& d) { return Some(d.get_KeyValue(String(u"Store"))); },
                   false, "Get KeyValue : No KeyValue with name Store in shop.zdb."},
        LookupCase{"KeyValueById", [](Database& d) { return Some(d.GetKeyValueByID(3)); }, false,
                   "GetKeyValueByID() : No KeyValue with ID 3 in shop.zdb."},
        LookupCase{"LinkByPosition", [](Database& d) { return Some(d.get_Link(2u)); }, false,
                   "Get Link : No link at 2 in shop.zdb."},
        LookupCase{"LinkById", [](Database& d) { return Some(d.GetLinkByID(9)); }, false,
                   "Get Link : No link with ID 9 in shop.zdb."},
        LookupCase{"LinkByName", [](Database& d) { return Some(d.get_Link(String(u"Nowhere"))); }, false, ""},
        LookupCase{"TableByPosition", [](Database& d) { return Some(d.get_Table(0u)); }, false,
                   "Get Table : No table with index 0 in shop.zdb."},
        LookupCase{"TableByName", [](Database& d) { return Some(d.get_Table(String(u"Items"))); }, false,
                   "Get Table : No table with name Items in shop.zdb."},
        LookupCase{"TableById", [](Database& d) { return Some(d.GetTableByID(2)); }, false, ""},
        LookupCase{"TableByIdFound", [](Database& d) { return Some(d.GetTableByID(1)); }, true, ""}),
    [](::testing::TestParamInfo<LookupCase> const& row) { return std::string(row.param.name); });

// A link that notes whether the engine lock was held when its identifier was read.
class WatchedLink final : public FakeLinkBase {
 public:
  using FakeLinkBase::FakeLinkBase;
  int32_t get_ObjectID() const override {
    lockedWhenAsked = gIsGlobalLockTaken.Get();
    return mId;
  }
  mutable bool lockedWhenAsked = false;
};

TEST(Lookups, PublicLookupsHoldTheEngineLock) {
  Filled filled;
  auto* watched = new WatchedLink(u"watched", 5);
  filled.database->AddLink(smart_ptr<I_Link>(watched));
  ASSERT_FALSE(gIsGlobalLockTaken.Get());
  EXPECT_EQ(filled.database->GetLinkByID(5).get(), static_cast<I_Link*>(watched));
  EXPECT_TRUE(watched->lockedWhenAsked);
  EXPECT_FALSE(gIsGlobalLockTaken.Get()) << "the lock is given back";
}

TEST(Lookups, WarningsModeOffLogsNothing) {
  Filled filled;
  ASSERT_EQ(gWarningsMode.Get(), 0) << "the test program runs with warnings off";
  EXPECT_FALSE(filled.database->get_Sequence(0u));
  EXPECT_FALSE(filled.database->get_View(String(u"none")));
}

TEST(Lookups, LinkByNameIsTheOneFoundSilently) {
  Filled filled;
  Warnings warnings;
  EXPECT_FALSE(filled.database->get_Link(String(u"Nowhere")));
  EXPECT_TRUE(warnings.Entries().empty()) << "links by name give no warning of their own";
}

TEST(Lookups, SystemLinksAndIndexesAreLeftOut) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"sys.zdb")));
  database->Create();
  static_cast<Schema_InMemory*>(database->get_Schema().get())->put_SystemCounts(1, 2);
  std::vector<test::NamedLink*> links;
  for (char16_t const* name : {u"sys1", u"sys2", u"mine", u"yours"}) {
    links.push_back(new test::NamedLink(name, static_cast<int32_t>(links.size()) + 1));
    database->AddLink(smart_ptr<I_Link>(links.back()));
  }
  database->AddIndex(MakeIndex());
  database->AddIndex(MakeIndex());
  EXPECT_EQ(database->get_LinkCount(), 2u);
  EXPECT_EQ(database->get_IndexCount(), 1u);
  EXPECT_EQ(database->get_Link(1u).get(), static_cast<I_Link*>(links[2]));
  EXPECT_EQ(database->get_Link(2u).get(), static_cast<I_Link*>(links[3]));
  EXPECT_FALSE(database->get_Link(3u));
  EXPECT_FALSE(database->get_Link(0u));
  database->Close();
}

TEST(Lookups, IdentifiersFollowTheCaseRule) {
  Filled filled;
  Database& database = *filled.database;
  EXPECT_TRUE(database.get_KeyValue(String(u"CACHE")));
  EXPECT_TRUE(database.FindTable(String(u"orders")));
  database.put_IdentsCaseSensitive(true);
  EXPECT_TRUE(database.get_KeyValue(String(u"CACHE"))) << "key-values never tell case apart";
  EXPECT_TRUE(database.get_Sequence(String(u"NUMBERS"))) << "nor do sequences";
  EXPECT_TRUE(database.get_Procedure(String(u"REFILL"))) << "nor do stored procedures";
  EXPECT_FALSE(database.FindTable(String(u"orders")));
  EXPECT_FALSE(database.get_Trigger(String(u"onstart")));
  EXPECT_TRUE(database.FindTable(String(u"Orders")));
  database.put_IdentsCaseSensitive(false);
  EXPECT_TRUE(database.get_View(String(u"OPEN")));
}

TEST(Lookups, LookupsAddAReferenceAndFindTableDoesNot) {
  Filled filled;
  I_Table* table = filled.database->FindTable(1u);
  ASSERT_NE(table, nullptr);
  uint32_t const held = table->get_RefsCount();
  {
    smart_ptr<I_Table> counted = filled.database->get_Table(String(u"Orders"));
    EXPECT_EQ(table->get_RefsCount(), held + 1);
  }
  EXPECT_EQ(table->get_RefsCount(), held);
}

TEST(Registration, AddingTwiceChangesNothing) {
  Filled filled;
  Database& database = *filled.database;
  smart_ptr<I_View> view = database.get_View(1u);
  database.AddView(view);
  EXPECT_EQ(database.get_ViewCount(), 1u);
  smart_ptr<I_Link> link = database.get_Link(1u);
  database.AddLink(link);
  EXPECT_EQ(database.get_LinkCount(), 1u);
}

TEST(Registration, RemovingKeepsTheOrderAndForgetsTheName) {
  Filled filled;
  Database& database = *filled.database;
  smart_ptr<I_KeyValue> second(new test::NamedKeyValue(u"Second", 2));
  smart_ptr<I_KeyValue> third(new test::NamedKeyValue(u"Third", 3));
  database.AddKeyValue(second);
  database.AddKeyValue(third);
  database.RemoveKeyValue(second.get());
  EXPECT_EQ(database.get_KeyValueCount(), 2u);
  EXPECT_EQ(database.get_KeyValue(2u).get(), third.get());
  EXPECT_FALSE(database.get_KeyValue(String(u"Second")));
  database.RemoveKeyValue(second.get());  // no longer there: nothing happens
  EXPECT_EQ(database.get_KeyValueCount(), 2u);
}

TEST(Registration, RemovingAnObjectLeavesAnotherOnesNameAlone) {
  Filled filled;
  Database& database = *filled.database;
  smart_ptr<I_Link> old(new test::NamedLink(u"Pair", 2));
  smart_ptr<I_Link> fresh(new test::NamedLink(u"Pair", 3));
  database.AddLink(old);
  database.AddLink(fresh);  // now the name leads to the fresh link
  database.RemoveLink(old.get());
  EXPECT_EQ(database.get_Link(String(u"Pair")).get(), fresh.get());
}

TEST(Registration, RenameTypeNeedsItsCurrentNameInTheMap) {
  Filled filled;
  Database& database = *filled.database;
  auto* raw = new test::NamedType(u"Shade", 2);
  smart_ptr<I_Type> shade(raw);
  database.AddType(shade);
  raw->Rename(u"Tint");  // the type's name is not the one in the map any more
  database.RenameType(shade.get(), String(u"Hue"));
  EXPECT_EQ(database.get_Type(String(u"Shade")).get(), shade.get());
  EXPECT_FALSE(database.get_Type(String(u"Hue")));
}

TEST(Registration, RenameMovesTheNameInTheMap) {
  Filled filled;
  Database& database = *filled.database;
  auto* raw = new Named<I_View>(u"Old", 2);
  smart_ptr<I_View> view(raw);
  database.AddView(view);
  database.RenameView(view.get(), String(u"New"));
  EXPECT_EQ(database.get_View(String(u"New")).get(), view.get());
  EXPECT_FALSE(database.get_View(String(u"Old")));
}

TEST(Registration, RenameLinkAlwaysEntersTheNewName) {
  Filled filled;
  Database& database = *filled.database;
  auto* raw = new test::NamedLink(u"", 2);
  smart_ptr<I_Link> link(raw);
  database.AddLink(link);
  database.RenameLink(link.get(), String(u"Fresh"));
  EXPECT_EQ(database.get_Link(String(u"Fresh")).get(), link.get());
}

TEST(Registration, AddTypeKeepsAnotherTypesName) {
  Filled filled;
  Database& database = *filled.database;
  smart_ptr<I_Type> first = database.get_Type(String(u"Colour"));
  smart_ptr<I_Type> twin(new test::NamedType(u"Colour", 5));
  database.AddType(twin);
  EXPECT_EQ(database.get_TypeCount(), 2u);
  EXPECT_EQ(database.get_Type(String(u"Colour")).get(), twin.get())
      << "the map holds another type under the name, so the new one enters it";
  database.AddType(twin);
  EXPECT_EQ(database.get_TypeCount(), 2u);
}

TEST(Registration, IndexesAreAppendedWithoutTestAndRemoved) {
  Filled filled;
  Database& database = *filled.database;
  smart_ptr<I_Index> index = MakeIndex();
  database.AddIndex(index);
  database.AddIndex(index);
  EXPECT_EQ(database.get_IndexCount(), 2u);
  database.RemoveIndex(index.get());
  EXPECT_EQ(database.get_IndexCount(), 1u);
}

}  // namespace
}  // namespace tqr
