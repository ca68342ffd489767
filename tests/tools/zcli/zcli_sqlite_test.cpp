// zcli on SQLite files: opening and creating, keys, read-only runs, the
// printed results and the affected-row sum of a text.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/zcli/zcli_run.h"

namespace tqr::test {
namespace {

class ZcliSqlite : public testing::Test {
 protected:
  void SetUp() override {
    ProgramRun made = run({"--create=true",
                           "--command=CREATE TABLE t (id INTEGER, name TEXT, b BLOB); "
                           "INSERT INTO t VALUES (1, 'Hello', x'01AB'); "
                           "INSERT INTO t VALUES (2, NULL, NULL)"});
    ASSERT_EQ(MaskTime(made.out), "2 rows affected\nExecution time: N ms\n") << made.err;
    ASSERT_EQ(made.status, 0);
  }

  ProgramRun run(std::vector<std::string> arguments, std::string const& database = "db.sqlite") {
    arguments.insert(arguments.begin(), {"--engine=sqlite", "--database=" + database});
    return mFolder.run(arguments);
  }

  struct FormatCase {
    char const* format;
    std::string out;
  };
  // The query's output in each format, the execution time masked.
  void expectInEachFormat(std::string const& query, std::vector<FormatCase> const& cases) {
    for (FormatCase const& c : cases) {
      SCOPED_TRACE(c.format);
      ProgramRun shown = run({"--command=" + query, std::string("--format=") + c.format});
      EXPECT_EQ(MaskTime(shown.out), c.out);
      EXPECT_EQ(shown.err, "");
      EXPECT_EQ(shown.status, 0);
    }
  }

  ZcliFolder mFolder;
};

TEST_F(ZcliSqlite, PrintsResultsInEachFormat) {
  expectInEachFormat(
      "SELECT * FROM t",
      {
          {"auto",
           "+----+-------+---------+\n| id | name  | b       |\n+----+-------+---------+\n| 1  | Hello | "
           "\\x01 "
           "AB |\n"
           "| 2  | NULL  | NULL    |\n+----+-------+---------+\n(2 rows)\nExecution time: N ms\n"},
          {"csv", "id,name,b\n1,Hello,\\x01 AB\n2,,\n"},
          {"json",
           "[\n  {\"id\": \"1\", \"name\": \"Hello\", \"b\": \"Aas=\"},\n  {\"id\": \"2\", \"name\": null, "
           "\"b\": null}\n]\n"},
      });
}

// A result is kept whole before it prints, each value as SQLite stored it:
// every kind shows in every format as a value object of its own showed it.
TEST_F(ZcliSqlite, EveryKindOfValueShowsAsItIsInEachFormat) {
  using namespace std::string_literals;
  ProgramRun made =
      run({"--command=CREATE TABLE v (n INTEGER, r REAL, s TEXT, b BLOB); INSERT INTO v VALUES "
           "(9223372036854775807, 0.1, '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80', x'00FF'), "
           "(-9223372036854775808, -1e300, '', x''), (NULL, 1.5, NULL, NULL), (0, 2.0, 'a,\"b\"', 'text'), "
           "(42, 1e-7, 'a' || char(0) || 'b', zeroblob(3))"});
  ASSERT_EQ(made.status, 0) << made.err;
  expectInEachFormat(
      "SELECT n, r, s, b, typeof(b) AS t FROM v ORDER BY rowid",
      {
          {"auto",
           "+----------------------+---------+-------+---------------+------+\n"
           "| n                    | r       | s     | b             | t    |\n"
           "+----------------------+---------+-------+---------------+------+\n"
           "| 9223372036854775807  | 0.1     | \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80  | \\x00 FF       | blob "
           "|\n"
           "| -9223372036854775808 | -1e+300 |       |               | blob |\n"
           "| NULL                 | 1.5     | NULL  | NULL          | null |\n"
           "| 0                    | 2       | a,\"b\" | \\x74 65 78 74 | text |\n"
           "| 42                   | 1e-07   | a^@b  | \\x00 00 00    | blob |\n"
           "+----------------------+---------+-------+---------------+------+\n"
           "(5 rows)\n"
           "Execution time: N ms\n"},
          {"vertical-unbounded",
           "-[ RECORD 1 ]---------------------------\n"
           "n | 9223372036854775807\n"
           "r | 0.1\n"
           "s | \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"
           "b | \\x00 FF\n"
           "t | blob\n"
           "\n"
           "-[ RECORD 2 ]---------------------------\n"
           "n | -9223372036854775808\n"
           "r | -1e+300\n"
           "s | \n"
           "b | \n"
           "t | blob\n"
           "\n"
           "-[ RECORD 3 ]---------------------------\n"
           "n | NULL\n"
           "r | 1.5\n"
           "s | NULL\n"
           "b | NULL\n"
           "t | null\n"
           "\n"
           "-[ RECORD 4 ]---------------------------\n"
           "n | 0\n"
           "r | 2\n"
           "s | a,\"b\"\n"
           "b | \\x74 65 78 74\n"
           "t | text\n"
           "\n"
           "-[ RECORD 5 ]---------------------------\n"
           "n | 42\n"
           "r | 1e-07\n"
           "s | a^@b\n"
           "b | \\x00 00 00\n"
           "t | blob\n"
           "(5 rows)\n"
           "Execution time: N ms\n"},
          {"csv",
           "n,r,s,b,t\n"
           "9223372036854775807,0.1,\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80,\\x00 FF,blob\n"
           "-9223372036854775808,-1e+300,,,blob\n"
           ",1.5,,,null\n"
           "0,2,\"a,\"\"b\"\"\",\\x74 65 78 74,text\n"
           "42,1e-07,a\x00"
           "b,\\x00 00 00,blob\n"s},
          {"json",
           "[\n"
           "  {\"n\": \"9223372036854775807\", \"r\": \"0.1\", \"s\": "
           "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", "
           "\"b\": \"AP8=\", \"t\": \"blob\"},\n"
           "  {\"n\": \"-9223372036854775808\", \"r\": \"-1e+300\", \"s\": \"\", \"b\": \"\", \"t\": "
           "\"blob\"},\n"
           "  {\"n\": null, \"r\": \"1.5\", \"s\": null, \"b\": null, \"t\": \"null\"},\n"
           "  {\"n\": \"0\", \"r\": \"2\", \"s\": \"a,\\\"b\\\"\", \"b\": \"dGV4dA==\", \"t\": \"text\"},\n"
           "  {\"n\": \"42\", \"r\": \"1e-07\", \"s\": \"a\\u0000b\", \"b\": \"AAAA\", \"t\": \"blob\"}\n"
           "]\n"},
      });
}

// A BLOB column of SQLite may hold texts and numbers too: each shows as its
// own bytes, the UTF-8 of its text, as SQLite's hex() gives them.
TEST_F(ZcliSqlite, ATextOrNumberInABlobColumnShowsItsOwnBytes) {
  ProgramRun made =
      run({"--command=INSERT INTO t VALUES (3, 'x', 'text'), (4, 'y', 5), (5, 'z', '\xC3\xA9')"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun csv = run({"--command=SELECT b FROM t WHERE id >= 3 ORDER BY id", "--format=csv"});
  EXPECT_EQ(csv.out, "b\n\\x74 65 78 74\n\\x35\n\\xC3 A9\n");
  EXPECT_EQ(csv.status, 0) << csv.err;
  ProgramRun json = run({"--command=SELECT b FROM t WHERE id = 3", "--format=json"});
  EXPECT_EQ(json.out, "[\n  {\"b\": \"dGV4dA==\"}\n]\n");
}

// SQLite keeps a BLOB in a column of any declared type, or of none, and an
// expression's result has no declared type: a BLOB value shows as its bytes
// wherever it stands, never as those bytes read as text.
TEST_F(ZcliSqlite, ABlobValueShowsAsItsBytesInAnyColumn) {
  ProgramRun made =
      run({"--command=CREATE TABLE m (u, w BYTES, c Blob); "
           "INSERT INTO m VALUES (x'00FF41', x'0A', x'FB'), ('t', 7, 'text')"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    char const* format;
    char const* query;
    std::string out;
  } const cases[] = {
      {"csv", "SELECT u, w, c FROM m", "u,w,c\n\\x00 FF 41,\\x0A,\\xFB\nt,7,text\n"},
      {"json", "SELECT u, w, c FROM m",
       "[\n  {\"u\": \"AP9B\", \"w\": \"Cg==\", \"c\": \"+w==\"},\n"
       "  {\"u\": \"t\", \"w\": \"7\", \"c\": \"text\"}\n]\n"},
      {"csv", "SELECT x'0001' AS e, zeroblob(2) AS z, x'' AS n", "e,z,n\n\\x00 01,\\x00 00,\n"},
      {"json", "SELECT x'0001' AS e", "[\n  {\"e\": \"AAE=\"}\n]\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.format) + ": " + c.query);
    ProgramRun shown = run({std::string("--command=") + c.query, std::string("--format=") + c.format});
    EXPECT_EQ(shown.out, c.out);
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
}

// SQLite's reals show as the shortest text that reads back the same.
TEST_F(ZcliSqlite, RealsShowAsTheNumbersTheyAre) {
  ProgramRun shown = run({"--command=SELECT 1e-10 AS a, 1e300 AS b, 0.1 AS c", "--format=csv"});
  EXPECT_EQ(shown.out, "a,b,c\n1e-10,1e+300,0.1\n");
  EXPECT_EQ(shown.status, 0) << shown.err;
}

TEST_F(ZcliSqlite, EachResultSetOfATextIsShownAndOnlyChangesGiveTheSum) {
  ProgramRun two = run({"--command=SELECT 1 AS a; SELECT 2 AS b", "--format=csv"});
  EXPECT_EQ(two.out, "a\n1\nb\n2\n");
  ProgramRun quiet = run({"--command=CREATE TABLE u (x)"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
}

// The library reads a statement text only up to a zero byte, so a text
// holding one is refused whole rather than losing what stands after it.
TEST_F(ZcliSqlite, ATextWithAZeroByteIsRefusedWhole) {
  std::string const texts[] = {
      std::string("DELETE FROM t WHERE id = 1;\0DELETE FROM t;\n", 43),
      std::string("INSERT INTO t VALUES (3, 'a\0b', NULL);\n", 39),
  };
  for (std::string const& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    ProgramRun refused = mFolder.run({"--engine=sqlite", "--database=db.sqlite"}, {}, text);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("zero byte"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.status, 1);
  }
  ProgramRun after = run({"--command=SELECT id FROM t", "--format=csv"});
  EXPECT_EQ(after.out, "id\n1\n2\n");
}

// The format is chosen for the whole text: a text that fails at its first
// statement has read it too.
TEST_F(ZcliSqlite, AFailedStatementReadsTheFormat) {
  for (char const* text : {"SELEC 1", "SELECT nope FROM t", "SELECT 1; SELEC 2"}) {
    SCOPED_TRACE(text);
    ProgramRun failed = run({std::string("--command=") + text, "--format=csv"});
    EXPECT_EQ(failed.err.rfind("zcli: 0x", 0), 0u) << failed.err;
    EXPECT_EQ(failed.err.find("warning"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.status, 1);
  }
}

// ATTACH of a file that does not exist makes it, whether or not this run
// made the main file; only the main file must exist without --create.
TEST_F(ZcliSqlite, AttachMakesANewFileBesideAnOpenedOne) {
  ProgramRun attached =
      run({"--command=ATTACH 'new.sqlite' AS x; CREATE TABLE x.n (v); "
           "INSERT INTO x.n SELECT id FROM t"});
  EXPECT_EQ(attached.status, 0) << attached.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(mFolder.path("new.sqlite")));
  ProgramRun read = run({"--command=SELECT v FROM n ORDER BY v", "--format=csv"}, "new.sqlite");
  EXPECT_EQ(read.out, "v\n1\n2\n");
  EXPECT_EQ(read.status, 0) << read.err;
  ProgramRun missing = run({"--command=SELECT 1"}, "missing.sqlite");
  EXPECT_EQ(missing.err.rfind("zcli: 0x59502: ", 0), 0u) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(mFolder.path("missing.sqlite")));
}

TEST_F(ZcliSqlite, AnExistingFileIsOpenedNotMadeAgain) {
  ProgramRun again = run({"--create=true", "--command=SELECT name FROM t WHERE id = 1", "--format=csv"});
  EXPECT_EQ(again.out, "name\nHello\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(ZcliSqlite, ReadOnlyRefusesChanges) {
  ProgramRun refused = run({"--read-only", "--command=INSERT INTO t VALUES (3, 'x', NULL)"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("zcli: 0x", 0), 0u) << refused.err;
  ProgramRun after = run({"--command=SELECT id FROM t", "--format=csv"});
  EXPECT_EQ(after.out, "id\n1\n2\n");
}

// A read-only run keeps the file's bytes whatever it is asked: a new
// journal mode would rewrite the header, and ATTACH would make a new file.
TEST_F(ZcliSqlite, ReadOnlyKeepsTheFileAsItWas) {
  std::vector<unsigned char> const bytes = ReadBytes(mFolder.path("db.sqlite"));
  struct Case {
    char const* text;
    char const* message;
  };
  for (Case const& c : {
           Case{"PRAGMA journal_mode = WAL", "attempt to write a readonly database"},
           Case{"ATTACH 'new.sqlite' AS n", "unable to open database: new.sqlite"},
           Case{"ATTACH 'new.sqlite' AS n; CREATE TABLE n.m (v)", "unable to open database: new.sqlite"},
           Case{"PRAGMA user_version = 7", "attempt to write a readonly database"},
           Case{"DELETE FROM t", "attempt to write a readonly database"},
       }) {
    SCOPED_TRACE(c.text);
    ProgramRun refused = run({"--read-only", std::string("--command=") + c.text});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              std::string("zcli: 0x68500: Sqlite db \"db.sqlite\": Error : \"") + c.message + "\".\n");
    EXPECT_EQ(ReadBytes(mFolder.path("db.sqlite")), bytes);
    EXPECT_FALSE(std::filesystem::exists(mFolder.path("new.sqlite")));
  }
  ProgramRun read = run({"--read-only", "--command=PRAGMA journal_mode; SELECT id FROM t", "--format=csv"});
  EXPECT_EQ(read.out, "journal_mode\ndelete\nid\n1\n2\n");
  EXPECT_EQ(read.status, 0) << read.err;
  ProgramRun schema = run({"--read-only", "--ai-schema"});
  EXPECT_NE(schema.out.find("\"name\":\"t\""), std::string::npos) << schema.out;
  EXPECT_EQ(schema.status, 0) << schema.err;
  EXPECT_EQ(ReadBytes(mFolder.path("db.sqlite")), bytes);
}

TEST_F(ZcliSqlite, AKeyMadeWithTheFileIsNeededToReadIt) {
  ProgramRun made =
      run({"--create=true", "--sqlite-encryption-key=s3cret", "--command=CREATE TABLE k (v)"}, "k.sqlite");
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun withKey =
      run({"--sqlite-encryption-key=s3cret", "--command=SELECT count(*) AS n FROM k", "--format=csv"},
          "k.sqlite");
  EXPECT_EQ(withKey.out, "n\n0\n");
  EXPECT_EQ(withKey.status, 0) << withKey.err;
  ProgramRun withoutKey = run({"--command=SELECT count(*) AS n FROM k"}, "k.sqlite");
  EXPECT_EQ(withoutKey.status, 1);
  EXPECT_EQ(withoutKey.err.rfind("zcli: 0x", 0), 0u) << withoutKey.err;
}

// The page cache a run asks for holds for an encrypted file as for a plain
// one, whether the run makes the file or opens it.
TEST_F(ZcliSqlite, AnEncryptedFileGetsThePageCacheOfAPlainOne) {
  std::string const ask = "--command=PRAGMA cache_size";
  ProgramRun plain = run({ask, "--format=csv"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_NE(plain.out, "cache_size\n-2000\n") << "the library's default";
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
  } const cases[] = {
      {"made",
       {"--create=true", "--sqlite-encryption-key=s3cret", ask + "; CREATE TABLE k (v)", "--format=csv"}},
      {"opened", {"--sqlite-encryption-key=s3cret", ask, "--format=csv"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun keyed = run(c.arguments, "k.sqlite");
    EXPECT_EQ(keyed.out, plain.out);
    EXPECT_EQ(keyed.status, 0) << keyed.err;
  }
}

// A transaction holds across the statements of one text and across the
// statements a console reads one by one; one left open is rolled back when
// the run closes the file.
TEST_F(ZcliSqlite, ATransactionSpansTheStatementsOfATextOrAConsole) {
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string ids;
  } const cases[] = {
      {"text rolled back", {"--command=BEGIN; INSERT INTO t (id) VALUES (3); ROLLBACK"}, "", "id\n1\n2\n"},
      {"text committed", {"--command=BEGIN; INSERT INTO t (id) VALUES (3); COMMIT"}, "", "id\n1\n2\n3\n"},
      {"console",
       {"--interactive=true"},
       "BEGIN;\nINSERT INTO t (id) VALUES (3);\nROLLBACK;\nBEGIN;\nINSERT INTO t (id) VALUES (4);\nCOMMIT;\n",
       "id\n1\n2\n4\n"},
      {"console left open", {"--interactive=true"}, "BEGIN;\nINSERT INTO t (id) VALUES (5);\n", "id\n1\n2\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZcliFolder folder;
    std::vector<std::string> const make = {
        "--engine=sqlite", "--database=x.sqlite", "--create=true",
        "--command=CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1), (2)"};
    ASSERT_EQ(folder.run(make).status, 0);
    std::vector<std::string> arguments = {"--engine=sqlite", "--database=x.sqlite"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun ran = folder.run(arguments, {}, c.input);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    ProgramRun after = folder.run(
        {"--engine=sqlite", "--database=x.sqlite", "--format=csv", "--command=SELECT id FROM t ORDER BY id"});
    EXPECT_EQ(after.out, c.ids) << after.err;
  }
}

// A text from any source runs up to its failing statement: what ran before
// stays, nothing after it runs, and the run ends with the error and status 1.
TEST_F(ZcliSqlite, EachSourceStopsAtTheFailingStatementKeepingWhatRanBefore) {
  std::string const text = "INSERT INTO t (id) VALUES (3);\nSELEC 1;\nINSERT INTO t (id) VALUES (4);\n";
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string input;
  } const cases[] = {
      {"command", {"--command=" + text}, ""},
      {"file", {"--file=in.sql"}, ""},
      {"piped", {}, text},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZcliFolder folder;
    WriteBytes(folder.path("in.sql"), text);
    ASSERT_EQ(folder
                  .run({"--engine=sqlite", "--database=x.sqlite", "--create=true",
                        "--command=CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1)"})
                  .status,
              0);
    std::vector<std::string> arguments = {"--engine=sqlite", "--database=x.sqlite"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun ran = folder.run(arguments, {}, c.input);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "zcli: 0x68500: Sqlite db \"x.sqlite\": Error : \"near \"SELEC\": syntax error\".\n");
    EXPECT_EQ(ran.status, 1);
    ProgramRun after = folder.run(
        {"--engine=sqlite", "--database=x.sqlite", "--format=csv", "--command=SELECT id FROM t ORDER BY id"});
    EXPECT_EQ(after.out, "id\n1\n3\n") << after.err;
  }
}

// A script runs statement by statement: a semicolon inside a text, a quoted
// name, a comment or a trigger's body ends no statement, and lone
// semicolons and a closing comment run nothing.
TEST_F(ZcliSqlite, AScriptEndsItsStatementsOnlyAtTheirOwnSemicolons) {
  std::string const text =
      "CREATE TABLE log (x TEXT);\n"
      "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('a;b'); "
      "INSERT INTO log VALUES (new.name); END;\n"
      "INSERT INTO t (id, name) VALUES (3, 'x;y'); -- a comment; with a semicolon\n"
      "/* a block; comment */ INSERT INTO \"t\" (id, [name]) VALUES (4, 'it''s;'); ;;\n"
      "INSERT INTO `t` (id) VALUES (5);SELECT id, name FROM t WHERE id > 2 ORDER BY id;\n"
      "SELECT x AS \"a;b\" FROM log ORDER BY rowid; -- the end;";
  std::string const shown =
      "id,name\n3,x;y\n4,it's;\n5,\n"
      "a;b\na;b\nx;y\na;b\nit's;\na;b\n\n";
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "command");
    ZcliFolder folder;
    std::vector<std::string> const make = {"--engine=sqlite", "--database=x.sqlite", "--create=true",
                                           "--command=CREATE TABLE t (id INTEGER, name TEXT)"};
    ASSERT_EQ(folder.run(make).status, 0);
    WriteBytes(folder.path("in.sql"), text);
    ProgramRun ran = folder.run({"--engine=sqlite", "--database=x.sqlite", "--format=csv",
                                 fromFile ? "--file=in.sql" : "--command=" + text});
    EXPECT_EQ(ran.out, shown);
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(ran.status, 0);
  }
}

// A file that is not an SQLite database is refused at its first read, with
// or without leave to create one, and keeps its bytes.
TEST_F(ZcliSqlite, AFileThatIsNotSqliteIsRefusedAndKeptAsItWas) {
  std::string const bytes = "plain text, not a database, long enough to fill the header of one.\n";
  WriteBytes(mFolder.path("junk.sqlite"), bytes);
  for (char const* extra : {"--format=csv", "--create=true", "--read-only"}) {
    SCOPED_TRACE(extra);
    ProgramRun refused = run({"--command=CREATE TABLE n (v)", extra}, "junk.sqlite");
    EXPECT_EQ(refused.out, "");
    // The open fails before the run reads --read-only, which it then warns of.
    EXPECT_TRUE(refused.err.starts_with(
        "zcli: 0x68500: Sqlite db \"junk.sqlite\": Error : \"file is encrypted or is not a database\".\n"))
        << refused.err;
    EXPECT_EQ(refused.status, 1);
    std::vector<unsigned char> const kept = ReadBytes(mFolder.path("junk.sqlite"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), bytes);
  }
}

}  // namespace
}  // namespace tqr::test
