// A table of 1,200 columns, wide enough that each kind of schema record
// fills runs of index pages of its own, made and dropped where it fails: a
// CREATE refused at its last column, and a CREATE and a DROP (of the last
// table or of one another follows) on a disk where one write fails. Each
// leaves the schema before the statement (a DROP whose failed write came
// after its commit, the one after it), in the session and after the
// database opens again, and DIAGNOSE_DB() passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace wide_schema_failure_test {
namespace {

using test::ErrorOf;
using test::Joined;
using test::RowsOf;

constexpr int kColumns = 1200;

// A table of `columns` BOOLEAN columns named b1...; `last` names the last one.
std::string WideText(char const* table, int columns, std::string const& last) {
  std::string text = std::string("CREATE TABLE ") + table + " (";
  for (int i = 1; i < columns; ++i) text += "b" + std::to_string(i) + " BOOLEAN, ";
  return text + last + " BOOLEAN)";
}

std::string WideText(char const* table, int columns) {
  return WideText(table, columns, "b" + std::to_string(columns));
}

// The tables with their column and row counts, the rows of "kept", whether
// the database passes its check.
std::string State(zsql::I_SqlDatabase& sql) {
  return Joined(test::Sorted(RowsOf(
             sql,
             "SELECT fld_name, fld_field_count, fld_record_count FROM (SHOW TABLES) AS x WHERE fld_type = "
             "'TABLE'"))) +
         Joined(RowsOf(sql, "SELECT * FROM kept ORDER BY k")) + "check " +
         Joined(RowsOf(sql, "SELECT DIAGNOSE_DB()"));
}

class WideSchemaFailure : public ::testing::Test {
 protected:
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }

  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    test::PlaceOnCrashDisk(Native(*sql), mDisk, "wide.zdb", test::kOneFile.mMode);
    return sql;
  }

  // "kept" with two rows and "wide", then the statement `then` if any, on
  // the disk; answers their state.
  std::string MakeFixture(std::string const& then = {}) {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    sql->SqlExecute(String("CREATE TABLE kept (k LONG PRIMARY KEY, s VARCHAR(20))"));
    sql->SqlExecute(String("INSERT INTO kept VALUES (1, 'one'), (2, 'two')"));
    sql->SqlExecute(test::StatementText(WideText("wide", kColumns)));
    if (!then.empty()) sql->SqlExecute(test::StatementText(then));
    std::string const state = State(*sql);
    Native(*sql).Close();
    mDisk.Restart();
    mImages = mDisk.Durable();
    return state;
  }

  // The state the files on the disk open with, or what is wrong.
  std::string Reopened() {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    std::string state;
    if (uint32_t const error = ErrorOf([&] {
          Native(*sql).Open();
          state = State(*sql);
          Native(*sql).Close();
        }))
      return "does not open and read: " + std::to_string(error);
    return state;
  }

  std::string SweepFailures(std::string const& statement, std::string const& before, uint32_t points);

  test::CrashDisk mDisk;
  test::CrashDisk::Images mImages;
};

TEST_F(WideSchemaFailure, ACreateRefusedAtItsLastColumnLeavesTheSchemaAsItWas) {
  std::string const before = MakeFixture();
  ASSERT_NE(before.find("wide|1200|0"), std::string::npos) << before;
  ASSERT_NE(before.find("check 1"), std::string::npos) << before;
  {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    // The last column takes the first one's name.
    EXPECT_NE(ErrorOf([&] { sql->SqlExecute(test::StatementText(WideText("more", kColumns, "b1"))); }), 0u);
    EXPECT_EQ(State(*sql), before);
    Native(*sql).Flush();
    Native(*sql).Close();
  }
  mDisk.Restart();
  EXPECT_EQ(Reopened(), before);
  // The refused table's name and records are free for one that is whole.
  smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
  Native(*sql).Open();
  sql->SqlExecute(test::StatementText(WideText("more", kColumns)));
  std::string const after = State(*sql);
  EXPECT_NE(after.find("more|1200|0"), std::string::npos) << after;
  EXPECT_NE(after.find("check 1"), std::string::npos) << after;
  Native(*sql).Close();
}

// Runs `statement` over the fixture's files once whole, then with one write
// failing at each of `points` writes spread over it and its commit: each
// leaves the state `before` or the state the whole run left, in the session
// and after the database opens again. Answers the state after.
std::string WideSchemaFailure::SweepFailures(std::string const& statement, std::string const& before,
                                             uint32_t points) {
  uint64_t writes = 0;
  std::string after;
  {
    mDisk.Load(mImages);
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    mDisk.PlanFailureAt(0);
    sql->SqlExecute(test::StatementText(statement));
    Native(*sql).Flush();
    writes = mDisk.get_Attempts();
    after = State(*sql);
    Native(*sql).Close();
  }
  EXPECT_NE(after, before);
  EXPECT_GT(writes, 0u);
  bool sawFailure = false;
  for (uint64_t const k : test::SpreadCrashPoints(writes, points)) {
    SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes) + " failing");
    mDisk.Load(mImages);
    uint32_t statementError = 0;
    uint32_t flushError = 0;
    bool refusing = false;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Native(*sql).Open();
      mDisk.PlanFailureAt(k);
      statementError = ErrorOf([&] { sql->SqlExecute(test::StatementText(statement)); });
      flushError = statementError ? 0 : ErrorOf([&] { Native(*sql).Flush(); });
      mDisk.PlanFailureAt(0);
      sawFailure = sawFailure || statementError != 0 || flushError != 0;
      // A session that refuses commits holds anything until it opens again.
      refusing = Native(*sql).get_Storage()->get_RefusesCommits();
      if (statementError != 0 && !refusing) {
        EXPECT_EQ(State(*sql), before);
      }
      uint32_t const closeError = ErrorOf([&] { Native(*sql).Close(); });
      EXPECT_TRUE(closeError == 0 || refusing) << closeError;
    }
    mDisk.Restart();
    std::string const reopened = Reopened();
    // A failure past the volumes' last sync may leave the new state with a
    // session that refuses commits, its statement's outcome unknown.
    if (statementError != 0)
      EXPECT_TRUE(reopened == before || (refusing && reopened == after)) << reopened;
    else
      EXPECT_TRUE(reopened == after || (flushError != 0 && reopened == before)) << reopened;
  }
  EXPECT_TRUE(sawFailure);
  return after;
}

TEST_F(WideSchemaFailure, ADropOnADiskFailingAtAnyWriteLeavesTheSchemaBeforeOrAfter) {
  std::string const before = MakeFixture();
  std::string const after = SweepFailures("DROP TABLE wide", before, 12);
  EXPECT_EQ(after.find("wide|"), std::string::npos) << after;
}

// With a table made after it, the dropped table's schema records leave from
// the middle of each run of index pages, a page's share of them at once.
TEST_F(WideSchemaFailure, ADropBeforeAnotherTableOnAFailingDiskLeavesTheSchemaBeforeOrAfter) {
  std::string const before = MakeFixture(WideText("later", 300));
  ASSERT_NE(before.find("later|300|0"), std::string::npos) << before;
  std::string const after = SweepFailures("DROP TABLE wide", before, 6);
  EXPECT_EQ(after.find("wide|"), std::string::npos) << after;
  EXPECT_NE(after.find("later|300|0"), std::string::npos) << after;
  EXPECT_NE(after.find("check 1"), std::string::npos) << after;
}

// The new table's schema records go into the index pages that "wide" filled,
// splitting them as they grow.
TEST_F(WideSchemaFailure, ACreateOnADiskFailingAtAnyWriteLeavesTheSchemaBeforeOrAfter) {
  std::string const before = MakeFixture();
  std::string const after = SweepFailures(WideText("more", kColumns), before, 8);
  EXPECT_NE(after.find("more|1200|0"), std::string::npos) << after;
  EXPECT_NE(after.find("check 1"), std::string::npos) << after;
}

}  // namespace
}  // namespace wide_schema_failure_test
}  // namespace tqr
