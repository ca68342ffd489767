// What a database keeps from one run of zcli to the next, where each run is
// a process of its own that opens the file afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace zcli_reopen_test {
namespace {

// Runs one statement text as a zcli process of its own on the folder's
// database, read as CSV.
auto RunsOn(ZcliFolder& folder, std::string const& database) {
  return [&folder, database](std::string const& text) {
    return folder.run({"--database=" + database, "--create=true", "--format=csv", "--command=" + text});
  };
}

// A check that calls a stored function holds in every later run: the tables
// load before the functions are typed, and the check is made once they are.
TEST(ZcliReopen, AChecksStoredFunctionHoldsInTheNextRun) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "checks.zdb");
  ASSERT_EQ(sql("CREATE FUNCTION twice_of(x LONG) RETURNS LONG BEGIN RETURN x * 2; END").status, 0);
  ProgramRun made = sql(
      "CREATE TABLE c (a LONG, b LONG CHECK (b < twice_of(a)), CONSTRAINT small CHECK (twice_of(a) < 100)); "
      "INSERT INTO c (a, b) VALUES (5, 9)");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(sql("SET PROPERTY Note OF CONSTRAINT c.small TO 'kept'").status, 0);
  EXPECT_EQ(sql("SELECT fld_name FROM (SHOW CHECKS FROM c) AS q").out,
            "fld_name\nCK_c_Constraint_Check\nsmall\n");
  struct Case {
    char const* change;
    int status;
  } const cases[] = {
      {"INSERT INTO c (a, b) VALUES (1, 9)", 1},
      {"INSERT INTO c (a, b) VALUES (60, 9)", 1},
      {"UPDATE c SET b = 11", 1},
      {"INSERT INTO c (a, b) VALUES (6, 9)", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.change);
    ProgramRun const run = sql(c.change);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("0x23504"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(sql("SELECT a, b FROM c ORDER BY a").out, "a,b\n5,9\n6,9\n");
  EXPECT_EQ(sql("GET PROPERTY Note OF CONSTRAINT c.small").out, "Note\nkept\n");
}

// A table of the system kind keeps its rows from run to run: the first
// reopen gave it a user table's files, empty, in another volume.
TEST(ZcliReopen, ASystemTableKeepsItsRowsInTheNextRuns) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "system.zdb");
  ProgramRun const made = sql("CREATE SYSTEM TABLE s (a LONG); INSERT INTO s VALUES (3)");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(sql("SELECT a FROM s").out, "a\n3\n");
  ASSERT_EQ(sql("INSERT INTO s VALUES (4)").status, 0);
  EXPECT_EQ(sql("SELECT a FROM s ORDER BY a").out, "a\n3\n4\n");
}

// Rows 1, 2 and 6, a function that notes what it reads and one that fails on 6.
constexpr char const* kNotingTables =
    "CREATE TABLE k (x LONG); CREATE TABLE noted (x LONG); INSERT INTO k VALUES (1), (2), (6); "
    "CREATE FUNCTION note(x LONG) RETURNS LONG BEGIN INSERT INTO noted VALUES (x); RETURN x; END; "
    "CREATE FUNCTION no_six(x LONG) RETURNS LONG BEGIN IF x = 6 THEN RAISE 50009, 'six'; END IF RETURN "
    "x; END";

// A query that fails after a stored function it called wrote leaves no
// trace of that write in the file either.
TEST(ZcliReopen, AFailedStatementLeavesTheFileAsItWas) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "failed.zdb");
  ProgramRun const made = sql(kNotingTables);
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const query = sql("SELECT no_six(note(x)) FROM k");
  EXPECT_EQ(query.status, 1) << query.out;
  EXPECT_NE(query.err.find("0x50009"), std::string::npos) << query.err;
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM noted").out, "n\n0\n");
}

// A view read from the file is compiled by the first statement that reads
// it, which opens its query for its columns: what the functions the query
// calls write then is taken back, and the statement writes it once a row,
// or not at all when it fails.
TEST(ZcliReopen, AViewReadFromTheFileWritesThroughItsFunctionsOnceAStatement) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "view.zdb");
  ProgramRun const made =
      sql(std::string(kNotingTables) + "; CREATE VIEW noting AS SELECT note(x) AS y FROM k");
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const query = sql("SELECT y FROM noting WHERE no_six(y) > 0");
  EXPECT_EQ(query.status, 1) << query.out;
  EXPECT_NE(query.err.find("0x50009"), std::string::npos) << query.err;
  EXPECT_EQ(sql("SELECT COUNT(*) AS n FROM noting").out, "n\n3\n");
  EXPECT_EQ(sql("SELECT x FROM noted ORDER BY x").out, "x\n1\n2\n6\n");
}

// A number that a failed statement drew stays drawn: the next run does not
// hand it out again, though the statement journaled (its table has a
// trigger) and took its own changes back.
TEST(ZcliReopen, ANumberAFailedStatementDrewIsNotDrawnAgainInTheNextRun) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "drawn.zdb");
  ProgramRun const made =
      sql("CREATE SEQUENCE s; CREATE TABLE t (id LONG UNIQUE); CREATE TABLE seen (x LONG); "
          "CREATE TRIGGER seen_t AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO seen VALUES (1); END; "
          "INSERT INTO t VALUES (NEXTVAL('s'))");
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const failed = sql("INSERT INTO t VALUES (NEXTVAL('s')), (1)");
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_NE(failed.err.find("0x23503"), std::string::npos) << failed.err;
  EXPECT_EQ(
      sql("SELECT NEXTVAL('s') AS n, (SELECT COUNT(*) FROM t) AS rows_t, (SELECT COUNT(*) FROM seen) AS "
          "rows_seen")
          .out,
      "n,rows_t,rows_seen\n3,1,1\n");
}

// A column changed by ALTER TABLE MODIFY in a database with a data key
// reads its values in the next run, where the new column's files were made
// before they took the key: written plain, they read as noise once the
// database opened again (3 as 1942915555), and further changes found the
// file damaged.
TEST(ZcliReopen, AColumnModifiedUnderADataKeyKeepsItsValuesInTheNextRun) {
  ZcliFolder folder;
  auto const sql = [&folder](std::string const& text) {
    return folder.run(
        {"--database=keyed.zdb", "--create=true", "--data-key=k1", "--format=csv", "--command=" + text});
  };
  ProgramRun const made =
      sql("CREATE TABLE p (id LONG PRIMARY KEY); INSERT INTO p VALUES (1), (2), (3); "
          "CREATE TABLE t (n LONG, a ULONG, b LONG, c VARCHAR(5), d LONG ARRAY[2], e ULONG); "
          "INSERT INTO t VALUES (1, 3, -3, 'x', ARRAY[1,2], 3)");
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* change;
    char const* rows;
  } const cases[] = {
      {"ALTER TABLE t MODIFY a LLONG", "n,a,b,c,d,e\n1,3,-3,x,\"[1,2]\",3\n"},
      {"ALTER TABLE t MODIFY b DOUBLE", "n,a,b,c,d,e\n1,3,-3,x,\"[1,2]\",3\n"},
      {"ALTER TABLE t MODIFY c VARCHAR(10)", "n,a,b,c,d,e\n1,3,-3,x,\"[1,2]\",3\n"},
      {"ALTER TABLE t MODIFY d LONG ARRAY[3]", "n,a,b,c,d,e\n1,3,-3,x,\"[1,2,NULL]\",3\n"},
      {"ALTER TABLE t MODIFY e OBJECTPTR CONSTRAINT pe REFERENCES p ON DELETE CASCADE",
       "n,a,b,c,d,e\n1,3,-3,x,\"[1,2,NULL]\",3\n"},
  };
  for (Case const& c : cases) {
    ProgramRun const changed = sql(c.change);
    EXPECT_EQ(changed.status, 0) << c.change << ": " << changed.err;
    ProgramRun const read = sql("SELECT * FROM t");
    EXPECT_EQ(read.out, c.rows) << c.change << ": " << read.err;
  }
}

// An array default is stored with its column: the next runs give it to the
// rows that leave the column out, and SHOW COLUMNS tells it.
TEST(ZcliReopen, AnArrayDefaultHoldsInTheNextRuns) {
  ZcliFolder folder;
  auto const sql = RunsOn(folder, "arrays.zdb");
  ProgramRun const made = sql("CREATE TABLE t (k LONG, l LONG ARRAY[2] DEFAULT ARRAY[1,2])");
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const added = sql("ALTER TABLE t ADD COLUMN f FLOAT ARRAY[2] DEFAULT ARRAY[1.5,2]");
  ASSERT_EQ(added.status, 0) << added.err;
  ProgramRun const inserted = sql("INSERT INTO t (k) VALUES (1)");
  ASSERT_EQ(inserted.status, 0) << inserted.err;
  EXPECT_EQ(sql("SELECT k, l, f FROM t").out, "k,l,f\n1,\"[1,2]\",\"[1.5,2]\"\n");
  EXPECT_EQ(
      sql("SELECT fld_name, fld_default_value FROM (SHOW COLUMNS FROM t) AS x WHERE fld_name <> 'k'").out,
      "fld_name,fld_default_value\nl,\"[1,2]\"\nf,\"[1.5,2]\"\n");
}

}  // namespace
}  // namespace zcli_reopen_test

// An enciphered BLOB file reaches the disk in whole cipher blocks, so a
// segment size that is not a multiple of them leaves the file longer than
// its segments: the check took that for damage and answered 0 for a sound
// database.
TEST(ZcliReopen, ABlobUnderADataKeyIsSoundWhateverItsSegmentSize) {
  for (char const* column : {"BLOB(130)", "BLOB(129)", "BLOB(136)", "TEXT(131)"}) {
    SCOPED_TRACE(column);
    ZcliFolder folder;
    auto const sql = [&folder](std::string const& text) {
      return folder.run(
          {"--database=keyed.zdb", "--create=true", "--data-key=k1", "--format=csv", "--command=" + text});
    };
    ProgramRun const made =
        sql(std::string("CREATE TABLE t (c ") + column + "); INSERT INTO t VALUES ('ab')");
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramRun const checked = sql("SELECT DIAGNOSE_DB() AS sound, COUNT(*) AS n FROM t");
    EXPECT_EQ(checked.out, "sound,n\n1,1\n") << checked.err;
  }
}

}  // namespace tqr::test
