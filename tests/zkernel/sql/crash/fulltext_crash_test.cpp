// Statements over a table with a full-text index run on a disk that loses
// every write not yet synced, over the test engine (which keeps each index in
// the table's own full-text store and finds the records one of whose texts
// holds the query). Whatever write the crash falls on, the database opens
// again with the rows all of the state before the statement or all of the
// state after it, and the index finds exactly the rows whose text holds the
// word.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace fulltext_crash_test
}  // namespace tqr
