// SQL statements on a disk where one write fails (a full disk, an I/O
// error) while the session goes on, as the console runs them: each statement
// is written when it ends. Whatever write fails, of the statement or of the
// flush after it, the two report an error unless the change is whole on the
// disk; the session then reads the state before the statement (or after it,
// when only the flush failed), or its database refuses every commit until
// it is opened again; the next statement works or is refused; and once
// closed (which a refusing database refuses too) the database opens again
// with the state before or after, every index finding what a scan finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"
#include "tests/zkernel/sql/crash/statement_failure_fixture.h"

namespace tqr {
namespace statement_write_failure_test {
namespace {

using test::CrashLayout;
using test::Difference;
using test::ErrorOf;
using test::FixtureStateOf;
using test::kFourFiles;
using test::kOneFile;

struct FailureCase {
  char const* mName;
  std::string mText;
  CrashLayout mLayout = kOneFile;
  // Run before it, in the same session and not yet written.
  char const* mSetUp = nullptr;
  // The write this many writes after the failed one fails too (0: none),
  // as what takes the change back writes.
  uint64_t mThenFailsAfter = 0;
};

void PrintTo(FailureCase const& c, std::ostream* out) {
  test::PrintCase(c, out);
}

FailureCase const kCases[] = {
    {"InsertOneRow", "INSERT INTO child (id, pid, qty, label) VALUES (50, 2, 4, 'one')"},
    {"InsertRows",
     "INSERT INTO parent VALUES (20, 'P20', 'twenty', REPEAT('t', 6000), REPEAT('u', 3000)), (21, 'P21', "
     "'twenty-one', 'short', NULL)",
     kFourFiles},
    {"InsertSelect", "INSERT INTO child (id, pid, qty, label) SELECT id + 100, pid, qty, label FROM child"},
    {"UpdateIndexed", "UPDATE child SET qty = qty + 10 WHERE id % 2 = 0"},
    {"UpdateTextAndBlob",
     "UPDATE parent SET note = REPEAT('g', 7000), payload = REPEAT('h', 4000) WHERE id <= 3", kFourFiles},
    {"UpdateUnique", "UPDATE parent SET code = 'Q' || id"},
    {"DeleteWithCascade", "DELETE FROM parent WHERE id <= 3"},
    {"Truncate", "TRUNCATE audit"},
    // The last records of a table without triggers or links: the emptied
    // table's files are cut at once, and a write of that cut may fail.
    {"DeleteEveryRecord", "DELETE FROM incoming"},
    {"DeleteEveryRecordFound", "DELETE FROM incoming WHERE id > 0", kFourFiles},
    // Rows with a BLOB into a table just emptied, whose cut freed the chains
    // of its BLOBs: the row that fails leaves no chain to free.
    {"InsertIntoEmptied", "INSERT INTO blobs VALUES (3, REPEAT('t', 2120), 'w22'), (4, 'bytes 11', 'w6')",
     kOneFile,
     "CREATE TABLE blobs (id LONG PRIMARY KEY, bytes BLOB(108), tag VARCHAR(12)); INSERT INTO blobs VALUES "
     "(1, REPEAT('d', 5019), 'w3'), (2, 'bytes 10', 'w5'); DELETE FROM blobs"},
    {"Merge",
     "MERGE INTO incoming USING parent ON incoming.id = parent.id WHEN MATCHED THEN UPDATE SET name = "
     "parent.name WHEN NOT MATCHED THEN INSERT (id, code, name) VALUES (parent.id, parent.code, "
     "parent.name)"},
    {"Upsert",
     "INSERT INTO parent (id, code, name) VALUES (3, 'x', 'a'), (40, 'P40', 'forty') ON DUPLICATE KEY UPDATE "
     "note = REPEAT('z', 5000)"},
    {"CreateTable", "CREATE TABLE extra (k LONG PRIMARY KEY, s VARCHAR(30) UNIQUE, t TEXT)"},
    {"CreateTableAs", "CREATE TABLE copied AS SELECT id, code, note, payload FROM parent", kFourFiles},
    // The table that a failed create drops cannot go either.
    {"CreateTableWhoseDropFails", "CREATE TABLE extra (k LONG PRIMARY KEY, s VARCHAR(30) UNIQUE, t TEXT)",
     kOneFile, nullptr, 3},
    {"CreateTableAsWhoseDropFails", "CREATE TABLE copied AS SELECT id, code, note, payload FROM parent",
     kFourFiles, nullptr, 3},
    {"CreateIndex", "CREATE INDEX child_label ON child (label)"},
    {"CreateUniqueIndex", "CREATE UNIQUE INDEX child_label_once ON child (label)", kFourFiles},
    {"DropIndex", "DROP INDEX parent_name ON parent"},
    {"DropTable", "DROP TABLE incoming"},
    {"AddColumnWithDefault", "ALTER TABLE child ADD extra VARCHAR(20) DEFAULT 'x'"},
    {"AddUniqueColumn", "ALTER TABLE child ADD serial LONG UNIQUE", kFourFiles},
    {"AddCheckedColumn", "ALTER TABLE child ADD w LONG DEFAULT 3 CHECK (w > 0)"},
    {"DropColumn", "ALTER TABLE parent DROP COLUMN note"},
    {"RenameColumn", "ALTER TABLE child ALTER label RENAME AS caption"},
    {"RenameTable", "ALTER TABLE incoming RENAME arrivals"},
    {"SetDefault", "ALTER TABLE child ALTER label SET DEFAULT 'unlabelled'"},
    {"CreateTrigger",
     "CREATE TRIGGER child_added AFTER INSERT ON child FOR EACH ROW INSERT INTO audit VALUES (NEW.id, "
     "'added')"},
    {"DropTrigger", "DROP TRIGGER parent_changed"},
    {"CreateSequence", "CREATE SEQUENCE more START 7"},
    {"Nextval", "INSERT INTO audit VALUES (NEXTVAL('ids'), 'drawn')"},
    {"CallChangingTwoTables", "CALL restock(2, 10)"},
    {"Transaction",
     "BEGIN TRANSACTION; INSERT INTO parent (id, code, name) VALUES (40, 'P40', 'forty'); "
     "UPDATE child SET pid = 40 WHERE pid = 1; DELETE FROM parent WHERE id = 2; COMMIT",
     kFourFiles},
    {"Commit", "COMMIT", kOneFile,
     "BEGIN TRANSACTION; INSERT INTO parent (id, code, name) VALUES (40, 'P40', 'forty'); "
     "UPDATE parent SET name = 'late' WHERE id = 5"},
};

// The writes to fail of a statement of `writes` writes: an even spread of
// about `most`, and the last three, the journal's emptying that ends the
// commit.
std::vector<uint64_t> FailurePoints(uint64_t writes, uint64_t most) {
  std::vector<uint64_t> points = test::SpreadCrashPoints(writes, most);
  for (uint64_t k = writes > 3 ? writes - 2 : 1; k < writes; ++k) points.push_back(k);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

class StatementWriteFailure : public ::testing::TestWithParam<FailureCase>, protected test::FailureSweep {
 protected:
  StatementWriteFailure() : FailureSweep("failing.zdb") {}
  CrashLayout const& Layout() const override { return GetParam().mLayout; }

  // Whether every write of the volumes is synced and they hold what they did
  // not hold before: the commit came as far as emptying the journal.
  bool VolumesCommitted(Database_imp& native, test::CrashDisk::Images const& before) const {
    // The files of the database before, less the journal.
    auto volumes = [&](test::CrashDisk::Images const& images) {
      test::CrashDisk::Images kept;
      for (auto const& [name, image] : before)
        if (image.mExists && name != native.get_Storage()->JournalPath())
          if (auto const it = images.find(name); it != images.end()) kept[name] = it->second;
      return kept;
    };
    test::CrashDisk::Images const synced = volumes(mDisk.Durable());
    return test::FirstDifference(synced, volumes(mDisk.LiveImages())).empty() &&
           !test::FirstDifference(synced, volumes(before)).empty();
  }

  // The statement and the flush after it, as the console runs them; their
  // errors.
  void Run(zsql::I_SqlDatabase& sql, uint32_t& statementError, uint32_t& flushError) {
    statementError = ErrorOf([&] { sql.SqlExecute(test::StatementText(GetParam().mText)); });
    flushError = ErrorOf([&] { Native(sql).Flush(); });
  }

  void ExpectEveryFailureLeavesTheStateBeforeOrAfter(uint64_t mostFailures) {
    Base const& base = Prepared();
    FailureCase const& step = GetParam();
    // Without a failure: the writes, the session's state before and after.
    uint64_t writes = 0;
    std::string sessionBefore;
    std::string after;
    {
      mDisk.Load(base.mImages);
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Native(*sql).Open();
      if (step.mSetUp) sql->SqlExecute(String(step.mSetUp));
      std::string mismatch;
      sessionBefore = FixtureStateOf(*sql, mismatch);
      mDisk.PlanFailureAt(0);
      try {
        sql->SqlExecute(test::StatementText(step.mText));
        Native(*sql).Flush();
      } catch (xException const& error) {
        FAIL() << "without a failure: " << error.what();
      }
      writes = mDisk.get_Attempts();
      after = FixtureStateOf(*sql, mismatch);
      ASSERT_EQ(mismatch, "");
      Native(*sql).Close();
    }
    mDisk.Restart();
    ASSERT_EQ(Reopened(), after);
    ASSERT_NE(after, base.mState);
    ASSERT_GT(writes, 0u);
    bool sawFailure = false;
    for (uint64_t const k : FailurePoints(writes, mostFailures))
      EXPECT_EQ(FailureAt(k, base, sessionBefore, after, sawFailure), "")
          << "write " << k << " of " << writes << " failing";
    EXPECT_TRUE(sawFailure) << "no failed write was reported";
  }

  // With write k failing: "" when every check holds, else what does not.
  std::string FailureAt(uint64_t k, Base const& base, std::string const& sessionBefore,
                        std::string const& after, bool& sawFailure) {
    FailureCase const& step = GetParam();
    mDisk.Load(base.mImages);
    std::string problems;
    uint32_t statementError = 0;
    uint32_t flushError = 0;
    uint32_t laterError = 0;
    uint32_t laterFlushError = 0;
    uint32_t closeError = 0;
    bool refusing = false;
    bool committedNew = false;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Database_imp& native = Native(*sql);
      native.Open();
      if (step.mSetUp) sql->SqlExecute(String(step.mSetUp));
      if (step.mThenFailsAfter != 0)
        mDisk.PlanFailuresAt(k, step.mThenFailsAfter);
      else
        mDisk.PlanFailureAt(k);
      Run(*sql, statementError, flushError);
      mDisk.PlanFailureAt(0);
      sawFailure = sawFailure || statementError != 0 || flushError != 0;
      if (statementError != 0 && statementError != ERR_OS_FILE)
        problems += "the statement reports " + Hex(statementError) + "\n";
      // A write that failed once the volumes were synced with the new state
      // (the journal's emptying, the commit's last step) may leave either
      // when the journal could not be made whole again: the database then
      // refuses commits, the statement's completion unknown.
      committedNew = VolumesCommitted(native, base.mImages);
      SessionAfter const session =
          CheckSession(*sql, statementError, statementError == 0 ? after : sessionBefore, problems);
      refusing = session.mRefusing;
      laterError = session.mLaterError;
      laterFlushError = session.mLaterFlushError;
      closeError = session.mCloseError;
    }
    mDisk.Restart();
    std::string later;
    std::string const reopened = Reopened(&later);
    bool const committedLater = laterFlushError == 0 || closeError == 0;
    // The state before is the session's (its setup unwritten) once a later
    // commit wrote it.
    bool const fine = statementError != 0
                          ? reopened == sessionBefore || (!committedLater && reopened == base.mState) ||
                                (committedNew && refusing && reopened == after)
                      : flushError == 0 || committedLater ? reopened == after
                                                          : reopened == after || reopened == base.mState;
    if (!fine)
      problems += std::string("reopened, neither before nor after:\n") +
                  Difference(statementError != 0 ? sessionBefore : after, reopened);
    if (laterError == 0 && committedLater && later != "1\n") problems += "the next statement's row is lost\n";
    if (laterError != 0 && !later.empty()) problems += "the failed next statement's row stays\n";
    if (problems.empty()) return "";
    return "statement " + Hex(statementError) + ", flush " + Hex(flushError) +
           (refusing ? ", refusing" : "") + ", next " + Hex(laterError) + "/" + Hex(laterFlushError) +
           ", close " + Hex(closeError) + ":\n" + problems;
  }
};

// A statement's writes are many; the failures spread over about this many,
// and the commit's last steps.
constexpr uint64_t kMostFailures = 10;

TEST_P(StatementWriteFailure, EveryFailedWriteLeavesTheStateBeforeOrAfter) {
  ExpectEveryFailureLeavesTheStateBeforeOrAfter(kMostFailures);
}

INSTANTIATE_TEST_SUITE_P(Statements, StatementWriteFailure, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<FailureCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace statement_write_failure_test
}  // namespace tqr
