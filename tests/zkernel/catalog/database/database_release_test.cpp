// What a database lets go of when it is destroyed: the tables and links the
// stored schema or a running program made leave it and forget it, so that a
// table still held elsewhere never reaches a database that is gone; the
// tables declared in code before the first open stay with the program.

#include <algorithm>
#include <vector>

#include "database_on_disk.h"
#include "zkernel/access/indexes/index_imp.h"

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

// The indexes of the database's list, in list order.
std::vector<I_Index*> IndexesOf(Database const& database) {
  std::vector<I_Index*> indexes;
  ArrayOfIndexes const* list = database.get_Indexes();
  for (uint32_t i = 1; list && i <= list->get_Count(); ++i) indexes.push_back(list->get_ItemAt(i).get());
  return indexes;
}

TEST_P(DatabaseRelease, OnlyIndexesFlaggedForRemovalLeaveTheIndexListAtTheTeardown) {
  smart_ptr<Database> database = OnDisk();
  smart_ptr<I_Table> declared =
      database->CreateTable(String(u"declared"), kTblPermanent, kStorage_Default, 0);
  for (char16_t const* name : {u"a", u"b", u"c"})
    declared->CreateField(String(name), kTypeLong, kFieldFlagIndexed, nullptr);
  database->Create();
  std::vector<I_Index*> const before = IndexesOf(*database);
  ASSERT_GE(before.size(), 3u);
  // Flagged: the first and the last, so that a removal that skips the
  // entry moving up into a freed place shows.
  std::vector<smart_ptr<I_Index>> const flagged = {smart_ptr<I_Index>(before.front()),
                                                   smart_ptr<I_Index>(before.back())};
  for (smart_ptr<I_Index> const& index : flagged) {
    auto* paged = dynamic_cast<Index_Imp*>(index.get());
    ASSERT_TRUE(paged);
    EXPECT_FALSE(paged->get_RemoveOnClose()) << "an index is made unflagged";
    paged->put_RemoveOnClose(true);
  }
  database->Close();
  database->ReleaseDynamicObjects();
  std::vector<I_Index*> const after = IndexesOf(*database);
  EXPECT_EQ(after.size(), before.size() - 2);
  for (I_Index* index : before) {
    bool const isFlagged = index == before.front() || index == before.back();
    EXPECT_EQ(std::count(after.begin(), after.end(), index), isFlagged ? 0 : 1)
        << "index " << index->get_IndexFileName().getBufferUtf8();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseRelease, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
