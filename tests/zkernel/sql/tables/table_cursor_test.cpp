// What SQL cannot reach of a SELECT over a table: the cursor it leaves holds
// its table against a drop and locks the records it shows, by its lock type,
// until it goes.

#include <gtest/gtest.h>

#include <string>

#include "support/error_of.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/sql/sessions/sql_statement.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {
namespace {

using zsql::ELockType;

class TableCursorTest : public SqlSessionTest {
 protected:
  smart_ptr<zsql::I_Cursor> Select(char16_t const* text, ELockType lock,
                                   zsql::ECursorLocation location = zsql::kCursor_Server) const {
    return mSql->SqlSelect(String(text), location, lock, zsql::kDirection_Random);
  }
};

TEST_F(TableCursorTest, ATableACursorReadsIsDroppedOnlyOnceTheCursorIsReleased) {
  smart_ptr<I_Table> table = MakeTable(u"t", {1, 2, 3});
  smart_ptr<zsql::I_Cursor> cursor = Select(u"SELECT n FROM t WHERE n > 1", zsql::kLock_NoLocks);
  ASSERT_EQ(cursor->get_RecordCount(), 2u);
  try {
    Kernel().DropTable(table);
    FAIL() << "the table was dropped under its cursor";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), 0x70508u);
    EXPECT_STREQ(error.what(), "The table \"t\" is used by some cursor.");
  }
  EXPECT_NE(Kernel().FindTable(String(u"t")), nullptr);
  cursor = nullptr;
  EXPECT_EQ(ErrorOf([&] { Kernel().DropTable(table); }), 0u);
  EXPECT_EQ(Kernel().FindTable(String(u"t")), nullptr);
}

// A second cursor over the same records, after a first one that keeps them:
// read locks share, a write lock excludes; a client cursor never locks for
// writing.
TEST_F(TableCursorTest, CursorsLockTheRecordsTheyShowByTheirLockType) {
  struct Case {
    char const* name;
    ELockType first;
    zsql::ECursorLocation firstLocation;
    ELockType second;
    uint32_t error;
  };
  Case const cases[] = {
      {"read, then read", zsql::kLock_ReadOnly, zsql::kCursor_Server, zsql::kLock_ReadOnly, 0},
      {"read, then write", zsql::kLock_ReadOnly, zsql::kCursor_Server, zsql::kLock_ReadWrite, 0x70505},
      {"write, then read", zsql::kLock_ReadWrite, zsql::kCursor_Server, zsql::kLock_ReadOnly, 0x70505},
      {"write, then write", zsql::kLock_ReadWrite, zsql::kCursor_Server, zsql::kLock_ReadWrite, 0x70505},
      {"no locks, then write", zsql::kLock_NoLocks, zsql::kCursor_Server, zsql::kLock_ReadWrite, 0},
      {"client read, then write", zsql::kLock_ReadOnly, zsql::kCursor_Client, zsql::kLock_ReadWrite, 0x70505},
  };
  MakeTable(u"t", {1, 2, 3});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<zsql::I_Cursor> first = Select(u"SELECT n FROM t", c.first, c.firstLocation);
    EXPECT_EQ(ErrorOf([&] { Select(u"SELECT * FROM t WHERE n = 2", c.second); }), c.error);
    first = nullptr;
    // Released, the records are free for anyone.
    EXPECT_EQ(ErrorOf([&] { Select(u"SELECT * FROM t WHERE n = 2", zsql::kLock_ReadWrite); }), 0u);
  }
}

TEST_F(TableCursorTest, OnlyTheRecordsACursorShowsAreLocked) {
  MakeTable(u"t", {1, 2, 3, 4});
  smart_ptr<zsql::I_Cursor> first = Select(u"SELECT n FROM t WHERE n <= 2", zsql::kLock_ReadWrite);
  ASSERT_EQ(first->get_RecordCount(), 2u);
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT n FROM t WHERE n >= 3", zsql::kLock_ReadWrite); }), 0u);
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT n FROM t WHERE n = 2", zsql::kLock_ReadWrite); }), 0x70505u);
  // LIMIT cuts the rows before they are locked.
  smart_ptr<zsql::I_Cursor> cut =
      Select(u"SELECT n FROM t WHERE n >= 3 ORDER BY n LIMIT 1", zsql::kLock_ReadWrite);
  ASSERT_EQ(cut->get_RecordCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT n FROM t WHERE n = 4", zsql::kLock_ReadWrite); }), 0u);
}

// A prepared lookup by a unique field run again while its caller still reads
// the first result: the first cursor keeps its row and its lock.
TEST_F(TableCursorTest, RerunningAUniqueLookupLeavesTheHeldCursorAlone) {
  smart_ptr<I_Table> table = Kernel().CreateTable(String(u"u"), kTblPermanent, kStorage_Default, 0);
  table->CreateField(String(u"k"), kTypeLong, kFieldFlagUnique, nullptr);
  for (int32_t value : {5, 6}) {
    table->SetBlank(kValueAccess_ForAdd);
    table->get_Field(1)->get_Value()->put_Long(value);
    table->AddRecord();
  }
  smart_ptr<zsql::I_SqlStatement> statement = mSql->Create(String(u"SELECT k FROM u WHERE k = 6"));
  smart_ptr<zsql::I_Cursor> first =
      statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_ReadOnly, zsql::kDirection_Random);
  smart_ptr<zsql::I_Cursor> second =
      statement->SqlSelect(zsql::kCursor_Server, zsql::kLock_ReadOnly, zsql::kDirection_Random);
  ASSERT_NE(first.get(), second.get());
  ASSERT_EQ(first->get_RecordCount(), 1u);
  ASSERT_TRUE(first->FirstRecord());
  EXPECT_EQ(first->get_Field(1)->get_Value()->get_Long(), 6);
  // Both still hold their read locks: a writer is refused until both go.
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT k FROM u WHERE k = 6", zsql::kLock_ReadWrite); }), 0x70505u);
  second = nullptr;
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT k FROM u WHERE k = 6", zsql::kLock_ReadWrite); }), 0x70505u);
  // The statement keeps its last result until it runs again or goes.
  first = nullptr;
  statement = nullptr;
  EXPECT_EQ(ErrorOf([&] { Select(u"SELECT k FROM u WHERE k = 6", zsql::kLock_ReadWrite); }), 0u);
}

}  // namespace
}  // namespace tqr::test
