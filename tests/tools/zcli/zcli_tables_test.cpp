// zcli over a table the test makes through SQL: the printed forms of a
// result byte for byte, affected-row lines, and what stays written.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace {

class ZcliTables : public testing::Test {
 protected:
  void SetUp() override {
    ProgramRun made = run({"--create=true", "--command=CREATE TABLE t (id LONG, name VARCHAR(20))"});
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramRun filled = run({"--command=INSERT INTO t VALUES (1, 'Hello'), (2, 'Bob')"});
    ASSERT_EQ(MaskTime(filled.out), "2 rows affected\nExecution time: N ms\n") << filled.err;
  }

  ProgramRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--database=db.zdb");
    return mFolder.run(arguments);
  }

  ZcliFolder mFolder;
};

TEST_F(ZcliTables, PrintsEachFormatOfTheExample) {
  struct Case {
    char const* format;
    std::string out;
  } const cases[] = {
      {"auto",
       "+----+-------+\n| id | name  |\n+----+-------+\n| 1  | Hello |\n| 2  | Bob   |\n+----+-------+\n(2 "
       "rows)\n"
       "Execution time: N ms\n"},
      {"vertical-wrapped",
       "-[ RECORD 1 ]---------------------------\nid   | 1\nname | Hello\n\n"
       "-[ RECORD 2 ]---------------------------\nid   | 2\nname | Bob\n(2 rows)\nExecution time: N ms\n"},
      {"csv", "id,name\n1,Hello\n2,Bob\n"},
      {"json", "[\n  {\"id\": \"1\", \"name\": \"Hello\"},\n  {\"id\": \"2\", \"name\": \"Bob\"}\n]\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.format);
    ProgramRun shown = run({"--command=SELECT id, name FROM t", std::string("--format=") + c.format});
    EXPECT_EQ(MaskTime(shown.out), c.out);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, 0);
  }
}

// A record's header fills the terminal's width, which COLUMNS can set far
// beyond any terminal's: the header stops at the widest a terminal can be.
TEST_F(ZcliTables, AVerticalHeaderStopsAtTheWidestTerminal) {
  for (char const* format : {"vertical-wrapped", "vertical-unbounded"}) {
    SCOPED_TRACE(format);
    ProgramRun shown = mFolder.run(
        {"--database=db.zdb", "--command=SELECT id FROM t WHERE id = 1", std::string("--format=") + format},
        {{"COLUMNS", "10000000"}});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string const header = shown.out.substr(0, shown.out.find('\n'));
    EXPECT_EQ(header.size(), 65534u);
    EXPECT_TRUE(header.starts_with("-[ RECORD 1 ]-")) << header.substr(0, 40);
    EXPECT_EQ(header.find_first_not_of('-', 13), std::string::npos) << "not dashes after the record number";
  }
}

// A real shows as the shortest text that reads back as the same number in
// every format: its own text form would show 1e-10 as 0.000000.
TEST_F(ZcliTables, RealsShowAsTheNumbersTheyAre) {
  ProgramRun made =
      run({"--command=CREATE TABLE r (id LONG, d DOUBLE, f FLOAT); INSERT INTO r VALUES (1, "
           "1e-10, 3.4028234663852886e38), (2, 1e300, 1.401298464324817e-45), (3, "
           "123456789.123456789, 0.1)"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* format;
    std::string out;
  } const cases[] = {
      {"auto",
       "+--------------------+---------------+\n| d                  | f             |\n"
       "+--------------------+---------------+\n| 1e-10              | 3.4028235e+38 |\n"
       "| 1e+300             | 1e-45         |\n| 123456789.12345679 | 0.1           |\n"
       "+--------------------+---------------+\n(3 rows)\nExecution time: N ms\n"},
      {"vertical-unbounded",
       "-[ RECORD 1 ]---------------------------\nd | 1e-10\nf | 3.4028235e+38\n\n"
       "-[ RECORD 2 ]---------------------------\nd | 1e+300\nf | 1e-45\n\n"
       "-[ RECORD 3 ]---------------------------\nd | 123456789.12345679\nf | 0.1\n(3 rows)\n"
       "Execution time: N ms\n"},
      {"csv", "d,f\n1e-10,3.4028235e+38\n1e+300,1e-45\n123456789.12345679,0.1\n"},
      {"json",
       "[\n  {\"d\": \"1e-10\", \"f\": \"3.4028235e+38\"},\n  {\"d\": \"1e+300\", \"f\": \"1e-45\"},\n"
       "  {\"d\": \"123456789.12345679\", \"f\": \"0.1\"}\n]\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.format);
    ProgramRun shown = run({"--command=SELECT d, f FROM r ORDER BY id", std::string("--format=") + c.format});
    EXPECT_EQ(MaskTime(shown.out), c.out);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, 0);
  }
}

// A column declared with its own scale shows that many decimals, and every
// digit of a number longer than the value's own text form holds.
TEST_F(ZcliTables, RealsOfADeclaredScaleShowItsDecimals) {
  ProgramRun made = run(
      {"--command=CREATE TABLE s (id LONG, d DOUBLE(10,2), f FLOAT(8,3)); INSERT INTO s VALUES (1, 3.14159, "
       "2.5), (2, -1e-10, 1234.5678), (3, 1e40, 1e20)"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun csv = run({"--command=SELECT d, f FROM s ORDER BY id", "--format=csv"});
  EXPECT_EQ(csv.out,
            "d,f\n3.14,2.500\n-0.00,1234.568\n"
            "10000000000000000303786028427003666890752.00,100000002004087734272.000\n");
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.status, 0);
}

// A Variant and an array show what they hold, never their stored bytes.
TEST_F(ZcliTables, VariantsAndArraysShowWhatTheyHold) {
  ProgramRun made = run(
      {"--command=CREATE TABLE v (id LONG, x VARIANT, a DOUBLE ARRAY[2]); INSERT INTO v (id, x) VALUES (1, "
       "1e-10), (2, 'text'), (3, x'00FF'), (4, NULL), (5, 7); UPDATE v SET a[1] = 0.1 WHERE id = 1"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun csv = run({"--command=SELECT x, a FROM v ORDER BY id", "--format=csv"});
  EXPECT_EQ(csv.out, "x,a\n1e-10,\"[0.1,NULL]\"\ntext,\n\\x00 FF,\n,\n7,\n");
  EXPECT_EQ(csv.status, 0) << csv.err;
  ProgramRun json = run({"--command=SELECT x FROM v WHERE id = 3", "--format=json"});
  EXPECT_EQ(json.out, "[\n  {\"x\": \"AP8=\"}\n]\n");
}

// An array literal shows its elements, as a result column and once stored.
TEST_F(ZcliTables, ArrayLiteralsShowTheirElements) {
  ProgramRun shown = run({"--command=SELECT ARRAY[1, NULL, 3] AS a", "--format=csv"});
  EXPECT_EQ(shown.out, "a\n\"[1,NULL,3]\"\n");
  EXPECT_EQ(shown.status, 0) << shown.err;
  ProgramRun made =
      run({"--command=CREATE TABLE arr (l LONG ARRAY[3]); INSERT INTO arr VALUES (ARRAY[4, 5, 6])"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun stored = run({"--command=SELECT l FROM arr", "--format=json"});
  EXPECT_EQ(stored.out, "[\n  {\"l\": \"[4,5,6]\"}\n]\n");
}

// A text cut inside a character beyond the basic plane keeps its lone half:
// JSON escapes it, so that a reader gets back the value the engine gave, and
// a whole pair stays one character.
TEST_F(ZcliTables, JsonKeepsAHalfOfACutCharacter) {
  ProgramRun made =
      run({"--command=INSERT INTO t VALUES (7, 'a\xF0\x9F\x98\x80"
           "b')"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun json =
      run({"--command=SELECT SUBSTR(name, 1, 2) AS head, SUBSTR(name, 3, 2) AS tail, name FROM t "
           "WHERE id = 7",
           "--format=json"});
  EXPECT_EQ(json.out,
            "[\n  {\"head\": \"a\\ud83d\", \"tail\": \"\\ude00b\", \"name\": \"a\xF0\x9F\x98\x80"
            "b\"}\n]\n");
  EXPECT_EQ(json.status, 0) << json.err;
}

// A terminal draws an East Asian wide character in two cells and a
// combining mark in none: columns, wrapped values and cut values line up
// by those cells, where counted by characters the borders fell out of line.
TEST_F(ZcliTables, WideCharactersAndMarksLineUpByTheirCells) {
  // 中文字, 中文字中文 and é as e with its mark.
  ProgramRun made =
      run({"--command=INSERT INTO t VALUES (3, '\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97'), "
           "(4, '\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87'), (5, 'e\xCC\x81"
           "e\xCC\x81')"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* name;
    std::vector<std::string> options;
    std::string columns;
    std::string out;
  } const cases[] = {
      {"table",
       {"--format=unbounded"},
       "19",
       "+----+------------+\n| id | name       |\n+----+------------+\n"
       "| 3  | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97     |\n"
       "| 4  | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87 |\n"
       "| 5  | e\xCC\x81"
       "e\xCC\x81         |\n+----+------------+\n(3 rows)\n"},
      {"wrapped_to_the_terminal",
       {"--format=wrapped"},
       "19",
       "+----+-----------+\n| id | name      |\n+----+-----------+\n"
       "| 3  | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97    |\n"
       "| 4  | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD  |\n|    | \xE6\x96\x87        |\n"
       "| 5  | e\xCC\x81"
       "e\xCC\x81        |\n+----+-----------+\n(3 rows)\n"},
      {"cut_by_max_chars",
       {"--format=unbounded", "--max-chars=5"},
       "19",
       "+----+---------+\n| id | name    |\n+----+---------+\n"
       "| 3  | \xE4\xB8\xAD\xE6\x96\x87... |\n"
       "| 4  | \xE4\xB8\xAD\xE6\x96\x87... |\n"
       "| 5  | e\xCC\x81"
       "e\xCC\x81      |\n+----+---------+\n(3 rows)\n"},
      {"records_wrapped_to_the_terminal",
       {"--format=vertical-wrapped"},
       "15",
       "-[ RECORD 1 ]-\nid   | 3\nname | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\n\n"
       "-[ RECORD 2 ]-\nid   | 4\nname | \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\n       "
       "\xE6\x96\x87\n\n"
       "-[ RECORD 3 ]-\nid   | 5\nname | e\xCC\x81"
       "e\xCC\x81\n(3 rows)\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"--database=db.zdb",
                                          "--command=SELECT id, name FROM t WHERE id > 2"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramRun shown = mFolder.run(arguments, {{"COLUMNS", c.columns}});
    EXPECT_EQ(MaskTime(shown.out), c.out + "Execution time: N ms\n");
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
}

// An emoji joined of several by ZWJ, and emoji made by a presentation
// selector (a heart, a keycap), take the two cells a terminal draws them
// in, where counted by code points the family below took six and the
// heart one, and the borders fell out of line. A wide character in a
// column or record value of one cell would push the border out: a
// stand-in of one cell shows it. CSV and JSON keep every byte.
TEST_F(ZcliTables, EmojiOfSeveralCodePointsLineUpAndWideCharactersStandInForOneCell) {
  std::string const family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  std::string const heartAndKeycap =
      "\xE2\x9D\xA4\xEF\xB8\x8F"
      "1\xEF\xB8\x8F\xE2\x83\xA3";
  std::string const chinese = "\xE4\xB8\xAD\xE6\x96\x87";
  std::string const c1 = "x\xC2\x85y";
  ProgramRun made = run({"--command=INSERT INTO t VALUES (10, 'a" + family + "b'), (11, '" + heartAndKeycap +
                         "'), (12, '" + chinese + "'), (13, '" + c1 + "')"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* name;
    std::string query;
    std::string format;
    char const* columns;
    std::string out;
  } const cases[] = {
      {"table", "SELECT id, name FROM t WHERE id >= 10", "--format=unbounded", "80",
       "+----+----------+\n| id | name     |\n+----+----------+\n| 10 | a" + family + "b     |\n| 11 | " +
           heartAndKeycap + "     |\n| 12 | " + chinese +
           "     |\n| 13 | x\\u0085y |\n+----+----------+\n(4 rows)\n"
           "Execution time: N ms\n"},
      {"column_of_one_cell", "SELECT name AS n FROM t WHERE id = 12", "--format=wrapped", "5",
       "+---+\n| n |\n+---+\n| \xEF\xBF\xBD |\n| \xEF\xBF\xBD |\n+---+\n(1 row)\nExecution time: N ms\n"},
      {"record_value_of_one_cell", "SELECT name FROM t WHERE id = 12", "--format=vertical-wrapped", "8",
       "-[ RECORD 1 ]-\nname | \xEF\xBF\xBD\n       \xEF\xBF\xBD\n(1 row)\nExecution time: N ms\n"},
      {"csv", "SELECT id, name FROM t WHERE id >= 10", "--format=csv", "80",
       "id,name\n10,a" + family + "b\n11," + heartAndKeycap + "\n12," + chinese + "\n13," + c1 + "\n"},
      {"json", "SELECT name FROM t WHERE id >= 10", "--format=json", "80",
       "[\n  {\"name\": \"a" + family + "b\"},\n  {\"name\": \"" + heartAndKeycap + "\"},\n  {\"name\": \"" +
           chinese + "\"},\n  {\"name\": \"" + c1 + "\"}\n]\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun shown =
        mFolder.run({"--database=db.zdb", "--command=" + c.query, c.format}, {{"COLUMNS", c.columns}});
    EXPECT_EQ(MaskTime(shown.out), c.out);
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
}

TEST_F(ZcliTables, ChangesPrintTheCountAndTimeInEveryFormat) {
  int id = 10;
  for (char const* format : {"auto", "csv", "json"}) {
    SCOPED_TRACE(format);
    ProgramRun changed = run({"--command=INSERT INTO t VALUES (" + std::to_string(id++) + ", 'a')",
                              std::string("--format=") + format});
    EXPECT_EQ(MaskTime(changed.out), "1 row affected\nExecution time: N ms\n");
    EXPECT_EQ(changed.status, 0) << changed.err;
  }
}

// A change that finds no rows prints nothing, neither a count nor the
// time, as one on SQLite and a key-value INSERT do, where it printed "0 rows
// affected"; nor does a statement that changes no rows by its kind.
TEST_F(ZcliTables, ChangesOfNoRowsPrintNothingInEveryFormat) {
  ProgramRun made =
      run({"--command=CREATE TABLE e (id LONG, name VARCHAR(20)); CREATE TABLE u (id LONG "
           "UNIQUE, name VARCHAR(20)); INSERT INTO u VALUES (1, 'a'); CREATE BINARY LINK l ON "
           "TABLES (t, u) AS MANY TO MANY; CREATE KEYVALUE kv FOR LINK l"});
  ASSERT_EQ(made.status, 0) << made.err;
  char const* const changes[] = {
      "UPDATE t SET name = 'x' WHERE 1 = 0",
      "DELETE FROM t WHERE 0 = 1",
      "DELETE FROM e",
      "TRUNCATE e",
      "INSERT INTO t SELECT id, name FROM t WHERE id > 100",
      "INSERT INTO u SELECT id, name FROM e ON DUPLICATE KEY UPDATE name = 'b'",
      "MERGE INTO t USING e ON t.id = e.id WHEN MATCHED THEN UPDATE SET name = e.name",
      "KEYVALUE kv OF LINK l DELETE (ALL)",
      "UPDATE t SET name = 'x' WHERE id = 0; CREATE TABLE IF NOT EXISTS later (a LONG)",
  };
  for (char const* change : changes)
    for (char const* format : {"auto", "csv", "json"}) {
      SCOPED_TRACE(std::string(change) + " as " + format);
      ProgramRun changed = run({std::string("--command=") + change, std::string("--format=") + format});
      EXPECT_EQ(changed.out, "");
      EXPECT_EQ(changed.err, "");
      EXPECT_EQ(changed.status, 0);
    }
  struct Case {
    char const* text;
    std::string out;
  } const others[] = {
      {"CREATE TABLE d (a LONG)", ""},
      {"DROP TABLE d", ""},
      {"UPDATE t SET name = 'x' WHERE 1 = 0; SELECT id FROM e", "id\n"},
  };
  for (Case const& c : others) {
    SCOPED_TRACE(c.text);
    ProgramRun shown = run({std::string("--command=") + c.text, "--format=csv"});
    EXPECT_EQ(shown.out, c.out);
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
  ProgramRun kept = run({"--command=SELECT id, name FROM t ORDER BY id", "--format=csv"});
  EXPECT_EQ(kept.out, "id,name\n1,Hello\n2,Bob\n") << kept.err;
}

// A block or CALL whose changes find no rows prints nothing, as the change
// alone does, wherever in the body the change ran, and so does one that
// changes nothing by its statements' kinds; one whose change finds rows
// prints their count.
TEST_F(ZcliTables, ChangesOfNoRowsInBlocksAndCallsPrintNothing) {
  ProgramRun made = run(
      {"--command=CREATE PROCEDURE none_deleted() BEGIN DELETE FROM t WHERE id = 0; END; CREATE PROCEDURE "
       "none_changed() BEGIN DECLARE n LONG DEFAULT 0; SET n = 1; END"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* text;
    std::string out;
  } const cases[] = {
      {"BEGIN DELETE FROM t WHERE id = 0; END", ""},
      {"CALL none_deleted()", ""},
      {"BEGIN IF 1 = 1 THEN UPDATE t SET name = 'x' WHERE 1 = 0; END IF END", ""},
      {"BEGIN LOOP DELETE FROM t WHERE id = 0; LEAVE END LOOP END", ""},
      {"BEGIN RAISE 50005; EXCEPTION WHEN 50005 THEN DELETE FROM t WHERE id = 0; END", ""},
      {"BEGIN EXECUTE IMMEDIATE 'DELETE FROM t WHERE id = 0'; END", ""},
      {"BEGIN BEGIN DELETE FROM t WHERE id = 0; END CREATE TABLE d (a LONG); DROP TABLE d; END", ""},
      {"BEGIN UPDATE t SET name = name WHERE id = 1; END", "1 row affected\nExecution time: N ms\n"},
      {"CALL none_changed()", ""},
      {"BEGIN CREATE TABLE d (a LONG); DROP TABLE d; END", ""},
      {"BEGIN IF 1 = 0 THEN DELETE FROM t WHERE id = 0; END IF END", ""},
  };
  for (Case const& c : cases)
    for (char const* format : {"auto", "csv"}) {
      SCOPED_TRACE(std::string(c.text) + " as " + format);
      ProgramRun ran = run({std::string("--command=") + c.text, std::string("--format=") + format});
      EXPECT_EQ(MaskTime(ran.out), c.out);
      EXPECT_EQ(ran.err, "");
      EXPECT_EQ(ran.status, 0);
    }
  ProgramRun kept = run({"--command=SELECT id, name FROM t ORDER BY id", "--format=csv"});
  EXPECT_EQ(kept.out, "id,name\n1,Hello\n2,Bob\n") << kept.err;
}

// An ALTER that adds, changes or drops a column counts the table's records;
// one of an empty table prints nothing, as one that touches no column does.
TEST_F(ZcliTables, ColumnAlterationsPrintTheRecordsTheyWentThrough) {
  ProgramRun made = run({"--command=CREATE TABLE e (a LONG, b LONG)"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* text;
    std::string out;
  } const cases[] = {
      {"ALTER TABLE e ADD COLUMN c LONG", ""},
      {"ALTER TABLE e MODIFY c DOUBLE", ""},
      {"ALTER TABLE e DROP COLUMN c", ""},
      {"ALTER TABLE t ADD COLUMN c LONG", "2 rows affected\nExecution time: N ms\n"},
      {"ALTER TABLE e DROP COLUMN IF EXISTS missing", ""},
      {"ALTER TABLE e ADD CONSTRAINT positive CHECK (a > 0)", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    ProgramRun ran = run({std::string("--command=") + c.text});
    EXPECT_EQ(MaskTime(ran.out), c.out);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.status, 0);
  }
}

// A text that changes rows and then selects gives both a count and a cursor:
// the rows printed as CSV or JSON stay data, without a time line.
TEST_F(ZcliTables, NoTimeLineJoinsMachineOutputAfterAChange) {
  ProgramRun csv =
      run({"--command=INSERT INTO t VALUES (3, NULL); SELECT name FROM t WHERE id = 3", "--format=csv"});
  EXPECT_EQ(csv.out, "name\n\n");
  ProgramRun json =
      run({"--command=INSERT INTO t VALUES (4, 'NULL'); SELECT name FROM t WHERE id >= 3", "--format=json"});
  EXPECT_EQ(json.out, "[\n  {\"name\": null},\n  {\"name\": \"NULL\"}\n]\n");
  ProgramRun table = run({"--command=INSERT INTO t VALUES (5, 'x'); SELECT id FROM t WHERE id = 5"});
  EXPECT_EQ(MaskTime(table.out), "+----+\n| id |\n+----+\n| 5  |\n+----+\n(1 row)\nExecution time: N ms\n")
      << table.err;
}

TEST_F(ZcliTables, StatementsBeforeAFailureStayWritten) {
  ProgramRun failed = run({"--command=INSERT INTO t VALUES (5, 'kept'); INSERT INTO nosuch VALUES (1)"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind("zcli: 0x", 0), 0u) << failed.err;
  ProgramRun after = run({"--command=SELECT name FROM t WHERE id = 5", "--format=csv"});
  EXPECT_EQ(after.out, "name\nkept\n") << after.err;
}

TEST_F(ZcliTables, ATableAnEarlierQueryOfTheTextReadIsDropped) {
  ProgramRun dropped =
      run({"--command=SELECT name FROM t WHERE id = 1; DROP TABLE t; SELECT 5 AS e", "--format=csv"});
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(dropped.out, "e\n5\n") << dropped.err;
  ProgramRun gone = run({"--command=SELECT id FROM t"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err.rfind("zcli: 0x70503: ", 0), 0u) << gone.err;
}

// The join's indexes on the columns it joins over go when it has run, so
// that a later statement of the text may change those columns.
TEST_F(ZcliTables, AColumnAnEarlierJoinOfTheTextReadIsChanged) {
  ProgramRun changed =
      run({"--command=SELECT a.id FROM t a JOIN t b ON a.name = b.name AND a.id = b.id; "
           "ALTER TABLE t MODIFY name VARCHAR(40); ALTER TABLE t DROP COLUMN id; "
           "SELECT name FROM t ORDER BY name",
           "--format=csv"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.out, "name\nBob\nHello\n") << changed.err;
}

TEST_F(ZcliTables, ReadOnlyRefusesChanges) {
  ProgramRun refused = run({"--read-only", "--command=INSERT INTO t VALUES (6, 'no')"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("zcli: 0x", 0), 0u) << refused.err;
  ProgramRun after = run({"--command=SELECT id FROM t", "--format=csv"});
  EXPECT_EQ(after.out, "id\n1\n2\n");
}

// A join whose links index the table changes nothing stored: it runs on a
// read-only database as well.
TEST_F(ZcliTables, ReadOnlyRunsAJoinThatIndexesTheTable) {
  ProgramRun joined =
      run({"--read-only", "--format=csv",
           "--command=SELECT a.id, b.name FROM t a JOIN t b ON a.name = b.name AND a.id = b.id"});
  EXPECT_EQ(joined.out, "id,name\n1,Hello\n2,Bob\n");
  EXPECT_EQ(joined.err, "");
  EXPECT_EQ(joined.status, 0);
}

// The result locks each record it shows once, however many of its rows
// hold it: sixteen aliases of two records give 65536 rows, more than a
// record's lock counts readers.
TEST_F(ZcliTables, AJoinShowsMoreRowsOfARecordThanItsLockCountsReaders) {
  ProgramRun made = run({"--command=CREATE TABLE p (id LONG, a LONG); INSERT INTO p VALUES (1, 0), (2, 0)"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string query = "--command=SELECT x1.id AS i, x16.id AS j FROM p x1";
  for (int n = 2; n <= 16; ++n)
    query += " JOIN p x" + std::to_string(n) + " ON x" + std::to_string(n - 1) + ".a = x" +
             std::to_string(n) + ".a";
  ProgramRun joined = run({"--format=csv", query});
  EXPECT_EQ(joined.err, "");
  EXPECT_EQ(joined.status, 0);
  std::map<std::string, int> pairs;
  std::istringstream lines(joined.out);
  for (std::string line; std::getline(lines, line);) ++pairs[line];
  EXPECT_EQ(pairs, (std::map<std::string, int>{
                       {"i,j", 1}, {"1,1", 16384}, {"1,2", 16384}, {"2,1", 16384}, {"2,2", 16384}}));
}

TEST_F(ZcliTables, TheConsoleRunsStatementsInTurn) {
  ProgramRun console =
      mFolder.run({"--database=db.zdb", "--interactive=true", "--format=csv"}, {},
                  "INSERT INTO t\nVALUES (7, 'x');\nSELECT id FROM t\nWHERE id = 7;\nquit\n");
  EXPECT_EQ(MaskTime(console.out), "1 row affected\nExecution time: N ms\nid\n7\n");
  EXPECT_EQ(console.status, 0) << console.err;
}

}  // namespace
}  // namespace tqr::test
