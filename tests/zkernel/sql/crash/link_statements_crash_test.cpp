// Link statements run on a disk that loses every write not yet synced: pairs
// linked and unlinked through binary links of each cardinality and a foreign
// key, a statement refused after some of its pairs were made, deletions that
// cascade through a link, links copied, renamed and dropped, a linked table
// dropped. Whatever write the crash falls on, the database opens again
// through the SQL layer with the rows and every link's pairs all of the state
// before the statement or all of the state after it, and the next statement
// runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/zkernel/sql/crash/sql_statement_crash.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace link_statements_crash_test {
namespace {

using test::Joined;
using test::RowsOf;
using test::Sorted;

// "a" (4 records) and "b" (6), joined one to one by "pair", many to many by
// "mm" (both letting a record go) and "mm2" (empty), and one to many by
// "owns", which deletes a's children with it; "t", a tree of 5 records kept by "tree"; "k" and "r",
// whose r.kid refers to k.id.
constexpr char kFixture[] =
    "CREATE TABLE a (x LONG); CREATE TABLE b (y LONG); CREATE TABLE t (n LONG);"
    "INSERT INTO a VALUES (1), (2), (3), (4); INSERT INTO b VALUES (10), (20), (30), (40), (50), (60);"
    "INSERT INTO t VALUES (1), (2), (3), (4), (5);"
    "CREATE BINARY LINK pair ON TABLES (a, b) AS ONE TO ONE ON DELETE SET NULL;"
    "CREATE BINARY LINK mm ON TABLES (a, b) AS MANY TO MANY ON DELETE SET NULL;"
    "CREATE BINARY LINK mm2 ON TABLES (a, b) AS MANY TO MANY;"
    "CREATE BINARY LINK owns ON TABLES (a, b) AS ONE TO MANY ON DELETE CASCADE;"
    "CREATE BINARY LINK tree ON TABLES (t, t) AS ONE TO MANY ON DELETE CASCADE;"
    "LINK RECORDS (1, 2) OF a WITH RECORDS (1, 2) OF b USING pair;"
    "LINK RECORDS (1, 2, 3) OF a WITH EACH RECORDS (1, 3, 5) OF b USING mm;"
    "LINK RECORDS (1, 1, 2) OF a WITH RECORDS (4, 5, 6) OF b USING owns;"
    "LINK RECORDS (1, 1, 2, 4) OF t WITH RECORDS (2, 3, 4, 5) OF t;"
    "CREATE TABLE k (id LONG UNIQUE); INSERT INTO k VALUES (1), (2), (3);"
    "CREATE TABLE r (rid LONG, kid LONG REFERENCES k (id) ON DELETE SET NULL);"
    "INSERT INTO r VALUES (1, 1), (2, 1), (3, 2), (4, NULL)";

constexpr char kThen[] = "INSERT INTO a VALUES (99)";

using LinkCase = test::SweptStatement<kThen>;

using test::kFourFiles;
using test::kOneFile;
using test::kSwapped;

LinkCase const kCases[] = {
    {"LinkEach", "LINK RECORDS (3, 4) OF a WITH EACH RECORDS (2, 4, 6) OF b USING mm", kOneFile},
    {"LinkOneToOne", "LINK RECORDS (3, 4) OF a WITH RECORDS (3, 4) OF b USING pair", kFourFiles},
    {"LinkIntoATree", "LINK RECORDS (SELECT RecID FROM t WHERE n = 3) OF t WITH RECORDS (1) OF t", kSwapped},
    {"LinkThroughAForeignKey", "LINK RECORDS (3) OF k WITH EACH RECORDS (1, 4) OF r", kOneFile},
    {"UnlinkEveryLinkOfARecord", "UNLINK RECORDS (1) OF a FROM RECORDS", kFourFiles},
    {"UnlinkPairs", "UNLINK RECORDS (1, 2) OF a FROM EACH RECORDS (1, 3) OF b USING mm IF EXISTS", kOneFile},
    {"DeleteCascadingThroughLinks", "DELETE FROM a WHERE x = 1", kOneFile},
    {"DeleteDownATree", "DELETE FROM t WHERE n = 1", kSwapped},
    {"DeleteSettingPointersNull", "DELETE FROM k WHERE id = 1", kFourFiles},
    {"CopyLinks", "COPY LINKS FROM owns TO mm2", kOneFile},
    {"RenameLink", "ALTER LINK mm RENAME AS lots", kOneFile},
    {"DropLink", "DROP LINK owns", kSwapped},
    {"DropALinkedTable", "DROP TABLE b", kOneFile},
    // The second pair gives record 2 of a a second partner: the first pair
    // goes back.
    {"FailingLinkOneToOne", "LINK RECORDS (3, 2) OF a WITH RECORDS (3, 4) OF b USING pair", kOneFile, 6,
     kThen, true},
    {"FailingLinkEach", "LINK RECORDS (3, 4) OF a WITH EACH RECORDS (6, 5) OF b USING mm", kFourFiles, 6,
     kThen, true},
};

// The rows of every table and the pairs of every link, a link that is not
// there (dropped, renamed) said so; `mismatch` gets a join over a link that
// does not pair the records its pairs name.
std::string State(zsql::I_SqlDatabase& sql, std::string& mismatch) {
  std::string state;
  for (char const* query : {"SELECT RecID, x FROM a ORDER BY RecID", "SELECT RecID, n FROM t ORDER BY RecID",
                            "SELECT rid, kid FROM r ORDER BY rid"})
    state += Joined(RowsOf(sql, query));
  try {
    state += Joined(RowsOf(sql, "SELECT RecID, y FROM b ORDER BY RecID"));
  } catch (xException const&) {
    state += "no table b\n";
  }
  for (char const* link : {"pair", "mm", "mm2", "lots", "owns", "tree"}) {
    std::vector<std::string> pairs;
    try {
      pairs = Sorted(RowsOf(sql, std::string("LINK ") + link));
    } catch (xException const&) {
      state += std::string("no link ") + link + "\n";
      continue;
    }
    state += std::string(link) + ":\n" + Joined(pairs);
    if (std::string(link) == "tree") continue;
    std::vector<std::string> const joined =
        Sorted(RowsOf(sql, std::string("SELECT a.RecID, b.RecID FROM a JOIN b ON ") + link));
    if (joined != pairs) mismatch += std::string("a join on ") + link + " pairs\n" + Joined(joined);
  }
  return state;
}

class LinkStatementsCrash : public test::SqlStatementCrash<LinkCase> {
 protected:
  char const* FileName() const override { return "links.zdb"; }
  void MakeFixture(zsql::I_SqlDatabase& sql) override { sql.SqlExecute(String(kFixture)); }
  std::string State(zsql::I_SqlDatabase& sql, bool, std::string& mismatch) override {
    return link_statements_crash_test::State(sql, mismatch);
  }
};

TEST_P(LinkStatementsCrash, EveryCrashLeavesTheRowsAndTheirPairsBeforeOrAfter) {
  ExpectEveryCrashLeavesTheStateBeforeOrAfter();
}

INSTANTIATE_TEST_SUITE_P(Statements, LinkStatementsCrash, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<LinkCase> const& row) {
                           return std::string(row.param.mName) + "_" + row.param.mLayout.mName;
                         });

}  // namespace
}  // namespace link_statements_crash_test
}  // namespace tqr
