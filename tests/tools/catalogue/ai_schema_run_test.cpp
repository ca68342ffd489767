#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace tqr::test {
namespace {

ProgramRun Zcli(TempFolder const& folder, std::vector<std::string> arguments) {
  return RunProgram(ZCLI_PROGRAM, std::move(arguments), {}, std::string(), folder.path());
}

TEST(AISchemaRun, ASqliteFileGivesItsSnapshotAndOneLineFeed) {
  TempFolder folder;
  ProgramRun made =
      Zcli(folder, {"--engine=sqlite", "--database=s.sqlite", "--create=true",
                    "--command=CREATE TABLE \"o'k\"(a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT "
                    "'x/y'); CREATE UNIQUE INDEX ob ON \"o'k\"(b, a); CREATE VIEW v AS SELECT 1;"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun run = Zcli(folder, {"--engine=sqlite", "--database=s.sqlite", "--ai-schema"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      R"({"format":"zcli-ai-schema","version":1,"engine":"sqlite","objects":[{"schema":"main","name":"o'k",)"
      R"("kind":"table","columns":[{"name":"a","type":"INTEGER","nullable":true,"default":null,)"
      R"("max_length":null,"precision":null,"scale":null},{"name":"b","type":"TEXT","nullable":false,)"
      R"("default":"'x\/y'","max_length":null,"precision":null,"scale":null}],"indexes":[{"name":"ob",)"
      R"("unique":true,"columns":["b","a"],"definition":null}],"constraints":[],"definition":null,)"
      R"("vendor":{}},{"schema":"main","name":"v","kind":"view","columns":[],"indexes":[],"constraints":[],)"
      R"("definition":null,"vendor":{}}],"vendor":{"sqlite":{}}})"
      "\n");
}

// Only names beginning "sqlite_" are the library's own: a user's table or
// view whose name merely begins "sqlite" is in the snapshot.
TEST(AISchemaRun, ASqliteSnapshotLeavesOutOnlyTheLibrarysOwnTables) {
  TempFolder folder;
  ProgramRun made = Zcli(folder, {"--engine=sqlite", "--database=s.sqlite", "--create=true",
                                  "--command=CREATE TABLE sqlitely (a); CREATE TABLE SQLiteX (b); "
                                  "CREATE TABLE counted (id INTEGER PRIMARY KEY AUTOINCREMENT); "
                                  "INSERT INTO counted VALUES (NULL); CREATE INDEX ia ON sqlitely (a); "
                                  "INSERT INTO sqlitely VALUES (1), (2); ANALYZE; "
                                  "CREATE VIEW sqlite1 AS SELECT 1;"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun run = Zcli(folder, {"--engine=sqlite", "--database=s.sqlite", "--ai-schema"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (char const* name : {"sqlitely", "SQLiteX", "counted", "sqlite1"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(run.out.find(std::string("\"name\":\"") + name + "\",\"kind\""), std::string::npos) << run.out;
  }
  for (char const* name : {"sqlite_sequence", "sqlite_stat1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.out.find(name), std::string::npos) << run.out;
  }
}

TEST(AISchemaRun, ANativeDatabaseGivesItsSnapshotAndOneLineFeed) {
  TempFolder folder;
  ProgramRun made = Zcli(folder, {"--database=n.zdb", "--create=true",
                                  "--command=CREATE TABLE \"o'k\" (a LONG NOT NULL, b VARCHAR(10) DEFAULT "
                                  "'x/y', UNIQUE (b))"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun run = Zcli(folder, {"--database=n.zdb", "--ai-schema"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      R"({"format":"zcli-ai-schema","version":1,"engine":"didorudedi","objects":[{"schema":null,"name":"o'k",)"
      R"("kind":"table","columns":[{"name":"a","type":"LONG","nullable":false,"default":null,"max_length":11,)"
      R"("precision":null,"scale":null},{"name":"b","type":"VARCHAR","nullable":true,"default":"x\/y",)"
      R"("max_length":10,"precision":null,"scale":null}],"indexes":[{"name":"U_o'k_b","unique":true,)"
      R"("columns":["b"],"definition":null}],"constraints":[{"name":"U_o'k_b","kind":"Unique",)"
      R"("definition":null}],"definition":null,"vendor":{}}],"vendor":{"didorudedi":{"links":[],"guidance":)"
      R"({"id":"zarquine-zsql","documentation_url":"https:\/\/zarquine.org\/docs\/sql\/","detected_topics":[]}}}})"
      "\n");
}

// Names and defaults holding quotes, backslashes, controls of every range
// and characters beyond the basic plane come out as the same text in JSON:
// the C0 controls escaped, the rest as their UTF-8 bytes.
TEST(AISchemaRun, NamesAndDefaultsHoldingControlsComeOutAsTheSameText) {
  TempFolder folder;
  std::string const table =
      "a\"b\\c\x1B"
      "d\x7F"
      "e\xC2\x9B"
      "f\xF0\x9F\x98\x80g";
  std::string const column = "c\x1Bo\xC2\x9Bl";
  ProgramRun made = Zcli(folder, {"--database=n.zdb", "--create=true",
                                  "--command=CREATE TABLE `" + table +
                                      "` (x VARCHAR(10) DEFAULT 'q\"\\\\\x01\x7F\xC2\x85"
                                      "\xF0\x9F\x98\x80', `" +
                                      column + "` LONG UNIQUE)"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun run = Zcli(folder, {"--database=n.zdb", "--ai-schema"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  std::string const tableJson =
      "a\\\"b\\\\c\\u001b"
      "d\x7F"
      "e\xC2\x9B"
      "f\xF0\x9F\x98\x80g";
  std::string const columnJson = "c\\u001bo\xC2\x9Bl";
  std::string const unique = "U_" + tableJson + "_" + columnJson;
  EXPECT_EQ(
      run.out,
      R"({"format":"zcli-ai-schema","version":1,"engine":"didorudedi","objects":[{"schema":null,"name":")" +
          tableJson +
          R"(","kind":"table","columns":[{"name":"x","type":"VARCHAR","nullable":true,"default":"q\"\\\u0001)"
          "\x7F\xC2\x85\xF0\x9F\x98\x80"
          R"(","max_length":10,"precision":null,"scale":null},{"name":")" +
          columnJson +
          R"(","type":"LONG","nullable":true,"default":null,"max_length":11,"precision":null,"scale":null}],)"
          R"("indexes":[{"name":")" +
          unique + R"(","unique":true,"columns":[")" + columnJson +
          R"("],"definition":null}],"constraints":[{"name":")" + unique +
          R"(","kind":"Unique","definition":null}],"definition":null,"vendor":{}}],"vendor":{"didorudedi":)"
          R"({"links":[],"guidance":{"id":"zarquine-zsql","documentation_url":"https:\/\/zarquine.org\/docs\/sql\/",)"
          R"("detected_topics":[]}}}})"
          "\n");
}

// On a terminal DEL and the C1 controls, which the terminal would act on,
// come out as their JSON escapes: the same text for a JSON reader.
TEST(AISchemaRun, NamesHoldingControlsAreEscapedOnATerminal) {
  TempFolder folder;
  ProgramRun made = Zcli(folder, {"--database=n.zdb", "--create=true",
                                  "--command=CREATE TABLE `a\x7F"
                                  "b\xC2\x9B"
                                  "2Jc\xC3\xA9` (x LONG)"});
  ASSERT_EQ(made.status, 0) << made.err;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=n.zdb", "--ai-schema"}, {}, folder.path());
  ASSERT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_NE(terminal.output().find("\"name\":\"a\\u007fb\\u009b2Jc\xC3\xA9\""), std::string::npos)
      << terminal.output();
  EXPECT_EQ(terminal.output().find("\x7F"), std::string::npos) << terminal.output();
  EXPECT_EQ(terminal.output().find("\xC2\x9B"), std::string::npos) << terminal.output();
}

// A view whose query fails on the rows its table holds now keeps no table
// out of the snapshot, and the snapshot does not fail.
TEST(AISchemaRun, ANativeViewFailingOnItsRowsLeavesTheSnapshotWhole) {
  TempFolder folder;
  ProgramRun made =
      Zcli(folder, {"--database=n.zdb", "--create=true",
                    "--command=CREATE TABLE e (x LONG); CREATE VIEW v AS SELECT (SELECT x FROM e) "
                    "AS q; INSERT INTO e VALUES (1), (2)"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun read = Zcli(folder, {"--database=n.zdb", "--command=SELECT * FROM v"});
  EXPECT_NE(read.status, 0) << read.out;
  ProgramRun run = Zcli(folder, {"--database=n.zdb", "--ai-schema"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(R"("name":"e","kind":"table")"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tqr::test
