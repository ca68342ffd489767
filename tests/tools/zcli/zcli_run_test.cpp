// Statement texts run on the native engine as a user runs them: from a
// command, a file or piped input; the results, the accompanying lines and
// the exit status.
#include "tools/zcli/zcli_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tqr::test {
namespace {

struct RunCase {
  char const* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string out;  // the execution time masked
  std::string err;
  int status;
};

void PrintTo(RunCase const& c, std::ostream* os) {
  *os << c.name;
}

class ZcliRuns : public testing::TestWithParam<RunCase> {};

TEST_P(ZcliRuns, PrintsTheResult) {
  RunCase const& c = GetParam();
  ZcliFolder folder;
  std::vector<std::string> arguments{"--database=db.zdb", "--create=true"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  ProgramRun run = folder.run(arguments, {}, c.input);
  EXPECT_EQ(MaskTime(run.out), c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

std::string const kOneRow =
    "+----+-------+\n| id | name  |\n+----+-------+\n| 1  | Hello |\n+----+-------+\n(1 row)\nExecution "
    "time: N ms\n";

INSTANTIATE_TEST_SUITE_P(
    Native, ZcliRuns,
    testing::Values(
        RunCase{"table_then_time", {"--command=SELECT 1 AS id, 'Hello' AS name"}, "", kOneRow, "", 0},
        RunCase{"piped_text", {}, "SELECT 1 AS id, 'Hello' AS name", kOneRow, "", 0},
        RunCase{"piped_text_crlf", {}, "SELECT 1 AS id,\r\n'Hello' AS name\r\n", kOneRow, "", 0},
        RunCase{"csv_has_no_time_line",
                {"--command=SELECT 1 AS id, 'Hello' AS name", "--format=csv"},
                "",
                "id,name\n1,Hello\n",
                "",
                0},
        RunCase{"json_has_no_time_line",
                {"--command=SELECT 1 AS id, 'Hello' AS name", "--format=json"},
                "",
                "[\n  {\"id\": \"1\", \"name\": \"Hello\"}\n]\n",
                "",
                0},
        RunCase{"csv_null_and_text_null",
                {"--command=SELECT NULL AS a, 'NULL' AS b, '' AS c", "--format=csv"},
                "",
                "a,b,c\n,,\n",
                "",
                0},
        RunCase{"json_null_and_text_null",
                {"--command=SELECT NULL AS a, 'NULL' AS b", "--format=json"},
                "",
                "[\n  {\"a\": null, \"b\": \"NULL\"}\n]\n",
                "",
                0},
        RunCase{
            "csv_quotes_and_separator",
            {"--command=SELECT 'a,b' AS x, 'say \"hi\"' AS y, 'p;q' AS z", "--format=csv", "--separator=;"},
            "",
            "x;y;z\na,b;\"say \"\"hi\"\"\";\"p;q\"\n",
            "",
            0},
        RunCase{"csv_separator_outside_ascii",
                {"--command=SELECT 1 AS a, 2 AS b", "--format=csv", "--separator=\xC2\xA7"},
                "",
                "a\xC2\xA7"
                "b\n1\xC2\xA7"
                "2\n",
                "",
                0},
        RunCase{"csv_separator_beyond_latin_quotes_its_own_character",
                {"--command=SELECT 'x\xE4\xB8\xADy' AS a, 'p-q' AS b", "--format=csv",
                 "--separator=\xE4\xB8\xAD"},
                "",
                "a\xE4\xB8\xAD"
                "b\n\"x\xE4\xB8\xAD"
                "y\"\xE4\xB8\xAD"
                "p-q\n",
                "",
                0},
        // A character beyond the basic plane is two UTF-16 units: the pair
        // separates, and only a value holding the whole pair is quoted.
        RunCase{"csv_separator_beyond_the_basic_plane",
                {"--command=SELECT 'x\xF0\x9F\x98\x80y' AS a, 'p\xF0\x9F\x98\x81q' AS b", "--format=csv",
                 "--separator=\xF0\x9F\x98\x80"},
                "",
                "a\xF0\x9F\x98\x80"
                "b\n\"x\xF0\x9F\x98\x80"
                "y\"\xF0\x9F\x98\x80"
                "p\xF0\x9F\x98\x81q\n",
                "",
                0},
        RunCase{"csv_separator_first_character",
                {"--command=SELECT 1 AS x, 2 AS y", "--format=csv", "--separator=ab"},
                "",
                "xay\n1a2\n",
                "",
                0},
        RunCase{"csv_no_header",
                {"--command=SELECT 1 AS id", "--format=csv", "--no-header=true", "--separator="},
                "",
                "1\n",
                "",
                0},
        RunCase{"json_escapes",
                {"--command=SELECT 'a/b\\c \"q\"' AS x", "--format=json"},
                "",
                "[\n  {\"x\": \"a\\/b\\\\c \\\"q\\\"\"}\n]\n",
                "",
                0},
        RunCase{"vertical_records",
                {"--command=SELECT 1 AS id, 'Hello' AS name", "--format=vertical-unbounded"},
                "",
                "-[ RECORD 1 ]---------------------------\nid   | 1\nname | Hello\n(1 row)\nExecution time: "
                "N ms\n",
                "",
                0},
        // A name's line break would part it, its second line reading as the
        // name of its value: the name shows on one line.
        RunCase{"vertical_record_name_with_line_breaks",
                {"--command=SELECT 1 AS \"a\nb\", 2 AS \"c\r\nd\", 3 AS e", "--format=vertical-unbounded"},
                "",
                "-[ RECORD 1 ]---------------------------\na^Jb   | 1\nc^M^Jd | 2\ne      | 3\n(1 row)\n"
                "Execution time: N ms\n",
                "",
                0},
        // A table whose last column went gives a result without columns.
        RunCase{"no_columns_csv_exits_2",
                {"--command=CREATE TABLE e (a LONG); ALTER TABLE e DROP a; SELECT * FROM e", "--format=csv"},
                "",
                "",
                "",
                2},
        RunCase{"no_columns_json_exits_2",
                {"--command=CREATE TABLE e (a LONG); ALTER TABLE e DROP a; SELECT * FROM e", "--format=json"},
                "",
                "[]\n",
                "",
                2},
        RunCase{"no_columns_table_prints_only_the_time",
                {"--command=CREATE TABLE e (a LONG); ALTER TABLE e DROP a; SELECT * FROM e"},
                "",
                "Execution time: N ms\n",
                "",
                2},
        RunCase{"last_statement_shown",
                {"--command=SELECT 1 AS a; SELECT 2 AS b", "--format=csv"},
                "",
                "b\n2\n",
                "",
                0},
        RunCase{"syntax_error",
                {"--command=SELEC 1"},
                "",
                "",
                "zcli: 0x71000: line 1:1: unexpected token: SELEC\n",
                1},
        RunCase{"unused_option_warned_after_failure",
                {"--command=SELEC 1", "--no-header=true"},
                "",
                "",
                "zcli: 0x71000: line 1:1: unexpected token: SELEC\n"
                "zcli: warning: option '--no-header' was provided but not used\n",
                1},
        // The format is chosen for whatever the statement gives back, so a
        // statement that fails has read it too.
        RunCase{"format_read_by_a_failed_statement",
                {"--command=SELEC 1", "--format=json"},
                "",
                "",
                "zcli: 0x71000: line 1:1: unexpected token: SELEC\n",
                1},
        // So is the pager: the statement's result, had it come, would have gone to it.
        RunCase{"pager_read_by_a_failed_statement",
                {"--command=SELEC 1", "--pager=on"},
                "",
                "",
                "zcli: 0x71000: line 1:1: unexpected token: SELEC\n",
                1},
        RunCase{"pager_on_redirected_writes_the_file",
                {"--command=SELECT 1 AS id", "--format=csv", "--pager=on"},
                "",
                "id\n1\n",
                "",
                0},
        RunCase{"cache_size_counts_as_used",
                {"--command=SELECT 1 AS id", "--format=csv", "--cache-size=20971520"},
                "",
                "id\n1\n",
                "",
                0},
        // The kernel does not start for a cache of 0 bytes: the smallest cache serves.
        RunCase{"cache_size_zero_still_runs",
                {"--command=SELECT 1 AS id", "--format=csv", "--cache-size=0"},
                "",
                "id\n1\n",
                "",
                0},
        RunCase{"empty_command_runs_nothing",
                {"--command="},
                "",
                "",
                "zcli: warning: option '--create' was provided but not used\n"
                "zcli: warning: option '--database' was provided but not used\n",
                0},
        RunCase{"interactive_piped_no_prompt",
                {"--interactive=true"},
                "SELECT 1 AS id\n, 'Hello' AS name;\n\nexit\nSELECT 2;\n",
                kOneRow,
                "",
                0},
        // A UTF-8 signature opens the input only: one further in stays in the SQL.
        RunCase{"interactive_piped_signature_skipped",
                {"--interactive=true", "--format=csv"},
                "\xEF\xBB\xBFSELECT 1 AS a;\n\xEF\xBB\xBFSELECT 2 AS b;\nSELECT 3 AS c;\n",
                "a\n1\nc\n3\n",
                "zcli: 0x71000: line 1:1: unexpected token: \xEF\xBB\xBFSELECT\n",
                0},
        RunCase{"interactive_unfinished_last_statement_runs",
                {"--interactive=true", "--format=csv"},
                "SELECT 1 AS a;;\nSELECT 2 AS b; SELECT 3 AS c;\n;\nSELECT 4 AS d",
                "a\n1\nc\n3\nd\n4\n",
                "",
                0},
        RunCase{"interactive_errors_go_on",
                {"--interactive=true", "--format=csv"},
                "SELEC 1;\nexit now;\nSELECT 5 AS e;\nEXIT\n;\nquit\n",
                "e\n5\n",
                "zcli: 0x71000: line 1:1: unexpected token: SELEC\nzcli: 0x71000: line 1:1: unexpected "
                "token: exit\n"
                "zcli: 0x71000: line 1:5: unexpected end of file\n",
                0},
        // Blanks and comments after a line's last semicolon leave its statement ended.
        RunCase{"interactive_comment_after_semicolon_ends_statement",
                {"--interactive=true", "--format=csv"},
                "SELECT 1 AS a; -- done\nSELECT 2 AS b;\nSELECT 3 AS c; /* c; */ \nSELECT 4 AS d; -- e;\n"
                "SELECT 5 AS f -- g;\n, 6 AS h; -- i\n",
                "a\n1\nb\n2\nc\n3\nd\n4\nf,h\n5,6\n",
                "",
                0},
        // A semicolon in a text or a comment ends no statement; a line without
        // one ends the statement when it closes a block comment after one.
        RunCase{"interactive_closed_comment_ends_statement",
                {"--interactive=true", "--format=csv"},
                "SELECT LENGTH('a\n;b') AS m\n-- c;\n;\nSELECT 7 AS g; /* h\ni */\nexit\nSELECT 8 AS k;\n",
                "m\n4\ng\n7\n",
                "",
                0},
        RunCase{"interactive_closed_comment_ends_statement_sqlite",
                {"--engine=sqlite", "--interactive=true", "--format=csv"},
                "SELECT LENGTH('a\n;b') AS m\n-- c;\n;\nSELECT 7 AS g; /* h\ni */\nexit\nSELECT 8 AS k;\n",
                "m\n4\ng\n7\n",
                "",
                0},
        // The exit words stand alone: with a semicolon they are SQL.
        RunCase{"interactive_exit_word_with_semicolon_is_sql",
                {"--interactive=true", "--format=csv"},
                "exit;\nquit;\nSELECT 1 AS a;\n.quit\nSELECT 2 AS b;\n",
                "a\n1\n",
                "zcli: 0x71000: line 1:5: unexpected end of file\nzcli: 0x71000: line 1:5: unexpected end of "
                "file\n",
                0},
        RunCase{"interactive_exit_word_on_continuation_is_sql",
                {"--interactive=true", "--format=csv"},
                "SELECT 6 AS f\nexit\n;\n",
                "",
                "zcli: 0x71000: line 2:5: unexpected end of file\n",
                0}),
    [](testing::TestParamInfo<RunCase> const& row) { return std::string(row.param.name); });

struct EngineCase {
  char const* name;
  std::vector<std::string> arguments;
  std::string errStart;
  int status;
};

void PrintTo(EngineCase const& c, std::ostream* os) {
  *os << c.name;
}

class ZcliEngines : public testing::TestWithParam<EngineCase> {};

TEST_P(ZcliEngines, ReportsWhatTheEngineGivesBack) {
  EngineCase const& c = GetParam();
  ZcliFolder folder;
  ProgramRun run = folder.run(c.arguments);
  EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
  // One error line, then at most the warnings of options the failed run never read.
  std::string rest = run.err.substr(run.err.find('\n') + 1);
  EXPECT_TRUE(
      std::regex_match(rest, std::regex("(zcli: warning: option '--[a-z-]+' was provided but not used\n)*")))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ZcliEngines,
    testing::Values(EngineCase{"duckdb_without_plugin",
                               {"--engine=duckdb", "--database=d.duckdb", "--command=SELECT 1"},
                               "zcli: 0x99000: ",
                               1},
                    EngineCase{
                        "duckdb_create_true_passes_the_rule",
                        {"--engine=duckdb", "--create=true", "--database=d.duckdb", "--command=SELECT 1"},
                        "zcli: 0x99000: ",
                        1},
                    EngineCase{"sqlite_database_missing",
                               {"--engine=sqlite", "--database=d.sqlite", "--command=SELECT 1"},
                               "zcli: 0x59502: ",
                               1},
                    EngineCase{"native_database_missing",
                               {"--database=missing.zdb", "--command=SELECT 1"},
                               "zcli: 0x59502: File \"missing.zdb\" does not exist.",
                               1},
                    // Paths read as they were written, with the system's separators.
                    EngineCase{"missing_path_as_written",
                               {"--database=sub/missing.zdb", "--command=SELECT 1"},
                               "zcli: 0x59502: File \"sub/missing.zdb\" does not exist.\n",
                               1},
                    EngineCase{"create_in_a_missing_folder",
                               {"--database=nosuch/a.zdb", "--create=true", "--command=SELECT 1"},
                               "zcli: 0x2: Windows error: Source: 'DoCreate' File: 'nosuch/a.zdb' - No "
                               "such file or directory\n",
                               1},
                    EngineCase{"native_create_false_does_not_create",
                               {"--database=missing.zdb", "--create=no", "--command=SELECT 1"},
                               "zcli: 0x59502: ",
                               1}),
    [](testing::TestParamInfo<EngineCase> const& row) { return std::string(row.param.name); });

TEST(ZcliDatabase, CreatesInTheNamedModeAndOpensAgain) {
  ZcliFolder folder;
  ProgramRun made =
      folder.run({"--database=one.zdb", "--create=kDscDatBlbInd", "--command=SELECT 1 AS a", "--format=csv"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path("one.zdb")));
  EXPECT_FALSE(std::filesystem::exists(folder.path("one.dat")));  // mode 1 keeps everything in one file
  ProgramRun again =
      folder.run({"--database=one.zdb", "--read-only", "--command=SELECT 2 AS b", "--format=csv"});
  EXPECT_EQ(again.out, "b\n2\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

// The message names the file as it was written, also inside a folder.
TEST(ZcliDatabase, AFileThatIsNoDatabaseIsNamedAsWritten) {
  ZcliFolder folder;
  std::filesystem::create_directory(folder.path("sub"));
  std::ofstream(folder.path("sub/text.zdb"), std::ios::binary) << "hello";
  ProgramRun run = folder.run({"--database=sub/text.zdb", "--command=SELECT 1"});
  EXPECT_EQ(run.err,
            "zcli: 0x59509: File \"sub/text.zdb\" is not Zarquine2 database. (damaged volume: the file is "
            "shorter than a volume header)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

// A folder is no database of any engine, also when creation is asked: the
// message names it as written and says what it is, and nothing is made in it.
TEST(ZcliDatabase, AFolderIsRefusedByName) {
  std::vector<std::string> const engines[] = {
      {}, {"--create=true"}, {"--engine=sqlite"}, {"--engine=sqlite", "--create=true"}};
  for (char const* path : {"sub", "sub/", "."}) {
    for (std::vector<std::string> const& engine : engines) {
      SCOPED_TRACE(std::string(path) + " " + testing::PrintToString(engine));
      ZcliFolder folder;
      std::filesystem::create_directory(folder.path("sub"));
      std::vector<std::string> arguments{std::string("--database=") + path, "--command=SELECT 1"};
      arguments.insert(arguments.end(), engine.begin(), engine.end());
      ProgramRun run = folder.run(arguments);
      std::string const message = std::string("zcli: cannot open database '") + path + "': it is a folder\n";
      EXPECT_EQ(run.err, message);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(std::filesystem::is_empty(folder.path("sub")));
    }
  }
}

TEST(ZcliDatabase, AnEmptyCommandCreatesNothing) {
  ZcliFolder folder;
  ProgramRun run = folder.run({"--database=none.zdb", "--create=true", "--command="});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path("none.zdb")));
}

TEST(ZcliDatabase, KeysOfANewDatabaseAreNeededToOpenIt) {
  for (std::string key : {"--data-key", "--struct-key"}) {
    SCOPED_TRACE(key);
    ZcliFolder folder;
    ProgramRun made = folder.run({"--database=k.zdb", "--create=kDscDatBlbInd", key + "=k1",
                                  "--command=SELECT 1 AS a", "--format=csv"});
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramRun withKey =
        folder.run({"--database=k.zdb", key + "=k1", "--command=SELECT 2 AS b", "--format=csv"});
    EXPECT_EQ(withKey.out, "b\n2\n");
    EXPECT_EQ(withKey.status, 0) << withKey.err;
    ProgramRun wrongKey =
        folder.run({"--database=k.zdb", key + "=k2", "--command=SELECT 3 AS c", "--format=csv"});
    EXPECT_EQ(wrongKey.err.rfind("zcli: 0x61502: ", 0), 0u) << wrongKey.err;
    EXPECT_EQ(wrongKey.status, 1);
  }
  ZcliFolder folder;
  ASSERT_EQ(folder.run({"--database=k.zdb", "--create=kDscDatBlbInd", "--data-key=k1", "--command=SELECT 1"})
                .status,
            0);
  ProgramRun noKey = folder.run({"--database=k.zdb", "--command=SELECT 3 AS c"});
  EXPECT_EQ(noKey.err.rfind("zcli: 0x61502: ", 0), 0u) << noKey.err;
  EXPECT_EQ(noKey.status, 1);
}

TEST(ZcliWarnings, AnEnvironmentOptionTheRunNeverReadsIsWarned) {
  ZcliFolder folder;
  ProgramRun run =
      folder.run({"--database=db.zdb", "--create=true", "--command=SELECT 1 AS id", "--format=csv"},
                 {{"ZCLI_SQLITE_ENCRYPTION_KEY", "k"}});
  EXPECT_EQ(run.out, "id\n1\n");
  EXPECT_EQ(run.err, "zcli: warning: option '--sqlite-encryption-key' was provided but not used\n");
  EXPECT_EQ(run.status, 0);
}

// The format belongs to every result of the run: a run that fails before
// its first statement has read it too, as one that runs does.
TEST(ZcliWarnings, ARunThatCannotOpenItsDatabaseHasReadTheFormat) {
  for (char const* engine : {"--engine=didorudedi", "--engine=sqlite"}) {
    SCOPED_TRACE(engine);
    ZcliFolder folder;
    ProgramRun run = folder.run({engine, "--database=missing.db", "--format=csv", "--command=SELECT 1"});
    EXPECT_EQ(run.err, "zcli: 0x59502: File \"missing.db\" does not exist.\n");
    EXPECT_EQ(run.status, 1);
  }
}

// Runs the script from a file, or piped in, with its results as CSV.
ProgramRun RunCsvScript(ZcliFolder& folder, std::string const& script, bool piped) {
  std::ofstream(folder.path("q.sql"), std::ios::binary) << script;
  return piped ? folder.run({"--database=db.zdb", "--create=true", "--format=csv"}, {}, script)
               : folder.run({"--database=db.zdb", "--create=true", "--file=q.sql", "--format=csv"});
}

// A script, the CSV it shows and the status it ends with.
struct ScriptCase {
  char const* name;
  std::string script;
  std::string out;
  int status;
};

// Each case from a file and piped in, in a folder of its own.
void ExpectEachFromFileAndPiped(std::initializer_list<ScriptCase> cases) {
  for (ScriptCase const& c : cases)
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? " piped" : " from a file"));
      ZcliFolder folder;
      ProgramRun run = RunCsvScript(folder, c.script, piped);
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.status, c.status) << run.err;
    }
}

TEST(ZcliFileSource, RunsTheWholeFile) {
  ZcliFolder folder;
  std::ofstream(folder.path("q.sql"), std::ios::binary) << "SELECT 7 AS seven;\r\n";
  ProgramRun run = folder.run({"--database=db.zdb", "--create=true", "--file=q.sql", "--format=csv"});
  EXPECT_EQ(run.out, "seven\n7\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

// A UTF-8 signature opening a file or piped script is no part of its SQL;
// one further in stays where it stands.
TEST(ZcliFileSource, SkipsTheUtf8SignatureOpeningTheScript) {
  ExpectEachFromFileAndPiped({
      {"signature first", "\xEF\xBB\xBFSELECT 7 AS seven;\r\n", "seven\n7\n", 0},
      {"signature only", "\xEF\xBB\xBF", "", 0},
      {"signature after a blank", " \xEF\xBB\xBFSELECT 7 AS seven;\n", "", 1},
  });
}

// Only a CR before an LF goes: a lone CR, one before another CR and the
// last line without its end stay as written, also where a CR LF falls over
// the edge of a block the script is read in.
TEST(ZcliFileSource, ReadsTheTextAsWrittenButForCrLf) {
  std::string const prefix = "SELECT LENGTH('";
  std::string const straddling = prefix + std::string(65535 - prefix.size(), 'x') + "\r\ny') AS n";
  ExpectEachFromFileAndPiped({
      {"CR CR LF, a lone CR, no last end", "SELECT LENGTH('a\r\r\nb\rc') AS n", "n\n6\n", 0},
      {"CR LF over a block's edge", straddling, "n\n" + std::to_string(65535 - prefix.size() + 2) + "\n", 0},
  });
}

// A syntax error names its line and column in the script past a text, a
// quoted name or a comment that goes over several lines.
TEST(ZcliFileSource, ASyntaxErrorIsNamedByItsPlacePastTokensOverLines) {
  struct Case {
    char const* name;
    std::string script;
    char const* place;
  } const cases[] = {
      {"a comment", "/* a\nb\nc */ SELECT (((;\n", "3:16"},
      {"a text", "SELECT 'a\nb\nc' AS t;\nSELECT (((;\n", "4:11"},
      {"a text with CR LF", "SELECT 'a\r\nb' AS t;\r\nSELECT (((;\r\n", "3:11"},
      {"a quoted name", "SELECT 1 AS \"x\ny\";\nSELECT (((;\n", "3:11"},
      {"a dollar-quoted text", "SELECT $$a\nb$$ AS t;\nSELECT (((;\n", "3:11"},
      {"a text ending on the error's line", "SELECT 'a\nbc', (((;\n", "2:9"},
      {"a text ending in characters of several bytes", "SELECT 'a\n\xC3\xA9\xF0\x9F\x98\x80', (((;\n",
       "2:10"},
  };
  for (Case const& c : cases)
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? " piped" : " from a file"));
      ZcliFolder folder;
      std::ofstream(folder.path("q.sql"), std::ios::binary) << c.script;
      ProgramRun run = piped ? folder.run({"--database=db.zdb", "--create=true"}, {}, c.script)
                             : folder.run({"--database=db.zdb", "--create=true", "--file=q.sql"});
      EXPECT_EQ(run.err, std::string("zcli: 0x71000: line ") + c.place + ": unexpected token: ;\n");
      EXPECT_EQ(run.status, 1);
    }
}

// Standard input that cannot be read is no empty script: the run says so
// and fails, and no database is made for it.
TEST(ZcliStandardInput, ThatCannotBeReadEndsTheRunWithStatusOne) {
  struct Case {
    char const* name;
    char const* redirection;
    std::string out;
    std::string err;
    int status;
  };
  Case const cases[] = {
      {"a folder", "< .", "", "zcli: cannot read standard input\n", 1},
      {"closed", "0<&-", "", "zcli: cannot read standard input\n", 1},
      {"a file", "< q.sql", "seven\n7\n", "", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZcliFolder folder;
    std::ofstream(folder.path("q.sql"), std::ios::binary) << "SELECT 7 AS seven;\n";
    ProgramRun run = RunProgram(
        "/bin/sh",
        {"-c", std::string("exec \"$0\" --database=db.zdb --create=true --format=csv ") + c.redirection,
         ZCLI_PROGRAM},
        {}, std::string(), folder.path(""));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.substr(0, run.err.find("zcli: warning:")), c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(std::filesystem::exists(folder.path("db.zdb")), c.status == 0);
  }
}

// A reader that stops early ends the output, not the program's exit.
TEST(ZcliOutput, AClosedStandardOutputEndsOutputQuietly) {
  ZcliFolder folder;
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipes[1], 1);
    ::close(pipes[0]);
    ::close(pipes[1]);
    if (::chdir(folder.path("").c_str()) != 0) ::_exit(126);
    ::execl(ZCLI_PROGRAM, ZCLI_PROGRAM, "--database=db.zdb", "--create=true", "--format=csv",
            "--command=SELECT sleep(1) AS s", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipes[1]);
  ::close(pipes[0]);  // the reader has gone before anything was written
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The first line of a run's standard output, read through a pipe that is
// then closed, as `| head -1` reads it; the run's errors and exit status.
ProgramRun RunToFirstLine(ZcliFolder const& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZCLI_PROGRAM);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("no pipes for the child");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("no child process");
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(folder.path("").c_str()) != 0) ::_exit(126);
    ::execv(ZCLI_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  char byte = 0;
  while (byte != '\n' && ::read(out[0], &byte, 1) == 1) run.out += byte;
  ::close(out[0]);
  char block[256];
  for (ssize_t got; (got = ::read(err[0], block, sizeof block)) > 0;) run.err.append(block, got);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A reader that goes away in the middle of a long result stops its rows:
// the row that would fail, far past what a pipe holds, is never made, where
// every row was made and dropped and the failing one ended the run with
// status 1; the statements after the result still run.
TEST(ZcliOutput, AReaderThatGoesAwayStopsTheRowsNotTheRun) {
  ZcliFolder folder;
  std::string const tens =
      "CREATE TABLE n (x INTEGER); INSERT INTO n VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)";
  std::string const joined = " FROM n a CROSS JOIN n b CROSS JOIN n c CROSS JOIN n d CROSS JOIN n e";
  // Rows come with a.x slowest: only the last tenth of 100,000 rows fails.
  std::string const native = "SELECT a.x, b.x, c.x, CAST(a.x AS LLONG) * 1024819115206086201 AS y" + joined;
  // SQLite's cursor holds its rows before they are shown: only the run
  // going on is seen there.
  std::string const sqlite = "SELECT a.x, b.x, c.x, a.x AS y" + joined;
  for (std::vector<std::string> made :
       {std::vector<std::string>{"--database=db.zdb"},
        std::vector<std::string>{"--engine=sqlite", "--database=db.sqlite"}}) {
    made.insert(made.end(), {"--create=true", "--command=" + tens});
    ASSERT_EQ(folder.run(made).status, 0) << made.front();
  }
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string firstLine;
  } const cases[] = {
      {"csv", {"--database=db.zdb", "--format=csv", "--command=" + native}, "x,x,x,y\n"},
      {"sqlite script",
       {"--engine=sqlite", "--database=db.sqlite", "--format=csv",
        "--command=" + sqlite + "; CREATE TABLE later (x INTEGER)"},
       "x,x,x,y\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = RunToFirstLine(folder, c.arguments);
    EXPECT_EQ(run.out, c.firstLine);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
  ProgramRun later = folder.run({"--engine=sqlite", "--database=db.sqlite", "--format=csv",
                                 "--command=SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'later'"});
  EXPECT_EQ(later.out, "n\n1\n") << "the statement after the rows did not run";
}

// Output that a full disk refuses loses part of the result: the run says so
// and fails, where a reader gone away only ends the output.
TEST(ZcliOutput, AResultTheDiskRefusesFailsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that refuses writes";
  ZcliFolder folder;
  ProgramRun made = folder.run({"--database=db.zdb", "--create=true", "--command=CREATE TABLE t (v LONG)"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (char const* format : {"--format=csv", "--format=auto"}) {
    SCOPED_TRACE(format);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int full = ::open("/dev/full", O_WRONLY);
      if (full < 0 || ::dup2(full, 1) < 0 || ::dup2(errors[1], 2) < 0) ::_exit(126);
      ::close(errors[0]);
      if (::chdir(folder.path("").c_str()) != 0) ::_exit(126);
      ::execl(ZCLI_PROGRAM, ZCLI_PROGRAM, "--database=db.zdb", format,
              "--command=INSERT INTO t VALUES (1); SELECT v FROM t", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(errors[1]);
    std::string err;
    char buffer[256];
    for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;) err.append(buffer, got);
    ::close(errors[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "zcli: cannot write standard output: No space left on device\n");
  }
  // The statements ran: only their report was lost.
  ProgramRun rows =
      folder.run({"--database=db.zdb", "--format=csv", "--command=SELECT COUNT(*) AS n FROM t"});
  EXPECT_EQ(rows.out, "n\n2\n") << rows.err;
}

// Started with a standard stream closed (`>&-`), zcli must not hand that
// number to the database file it opens: the result, or the error, would be
// written into the database.
TEST(ZcliOutput, AClosedStandardStreamNeverLandsInTheDatabase) {
  struct Case {
    char const* name;
    int closed;
    char const* command;
    int status;
  };
  Case const cases[] = {
      {"output closed", 1, "--command=SELECT v FROM t", 0},
      {"errors closed", 2, "--command=SELECT nope FROM t", 1},
      {"input closed", 0, "--command=SELECT v FROM t", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZcliFolder folder;
    ProgramRun made = folder.run({"--database=db.zdb", "--create=true",
                                  "--command=CREATE TABLE t (v VARCHAR(10)); INSERT INTO t VALUES ('kept')"});
    ASSERT_EQ(made.status, 0) << made.err;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(c.closed);
      if (::chdir(folder.path("").c_str()) != 0) ::_exit(126);
      ::execl(ZCLI_PROGRAM, ZCLI_PROGRAM, "--database=db.zdb", c.command, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    ProgramRun rows = folder.run({"--database=db.zdb", "--format=csv", "--command=SELECT v FROM t"});
    EXPECT_EQ(rows.out, "v\nkept\n") << rows.err;
    EXPECT_EQ(rows.status, 0);
  }
}

// A long script runs statement after statement in one text: each one runs,
// the last one's result is shown, the first that fails ends the text with its
// error and those before it stay, and a text that does not parse runs none.
struct LongScriptCase {
  char const* name;
  std::string failing;  // put in place of the middle INSERT; none when empty
  std::string last;     // the script's last statements
  std::string out;
  std::string err;
  int status;
  int64_t rows;  // in t after the run
};

void PrintTo(LongScriptCase const& c, std::ostream* os) {
  *os << c.name;
}

class ZcliLongScripts : public testing::TestWithParam<LongScriptCase> {};

constexpr int kLongScriptInserts = 2000;

TEST_P(ZcliLongScripts, RunsEveryStatementUpToTheFirstFailure) {
  LongScriptCase const& c = GetParam();
  ZcliFolder folder;
  ASSERT_EQ(folder.run({"--database=db.zdb", "--create=true", "--command=CREATE TABLE t (id LONG)"}).status,
            0);
  {
    std::ofstream script(folder.path("long.sql"), std::ios::binary);
    for (int i = 0; i < kLongScriptInserts; ++i)
      script << (i == kLongScriptInserts / 2 && !c.failing.empty()
                     ? c.failing
                     : "INSERT INTO t VALUES (" + std::to_string(i) + ")")
             << ";\n";
    script << c.last << ";\n";
  }
  ProgramRun run = folder.run({"--database=db.zdb", "--file=long.sql", "--format=csv"});
  EXPECT_EQ(MaskTime(run.out), c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
  ProgramRun count =
      folder.run({"--database=db.zdb", "--command=SELECT COUNT(*) AS n FROM t", "--format=csv"});
  EXPECT_EQ(count.out, "n\n" + std::to_string(c.rows) + "\n") << count.err;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ZcliLongScripts,
    testing::Values(LongScriptCase{"ShowsTheLastResult", "", "SELECT COUNT(*) AS n, MAX(id) AS top FROM t; ;",
                                   "n,top\n2000,1999\n", "", 0, kLongScriptInserts},
                    LongScriptCase{"CountsEveryChange", "", "INSERT INTO t VALUES (-1)",
                                   "2001 rows affected\nExecution time: N ms\n", "", 0,
                                   kLongScriptInserts + 1},
                    LongScriptCase{"StopsAtAFailureInTheMiddle", "INSERT INTO missing VALUES (1)",
                                   "INSERT INTO t VALUES (-1)", "",
                                   "zcli: 0x70503: Table \"missing\" not found.\n", 1,
                                   kLongScriptInserts / 2},
                    LongScriptCase{"RunsNoneWhenTheLastDoesNotParse", "", "INSERT INTO t VALUES (", "",
                                   "zcli: 0x71000: line 2001:23: unexpected token: ;\n", 1, 0}),
    [](testing::TestParamInfo<LongScriptCase> const& param) { return std::string(param.param.name); });

// A text longer than a mebibyte lets go of its parse before it runs: read
// from a file or piped, its long literal is stored whole, its last result is
// shown, and a failure or a syntax error after the literal names its own
// line.
TEST(ZcliOutput, ATextLongerThanAMebibyteRunsAsAShortOneDoes) {
  std::string literal;
  for (int i = 0; i < 100000; ++i)
    literal +=
        "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"
        "a''b;";
  std::string const head = "CREATE TABLE w (k LONG, v TEXT);\nINSERT INTO w VALUES (1, '" + literal + "');\n";
  struct Case {
    char const* name;
    std::string tail;
    std::string out;
    std::string err;
    int status;
    std::string count;  // of w's rows afterwards; none when nothing ran
  };
  Case const cases[] = {
      {"the last result", "SELECT k, LENGTH(v) AS n, RIGHT(v, 4) AS r FROM w;", "k,n,r\n1,800000,a'b;\n", "",
       0, "n\n1\n"},
      {"a failure after it", "INSERT INTO w VALUES (2, 'x');\nINSERT INTO missing VALUES (1);", "",
       "zcli: 0x70503: Table \"missing\" not found.\n", 1, "n\n2\n"},
      {"a syntax error after it", "INSERT INTO w VALUES (2, 'x');\nINSERT INTO w VALUES (;", "",
       "zcli: 0x71000: line 4:23: unexpected token: ;\n", 1, ""},
  };
  for (Case const& c : cases) {
    for (bool const piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? ", piped" : ", from a file"));
      ZcliFolder folder;
      std::string const script = head + c.tail + "\n";
      std::ofstream(folder.path("long.sql"), std::ios::binary) << script;
      ProgramRun run =
          piped ? folder.run({"--database=db.zdb", "--create=true", "--format=csv"}, {}, script)
                : folder.run({"--database=db.zdb", "--create=true", "--file=long.sql", "--format=csv"});
      EXPECT_EQ(run.out, c.out);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.status, c.status);
      ProgramRun count =
          folder.run({"--database=db.zdb", "--command=SELECT COUNT(*) AS n FROM w", "--format=csv"});
      EXPECT_EQ(count.out, c.count) << count.err;
    }
  }
}

}  // namespace
}  // namespace tqr::test
