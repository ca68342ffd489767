// Statements over a table with a full-text index run on a disk that loses
// every write not yet synced, over the test engine (which keeps each index in
// the table's own full-text store and finds the records one of whose texts
// holds the query). Whatever write the crash falls on, the database opens
// again with the rows all of the state before the statement or all of the
// state after it, and the index finds exactly the rows whose text holds the
// word. A conversion of the indexed texts that a failing write stops leaves
// the index as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/fts_test_engine.h"
#include "tests/zkernel/sql/crash/sql_statement_crash.h"

namespace tqr {
namespace fulltext_crash_test {
namespace {

using Layout = test::CrashLayout;
using test::Joined;
using test::RowsOf;

std::string const kLongText = std::string(6000, 'w') + " fox";

// "docs" with an index over its titles, and rows of short and long titles.
std::string FixtureText() {
  std::string text =
      "CREATE TABLE docs (id LONG PRIMARY KEY, title TEXT, n LONG CHECK (n < 100)); INSERT INTO docs VALUES ";
  for (int id = 1; id <= 12; ++id) {
    std::string const title =
        id % 4 == 0 ? kLongText : (id % 2 ? "red fox " : "blue whale ") + std::to_string(id);
    text += (id > 1 ? ", (" : "(") + std::to_string(id) + ", '" + title + "', " + std::to_string(id) + ")";
  }
  return text + "; CREATE FTS INDEX titles ON docs (title)";
}

constexpr char kThen[] = "INSERT INTO docs VALUES (99, 'then fox', 1)";

using FullTextCase = test::SweptStatement<kThen>;

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

FullTextCase const kCases[] = {
    {"InsertRows", "INSERT INTO docs VALUES (20, 'grey fox', 1), (21, '" + kLongText + "', 2)", kOneFile},
    {"InsertRowsSwapped", "INSERT INTO docs VALUES (20, 'grey fox', 1), (21, 'cat', 2)", kSwapped},
    {"UpdateTexts", "UPDATE docs SET title = 'cat ' || id WHERE id <= 6", kFourFiles},
    {"UpdateToNull", "UPDATE docs SET title = NULL WHERE id % 3 = 0", kOneFile},
    {"DeleteRows", "DELETE FROM docs WHERE id > 5", kFourFiles},
    {"DropTheIndex", "ALTER TABLE docs DROP INDEX titles", kSwapped},
    // The second row breaks the check: the first row goes back, from the
    // index too.
    {"FailingInsert", "INSERT INTO docs VALUES (20, 'grey fox', 1), (21, 'cat fox', 500)", kOneFile, 6, kThen,
     true},
    {"FailingUpdate", "UPDATE docs SET title = 'cat', n = n * 10 WHERE id > 6", kFourFiles, 6, kThen, true},
};

// The rows, and for each word whether the index finds the rows whose text
// holds it; where it does not, `mismatch` says so. After the index is
// dropped, its word searches are refused and only the rows count.
std::string State(zsql::I_SqlDatabase& sql, std::string& mismatch) {
  std::string state = Joined(RowsOf(sql, "SELECT id, n, LENGTH(title), title FROM docs ORDER BY id"));
  for (char const* word : {"fox", "whale", "cat", "w"}) {
    std::vector<std::string> const holding =
        RowsOf(sql, std::string("SELECT id FROM docs WHERE title LIKE '%") + word + "%' ORDER BY id");
    std::vector<std::string> found;
    try {
      found = RowsOf(sql, std::string("SELECT id FROM docs WHERE title MATCH '") + word + "' ORDER BY id");
    } catch (xException const&) {
      state += "no index\n";
      break;
    }
    if (found != holding)
      mismatch += std::string("'") + word + "' finds\n" + Joined(found) + "where the rows hold it in\n" +
                  Joined(holding);
  }
  return state;
}

class FullTextCrash : public test::SqlStatementCrash<FullTextCase> {
 protected:
  char const* FileName() const override { return "fulltext.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override { sql.SqlExecute(String(FixtureText().c_str())); }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string& mismatch) override {
    return fulltext_crash_test::State(sql, mismatch);
  }

  test::InstalledFtsEngine mEngine;
};

TEST_P(FullTextCrash, EveryCrashLeavesTheRowsAndTheirIndexBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, FullTextCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<FullTextCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

// An ALTER TABLE MODIFY of the indexed texts, a DROP of the index, or the
// CREATE of another one, that a failing write stops, at any of its writes,
// leaves the indexes as they were, in the session and after the database
// opens again: one into a kind that holds no text drops the index, which
// comes back. One that succeeds whatever write failed leaves its change,
// sound, once closed.
class FullTextFailedModify : public ::testing::TestWithParam<char const*> {
 protected:
  smart_ptr<zsql::I_SqlDatabase> MakeDatabase() {
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    test::PlaceOnCrashDisk(Native(*sql), mDisk, "modify.zdb", kDscDatBlbInd);
    return sql;
  }
  static Database_imp& Native(zsql::I_SqlDatabase& sql) {
    return dynamic_cast<Database_imp&>(*sql.get_BaseDatabase());
  }
  // The state, and what the index finds otherwise than the rows hold; and
  // the notes, their indexes and what a search of them finds.
  std::string StateOf(zsql::I_SqlDatabase& sql) {
    std::string mismatch;
    std::string const state = State(sql, mismatch);
    std::string notes;
    for (char const* query :
         {"SELECT id, body FROM notes ORDER BY id", "SELECT fld_name FROM (SHOW INDEXES FROM notes) AS x",
          "SELECT id FROM notes WHERE body MATCH 'fox'"}) {
      try {
        notes += Joined(RowsOf(sql, query));
      } catch (xException const& error) {
        notes += std::string(query) + " fails: " + error.what() + "\n";
      }
    }
    return state + mismatch + notes;
  }
  // The state after opening the files the disk holds; `sound`, whether they
  // check, asked first: a search rebuilds an index whose files are missing.
  std::string Reopened(bool& sound) {
    mDisk.Restart();
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    sound = Native(*sql).Diagnose(nullptr, kVerbose_None);
    std::string const state = StateOf(*sql);
    Native(*sql).Close();
    return state;
  }

  test::InstalledFtsEngine mEngine;
  test::CrashDisk mDisk;
};

TEST_P(FullTextFailedModify, AFailedWriteLeavesTheIndexAsItWas) {
  {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Create();
    sql->SqlExecute(String(FixtureText().c_str()));
    sql->SqlExecute(
        "CREATE TABLE notes (id LONG, body TEXT); INSERT INTO notes VALUES (1, 'red fox'), (2, 'blue')");
    Native(*sql).Flush();
    Native(*sql).Close();
  }
  mDisk.Restart();
  test::CrashDisk::Images const base = mDisk.Durable();
  std::string before;
  std::string after;
  uint64_t writes = 0;
  {
    smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
    Native(*sql).Open();
    before = StateOf(*sql);
    mDisk.PlanFailureAt(0);
    sql->SqlExecute(String(GetParam()));
    writes = mDisk.get_Attempts();
    after = StateOf(*sql);
    Native(*sql).Close();
  }
  uint64_t failures = 0;
  for (uint64_t k = 1; k <= writes; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    mDisk.Load(base);
    uint32_t error = 0;
    bool refusing = false;
    {
      smart_ptr<zsql::I_SqlDatabase> sql = MakeDatabase();
      Native(*sql).Open();
      mDisk.PlanFailureAt(k);
      error = test::ErrorOf([&] { sql->SqlExecute(String(GetParam())); });
      mDisk.PlanFailureAt(0);
      // A session refusing commits may hold anything until the next open
      // gives back the state before.
      if (error != 0) ++failures;
      refusing = Native(*sql).get_Storage()->get_RefusesCommits();
      if (error != 0 && !refusing) {
        EXPECT_EQ(StateOf(*sql), before) << "in the session";
      }
      test::ErrorOf([&] { Native(*sql).Close(); });
    }
    bool sound = false;
    std::string const reopened = Reopened(sound);
    // A statement that succeeded leaves its change, or the state before
    // when the failure struck the close's last step, the journal's
    // emptying. One whose own commit's last step failed leaves either,
    // refusing commits. Whichever, the files check.
    if (reopened != after || (error != 0 && !refusing)) {
      EXPECT_EQ(reopened, before) << "after opening again";
    }
    EXPECT_TRUE(sound) << "the files do not check";
  }
  EXPECT_GT(failures, 0u) << "no write failed the statement";
}

INSTANTIATE_TEST_SUITE_P(Statements, FullTextFailedModify,
                         ::testing::Values("ALTER TABLE docs MODIFY title BLOB",
                                           "ALTER TABLE docs MODIFY title VARCHAR(20)",
                                           "DROP INDEX titles ON docs", "TRUNCATE docs",
                                           "CREATE FTS INDEX bodies ON notes (body)"));

}  // namespace
}  // namespace fulltext_crash_test
}  // namespace tqr
