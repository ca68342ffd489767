// Finding tables by name and by alias: case rules of the database,
// connection-local names of temporary tables, and the warning of a miss.
#include "zkernel/catalog/tables/table_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/warnings_collector.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace table_lookup_test {
namespace {

class NumberedHandler : public I_ClientHandler {
 public:
  explicit NumberedHandler(uint32_t number) : mNumber(number) {}
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return kSchemaDefined; }
  uint32_t get_LanguageID() override { return 1; }
  uint32_t get_HandlerNumber() override { return mNumber; }

 private:
  uint32_t mNumber;
};

// The calling thread serves connection `id` (through `handler` when given)
// while it lives.
class AsConnection {
 public:
  AsConnection(uint32_t id, I_ClientHandler* handler) {
    GetClientContext()->ConnectionId = id;
    GetClientContext()->ClientHandler = handler;
  }
  ~AsConnection() { ClearCurrentClientContext(); }
  AsConnection(AsConnection const&) = delete;
  AsConnection& operator=(AsConnection const&) = delete;
};

// A database in memory holding tables of the names given, in that order.
struct Tables {
  explicit Tables(std::vector<std::u16string> const& names, bool caseSensitive = false)
      : database(new Database(kStorage_RAM, false)) {
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"lookup.zdb")));
    database->Create();
    database->put_IdentsCaseSensitive(caseSensitive);
    int32_t id = 100;
    for (auto const& name : names)
      list.AddItem(
          smart_ptr<I_Table>(new Table(database.get(), String(name.c_str()), ++id, kTableStorage_Separate)));
  }
  ~Tables() { list.Clear(); }
  I_Table* At(uint32_t position) const { return list.get_ItemAt(position).get(); }

  smart_ptr<Database> database;
  ArrayOfTables list;
};

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(ConnectionLocalNameTest, OnlyHashNamesTakeTheConnectionAndHandlerNumbers) {
  {
    AsConnection local(0, nullptr);
    EXPECT_EQ(Utf8(MakeConnectionLocalName(String(u"#t"))), "#t_0");
    EXPECT_EQ(Utf8(MakeConnectionLocalName(String(u"t"))), "t");
    EXPECT_EQ(Utf8(MakeConnectionLocalName(String())), "");
  }
  NumberedHandler handler(42);
  AsConnection served(7, &handler);
  EXPECT_EQ(Utf8(MakeConnectionLocalName(String(u"#tmp"))), "#tmp_7_42");
  EXPECT_EQ(Utf8(ToStoredTableName(String(u"#tmp"))), "#tmp_7_42");
  EXPECT_EQ(Utf8(ToStoredTableName(String(u"plain#"))), "plain#");
}

TEST(FindTableTest, FirstTableOfTheNameWinsWithoutRegardToCase) {
  Tables tables({u"Orders", u"Lines", u"orders"});
  test::WarningsCollector warnings;
  EXPECT_EQ(FindTable(tables.list, String(u"ORDERS")).get(), tables.At(1));
  EXPECT_EQ(FindTable(tables.list, String(u"lines")).get(), tables.At(2));
  EXPECT_TRUE(warnings.Entries().empty());
}

TEST(FindTableTest, CaseSensitiveDatabaseNeedsTheExactCase) {
  Tables tables({u"Orders", u"orders"}, true);
  test::WarningsCollector warnings;
  EXPECT_EQ(FindTable(tables.list, String(u"orders")).get(), tables.At(2));
  EXPECT_FALSE(FindTable(tables.list, String(u"ORDERS")));
  EXPECT_EQ(warnings.Entries(), std::vector<std::string>{"Get Table : No table with name ORDERS"});
}

TEST(FindTableTest, MissWarnsOnlyWhileWarningsAreOn) {
  Tables tables({u"Orders"});
  {
    test::WarningsCollector warnings;
    EXPECT_FALSE(FindTable(tables.list, String(u"Nope")));
    EXPECT_FALSE(FindTable(tables.list, String()));
    EXPECT_EQ(warnings.Entries(), (std::vector<std::string>{"Get Table : No table with name Nope",
                                                            "Get Table : No table with name "}));
  }
  test::WarningsCollector warnings;
  {
    StWarningsModeSaver quiet(0);
    EXPECT_FALSE(FindTable(tables.list, String(u"Nope")));
  }
  EXPECT_TRUE(warnings.Entries().empty());
}

TEST(FindTableTest, TemporaryNamesOfTwoConnectionsFindTwoTables) {
  Tables tables({u"#scratch_1", u"#scratch_2_9"});
  NumberedHandler handler(9);
  {
    AsConnection first(1, nullptr);
    EXPECT_EQ(FindTable(tables.list, String(u"#scratch")).get(), tables.At(1));
  }
  {
    AsConnection second(2, &handler);
    EXPECT_EQ(FindTable(tables.list, String(u"#scratch")).get(), tables.At(2));
  }
  AsConnection third(3, nullptr);
  StWarningsModeSaver quiet(0);
  EXPECT_FALSE(FindTable(tables.list, String(u"#scratch")));
}

TEST(FindTableOrAliasTest, AliasesAndOwnNamesFindTheirUse) {
  Tables tables({u"Orders", u"Lines"});
  ArrayOfTableOrAlias aliases;
  aliases.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(tables.At(1)), String(u"a"))));
  aliases.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(tables.At(1)), String(u"b"))));
  aliases.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(tables.At(2)))));
  aliases.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(tables.At(1)))));
  struct Case {
    char16_t const* name;
    I_Table* table;
    uint32_t position;
  } const cases[] = {
      {u"a", tables.At(1), 1},      {u"B", tables.At(1), 2}, {u"lines", tables.At(2), 3},
      {u"Orders", tables.At(1), 4}, {u"c", nullptr, 0},      {u"", nullptr, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(Utf8(String(c.name)));
    uint32_t position = 77;
    EXPECT_EQ(FindTableOrAlias(aliases, String(c.name), position).get(), c.table);
    EXPECT_EQ(position, c.position);
  }
  aliases.Clear();
}

TEST(FindTableOrAliasTest, CaseSensitiveDatabaseComparesAliasesExactly) {
  Tables tables({u"Orders"}, true);
  ArrayOfTableOrAlias aliases;
  aliases.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(tables.At(1)), String(u"a"))));
  uint32_t position = 5;
  EXPECT_FALSE(FindTableOrAlias(aliases, String(u"A"), position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(FindTableOrAlias(aliases, String(u"a"), position).get(), tables.At(1));
  EXPECT_EQ(position, 1u);
  aliases.Clear();
}

TEST(TableOrAliasTest, NameIsTheAliasElseTheTableNameAndJoinOperandResetsThePosition) {
  Tables tables({u"Orders"});
  smart_ptr<TableOrAlias> own(new TableOrAlias(smart_ptr<I_Table>(tables.At(1))));
  smart_ptr<TableOrAlias> aliased(new TableOrAlias(smart_ptr<I_Table>(tables.At(1)), String(u"o")));
  EXPECT_EQ(Utf8(own->get_Name()), "Orders");
  EXPECT_EQ(Utf8(aliased->get_Name()), "o");
  EXPECT_EQ(aliased->get_Position(), 0u);
  EXPECT_NE(aliased->QueryInterface(kIID_Unknown), nullptr);
  EXPECT_EQ(aliased->QueryInterface(kIID_TableEx), nullptr);

  aliased->put_Position(3);
  uint32_t const tableRefs = tables.At(1)->get_RefsCount();
  {
    JoinOperand operand(aliased, nullptr);
    EXPECT_EQ(aliased->get_Position(), 0u);
    EXPECT_EQ(operand.mTable.get(), tables.At(1));
    EXPECT_EQ(tables.At(1)->get_RefsCount(), tableRefs + 1);
    JoinOperand copy(operand);
    EXPECT_EQ(tables.At(1)->get_RefsCount(), tableRefs + 2);
    JoinOperand moved(std::move(copy));
    EXPECT_EQ(tables.At(1)->get_RefsCount(), tableRefs + 2);
  }
  EXPECT_EQ(tables.At(1)->get_RefsCount(), tableRefs);
}

}  // namespace
}  // namespace table_lookup_test
}  // namespace tqr
