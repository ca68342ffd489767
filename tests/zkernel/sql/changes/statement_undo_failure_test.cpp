// A failed statement whose undo fails in turn (a file refuses the write or
// read that would put a change back): the user hears the statement's own
// error, and the database, which holds a state between the one before the
// statement and none after it, commits nothing more until it is opened
// again; closing it takes every change since the last flush back. The undo
// that fails is a note that throws as a refused write does, and the change
// it would have taken back is one made while the journal was paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr {
namespace statement_undo_failure_test {
namespace {

constexpr char const* kRowsBefore = "1|one\n2|two\n";

class StatementUndoFailure : public ::testing::Test {
 protected:
  void SetUp() override { MakeFresh(); }
  void TearDown() override {
    if (mSql) test::ErrorOf([&] { Native().Close(); });
  }

  // t with the rows before, flushed, on an empty disk.
  void MakeFresh() {
    if (mSql) test::ErrorOf([&] { Native().Close(); });
    mSql = nullptr;
    mDisk.Load({});
    mSql = MakeDatabase();
    Native().Create();
    Run("CREATE TABLE t (id LONG PRIMARY KEY, v VARCHAR(20)); INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    Native().Flush();
  }

  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    test::PlaceOnCrashDisk(dynamic_cast<Database_imp&>(*sql->get_BaseDatabase()), mDisk, "undo.zdb",
                           kDscDatBlbInd);
    return sql;
  }
  Database_imp& Native() const { return dynamic_cast<Database_imp&>(*mSql->get_BaseDatabase()); }
  void Run(char const* text) const { mSql->SqlExecute(String(text)); }
  std::string Rows() const {
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String("SELECT id, v FROM t ORDER BY id"));
    std::string rows;
    for (std::string const& row : test::CursorTextRows(*cursor)) rows += row + "\n";
    return rows;
  }

  // A statement over t that writes a row its undo cannot take back, then
  // changes a row (journaled) and fails with `failure`: what the caller of
  // the statement hears.
  uint32_t FailWithUndoThatFails(char const* failure) {
    return test::ErrorOf([&] {
      zsql::StStatementUndo undo(nullptr, true);
      zsql::RunAsOne(undo, [&] {
        {
          StChangeJournalPaused const unnoted;
          Run("INSERT INTO t VALUES (3, 'half')");
        }
        ChangeJournal::Current()->Note(&Native(), [] { throw xOSFileError(ERR_OS_FILE, "undo.dat"); });
        Run("UPDATE t SET v = 'changed' WHERE id = 1");
        Run(failure);
      });
    });
  }

  test::CrashDisk mDisk;
  smart_ptr<zsql::I_SqlDatabase> mSql;
};

TEST_F(StatementUndoFailure, TheStatementsOwnErrorPassesAndNoCommitFollowsUntilTheDatabaseOpensAgain) {
  struct Case {
    char const* name;
    char const* failure;
    uint32_t code;
  };
  for (Case const& c :
       {Case{"a primary key", "INSERT INTO t VALUES (2, 'again')", ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION},
        Case{"a missing table", "INSERT INTO nowhere VALUES (1)", ERR_TABLE_NOT_FOUND}}) {
    SCOPED_TRACE(c.name);
    MakeFresh();
    EXPECT_EQ(FailWithUndoThatFails(c.failure), c.code) << "the undo's failure hid the statement's";
    EXPECT_EQ(Rows(), "1|one\n2|two\n3|half\n") << "every other change is taken back";
    EXPECT_TRUE(Native().get_Storage()->get_RefusesCommits());
    EXPECT_EQ(test::ErrorOf([&] { Native().Flush(); }), ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN);
    EXPECT_EQ(test::ErrorOf([&] { Run("INSERT INTO t VALUES (4, 'later')"); }), 0u) << "statements still run";
    EXPECT_EQ(test::ErrorOf([&] { Native().Flush(); }), ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN);
    // Closing takes back everything since the last flush, also the later
    // statement: the journal cannot tell its changes from the half state.
    EXPECT_EQ(test::ErrorOf([&] { Native().Close(); }), ERR_ROLLBACK_STATEMENT_COMPLETION_UNKNOWN);
    EXPECT_FALSE(Native().get_Storage()->get_IsOpen());
    Native().Open();
    EXPECT_FALSE(Native().get_Storage()->get_RefusesCommits());
    EXPECT_EQ(Rows(), kRowsBefore) << "opened again";
    Run("INSERT INTO t VALUES (5, 'next')");
    EXPECT_EQ(test::ErrorOf([&] { Native().Flush(); }), 0u) << "commits again once opened again";
  }
}

TEST_F(StatementUndoFailure, ACrashAfterTheRefusedCommitFindsTheStateOfTheLastFlush) {
  EXPECT_EQ(FailWithUndoThatFails("INSERT INTO t VALUES (2, 'again')"), ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION);
  EXPECT_NE(test::ErrorOf([&] { Native().Flush(); }), 0u);
  // The power goes: what was not synced by now is lost.
  mDisk.PlanCrashAt(1);
  mSql = nullptr;
  mDisk.Restart();
  mSql = MakeDatabase();
  Native().Open();
  EXPECT_EQ(Rows(), kRowsBefore);
}

}  // namespace
}  // namespace statement_undo_failure_test
}  // namespace tqr
