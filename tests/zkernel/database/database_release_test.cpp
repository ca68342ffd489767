// What a database lets go of when it is destroyed: the tables and links the
// stored schema or a running program made leave it and forget it, so that a
// table still held elsewhere never reaches a database that is gone; the
// tables declared in code before the first open stay with the program.

#include "database_on_disk.h"

namespace tqr {
namespace {

using test::AddLongs;
using test::Native;

class DatabaseRelease : public test::DatabaseOnDisk {};

TEST_P(DatabaseRelease, TablesNotDeclaredInCodeForgetTheDestroyedDatabase) {
  smart_ptr<I_Table> made;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    made = MakeTable(*database, u"made", {u"n"});
    AddLongs(made, {1});
    EXPECT_EQ(Native(made).get_DatabaseEx(), static_cast<I_DatabaseEx*>(database.get()));
    database->Close();
  }
  ASSERT_TRUE(made);
  EXPECT_EQ(Native(made).get_DatabaseEx(), nullptr) << "made while the database was open";
  EXPECT_FALSE(Native(made).get_Database());

  smart_ptr<I_Table> loaded;
  {
    smart_ptr<Database> database = OnDisk();
    database->Open();
    loaded = database->get_Table(String(u"made"));
    ASSERT_TRUE(loaded);
    // Destroyed while open: the close comes first, then the release.
  }
  EXPECT_EQ(Native(loaded).get_DatabaseEx(), nullptr) << "made from the stored schema";
}

TEST_P(DatabaseRelease, TablesDeclaredInCodeStayWithTheDatabaseUntilItGoes) {
  smart_ptr<Database> database = OnDisk();
  smart_ptr<I_Table> declared = MakeTable(*database, u"declared", {u"n"});
  database->Create();
  smart_ptr<I_Table> made = MakeTable(*database, u"made", {u"n"});
  database->Close();
  database->ReleaseDynamicObjects();
  EXPECT_EQ(Native(declared).get_DatabaseEx(), static_cast<I_DatabaseEx*>(database.get()));
  EXPECT_TRUE(database->get_Table(String(u"declared")));
  EXPECT_EQ(Native(made).get_DatabaseEx(), nullptr);
  EXPECT_EQ(database->get_TableCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseRelease, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
