// ALTER TABLE MODIFY, CHANGE and DROP COLUMN on a disk where one write
// fails: whatever write of the statement throws (the new column's files,
// the copy of the values, the old column's files set aside, the indexes
// made again, the stored definition, the flush after it), a statement that
// fails leaves the table as it was, in the session (its columns, rows,
// indexes and constraints with their own names, the rows each index finds)
// and after the database is opened again; a statement the failure did not
// reach leaves the new definition; one whose last action fails leaves the
// table as it was whatever write fails. The session then takes an insert
// and commits it, or refuses every commit until the database is opened
// again. A power
// loss right after a statement that succeeded finds its old column's files
// gone. With a second write failing after the first, as the take-back
// writes, the session shows the table as it was, or refuses every commit
// and the next open finds the table as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"
#include "zkernel/catalog/database/database_imp.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace alter_convert_failure_test {
namespace {

using test::Joined;
using test::RowsOf;

// A column of reals with an index, a unique text, a formula over the reals
// with an index of its own and a compound index over it: the conversion
// of the reals changes the formula's values, and so the keys of both.
constexpr char const* kFixture =
    "CREATE TABLE t (id LONG INDEXED, a DOUBLE INDEXED, u VARCHAR(20) UNIQUE, k LONG, "
    "c LONG METHOD('a * 2') INDEXED);"
    "CREATE INDEX ck ON t (c, k);"
    "INSERT INTO t (id, a, u, k) VALUES (1, 2.5, 'u1', 10), (2, 1.0, 'u2', 20), (3, 7.25, 'u3', 30)";

constexpr char const* kInsert = "INSERT INTO t (id, u, k) VALUES (4, 'u4', 40)";

struct Alteration {
  char const* mName;
  char const* mText;
  DbMode mMode = kDscDatBlbInd;
  // A statement whose last action fails so, without any failing write: it
  // leaves the table as it was.
  uint32_t mFailsWith = 0;
  // Into columns that stand before and after the statement.
  char const* mInsert = kInsert;
};

void PrintTo(Alteration const& alteration, std::ostream* out) {
  *out << alteration.mName << " (" << alteration.mText << ")";
}

// The sweep is spread over at most this many failing writes a statement
// (each of the about 100 that these statements make).
constexpr uint64_t kMostFailures = 150;

// The second failures of a sweep, so many writes after the first: the
// write right after it, and one the take-back makes.
constexpr uint64_t kSecondFailuresAfter[] = {1, 3};

class AlterConvertFailure : public ::testing::TestWithParam<Alteration> {
 protected:
  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    test::PlaceOnCrashDisk(Native(*sql), mDisk, "alter.zdb", GetParam().mMode);
    return sql;
  }
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }

  void Prepare() {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    sql->SqlExecute(String(kFixture));
    Native(*sql).Flush();
    mBefore = State(*sql);
    Native(*sql).Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
  }

  // The table's definition, rows and what each index finds, through SQL;
  // a failing query gives its error code.
  static std::string State(zsql::I_SqlDatabase& sql) {
    std::string state;
    auto const add = [&](std::string const& query) {
      state += query + ":\n";
      try {
        state += Joined(RowsOf(sql, query));
      } catch (xException const& error) {
        state += "error " + std::to_string(error.get_ErrorCode()) + "\n";
      }
    };
    add("SELECT fld_name, fld_type, fld_max_length, fld_nullable FROM (SHOW COLUMNS FROM t) AS x");
    add("SELECT fld_name, fld_field_name, fld_unique, fld_valid FROM (SHOW INDEXES FROM t) AS x ORDER BY "
        "fld_name");
    add("SELECT fld_name, fld_kind, fld_field_names, fld_enabled FROM (SHOW CONSTRAINTS FROM t) AS x ORDER "
        "BY fld_name");
    add("SELECT * FROM t ORDER BY id");
    // The converted column by the name it has now.
    std::vector<std::string> const columns = RowsOf(sql, "SELECT fld_name FROM (SHOW COLUMNS FROM t) AS x");
    std::string const second = columns.size() > 1 ? columns[1] : "a";
    add("SELECT id FROM t WHERE id = 2");
    add("SELECT id FROM t WHERE " + second + " >= 2 ORDER BY id");
    add("SELECT id FROM t WHERE u = 'u3'");
    add("SELECT id FROM t WHERE c >= 4 ORDER BY id");
    add("SELECT id FROM t WHERE c = 2 AND k = 20");
    add("SELECT DIAGNOSE_DB()");
    return state;
  }

  // The writes of the statement when none fails; its state after.
  uint64_t WritesOfTheStatement() {
    mDisk.Load(mBase);
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    mDisk.PlanFailureAt(0);
    EXPECT_EQ(test::ErrorOf([&] { sql->SqlExecute(String(GetParam().mText)); }), GetParam().mFailsWith);
    uint64_t const writes = mDisk.get_Attempts();
    mAfter = State(*sql);
    Native(*sql).Close();
    return writes;
  }

  std::string Reopened() {
    mDisk.Restart();
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    try {
      Native(*sql).Open();
    } catch (xException const& error) {
      return std::string("does not open: ") + error.what();
    }
    std::string state = State(*sql);
    if (!Native(*sql).get_Storage()->Diagnose(nullptr, kVerbose_None)) state += "the volumes do not check\n";
    state += test::FileCountMismatch(Native(*sql));
    Native(*sql).Close();
    return state;
  }

  test::CrashDisk mDisk;
  test::CrashDisk::Images mBase;
  std::string mBefore;
  std::string mAfter;
};

TEST_P(AlterConvertFailure, AFailedWriteLeavesTheTableAsItWasOrAltered) {
  Prepare();
  uint64_t const writes = WritesOfTheStatement();
  ASSERT_GT(writes, 0u);
  // A statement that goes through changes the table.
  ASSERT_EQ(mAfter == mBefore, GetParam().mFailsWith != 0);
  uint64_t const step = writes > kMostFailures ? (writes + kMostFailures - 1) / kMostFailures : 1;
  uint64_t failures = 0;
  for (uint64_t k = 1; k <= writes; k += step) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    mDisk.Load(mBase);
    std::string expected;
    bool refused = false;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Native(*sql).Open();
      mDisk.PlanFailureAt(k);
      uint32_t const error = test::ErrorOf([&] { sql->SqlExecute(String(GetParam().mText)); });
      mDisk.PlanFailureAt(0);
      failures += error != 0 ? 1 : 0;
      // The user hears the disk's refusal, not what it made fail.
      EXPECT_TRUE(error == GetParam().mFailsWith || error == ERR_OS_FILE)
          << "the statement reports " << error;
      expected = error == 0 ? mAfter : mBefore;
      // A statement that fails by itself takes its actions back with the
      // failing write still to come: a take-back that it stops leaves the
      // database refusing commits instead.
      if (GetParam().mFailsWith == 0 || !Native(*sql).get_Storage()->get_RefusesCommits()) {
        EXPECT_EQ(State(*sql), expected)
            << "in the session, the statement " << (error ? "failed" : "succeeded");
      }
      // The session goes on with the state it shows, or refuses every
      // commit, and then the next open finds the state before.
      for (char const* next : {"insert", "flush"}) {
        try {
          if (std::string(next) == "insert")
            sql->SqlExecute(String(GetParam().mInsert));
          else
            Native(*sql).Flush();
        } catch (xRollbackError const&) {
          refused = true;
          break;
        } catch (xException const& failure) {
          ADD_FAILURE() << "the " << next << " fails " << failure.what();
          break;
        }
      }
      if (!refused) expected = State(*sql);
      EXPECT_TRUE(!refused || error != 0) << "a statement that succeeded left commits refused";
      if (refused) expected = mBefore;
      uint32_t const closing = test::ErrorOf([&] { Native(*sql).Close(); });
      EXPECT_TRUE(closing == 0 || refused) << "the close fails " << closing;
    }
    EXPECT_EQ(Reopened(), expected) << "after opening again" << (refused ? ", commits refused" : "");
  }
  EXPECT_GT(failures, 0u) << "no write failed the statement";
}

// The write this many writes after the failed one fails too, as the
// take-back writes: the session then shows the table as it was, or its
// database refuses every commit and the next open finds the table as it was.
TEST_P(AlterConvertFailure, ASecondFailedWriteLeavesTheTableAsItWasOrCommitsRefused) {
  Prepare();
  uint64_t const writes = WritesOfTheStatement();
  // The sync of the emptied journal, the write whose loss is the last to
  // leave the table as it was: when it fails, the records behind the
  // header are cut, and which of the two the disk holds only a power loss
  // would tell; a take-back failing after it leaves either.
  uint64_t lost = 1;
  for (uint64_t kept = writes + 1; lost + 1 < kept;) {
    uint64_t const k = (lost + kept) / 2;
    mDisk.Load(mBase);
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Native(*sql).Open();
      mDisk.PlanCrashAt(k);
      test::ErrorOf([&] { sql->SqlExecute(String(GetParam().mText)); });
      test::ErrorOf([&] { Native(*sql).Close(); });
    }
    (Reopened() == mBefore ? lost : kept) = k;
  }
  uint64_t failures = 0;
  for (uint64_t later : kSecondFailuresAfter) {
    for (uint64_t k = 1; k <= writes; ++k) {
      SCOPED_TRACE("failures at writes " + std::to_string(k) + " and " + std::to_string(k + later) + " of " +
                   std::to_string(writes));
      mDisk.Load(mBase);
      std::string expected = mBefore;
      bool refused = false;
      {
        smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
        Native(*sql).Open();
        mDisk.PlanFailuresAt(k, later);
        uint32_t const error = test::ErrorOf([&] { sql->SqlExecute(String(GetParam().mText)); });
        mDisk.PlanFailureAt(0);
        if (error == 0) {
          // Done: failures in the removal of the old column's files leave
          // files no row needs, and the session goes on.
          EXPECT_FALSE(Native(*sql).get_Storage()->get_RefusesCommits())
              << "a statement that succeeded left commits refused";
          EXPECT_EQ(State(*sql), mAfter) << "in the session, the statement succeeded";
          uint32_t const next = test::ErrorOf([&] {
            sql->SqlExecute(String(GetParam().mInsert));
            Native(*sql).Flush();
          });
          EXPECT_EQ(next, 0u) << "the next insert and its flush fail after the statement succeeded";
          expected = State(*sql);
          EXPECT_EQ(test::ErrorOf([&] { Native(*sql).Close(); }), 0u) << "the close fails";
          EXPECT_EQ(Reopened(), expected) << "after the statement succeeded";
          continue;
        }
        ++failures;
        refused = Native(*sql).get_Storage()->get_RefusesCommits();
        if (!refused) {
          EXPECT_EQ(State(*sql), mBefore) << "in the session, commits not refused";
          uint32_t const next = test::ErrorOf([&] {
            sql->SqlExecute(String(GetParam().mInsert));
            Native(*sql).Flush();
          });
          EXPECT_EQ(next, 0u) << "the next insert and its flush fail";
          expected = State(*sql);
        }
        test::ErrorOf([&] { Native(*sql).Close(); });
      }
      std::string const reopened = Reopened();
      if (refused && k == lost && reopened == mAfter) continue;
      EXPECT_EQ(reopened, expected) << "after opening again" << (refused ? ", commits refused" : "");
    }
  }
  EXPECT_GT(failures, 0u) << "no write failed the statement";
}

// The files the lasting volumes name.
uint64_t NamedFiles(Database_imp& database) {
  uint64_t named = 0;
  if (DbStorage* storage = database.get_Storage())
    for (VolumeOnFile* volume : storage->LastingVolumes())
      if (volume && volume->get_IsOpen()) named += volume->Table().get_NamedCount();
  return named;
}

// A power loss after the statement, before anything else is written, finds
// it done as a clean close does: the old column's files are gone, not left
// under the aside id, which no DROP TABLE throws out.
TEST_P(AlterConvertFailure, APowerLossAfterTheStatementLeavesNoOldFiles) {
  Prepare();
  uint64_t const writes = WritesOfTheStatement();
  mDisk.Restart();
  uint64_t clean = 0;
  {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    clean = NamedFiles(Native(*sql));
    Native(*sql).Close();
  }
  mDisk.Load(mBase);
  {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    mDisk.PlanCrashAt(writes + 1);
    EXPECT_EQ(test::ErrorOf([&] { sql->SqlExecute(String(GetParam().mText)); }), GetParam().mFailsWith);
    test::ErrorOf([&] { Native(*sql).Close(); });
  }
  mDisk.Restart();
  smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
  Native(*sql).Open();
  EXPECT_EQ(State(*sql), mAfter);
  EXPECT_EQ(NamedFiles(Native(*sql)), clean) << "files the clean close throws out";
  Native(*sql).Close();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, AlterConvertFailure,
    ::testing::Values(Alteration{"ModifyIndexedReals", "ALTER TABLE t MODIFY a LONG"},
                      Alteration{"ModifyUniqueText", "ALTER TABLE t MODIFY u VARCHAR(30)"},
                      Alteration{"ChangeIndexedReals", "ALTER TABLE t CHANGE a b LONG"},
                      Alteration{"ChangeUnderACheck", "ALTER TABLE t CHANGE a b LONG CHECK (b > 0)"},
                      Alteration{"ModifyTwoColumns", "ALTER TABLE t MODIFY a LONG, MODIFY u VARCHAR(30)"},
                      Alteration{"ModifyIndexedRealsInFourFiles", "ALTER TABLE t MODIFY a LONG",
                                 kDsc_Dat_Blb_Ind},
                      Alteration{"DropTwoColumns", "ALTER TABLE t DROP COLUMN u, DROP COLUMN id, ADD z LONG",
                                 kDscDatBlbInd, 0, "INSERT INTO t (k) VALUES (40)"},
                      Alteration{"DropColumnsBeforeAFailure",
                                 "ALTER TABLE t DROP COLUMN u, MODIFY a LONG, DROP COLUMN id, "
                                 "ADD CONSTRAINT kc CHECK (k > 10)",
                                 kDscDatBlbInd, ERR_CONSTRAINT_CHECK_VIOLATION}),
    [](::testing::TestParamInfo<Alteration> const& row) { return std::string(row.param.mName); });

}  // namespace
}  // namespace alter_convert_failure_test
}  // namespace tqr
