// Which tables belong to the program and which to the stored schema: a
// table made while its database is closed is declared in code and stays
// with the database object at destruction, whenever it was made; a table
// made while the database is open, or read from the schema, leaves it, and
// is not taken for a declared one when the database opens again.

#include "database_on_disk.h"

namespace tqr {
namespace {

using test::Native;

class DatabaseStaticTables : public test::DatabaseOnDisk {};

TEST_P(DatabaseStaticTables, ATableMadeWhileTheDatabaseIsClosedAgainStaysAtRelease) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> made = MakeTable(*database, u"made", {u"n"});
  database->Close();
  smart_ptr<I_Table> declared = MakeTable(*database, u"declared", {u"n"});
  EXPECT_FALSE(Native(made).get_IsStatic());
  EXPECT_TRUE(Native(declared).get_IsStatic());
  database->ReleaseDynamicObjects();
  EXPECT_EQ(Native(declared).get_DatabaseEx(), static_cast<I_DatabaseEx*>(database.get()));
  EXPECT_EQ(Native(made).get_DatabaseEx(), nullptr);
  ASSERT_EQ(database->get_TableCount(), 1u);
  EXPECT_TRUE(database->get_Table(String(u"declared")));
}

TEST_P(DatabaseStaticTables, TablesOfAnEarlierOpenDoNotMakeTheReopenedDatabaseStatic) {
  smart_ptr<Database> database = OnDisk();
  database->Create();
  smart_ptr<I_Table> made = MakeTable(*database, u"made", {u"n"});
  test::AddLongs(made, {7});
  database->Close();
  database->Open();
  EXPECT_FALSE(database->get_IsStatic()) << "no table was declared in code";
  smart_ptr<I_Table> again = database->get_Table(String(u"made"));
  ASSERT_TRUE(again);
  EXPECT_EQ(Native(again).get_RecordCount(), 1u);
  EXPECT_FALSE(Native(again).get_IsStatic());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseStaticTables, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
