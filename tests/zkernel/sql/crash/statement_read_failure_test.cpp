// SQL statements on a disk where one read fails (an I/O error) or comes back
// short (a file cut by another program) while the session goes on, each
// statement run on a database just opened, so that its reads reach the disk.
// Whatever read fails, of the open, the statement or the flush after it:
// a statement that succeeds gives the rows it gives without the failure (a
// failed read is never the end of the rows); the session then reads the
// state before the statement (or after it, when it succeeded), or its
// database refuses every commit until it is opened again; and once closed
// the database opens again with the state before or after, DIAGNOSE_DB()
// answering 1 and every index finding what a scan finds; so it does too when
// the power goes at the end of a change that met a short read.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"
#include "tests/zkernel/sql/crash/statement_failure_fixture.h"

namespace tqr {
namespace statement_read_failure_test {
namespace {

using test::CrashLayout;
using test::Difference;
using test::ErrorOf;
using test::FixtureStateOf;
using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

struct ReadCase {
  char const* mName;
  // Empty: the open itself.
  std::string mText;
  // A query, whose rows are compared.
  bool mQuery = false;
  CrashLayout mLayout = kOneFile;
  // A change whose journal is also played back by an open whose reads go
  // wrong (a few: such an open reads many pages).
  bool mRecovers = false;
};

void PrintTo(ReadCase const& c, std::ostream* out) {
  test::PrintCase(c, out);
}

ReadCase const kCases[] = {
    {"Open", ""},
    {"OpenFourFiles", "", false, kFourFiles},
    {"SelectByNumberIndex", "SELECT id, label FROM child WHERE qty = 3", true},
    {"SelectByTextIndex", "SELECT id, code FROM parent WHERE name = 'name 2'", true},
    {"SelectByScan", "SELECT id, LENGTH(note), SUBSTR(note, 4990), LENGTH(payload) FROM parent", true,
     kFourFiles},
    // A page that failed to load is not taken for a held one, which the
    // other byte order turns back when it is let go.
    {"SelectSwapped", "SELECT id, code, name FROM parent", true, kSwapped},
    {"Join", "SELECT p.code, c.label FROM parent p JOIN child c ON c.pid = p.id WHERE c.qty > 1", true},
    {"OrderBy", "SELECT label, qty FROM child ORDER BY qty DESC, label", true},
    {"GroupBy", "SELECT pid, COUNT(*), SUM(qty) FROM child GROUP BY pid", true},
    {"Count", "SELECT COUNT(*) FROM child WHERE pid > 2", true},
    {"View", "SELECT * FROM totals", true},
    {"Insert", "INSERT INTO child (id, pid, qty, label) VALUES (50, 2, 4, 'one')", false, kOneFile, true},
    {"UpdateIndexed", "UPDATE child SET qty = qty + 10 WHERE id % 2 = 0"},
    {"UpdateTextAndBlob",
     "UPDATE parent SET note = REPEAT('g', 7000), payload = REPEAT('h', 4000) WHERE id <= 3", false,
     kFourFiles, true},
    {"DeleteWithCascade", "DELETE FROM parent WHERE id <= 3", false, kOneFile, true},
    {"CreateIndex", "CREATE INDEX child_label ON child (label)"},
    {"AddColumn", "ALTER TABLE child ADD extra VARCHAR(20) DEFAULT 'x'"},
    {"DropColumn", "ALTER TABLE parent DROP COLUMN note"},
    {"Modify", "ALTER TABLE child MODIFY label VARCHAR(80)"},
    {"DropTable", "DROP TABLE incoming"},
    // A diagnose that cannot read a page answers 0 as for a damaged one:
    // only what it leaves is checked.
    {"Diagnose", "SELECT DIAGNOSE_DB()", false, kFourFiles},
};

// How a read goes wrong: it fails; it comes back short; it comes back short
// and the power goes at the last writes of the flush, so that the open after
// puts back what the journal took; the power goes there after a change that
// met no failure, and a read of the open that puts it back comes back short.
enum class Fault { kFails, kShort, kShortThenPowerLoss, kShortInRecovery };

char const* const kFaultNames[] = {"Failing", "Short", "ShortThenPowerLoss", "ShortInRecovery"};

using SweptCase = std::tuple<ReadCase, Fault>;

class StatementReadFailure : public ::testing::TestWithParam<SweptCase>, protected test::FailureSweep {
 protected:
  StatementReadFailure() : FailureSweep("reading.zdb") {}
  CrashLayout const& Layout() const override { return Step().mLayout; }

  static ReadCase const& Step() { return std::get<0>(GetParam()); }
  static Fault Kind() { return std::get<1>(GetParam()); }

  // k from 1; 0 plans nothing and starts the count anew.
  void PlanRead(uint64_t k) {
    if (Kind() == Fault::kFails)
      mDisk.PlanReadFailureAt(k);
    else
      mDisk.PlanShortReadAt(k);
  }

  // The open (with the read planned before it, for the open's case), the
  // statement and the flush after it, as the console runs them; the rows of
  // a query.
  void Run(zsql::I_SqlDatabase& sql, uint64_t k, uint32_t& openError, uint32_t& statementError,
           uint32_t& flushError, std::string& rows) {
    ReadCase const& step = Step();
    if (step.mText.empty()) PlanRead(k);
    openError = ErrorOf([&] { Native(sql).Open(); });
    if (openError) return;
    if (!step.mText.empty()) PlanRead(k);
    statementError = ErrorOf([&] {
      if (step.mQuery)
        rows = test::Joined(test::RowsOf(sql, step.mText));
      else if (!step.mText.empty())
        sql.SqlExecute(test::StatementText(step.mText));
    });
    flushError = ErrorOf([&] { Native(sql).Flush(); });
  }

  void ExpectEveryReadFailureLeavesTheStateBeforeOrAfter(uint64_t mostFailures) {
    Base const& base = Prepared();
    // Without a failure: the reads, the rows and the state after.
    uint64_t reads = 0;
    std::string rows;
    std::string after;
    {
      mDisk.Load(base.mImages);
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      uint32_t openError = 0;
      uint32_t statementError = 0;
      uint32_t flushError = 0;
      mDisk.PlanCrashAt(0);
      Run(*sql, 0, openError, statementError, flushError, rows);
      ASSERT_EQ(openError | statementError | flushError, 0u) << "without a failure";
      reads = mDisk.get_ReadCount();
      mWrites = mDisk.get_WriteCount();
      std::string mismatch;
      after = FixtureStateOf(*sql, mismatch);
      ASSERT_EQ(mismatch, "");
      Native(*sql).Close();
    }
    mDisk.Restart();
    ASSERT_EQ(Reopened(), after);
    ASSERT_GT(reads, 0u);
    if (Kind() == Fault::kShortThenPowerLoss || Kind() == Fault::kShortInRecovery) {
      ASSERT_GT(mWrites, 2u);
    }
    if (Kind() == Fault::kShortInRecovery)
      return ExpectEveryShortReadOfTheRollbackLeavesTheStateBeforeOrAfter(base, after, mostFailures);
    for (uint64_t const k : test::SpreadCrashPoints(reads, mostFailures))
      EXPECT_EQ(FailureAt(k, base, after, rows), "") << "read " << k << " of " << reads << " going wrong";
  }

  // The open after a power loss at the end of the change, with each of its
  // reads in turn coming back short: it fails, or reads the state before or
  // after; and the open after it, without a failure, reads either too.
  void ExpectEveryShortReadOfTheRollbackLeavesTheStateBeforeOrAfter(Base const& base,
                                                                    std::string const& after,
                                                                    uint64_t mostFailures) {
    mDisk.Load(base.mImages);
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      mDisk.PlanCrashAt(mWrites - 1);
      uint32_t openError = 0;
      uint32_t statementError = 0;
      uint32_t flushError = 0;
      std::string rows;
      Run(*sql, 0, openError, statementError, flushError, rows);
      ASSERT_TRUE(mDisk.get_Crashed());
      ErrorOf([&] { Native(*sql).Close(); });
    }
    mDisk.Restart();
    test::CrashDisk::Images const crashed = mDisk.Durable();
    uint64_t reads = 0;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      mDisk.PlanShortReadAt(0);
      Native(*sql).Open();
      ASSERT_TRUE(Native(*sql).get_RolledBack());
      reads = mDisk.get_ReadCount();
      Native(*sql).Close();
    }
    for (uint64_t const k : test::SpreadCrashPoints(reads, mostFailures)) {
      SCOPED_TRACE("read " + std::to_string(k) + " of the " + std::to_string(reads) +
                   " of the rollback short");
      mDisk.Load(crashed);
      {
        smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
        mDisk.PlanShortReadAt(k);
        uint32_t const openError = ErrorOf([&] { Native(*sql).Open(); });
        mDisk.PlanShortReadAt(0);
        if (!openError) {
          std::string mismatch;
          std::string state;
          EXPECT_EQ(ErrorOf([&] { state = FixtureStateOf(*sql, mismatch); }), 0u);
          EXPECT_EQ(mismatch, "");
          EXPECT_TRUE(state == base.mState || state == after) << Difference(base.mState, state);
        }
        ErrorOf([&] { Native(*sql).Close(); });
      }
      mDisk.Restart();
      std::string const reopened = Reopened();
      EXPECT_TRUE(reopened == base.mState || reopened == after) << Difference(base.mState, reopened);
    }
  }

  // With read k going wrong: "" when every check holds, else what does not.
  std::string FailureAt(uint64_t k, Base const& base, std::string const& after, std::string const& rows) {
    ReadCase const& step = Step();
    mDisk.Load(base.mImages);
    std::string problems;
    uint32_t openError = 0;
    uint32_t statementError = 0;
    uint32_t flushError = 0;
    uint32_t laterError = 0;
    uint32_t laterFlushError = 0;
    uint32_t closeError = 0;
    bool refusing = false;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Database_imp& native = Native(*sql);
      std::string got;
      // The last two writes lost: the journal's emptying, which ends the commit.
      if (Kind() == Fault::kShortThenPowerLoss) mDisk.PlanCrashAt(mWrites - 1);
      Run(*sql, k, openError, statementError, flushError, got);
      PlanRead(0);
      if (Kind() == Fault::kShortThenPowerLoss) {
        if (!mDisk.get_Crashed()) return "";
        mDisk.Restart();
        std::string const reopened = Reopened();
        if (reopened == base.mState || reopened == after) return "";
        return "reopened after the power loss, neither before nor after:\n" +
               Difference(base.mState, reopened);
      }
      if (openError) {
        // What a failed open leaves goes with the database.
        ErrorOf([&] { native.Close(); });
      } else {
        if (!statementError && step.mQuery && got != rows)
          problems += "the query succeeded with other rows:\n" + Difference(rows, got);
        SessionAfter const session =
            CheckSession(*sql, statementError, statementError == 0 ? after : base.mState, problems);
        refusing = session.mRefusing;
        laterError = session.mLaterError;
        laterFlushError = session.mLaterFlushError;
        closeError = session.mCloseError;
      }
    }
    mDisk.Restart();
    std::string later;
    std::string const reopened = Reopened(&later);
    bool const committedLater = !openError && (laterFlushError == 0 || closeError == 0);
    bool const failed = openError || statementError;
    bool const fine = failed                              ? reopened == base.mState
                      : flushError == 0 || committedLater ? reopened == after
                                                          : reopened == after || reopened == base.mState;
    if (!fine)
      problems += std::string("reopened, neither before nor after:\n") +
                  Difference(failed ? base.mState : after, reopened);
    if (laterError == 0 && committedLater && later != "1\n") problems += "the next statement's row is lost\n";
    if (problems.empty()) return "";
    return "open " + Hex(openError) + ", statement " + Hex(statementError) + ", flush " + Hex(flushError) +
           (refusing ? ", refusing" : "") + ", next " + Hex(laterError) + "/" + Hex(laterFlushError) +
           ", close " + Hex(closeError) + ":\n" + problems;
  }

  // The writes of the statement and its flush without a failure.
  uint64_t mWrites = 0;
};

// A statement's reads are many; the failures spread over about this many.
constexpr uint64_t kMostFailures = 12;

TEST_P(StatementReadFailure, EveryFailedReadLeavesTheStateBeforeOrAfter) {
  // A power loss after a statement that writes nothing finds nothing to put back.
  if (Kind() == Fault::kShortThenPowerLoss && (Step().mQuery || Step().mText.empty()))
    GTEST_SKIP() << "nothing written";
  if (Kind() == Fault::kShortInRecovery && !Step().mRecovers) GTEST_SKIP() << "not swept";
  ExpectEveryReadFailureLeavesTheStateBeforeOrAfter(kMostFailures);
}

INSTANTIATE_TEST_SUITE_P(Statements, StatementReadFailure,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Fault::kFails, Fault::kShort,
                                                              Fault::kShortThenPowerLoss,
                                                              Fault::kShortInRecovery)),
                         [](::testing::TestParamInfo<SweptCase> const& row) {
                           ReadCase const& c = std::get<0>(row.param);
                           return std::string(c.mName) + "_" + c.mLayout.mName + "_" +
                                  kFaultNames[static_cast<int>(std::get<1>(row.param))];
                         });

}  // namespace
}  // namespace statement_read_failure_test
}  // namespace tqr
