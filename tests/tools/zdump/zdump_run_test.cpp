#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace tqr::test {
namespace {

// A fresh folder for each run of the program.
class ZdumpFolder {
 public:
  ProgramRun run(char const* program, std::vector<std::string> arguments,
                 Environment const& settings = {}) const {
    return RunProgram(program, std::move(arguments), settings, std::string(), mFolder.path());
  }
  std::string path(std::string const& name) const { return mFolder / name; }
  std::string read(std::string const& name) const {
    std::vector<unsigned char> bytes = ReadBytes(path(name));
    return std::string(bytes.begin(), bytes.end());
  }
  void write(std::string const& name, std::string const& text) const { WriteBytes(path(name), text); }
  // The rows zcli gives for the query over the loaded copy, as CSV.
  ProgramRun copyRows(std::string query) const {
    return run(ZCLI_PROGRAM, {"--database=copy.zdb", "--format=csv", std::move(query)});
  }
  // Makes source.zdb with the statements, dumps it into out.sql and loads
  // that into copy.zdb, each step with its own options; names the step that
  // failed.
  ::testing::AssertionResult CopyThroughDump(std::string const& statements,
                                             std::vector<std::string> dumpOptions = {},
                                             std::vector<std::string> loadOptions = {}) const {
    ProgramRun made =
        run(ZCLI_PROGRAM, {"--database=source.zdb", "--create=true", "--command=" + statements});
    if (made.status != 0) return ::testing::AssertionFailure() << "making the source: " << made.err;
    dumpOptions.insert(dumpOptions.begin(), {"--database=source.zdb", "--action=create", "--dump=out.sql"});
    ProgramRun create = run(ZDUMP_PROGRAM, std::move(dumpOptions));
    if (create.status != 0) return ::testing::AssertionFailure() << "dumping: " << create.err;
    loadOptions.insert(loadOptions.begin(), {"--database=copy.zdb", "--action=load", "--dump=out.sql"});
    ProgramRun load = run(ZDUMP_PROGRAM, std::move(loadOptions));
    if (load.status != 0) return ::testing::AssertionFailure() << "loading: " << load.err;
    return ::testing::AssertionSuccess();
  }

  // Makes one.zdb with the statements; names their error when they fail.
  ::testing::AssertionResult MakeOne(std::string const& statements) const {
    ProgramRun made = run(ZCLI_PROGRAM, {"--database=one.zdb", "--create=true", "--command=" + statements});
    if (made.status != 0) return ::testing::AssertionFailure() << "making one.zdb: " << made.err;
    return ::testing::AssertionSuccess();
  }

  // Dumps one.zdb into one.sql and loads that into two.zdb; names the step
  // that failed, a load that reported anything on standard error too.
  ::testing::AssertionResult DumpOneLoadTwo() const {
    ProgramRun create = run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"});
    if (create.status != 0) return ::testing::AssertionFailure() << "dumping: " << create.err;
    ProgramRun load = run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=one.sql"});
    if (load.status != 0 || !load.err.empty())
      return ::testing::AssertionFailure() << "loading (status " << load.status << "): " << load.err;
    return ::testing::AssertionSuccess();
  }

  // Dumps one.zdb's structure and then its records, each into a file of its
  // own, and loads both into two.zdb in that order; names the step that
  // failed, a load that reported anything on standard error too.
  ::testing::AssertionResult DumpOneLoadTwoStructureThenRecords() const {
    for (std::string const content : {"structure", "records"}) {
      ProgramRun create = run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create",
                                              "--dump=" + content + ".sql", "--content=" + content});
      if (create.status != 0)
        return ::testing::AssertionFailure() << "dumping the " << content << ": " << create.err;
      ProgramRun load =
          run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=" + content + ".sql"});
      if (load.status != 0 || !load.err.empty())
        return ::testing::AssertionFailure()
               << "loading the " << content << " (status " << load.status << "): " << load.err;
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the query gives the copy two.zdb, as CSV, what it gives its
  // source one.zdb; names both outputs when not.
  ::testing::AssertionResult CopyGivesWhatSourceGives(std::string const& query) const {
    ProgramRun source = run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    if (source.status != 0 || copy.status != 0)
      return ::testing::AssertionFailure() << "the source: " << source.err << "the copy: " << copy.err;
    if (copy.out == source.out) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the copy gives:\n" << copy.out << "its source:\n" << source.out;
  }

  // Dumps two.zdb, a copy loaded from one.sql, into two.sql and gives both
  // dumps with each mention of the database "two" read as "one": a copy
  // whose own dump equals its source's lost nothing the dump writes.
  struct Dumps {
    std::string first;
    std::string second;
  };
  Dumps DumpCopyAgain() const {
    ProgramRun again = run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=create", "--dump=two.sql"});
    EXPECT_EQ(again.status, 0) << again.err;
    Dumps dumps{read("one.sql"), read("two.sql")};
    for (std::string* text : {&dumps.first, &dumps.second})
      for (size_t at = text->find("\"two\""); at != std::string::npos; at = text->find("\"two\"", at))
        text->replace(at, 5, "\"one\"");
    return dumps;
  }

  // DumpCopyAgain, whose two dumps must be equal.
  ::testing::AssertionResult CopyDumpsAsItsSource() const {
    auto const [first, second] = DumpCopyAgain();
    if (second == first) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the copy's dump:\n"
                                         << second << "\ndiffers from its source's:\n"
                                         << first;
  }

 private:
  TempFolder mFolder;
};

struct MessageCase {
  char const* name;
  std::vector<std::string> arguments;
  // The whole standard error; empty for a usage error, which prints the usage text.
  std::string err;
  int status;
};

// A run that stops before the dump step reads these options; the warnings
// about them follow every run.
std::string const kActionAndDumpUnread =
    "zdump: warning: option '--action' was provided but not used\n"
    "zdump: warning: option '--dump' was provided but not used\n";
std::string const kAllUnread =
    "zdump: warning: option '--action' was provided but not used\n"
    "zdump: warning: option '--database' was provided but not used\n"
    "zdump: warning: option '--dump' was provided but not used\n";

class ZdumpMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ZdumpMessages, AreOneLineOnStandardErrorWithStatusOne) {
  MessageCase const& c = GetParam();
  ZdumpFolder folder;
  ProgramRun run = folder.run(ZDUMP_PROGRAM, c.arguments);
  if (c.err.empty())
    EXPECT_TRUE(run.err.starts_with("Usage:\n")) << run.err;
  else
    EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, c.status);
}

// A run's arguments: the fixed ones, then a case's own.
std::vector<std::string> Joined(std::vector<std::string> arguments, std::vector<std::string> const& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::vector<std::string> Local(std::vector<std::string> const& more) {
  return Joined({"--database=d.zdb", "--action=create", "--dump=d.sql"}, more);
}

MessageCase const kMessages[] = {
    {"missing database",
     {"--action=create", "--dump=d.sql"},
     "zdump: missing required option '--database'\n",
     1},
    {"missing action",
     {"--database=d.zdb", "--dump=d.sql"},
     "zdump: missing required option '--action'\n",
     1},
    {"missing dump", {"--database=d.zdb", "--action=load"}, "zdump: missing required option '--dump'\n", 1},
    {"action not in its list",
     {"--database=d.zdb", "--action=copy", "--dump=d.sql"},
     "zdump: option '--action' requires one of create/load, got 'copy'\n",
     1},
    {"format not in its list", Local({"--format=xml"}),
     "zdump: option '--format' requires one of sql/sql-external, got 'xml'\n", 1},
    {"content not in its list", Local({"--content=all"}),
     "zdump: option '--content' requires one of structure/records/structure-and-records, got 'all'\n", 1},
    {"external without data file", Local({"--format=sql-external"}),
     "zdump: option '--format=sql-external' requires '--data-file'\n", 1},
    {"inline maximum with sql although it is the default", Local({"--inline-max-bytes=1024"}),
     "zdump: options '--data-file', '--inline-max-bytes', and '--externalize-strings' require "
     "'--format=sql-external'\n",
     1},
    {"data file with sql", Local({"--data-file=x.dat"}),
     "zdump: options '--data-file', '--inline-max-bytes', and '--externalize-strings' require "
     "'--format=sql-external'\n",
     1},
    {"externalize with sql", Local({"--format=sql", "--externalize-strings=false"}),
     "zdump: options '--data-file', '--inline-max-bytes', and '--externalize-strings' require "
     "'--format=sql-external'\n",
     1},
    {"engine folded and refused", Local({"--engine=DuckDB"}),
     "zdump: engine 'duckdb' is not supported\n" + kAllUnread, 1},
    {"sqlite refused", Local({"--engine=sqlite"}), "zdump: engine 'sqlite' is not supported\n" + kAllUnread,
     1},
    {"database path shown as written",
     {"--database=sub/d.zdb", "--action=create", "--dump=d.sql"},
     "zdump: 0x59502: File \"sub/d.zdb\" does not exist.\n",
     1},
    {"database a folder to dump",
     {"--database=.", "--action=create", "--dump=d.sql"},
     "zdump: cannot open database '.': it is a folder\n",
     1},
    {"database a folder to load into",
     {"--database=.", "--action=load", "--dump=d.sql"},
     "zdump: cannot open database '.': it is a folder\n",
     1},
    {"cache size is not an option of zdump", Local({"--cache-size=10"}), "", 1},
    {"command is not an option of zdump", Local({"--command=SELECT 1"}), "", 1},
    {"create is not an option of zdump", Local({"--create=true"}), "", 1},
    {"argument not utf8", Local({"--data-key=k\xff"}), "zdump: argument 4 is not valid UTF-8\n", 1},
    {"remote option without host", Local({"--port=5432"}), "zdump: option '--port' requires '--host'\n", 1},
    {"host without password", Local({"--host=h", "--user=u"}),
     "zdump: option '--host' requires both '--user' and '--password'\n", 1},
    {"remote run without client library", Local({"--host=127.0.0.1", "--user=u", "--password=p", "--port=9"}),
     "zdump: failed to create connection to 127.0.0.1:9\n" + kActionAndDumpUnread, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZdumpMessages, ::testing::ValuesIn(kMessages),
                         [](::testing::TestParamInfo<MessageCase> const& row) {
                           return CaseName(row.index, row.param.name);
                         });

TEST(ZdumpProgram, UsageListsTheGroupsInCatalogueOrder) {
  ZdumpFolder folder;
  ProgramRun run = folder.run(ZDUMP_PROGRAM, {"--help"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  std::vector<std::string> headings;
  size_t at = 0;
  for (char const* heading :
       {"\nRemote:\n", "\nDatabase:\n", "\nEncryption:\n", "\nEngine:\n", "\nDump:\n", "\nSpecial:\n"}) {
    size_t found = run.err.find(heading, at);
    EXPECT_NE(found, std::string::npos) << heading;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(run.err.find("  Local: " + std::string(ZDUMP_PROGRAM) +
                         " --database=<PATH> --action=<create|load> --dump=<FILE> [options]\n"),
            std::string::npos)
      << run.err;
  // The extended options stand in the Dump group, with no heading of their own.
  EXPECT_EQ(run.err.find("Extended SQL:"), std::string::npos);
  size_t dump = run.err.find("\nDump:\n");
  size_t special = run.err.find("\nSpecial:\n");
  size_t inlineMax = run.err.find("  --inline-max-bytes=<BYTES> Maximum data size to inline\n");
  EXPECT_TRUE(dump < inlineMax && inlineMax < special) << run.err;
}

TEST(ZdumpProgram, CompletionScriptsNameTheToolAndItsValues) {
  struct Case {
    char const* shell;
    std::vector<std::string> fragments;
  };
  Case const cases[] = {
      {"bash", {"zdump", "--action=", "create load", "sql sql-external"}},
      {"zsh", {"#compdef zdump", "--inline-max-bytes="}},
      {"powershell", {"zdump", "--externalize-strings="}},
  };
  ZdumpFolder folder;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.shell);
    ProgramRun run = folder.run(ZDUMP_PROGRAM, {std::string("--generate-completion=") + c.shell});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (std::string const& fragment : c.fragments)
      EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment;
    EXPECT_EQ(run.out.find("--cache-size"), std::string::npos);
  }
}

TEST(ZdumpProgram, KernelErrorsEndTheRunWithTheirCode) {
  ZdumpFolder folder;
  // A create never creates: the missing database is the kernel's error.
  ProgramRun missing = folder.run(ZDUMP_PROGRAM, {"--database=none.zdb", "--action=create", "--dump=d.sql"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("zdump: 0x59502: ")) << missing.err;
  EXPECT_NE(missing.err.find("none.zdb"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path("none.zdb")));
}

// A dump that cannot be made names its file and the system's own reason.
TEST(ZdumpProgram, ADumpIntoAMissingFolderNamesTheFileAndTheReason) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne("CREATE TABLE t (v LONG)"));
  ProgramRun run =
      folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=nosuch/d.sql"});
  EXPECT_EQ(run.err, "zdump: 0x2: Windows error: Source: 'DoCreate' File: 'nosuch/d.sql' - " +
                         std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}

TEST(ZdumpProgram, ADatabaseGoesThroughAnSqlDumpAndALoad) {
  ZdumpFolder folder;
  ProgramRun made =
      folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--create=true",
                                "--command=CREATE TABLE people (id LONG, name VARCHAR(20)); "
                                "INSERT INTO people VALUES (1, 'Ada'), (2, NULL), (3, 'O''Hara');"});
  ASSERT_EQ(made.status, 0) << made.err;

  ProgramRun create =
      folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=out.sql"});
  EXPECT_EQ(create.status, 0) << create.err;
  std::string const dump = folder.read("out.sql");
  EXPECT_TRUE(dump.starts_with("\xEF\xBB\xBF-- Zarquine 18 SQL dump --\r\n")) << dump;
  EXPECT_NE(dump.find("CREATE TABLE \"people\" ("), std::string::npos) << dump;
  EXPECT_NE(dump.find("INSERT INTO \"people\" (\"id\", \"name\") VALUES (LONG'3', 'O\\'Hara'); "),
            std::string::npos)
      << dump;

  // A load creates the missing database first.
  ProgramRun load = folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=out.sql"});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path("copy.zdb")));
  ProgramRun rows = folder.copyRows("--command=SELECT id, name FROM people ORDER BY id");
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out, "id,name\n1,Ada\n2,\n3,O'Hara\n");
}

// The records of a dump, which opens with the UTF-8 signature, run as a
// zcli script into a database of the same tables, as a load puts them.
TEST(ZdumpProgram, ADumpOfRecordsRunsAsAZcliScript) {
  ZdumpFolder folder;
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--create=true",
                                              "--command=CREATE TABLE people (id LONG, name VARCHAR(20)); "
                                              "INSERT INTO people VALUES (1, 'Ada'), (2, 'O''Hara')"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun create = folder.run(
      ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=out.sql", "--content=records"});
  ASSERT_EQ(create.status, 0) << create.err;
  ASSERT_TRUE(folder.read("out.sql").starts_with("\xEF\xBB\xBF"));
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=copy.zdb", "--create=true",
                                              "--command=CREATE TABLE people (id LONG, name VARCHAR(20))"});
  ASSERT_EQ(copy.status, 0) << copy.err;
  ProgramRun script = folder.run(ZCLI_PROGRAM, {"--database=copy.zdb", "--file=out.sql"});
  EXPECT_EQ(script.err, "");
  EXPECT_EQ(script.status, 0);
  ProgramRun rows = folder.copyRows("--command=SELECT id, name FROM people ORDER BY id");
  EXPECT_EQ(rows.out, "id,name\n1,Ada\n2,O'Hara\n") << rows.err;
}

// A records-only dump loads into the tables a structure-only dump made,
// whose foreign keys and object pointers check every row as it comes: a
// table's rows come after those of the tables it refers to, whatever the
// order the tables were made in, where a child made before its parent had
// its rows refused ("Foreign key constraint violation").
TEST(ZdumpProgram, ARecordsOnlyDumpLoadsBesideTheStructureOfItsLinks) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE grandchild (n LONG, cid LONG); CREATE TABLE child (id LONG PRIMARY KEY, pid LONG); "
      "CREATE TABLE pointing (s VARCHAR(5), r OBJECTPTR); CREATE TABLE parent (id LONG PRIMARY KEY); "
      "ALTER TABLE grandchild ADD CONSTRAINT fk_g FOREIGN KEY (cid) REFERENCES child (id); "
      "ALTER TABLE child ADD CONSTRAINT fk_c FOREIGN KEY (pid) REFERENCES parent (id); "
      "ALTER TABLE pointing MODIFY r OBJECTPTR REFERENCES parent; "
      "INSERT INTO parent VALUES (1), (2); INSERT INTO child VALUES (10, 1), (20, 2); "
      "INSERT INTO grandchild VALUES (100, 10), (200, 20); INSERT INTO pointing VALUES ('a', 2);"));
  ASSERT_TRUE(folder.DumpOneLoadTwoStructureThenRecords());
  for (char const* query :
       {"--command=SELECT g.n, c.id, p.id AS p FROM grandchild g JOIN child c ON g.cid = c.id "
        "JOIN parent p ON c.pid = p.id ORDER BY g.n",
        "--command=SELECT pointing.s, parent.id FROM pointing JOIN parent ON pointing.r = parent.RecID"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
    EXPECT_NE(std::count(copy.out.begin(), copy.out.end(), '\n'), 1) << copy.out;
  }
}

// Rows that name rows coming after them in the dump: of their own table, or
// of a table whose rows refer back to theirs.
struct LaterRowsCase {
  char const* name;
  std::string statements;  // make one.zdb
  std::string query;       // its rows, the same in the copy
};

// A chain of 3,000 employees, each one's boss the next one.
std::string LongChain() {
  std::string rows =
      "CREATE TABLE e (id LONG PRIMARY KEY, boss LONG REFERENCES e(id)); INSERT INTO e VALUES ";
  for (int id = 1; id <= 3000; ++id) rows += (id > 1 ? ", (" : "(") + std::to_string(id) + ", NULL)";
  return rows + "; UPDATE e SET boss = id + 1 WHERE id < 3000;";
}

std::string const kEmployees = "SELECT id, boss FROM e ORDER BY id";
std::string const kSelfReference = "CREATE TABLE e (id LONG PRIMARY KEY, boss LONG REFERENCES e(id)); ";

std::vector<LaterRowsCase> const kLaterRows = {
    {"self reference in order", kSelfReference + "INSERT INTO e VALUES (3, NULL), (2, 3), (1, 2);",
     kEmployees},
    {"self reference out of order",
     kSelfReference + "INSERT INTO e VALUES (1, NULL), (2, NULL), (3, NULL); "
                      "UPDATE e SET boss = 2 WHERE id = 1; UPDATE e SET boss = 3 WHERE id = 2;",
     kEmployees},
    {"a row naming itself and rows in a cycle",
     kSelfReference + "INSERT INTO e VALUES (1, 1), (2, NULL), (3, NULL), (4, 1); "
                      "UPDATE e SET boss = 3 WHERE id = 2; UPDATE e SET boss = 2 WHERE id = 3;",
     kEmployees},
    {"a not null self reference",
     "CREATE TABLE e (id LONG PRIMARY KEY, boss LONG NOT NULL REFERENCES e(id)); "
     "INSERT INTO e VALUES (1, 1), (2, 1), (3, 2), (4, 4), (5, 4); UPDATE e SET boss = 3 WHERE id = 1; "
     "UPDATE e SET boss = 5 WHERE id = 4;",
     kEmployees},
    // The table made first takes no NULL: the other one's rows go in first.
    {"two tables in a circle",
     "CREATE TABLE a (id LONG PRIMARY KEY, b LONG NOT NULL); CREATE TABLE b (id LONG PRIMARY KEY, a LONG); "
     "ALTER TABLE b ADD CONSTRAINT fk_b FOREIGN KEY (a) REFERENCES a (id); "
     "INSERT INTO b VALUES (10, NULL), (20, NULL); INSERT INTO a VALUES (1, 20), (2, 10); "
     "ALTER TABLE a ADD CONSTRAINT fk_a FOREIGN KEY (b) REFERENCES b (id); "
     "UPDATE b SET a = 2 WHERE id = 10; UPDATE b SET a = 1 WHERE id = 20;",
     "SELECT a.id, a.b, b.a FROM a JOIN b ON a.b = b.id ORDER BY a.id"},
    // The row is found again by the other unique column: its reference is
    // NULL until the UPDATE.
    {"a unique reference beside another unique column",
     "CREATE TABLE m (name VARCHAR(5), partner LONG UNIQUE, code LONG UNIQUE); "
     "ALTER TABLE m ADD CONSTRAINT fk_m FOREIGN KEY (partner) REFERENCES m (code); "
     "INSERT INTO m VALUES ('a', NULL, 1), ('b', 1, 2); UPDATE m SET partner = 2 WHERE code = 1;",
     "SELECT name, partner, code FROM m ORDER BY code"},
    // An object pointer's link takes no row pointing at itself as it goes in.
    {"object pointers into their own table",
     "CREATE TABLE n (v LONG UNIQUE, nx OBJECTPTR); ALTER TABLE n MODIFY nx OBJECTPTR REFERENCES n; "
     "INSERT INTO n VALUES (1, NULL), (2, NULL), (3, NULL), (4, NULL); UPDATE n SET nx = 3 WHERE v = 1; "
     "UPDATE n SET nx = 2 WHERE v = 2; UPDATE n SET nx = 2 WHERE v = 3; UPDATE n SET nx = 1 WHERE v = 4;",
     "SELECT a.v, b.v AS w FROM n a JOIN n b ON a.nx = b.RecID ORDER BY a.v"},
    {"a large table", LongChain(), "SELECT COUNT(*), SUM(boss), MAX(id - boss) FROM e WHERE boss = id + 1"},
    // No key finds these rows again: the UPDATE names each by the record id
    // its INSERT got, whatever record id it had in the source.
    {"a row whose unique key is NULL",
     "CREATE TABLE m (name VARCHAR(5), partner LONG, code LONG UNIQUE); "
     "ALTER TABLE m ADD CONSTRAINT fk_m FOREIGN KEY (partner) REFERENCES m (code); "
     "INSERT INTO m VALUES ('a', NULL, NULL), ('b', NULL, 1), ('c', NULL, NULL), ('d', NULL, 2); "
     "UPDATE m SET partner = 1 WHERE name = 'a'; UPDATE m SET partner = 2 WHERE name = 'c';",
     "SELECT name, partner, code FROM m ORDER BY name"},
    {"object pointers in a table without a unique column",
     "CREATE TABLE n (v LONG, nx OBJECTPTR); ALTER TABLE n MODIFY nx OBJECTPTR REFERENCES n; "
     "INSERT INTO n VALUES (0, NULL), (1, NULL), (2, NULL), (3, NULL); DELETE FROM n WHERE v = 0; "
     "UPDATE n SET nx = 4 WHERE v = 1; UPDATE n SET nx = 3 WHERE v = 2; UPDATE n SET nx = 2 WHERE v = 3;",
     "SELECT a.v, b.v AS w FROM n a JOIN n b ON a.nx = b.RecID ORDER BY a.v"},
    // 0 points at no record: the column takes it until the UPDATE.
    {"object pointers that take no NULL",
     "CREATE TABLE n (v LONG UNIQUE, nx OBJECTPTR NOT NULL); "
     "ALTER TABLE n MODIFY nx OBJECTPTR REFERENCES n NOT NULL; INSERT INTO n VALUES (1, 0); "
     "INSERT INTO n VALUES (2, 1), (3, 2); UPDATE n SET nx = 3 WHERE v = 1;",
     "SELECT a.v, b.v AS w FROM n a JOIN n b ON a.nx = b.RecID ORDER BY a.v"},
    {"two tables in a circle without unique columns",
     "CREATE TABLE p (v LONG, q OBJECTPTR); CREATE TABLE q (w LONG, p OBJECTPTR); "
     "ALTER TABLE p MODIFY q OBJECTPTR REFERENCES q; ALTER TABLE q MODIFY p OBJECTPTR REFERENCES p; "
     "INSERT INTO p VALUES (1, NULL), (2, NULL); INSERT INTO q VALUES (10, 2), (20, 1); "
     "UPDATE p SET q = 2 WHERE v = 1; UPDATE p SET q = 1 WHERE v = 2;",
     "SELECT p.v, q.w, pp.v AS back FROM p JOIN q ON p.q = q.RecID JOIN p pp ON q.p = pp.RecID ORDER BY p.v"},
};

void PrintTo(LaterRowsCase const& c, std::ostream* out) {
  *out << c.name;
}

class ZdumpLaterRows : public ::testing::TestWithParam<LaterRowsCase> {};

// A records-only dump loads beside the structure of its links when rows name
// rows that come after them, where the load refused those rows ("Foreign key
// constraint violation") and ended with status 1.
TEST_P(ZdumpLaterRows, ARecordsOnlyDumpLoadsTheirReferences) {
  LaterRowsCase const& c = GetParam();
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(c.statements));
  ASSERT_TRUE(folder.DumpOneLoadTwoStructureThenRecords());
  ProgramRun source =
      folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", "--command=" + c.query});
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", "--command=" + c.query});
  ASSERT_EQ(source.status, 0) << source.err;
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out, source.out);
  EXPECT_GT(std::count(source.out.begin(), source.out.end(), '\n'), 1) << source.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZdumpLaterRows, ::testing::ValuesIn(kLaterRows),
                         [](::testing::TestParamInfo<LaterRowsCase> const& row) {
                           return CaseName(row.index, row.param.name);
                         });

// A row that no key finds again is named by the record id its INSERT got,
// not by its place in the dump: a table that held rows before the records
// came keeps them as they were, holes among them filled by the new rows.
TEST(ZdumpProgram, ARowWithoutAKeyGetsItsReferenceInTheRecordItsLoadMade) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE m (name VARCHAR(5), partner LONG, code LONG UNIQUE); "
      "ALTER TABLE m ADD CONSTRAINT fk_m FOREIGN KEY (partner) REFERENCES m (code); "
      "INSERT INTO m VALUES ('a', NULL, NULL), ('b', NULL, 1); UPDATE m SET partner = 1 WHERE name = 'a';"));
  for (std::string const content : {"structure", "records"}) {
    ProgramRun create = folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create",
                                                   "--dump=" + content + ".sql", "--content=" + content});
    ASSERT_EQ(create.status, 0) << create.err;
  }
  ProgramRun structure =
      folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=structure.sql"});
  ASSERT_EQ(structure.status, 0) << structure.err;
  ProgramRun old = folder.run(ZCLI_PROGRAM, {"--database=two.zdb",
                                             "--command=INSERT INTO m VALUES ('x', NULL, NULL), ('y', NULL, "
                                             "NULL), ('z', NULL, NULL); DELETE FROM m WHERE name = 'y';"});
  ASSERT_EQ(old.status, 0) << old.err;
  ProgramRun records =
      folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=records.sql"});
  EXPECT_EQ(records.status, 0) << records.err;
  EXPECT_EQ(records.err, "");
  ProgramRun rows = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=SELECT RecID, name, partner, code FROM m"});
  EXPECT_EQ(rows.out, "RecID,name,partner,code\n1,x,,\n2,a,1,\n3,z,,\n4,b,,1\n") << rows.err;
}

// A loaded dump gives the columns their own types again, array items their
// NULLs, and object pointers the records they point at.
TEST(ZdumpProgram, ALoadedDumpKeepsColumnTypesArrayNullsAndPointers) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE p (n LONG); INSERT INTO p VALUES (7), (8); "
      "CREATE TABLE t (v VARCHAR(30), s CHAR(5), a LLONG ARRAY[3], r OBJECTPTR REFERENCES p); "
      "INSERT INTO t VALUES ('x', 'y', ARRAY[1, NULL, 3], 2), ('z', NULL, NULL, NULL);"));
  for (char const* query :
       {"--command=SHOW COLUMNS FROM t", "--command=SHOW LINKS",
        "--command=SELECT v, s, ARRAY_TO_STRING(a, ',', 'NULL') AS a, r FROM t ORDER BY v"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
  ProgramRun rows = folder.copyRows(
      "--command=SELECT ARRAY_TO_STRING(t.a, ',', 'NULL') AS a, p.n "
      "FROM t LEFT JOIN p ON t.r = p.RecID ORDER BY t.v");
  EXPECT_EQ(rows.out, "a,n\n\"1,NULL,3\",8\n,\n");
}

// An object pointer without a target has no link to make it a pointer again
// and no target's ordinals: it comes back as a pointer holding its record id.
TEST(ZdumpProgram, APointerWithoutATargetComesBackWithItsRecordIds) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE t (id LONG, ob OBJECTPTR); INSERT INTO t VALUES (1, 5), (2, NULL), (3, 4294967295);"));
  for (char const* query : {"--command=SHOW COLUMNS FROM t", "--command=SELECT id, ob FROM t ORDER BY id"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
  ProgramRun rows = folder.copyRows("--command=SELECT id, ob FROM t ORDER BY id");
  EXPECT_EQ(rows.out, "id,ob\n1,5\n2,\n3,4294967295\n");
}

// Every value goes to the data file (inline maximum 0): binaries of odd
// length, BLOB and PICTURE bytes, and texts beyond the basic plane come
// back byte for byte; JSON shows binaries as Base64, so any changed byte shows.
TEST(ZdumpProgram, ValuesInTheDataFileComeBackByteForByte) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE b (id LONG, vb VARBINARY(40), fb FIXEDBINARY(3), s VARCHAR(40), t TEXT, "
      "bl BLOB, pic PICTURE); "
      "INSERT INTO b VALUES (1, x'00FF80C3A9', x'010203', '\xF0\x9D\x84\x9E \xC3\xA9', 'a''b\\c', "
      "x'00112233445566778899AA', x'FFD8FF'), (2, x'41', x'FFFFFF', 'x', NULL, x'00', NULL);",
      {"--format=sql-external", "--data-file=out.dat", "--inline-max-bytes=0", "--externalize-strings=true"},
      {"--format=sql-external", "--data-file=out.dat"}));
  EXPECT_NE(folder.read("out.sql").find("VALUES (LONG'2', $("), std::string::npos) << folder.read("out.sql");
  std::string const query = "--command=SELECT * FROM b ORDER BY id";
  ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=json", query});
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=copy.zdb", "--format=json", query});
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(source.out.find("\"vb\": \"AP+Aw6k=\""), std::string::npos) << source.out;
  EXPECT_EQ(copy.out, source.out);
}

// A data file past 4 GiB is addressed with 64-bit offsets: each reference
// loads the bytes at its own offset (the file is sparse, so it costs no disk),
// and one whose offset cannot be a file's is refused, loading nothing else.
TEST(ZdumpProgram, DataFileReferencesPastFourGigabytesLoadTheirOwnBytes) {
  ZdumpFolder folder;
  struct Placed {
    uint64_t offset;
    std::u16string text;
  };
  // 4294977312 is 10016 above 4 GiB: a reference cut to 32 bits reads "near".
  Placed const placed[] = {{10016, u"near"}, {3000000000, u"mid!"}, {4294977312, u"far!"}};
  {
    std::ofstream data(folder.path("big.dat"), std::ios::binary);
    for (Placed const& p : placed) {
      data.seekp(static_cast<std::streamoff>(p.offset));
      data.write(reinterpret_cast<char const*>(p.text.data()),
                 static_cast<std::streamsize>(p.text.size() * 2));
    }
    ASSERT_TRUE(data.good());
  }
  folder.write("big.sql",
               "CREATE TABLE t (id LONG, v VARCHAR(10));\n"
               "INSERT INTO t VALUES (1, $(3000000000,8));\nINSERT INTO t VALUES (2, $(4294977312,8));\n");
  folder.write("wrong.sql",
               "CREATE TABLE t (id LONG, v VARCHAR(10));\n"
               "INSERT INTO t VALUES (1, $(18446744073719561632,8));\n");
  struct Case {
    char const* dump;
    std::string rows;
    int status;
  } const cases[] = {{"big.sql", "id,v\n1,mid!\n2,far!\n", 0}, {"wrong.sql", "id,v\n", 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.dump);
    std::string const database = std::string("--database=") + c.dump + ".zdb";
    ProgramRun load = folder.run(ZDUMP_PROGRAM, {database, "--action=load", std::string("--dump=") + c.dump,
                                                 "--format=sql-external", "--data-file=big.dat"});
    EXPECT_EQ(load.status, c.status) << load.err;
    EXPECT_EQ(load.err.find("Invalid parameter value") != std::string::npos, c.status != 0) << load.err;
    ProgramRun rows =
        folder.run(ZCLI_PROGRAM, {database, "--format=csv", "--command=SELECT id, v FROM t ORDER BY id"});
    EXPECT_EQ(rows.out, c.rows) << rows.err;
  }
}

// A loaded dump dumps again as the same text but for the database's name:
// the view's text gains no blank lines that led to it in the first dump.
// A dump in an encoding the writer marks with a signature of its own loads
// back by that signature, with the encoding named or not.
TEST(ZdumpProgram, ADumpMarkedWithItsEncodingsSignatureLoadsBack) {
  std::string const query = "--command=SELECT id, s FROM t ORDER BY id";
  for (char const* encoding : {"SCSU", "BOCU-1"})
    for (bool named : {true, false}) {
      SCOPED_TRACE(std::string(encoding) + (named ? " named at the load" : " found by its signature"));
      ZdumpFolder folder;
      std::vector<std::string> loadOptions;
      if (named) loadOptions.push_back(std::string("--encoding=") + encoding);
      ASSERT_TRUE(folder.CopyThroughDump(
          "CREATE TABLE t (id LONG, s VARCHAR(40)); INSERT INTO t VALUES (1, 'plain'), (2, "
          "'\xC3\xB1\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80')",
          {std::string("--encoding=") + encoding}, loadOptions));
      ProgramRun const source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
      ProgramRun const copy = folder.copyRows(query);
      EXPECT_EQ(copy.status, 0) << copy.err;
      EXPECT_EQ(copy.out, source.out);
    }
}

// A UTF-7 dump closes its signature's base64 run, +/v8-, before the dashes
// of its first line, so that a UTF-7 reader of another make reads the text
// the UTF-8 dump holds, where it read "- Zarquine" for the first line; the
// dump loads back, and so does one written the older way, the dashes
// straight after +/v8.
TEST(ZdumpProgram, AUtf7DumpIsReadByOtherReadersAndLoadsBackInBothForms) {
  std::string const query = "--command=SELECT id, s FROM t ORDER BY id";
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE t (id LONG, s VARCHAR(40)); INSERT INTO t VALUES (1, 'plain - +/v8 ~'), (2, "
      "'\xC3\xB1\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80')",
      {"--encoding=UTF-7"}));
  std::string const dump = folder.read("out.sql");
  ASSERT_TRUE(dump.starts_with("+/v8--- Zarquine 18 SQL dump --")) << dump.substr(0, 40);
  ProgramRun const source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
  ProgramRun const copy = folder.copyRows(query);
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out, source.out);

  folder.write("older.sql", "+/v8" + dump.substr(5));
  ProgramRun const load =
      folder.run(ZDUMP_PROGRAM, {"--database=older.zdb", "--action=load", "--dump=older.sql"});
  EXPECT_EQ(load.status, 0) << load.err;
  ProgramRun const older = folder.run(ZCLI_PROGRAM, {"--database=older.zdb", "--format=csv", query});
  EXPECT_EQ(older.out, source.out) << older.err;

  // Python's decoder stands for the other readers, where the machine has it.
  ASSERT_EQ(folder
                .run(ZDUMP_PROGRAM,
                     {"--database=source.zdb", "--action=create", "--dump=utf8.sql", "--encoding=UTF-8"})
                .status,
            0);
  ProgramRun const peer = folder.run(
      "/usr/bin/env", {"python3", "-c",
                       "import sys; a = open(sys.argv[1], 'rb').read().decode('utf-7'); "
                       "b = open(sys.argv[2], 'rb').read().decode('utf-8'); print(a == b, repr(a[:30]))",
                       folder.path("out.sql"), folder.path("utf8.sql")});
  if (peer.status == 127) GTEST_SKIP() << "no python3";
  EXPECT_TRUE(peer.out.starts_with("True ")) << peer.out << peer.err;
}

TEST(ZdumpProgram, ALoadedDumpDumpsAgainAsTheSameText) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE t (id LONG PRIMARY KEY, v VARCHAR(10)); CREATE INDEX iv ON t (v); "
      "INSERT INTO t VALUES (1, 'a'), (2, NULL); CREATE VIEW w AS SELECT id FROM t WHERE id > 1; "
      "CREATE SEQUENCE s START 4; CREATE PROCEDURE p(x LONG) BEGIN SELECT x + 1; END;"));
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"}).status, 0);
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=one.sql"}).status, 0);
  auto const [first, second] = folder.DumpCopyAgain();
  EXPECT_NE(first.find("\r\n;\r\n\r\nCREATE VIEW w AS"), std::string::npos) << first;
  EXPECT_EQ(second, first);
}

// A text as the inside of an SQL literal.
std::string LiteralText(std::string const& text) {
  std::string literal;
  for (char const c : text) {
    // An apostrophe as two, a backslash as two.
    if (c == '\'' || c == '\\') literal += c;
    literal += c;
  }
  return literal;
}

// Dates, times and date-times of years from the packed date's lowest to its
// highest come back from a dump, and the copy dumps again as the same text,
// under every date order and separator: a dump's load refused a date-time
// written with a blank date separator, read the year 0012 of a date-time as
// 2012 when both separators were the same, and a year past 9999 came back
// without its upper digits; an apostrophe as a separator ended the dump's
// first date literal, and the load with it.
TEST(ZdumpProgram, DatesComeBackUnderEverySeparatorSetting) {
  struct SeparatorCase {
    char const* order;
    char const* dateSeparator;
    char const* timeSeparator;
  };
  SeparatorCase const cases[] = {
      {"kDMY", "/", ":"}, {"kMDY", " ", ":"},  {"kMDY", ":", ":"},  {"kDMY", "/", "/"}, {"kDMY", " ", " "},
      {"kDMY", "-", ":"}, {"kYMD", "-", ":"},  {"kMYD", ".", "."},  {"kYDM", " ", " "}, {"kDYM", ":", ":"},
      {"kMDY", "/", " "}, {"kDMY", "'", "\\"}, {"kYMD", "\\", "'"},
  };
  for (SeparatorCase const& separators : cases) {
    SCOPED_TRACE(std::string(separators.order) + " '" + separators.dateSeparator + "' '" +
                 separators.timeSeparator + "'");
    ZdumpFolder folder;
    ProgramRun made = folder.run(
        ZCLI_PROGRAM,
        {"--database=one.zdb", "--create=true",
         std::string("--command=CREATE TABLE t (k LONG, d DATE, dt DATETIME, tm TIME); "
                     "INSERT INTO t VALUES (1, '2024-01-02', '2024-01-02 10:20:30.456', '10:20:30.456'), "
                     "(2, '0012-03-04', '0012-03-04 05:06:07', '05:06:07'), "
                     "(3, '12345-11-30', '12345-11-30 23:59:59.999', '23:59:59.999'), "
                     "(4, '4194303-12-31', '4194303-12-31 24:00:00', '24:00:00'), "
                     "(5, '-4194304-01-01', '-4194304-01-01 00:00:00', '00:00:00'), "
                     "(6, '-0005-06-07', '-0005-06-07 08:09:10', NULL); "
                     "SET PROPERTY DateTimeFormat OF DATABASE TO '") +
             separators.order + "'; SET PROPERTY DateSeparator OF DATABASE TO '" +
             LiteralText(separators.dateSeparator) + "'; SET PROPERTY TimeSeparator OF DATABASE TO '" +
             LiteralText(separators.timeSeparator) + "';"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(folder.DumpOneLoadTwo());
    EXPECT_TRUE(folder.CopyDumpsAsItsSource());

    std::string const parts =
        "--command=SELECT k, YEAR(d) AS y, MONTH(d) AS m, DAYOFMONTH(d) AS dd, YEAR(dt) AS yt, "
        "MONTH(dt) AS mt, DAYOFMONTH(dt) AS dt, HOUR(dt) AS h, MINUTE(dt) AS mi, SECOND(dt) AS s, "
        "HOUR(tm) AS th, MINUTE(tm) AS tm FROM t ORDER BY k";
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", parts});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", parts});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(source.out,
              "k,y,m,dd,yt,mt,dt,h,mi,s,th,tm\n"
              "1,2024,1,2,2024,1,2,10,20,30,10,20\n"
              "2,12,3,4,12,3,4,5,6,7,5,6\n"
              "3,12345,11,30,12345,11,30,23,59,59,23,59\n"
              "4,4194303,12,31,4194303,12,31,24,0,0,24,0\n"
              "5,-4194304,1,1,-4194304,1,1,0,0,0,0,0\n"
              "6,-5,6,7,-5,6,7,8,9,10,,\n")
        << source.err;
    EXPECT_EQ(copy.out, source.out);
  }
}

// Key parts that hold the key delimiter come back from a dump under every
// delimiter, with apostrophes, backslashes and line feeds among them, in a
// store of the database and in a table's: the load split such a key into
// more parts than the store's keys have and refused the pair.
TEST(ZdumpProgram, KeyPartsHoldingTheKeyDelimiterComeBack) {
  for (std::string const delimiter : {".", "'", "\\", "-", "|", "\n", "~"}) {
    SCOPED_TRACE("delimiter '" + delimiter + "'");
    ZdumpFolder folder;
    ASSERT_TRUE(folder.MakeOne(
        "CREATE TABLE a (v LONG); INSERT INTO a VALUES (1), (2); "
        "CREATE KEYVALUE ck WITH KEY (LONG, VARCHAR); CREATE KEYVALUE notes FOR TABLE a; "
        "SET PROPERTY KeyDelimiter OF DATABASE TO '~'; "
        "KEYVALUE ck INSERT ('1~ab''c' : 'quote', '2~a\\\\b' : 'backslash', '3~x\ny' : 'line feed', "
        "'-4~d.e,f-g|h' : 'others'); "
        "KEYVALUE notes OF TABLE a INSERT ('2~col.our,''s\\\\|-' : 'red'); "
        "SET PROPERTY KeyDelimiter OF DATABASE TO '" +
        LiteralText(delimiter) + "';"));
    ASSERT_TRUE(folder.DumpOneLoadTwo());
    EXPECT_TRUE(folder.CopyDumpsAsItsSource());
    struct Store {
      char const* query;
      std::vector<char const*> values;
    } const stores[] = {{"KEYVALUE ck GET (ALL)", {"quote", "backslash", "line feed", "others"}},
                        {"KEYVALUE notes OF TABLE a GET (ALL)", {"red"}}};
    for (Store const& store : stores) {
      SCOPED_TRACE(store.query);
      std::string const command = std::string("--command=") + store.query;
      ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", command});
      ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", command});
      ASSERT_EQ(copy.status, 0) << copy.err;
      for (char const* value : store.values) EXPECT_NE(source.out.find(value), std::string::npos) << value;
      EXPECT_EQ(copy.out, source.out);
    }
  }
}

// A store whose key parts hold the key delimiter and every other printable
// character has no dump that loads: the dump fails and names the store and
// the key, where it reported success over a dump that lost the pair.
TEST(ZdumpProgram, KeyPartsHoldingEveryDelimiterFailTheDump) {
  std::string every;
  for (char c = '!'; c <= '~'; ++c)
    if (c != '~') every += c;
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE KEYVALUE ck WITH KEY (LONG, VARCHAR); "
                     "SET PROPERTY KeyDelimiter OF DATABASE TO '~'; KEYVALUE ck INSERT ('1~" +
                     LiteralText(every) +
                     "' : 'all'); SET PROPERTY KeyDelimiter OF DATABASE TO '.'; "
                     "KEYVALUE ck INSERT ('2.~' : 'tilde');"));
  ProgramRun run = folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("zdump: 0x69507: KeyValue \"ck\" - unappropriated key \"1." + every + "\""))
      << run.err;
}

// A date or date-time held by its packed word though no calendar has its day
// (02/30, month 0, a day past a negative year's April) comes back with the
// same word, also inside a variant and an array, and so does a time past the
// clock (30:00), where the load refused their text and lost the row; a
// calendar date and the empty date keep their text.
TEST(ZdumpProgram, DatesNoCalendarHasComeBackWithTheirPackedWords) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE t (k LONG, d DATE, dt DATETIME); "
      "INSERT INTO t VALUES (1, 1036382, 4451228138340352), (2, '2024-02-28', "
      "'2024-02-28 10:00:00'), (3, 20, 85899345920), (4, -2401, -10312216477696), (5, 0, 0); "
      "CREATE TABLE h (v VARIANT, a DATE ARRAY[2], tm TIME, dt DATETIME); INSERT INTO h VALUES "
      "(CAST(1036382 AS DATE), ARRAY[CAST(1036382 AS DATE), CAST('2024-01-01' AS DATE)], 4026531840, "
      "4451222232760320);"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  auto const [first, second] = folder.DumpCopyAgain();
  EXPECT_NE(first.find("DATE'02/28/2024', DATETIME'02/28/2024 10:00:00:000'"), std::string::npos) << first;
  EXPECT_NE(first.find("DATE'00/00/0000', DATETIME'00/00/0000 00:00:00:000'"), std::string::npos) << first;
  EXPECT_EQ(second, first);

  std::string const words =
      "--command=CREATE TABLE w (k LONG, n LLONG, m LLONG); INSERT INTO w SELECT k, d, dt FROM t; "
      "SELECT k, n, m FROM w ORDER BY k";
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", words});
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out,
            "k,n,m\n1,1036382,4451228138340352\n2,1036380,4451219548405760\n3,20,85899345920\n"
            "4,-2401,-10312216477696\n5,0,0\n");
  // A variant and an array item keep their type with the word.
  ProgramRun held =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", "--command=SELECT * FROM h"});
  EXPECT_EQ(held.out,
            "v,a,tm,dt\n02/30/2024,\"['02/30/2024','01/01/2024']\",30:00:00:000,02/28/2024 30:00:00:000\n")
      << held.err;
}

// An infinity or a NaN, in a real column, an array, a variant and a
// key-value pair, comes back from a dump, where its text inf or nan failed
// the row's load as an unknown name (and -inf ended the load); a real held
// by a variant comes back a real, where the bare 2 loaded as an integer.
TEST(ZdumpProgram, RealsWithoutANumberAndRealsInVariantsComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE KEYVALUE kv; KEYVALUE kv INSERT ('up': 1e999); KEYVALUE kv INSERT ('down': -1e999); "
      "CREATE TABLE r (k LONG, d DOUBLE, f FLOAT, a DOUBLE ARRAY[2], v VARIANT); INSERT INTO r VALUES "
      "(1, CAST('inf' AS DOUBLE), CAST('-inf' AS FLOAT), ARRAY[CAST('nan' AS DOUBLE), 1], "
      "CAST(2 AS DOUBLE)), (2, CAST('nan' AS DOUBLE), CAST('nan' AS FLOAT), NULL, CAST('-inf' AS DOUBLE)), "
      "(3, 1.5, 0.25, NULL, 2), (4, CAST('-0' AS DOUBLE), CAST('-0' AS FLOAT), ARRAY[CAST('-0' AS DOUBLE), "
      "0], "
      "0)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=SELECT k, d, f, a, v FROM r ORDER BY k"});
  EXPECT_EQ(copy.out,
            "k,d,f,a,v\n1,inf,-inf,\"[nan,1]\",2\n2,nan,nan,,-inf\n3,1.5,0.25,,2\n4,-0,-0,\"[-0,0]\",0\n")
      << copy.err;
}

// A whole real from 2^64 up, or below -2^63, comes back in a row, an array
// and a variant, where its text of digits alone loaded as an integer
// literal no integer holds and the row's load failed with 0x22003: a
// DOUBLE given the largest ULLONG held 18446744073709551616.
TEST(ZdumpProgram, WholeRealsBeyondTheIntegersComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE TABLE r (k LONG, d DOUBLE, a DOUBLE ARRAY[2], v VARIANT); INSERT INTO r VALUES "
                     "(1, 18446744073709551615, ARRAY[18446744073709551615, -9223372036854775808], "
                     "CAST(18446744073709551615 AS DOUBLE)), (2, -36893488147419103232.0, NULL, NULL), "
                     "(3, -9223372036854775808, NULL, NULL), (4, 18446744073709550000.0, NULL, NULL)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(
      ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", "--command=SELECT k, d, a, v FROM r ORDER BY k"});
  EXPECT_EQ(copy.out,
            "k,d,a,v\n1,18446744073709551616,\"[18446744073709551616,-9223372036854775808]\","
            "18446744073709551616\n2,-36893488147419103232,,\n3,-9223372036854775808,,\n"
            "4,18446744073709549568,,\n")
      << copy.err;
}

// A real column's default comes back as the same number, where the dump
// wrote its text cut to the field's scale and 39 characters: 1e-300 came
// back 0 and -1.7976931348623157e308 a number 10^270 times smaller.
TEST(ZdumpProgram, RealDefaultsComeBackAsTheSameNumbers) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE d (k LONG, a DOUBLE DEFAULT 1e-300, b DOUBLE DEFAULT -1.7976931348623157e308, "
      "c FLOAT DEFAULT 0.1, e DOUBLE DEFAULT 'inf', f DOUBLE DEFAULT 123456.1234567); "
      "INSERT INTO d (k) VALUES (1)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=INSERT INTO d (k) VALUES (2); SELECT * FROM d"});
  EXPECT_EQ(copy.out,
            "k,a,b,c,e,f\n1,1e-300,-1.7976931348623157e+308,0.1,inf,123456.1234567\n"
            "2,1e-300,-1.7976931348623157e+308,0.1,inf,123456.1234567\n")
      << copy.err;
}

// A VARIANT column's default comes back as the value it holds, of that
// value's type, where the dump quoted the held value's literal and the
// copy's rows took its text: ULLONG'5' for 5, 'txt' with its quotes.
TEST(ZdumpProgram, VariantDefaultsComeBackAsTheValuesTheyHold) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE d (k LONG, n VARIANT DEFAULT 5, s VARIANT DEFAULT 'it''s', r VARIANT DEFAULT 2.5, "
      "t VARIANT DEFAULT DATE '2001-02-03', b VARIANT DEFAULT x'0102'); INSERT INTO d (k) VALUES (1); "
      "CREATE TABLE e (k LONG, a VARIANT DEFAULT ARRAY[1, 2])"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(
      ZCLI_PROGRAM,
      {"--database=two.zdb", "--format=csv",
       "--command=INSERT INTO d (k) VALUES (2); SELECT k, n, n + 1 AS m, s, r, t, b FROM d ORDER BY k"});
  EXPECT_EQ(copy.out,
            "k,n,m,s,r,t,b\n1,5,6,it's,2.5,02/03/2001,\\x01 02\n2,5,6,it's,2.5,02/03/2001,\\x01 02\n")
      << copy.err;
  // An array held reads as one only after ARRAY.
  ProgramRun array = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                               "--command=INSERT INTO e (k) VALUES (1); SELECT k, a FROM e"});
  EXPECT_EQ(array.out, "k,a\n1,\"[ULLONG'1',ULLONG'2']\"\n") << array.err;
}

// A NOT NULL variant that its row gave no value comes back holding none,
// which reads as NULL, where the dump wrote nothing for it: the row's
// INSERT did not parse and the load ended there, losing every statement
// after it.
TEST(ZdumpProgram, AVariantHoldingNoValueComesBackAndTheLoadGoesOn) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE t (a LONG, v VARIANT NOT NULL); INSERT INTO t (a) VALUES (1); INSERT INTO t VALUES "
      "(2, 5); CREATE TABLE u (k LONG); INSERT INTO u VALUES (7)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  for (char const* database : {"--database=one.zdb", "--database=two.zdb"}) {
    ProgramRun copy = folder.run(
        ZCLI_PROGRAM, {database, "--format=csv", "--command=SELECT a, v IS NULL AS n, v FROM t ORDER BY a"});
    EXPECT_EQ(copy.out, "a,n,v\n1,1,\n2,0,5\n") << database << " " << copy.err;
    ProgramRun after = folder.run(ZCLI_PROGRAM, {database, "--format=csv", "--command=SELECT k FROM u"});
    EXPECT_EQ(after.out, "k\n7\n") << database << " " << after.err;
  }
}

// A unique column whose type makes its index at CREATE TABLE keeps its
// constraint and stays unique, where the load ended "Index ... already
// exists" and the copy took a second row of the same value.
TEST(ZdumpProgram, AUniqueObjectPointerColumnComesBackUnique) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE TABLE p (k LONG); INSERT INTO p VALUES (1), (2); CREATE TABLE t0 (k LONG, op "
                     "OBJECTPTR UNIQUE); "
                     "INSERT INTO t0 VALUES (1, NULL)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun shown =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", "--command=SHOW CONSTRAINTS FROM t0"});
  ProgramRun source =
      folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", "--command=SHOW CONSTRAINTS FROM t0"});
  EXPECT_EQ(shown.out, source.out) << shown.err;
  ProgramRun twice = folder.run(
      ZCLI_PROGRAM,
      {"--database=two.zdb", "--command=INSERT INTO t0 VALUES (2, 1); INSERT INTO t0 VALUES (3, 1)"});
  EXPECT_NE(twice.status, 0) << twice.out;
}

// An array a VARIANT holds comes back in its row, where the dump wrote
// nothing for it and the row's INSERT did not load.
TEST(ZdumpProgram, AnArrayAVariantHoldsComesBackInItsRow) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE z (k LONG, a VARIANT); INSERT INTO z VALUES (1, ARRAY[1, 2]), (2, ARRAY['a', 'b''c']), "
      "(3, ARRAY[1.5, NULL]), (4, 5)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(
      ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", "--command=SELECT k, a FROM z ORDER BY k"});
  EXPECT_EQ(copy.out,
            "k,a\n1,\"[ULLONG'1',ULLONG'2']\"\n2,\"['a','b\\'c']\"\n3,\"[DOUBLE'1.5',NULL]\"\n4,5\n")
      << copy.err;
}

// An array default shorter or longer than its column comes back as the
// column holds it, with its NULLs, and gives the copy's rows what it gives
// the source's, where the dump wrote the default as written, ARRAY [3].
TEST(ZdumpProgram, ArrayDefaultsComeBackWithTheColumnsItemCount) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE TABLE a (k LONG, c LONG ARRAY[2] DEFAULT ARRAY[3], d LONG ARRAY[2] DEFAULT "
                     "ARRAY[1,2,3], v VARCHAR ARRAY[2] DEFAULT ARRAY['x'])"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun shown =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                "--command=SELECT fld_default_value FROM (SHOW COLUMNS FROM a) "
                                "AS x WHERE fld_name <> 'k'"});
  EXPECT_EQ(shown.out, "fld_default_value\n\"[3,NULL]\"\n\"[1,2]\"\n\"['x',NULL]\"\n") << shown.err;
  ProgramRun rows =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                "--command=INSERT INTO a (k) VALUES (1); SELECT c, d, v FROM a"});
  EXPECT_EQ(rows.out, "c,d,v\n\"[3,NULL]\",\"[1,2]\",\"['x',NULL]\"\n") << rows.err;
}

// A binary column's default comes back with its bytes, a zero and an FF
// byte among them, where the dump wrote the bytes as the characters of a
// text and the copy's rows took other bytes. An empty default, which reads
// as NULL, comes back as the empty bytes: written DEFAULT NULL, it came back
// as no default, and the copy's dump lost that line.
TEST(ZdumpProgram, BinaryDefaultsComeBackWithTheirBytes) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE TABLE b (k LONG, vb VARBINARY(4) DEFAULT x'00FF', fb FIXEDBINARY(3) DEFAULT "
                     "x'410042', eb VARBINARY(2) DEFAULT x''); INSERT INTO b (k) VALUES (1)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=INSERT INTO b (k) VALUES (2); SELECT * FROM b"});
  EXPECT_EQ(copy.out, "k,vb,fb,eb\n1,\\x00 FF,\\x41 00 42,\n2,\\x00 FF,\\x41 00 42,\n") << copy.err;
}

// The empty text of a NOT NULL TEXT column, which the column keeps as no
// data and reads as NULL, comes back with its row, where the dump wrote NULL
// and the load refused the row.
TEST(ZdumpProgram, EmptyTextsOfANotNullTextColumnComeBackWithTheirRows) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE e (k LONG, t TEXT NOT NULL, n TEXT); INSERT INTO e VALUES (1, '', ''), (2, 'x', NULL)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=SELECT k, t, n, t IS NULL AS tn, n IS NULL AS nn "
                                              "FROM e ORDER BY k"});
  EXPECT_EQ(copy.out, "k,t,n,tn,nn\n1,,,1,1\n2,x,,0,1\n") << copy.err;
}

// A text's zero characters come back with it, the ones beside an
// apostrophe and a backslash, at its ends and alone too, in a VARCHAR, a
// TEXT and a VARIANT, where the dump wrote the text only up to its first
// zero and the copy lost the rest.
TEST(ZdumpProgram, ZeroCharactersOfTextsComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE z (k LONG, v VARCHAR(10), x TEXT, w VARIANT); INSERT INTO z VALUES "
      "(1, 'a' || CHR(0) || 'b', CHR(0) || '''\\\\' || CHR(0) || CHR(0), 'p' || CHR(0) || 'q'), "
      "(2, '', CHR(0), NULL)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  ProgramRun copy =
      folder.run(ZCLI_PROGRAM,
                 {"--database=two.zdb", "--format=csv",
                  "--command=SELECT k, LENGTH(v) AS lv, RAWTOHEX(v) AS v, LENGTH(x) AS lx, RAWTOHEX(x) AS x, "
                  "RAWTOHEX(w) AS w FROM z ORDER BY k"});
  EXPECT_EQ(copy.out, "k,lv,v,lx,x,w\n1,3,610000006200,5,000027005C0000000000,700000007100\n2,0,,1,0000,\n")
      << copy.err;
}

// Zero characters come back where only a literal may stand, which holds
// them as they are: a column's default, an enumeration's identifiers and a
// key-value pair's key and value, where the dump cut the first three at the
// zero and joined the pair's pieces by CHR(0), which ended the load there.
// An enumerated column's value and a JSON document come back whole too.
TEST(ZdumpProgram, ZeroCharactersOfDefaultsIdentifiersAndPairsComeBack) {
  ZdumpFolder folder;
  // Only a file carries a zero character into a literal.
  std::string const z(1, '\0');
  folder.write("make.sql", "CREATE TYPE e AS ENUM ('a" + z +
                               "b', 'a'); CREATE TABLE t (k LONG, d VARCHAR(10) DEFAULT 'x" + z +
                               "y', c e, j JSON); INSERT INTO t (k, c, j) VALUES (1, 'a" + z +
                               "b', '[1]' || CHR(0) || 'x'); CREATE KEYVALUE kv; KEYVALUE kv INSERT ('k" + z +
                               "x': 'v" + z +
                               "w'); CREATE KEYVALUE kw WITH KEY (LONG, VARCHAR); KEYVALUE kw INSERT ('1.p" +
                               z + "q': 'r'); CREATE TABLE later (n LONG); INSERT INTO later VALUES (7);");
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--create=true", "--file=make.sql"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  for (char const* query :
       {"--command=INSERT INTO t (k, c) VALUES (2, 'a'); SELECT k, RAWTOHEX(d) AS d, RAWTOHEX(c) AS c, "
        "RAWTOHEX(j) AS j, (SELECT n FROM later) AS n FROM t ORDER BY k",
        "--command=KEYVALUE kv GET (ALL)", "--command=KEYVALUE kw GET (ALL)"})
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives(query)) << query;
}

// A loaded view keeps its own text, as SHOW gives it, and not the blank
// lines that led to its statement in the dump.
TEST(ZdumpProgram, ALoadedViewKeepsItsOwnText) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.CopyThroughDump("CREATE TABLE t (id LONG); CREATE VIEW v1 AS SELECT * FROM t; "
                             "CREATE VIEW `V 2` AS SELECT COUNT(*) AS n FROM v1;"));
  std::string const query =
      "--command=SELECT fld_name, fld_text FROM (SHOW TABLES) AS x WHERE fld_type = 'VIEW' ORDER BY fld_name";
  ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=json", query});
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=copy.zdb", "--format=json", query});
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(source.out.find("\"fld_text\": \"CREATE VIEW v1 AS SELECT * FROM t;\""), std::string::npos)
      << source.out;
  EXPECT_EQ(copy.out, source.out);
}

// Every kind of object a database holds here, with data, links between
// records, key-value pairs and the statements' triggers, makes the same
// dump again once loaded into a new database: nothing is lost or changed on
// the way, and the load says nothing. A procedure made before the function
// keeps its place: the load drops the function's placeholder and makes the
// function again, which must not move it when the database opens again.
// An object pointer stays NOT NULL, where the statement that made it a
// pointer again left it nullable.
TEST(ZdumpProgram, EveryKindOfObjectComesBackAsTheSameDump) {
  ZdumpFolder folder;
  std::string const statements =
      "CREATE TYPE colour AS ENUM ('red', 'green', 'blue'); CREATE SEQUENCE sq INCREMENT 2 START 5; "
      "CREATE KEYVALUE kv; CREATE PROCEDURE early() BEGIN SELECT 1; END; "
      "CREATE FUNCTION twice(x LONG) RETURNS LONG BEGIN RETURN x * 2; END; "
      "CREATE PROCEDURE pr(x LONG) BEGIN SELECT x + 1; END; "
      "CREATE TABLE p (id LONG PRIMARY KEY, code LONG UNIQUE, name VARCHAR(30) DEFAULT 'none' NOT NULL, "
      "CHECK (id > 0)); "
      "CREATE TABLE c (n LONG, pid LONG REFERENCES p (id) ON DELETE CASCADE, "
      "ptr OBJECTPTR REFERENCES p ON DELETE CASCADE, col colour, CONSTRAINT lim CHECK (n < 1000)); "
      "CREATE TABLE ev (a LONG, b TEXT, bl BLOB, d STRING(10), h VARBINARY(10), i DOUBLE(10, 2), j DATE, "
      "k BOOLEAN DEFAULT TRUE, l LLONG, m MONEY, o DATETIME, q TIME, r FLOAT, u ULLONG, w LONG ARRAY[3], "
      "fb FIXEDBINARY(4), js JSON); "
      "CREATE INDEX ih ON ev USING HASH (a); CREATE INDEX icomp ON ev (a, d); "
      "CREATE BINARY LINK mm ON TABLES (p, c) AS MANY TO MANY; CREATE KEYVALUE kt FOR TABLE p; "
      "CREATE VIEW v1 AS SELECT id, name FROM p WHERE id > 1; CREATE VIEW v2 AS SELECT id FROM v1; "
      "CREATE TABLE hist (x LONG); CREATE TABLE held (r OBJECTPTR NOT NULL REFERENCES p); "
      "CREATE TRIGGER ti BEFORE INSERT ON c FOR EACH ROW BEGIN NEW.n = NEW.n + 1; END; "
      "CREATE TRIGGER ts AFTER UPDATE ON p FOR EACH STATEMENT INSERT INTO hist VALUES (1); "
      "ALTER TRIGGER ts DISABLE; "
      "CREATE TRIGGER tl AFTER LINK ON mm INSERT INTO hist VALUES (2); "
      "SET PROPERTY Note OF TABLE p TO 'people'; "
      "INSERT INTO p VALUES (1, 10, 'one'), (2, 20, 'two'); INSERT INTO held VALUES (2); "
      "INSERT INTO c (n, pid, col) VALUES (5, 1, 'red'), (6, 2, 'blue'); UPDATE c SET ptr = 2 WHERE n = 7; "
      "LINK RECORDS (1, 1, 2) OF p WITH RECORDS (1, 2, 2) OF c USING mm; KEYVALUE kv INSERT ('k1': 'v1'); "
      "INSERT INTO ev (a, b, d, h, i, j, k, l, m, o, q, r, u, w, fb, js) VALUES (1, 'text', 'str', x'00FF', "
      "3.14159, '2024-02-29', FALSE, -9223372036854775807, 12.34, '2024-01-02 03:04:05', '10:11:12', 1.5, "
      "18446744073709551615, ARRAY[1,2,3], x'01020304', '{\"a\":[1,null]}'); INSERT INTO ev (a) VALUES "
      "(NULL)";
  ASSERT_TRUE(folder.MakeOne("" + statements));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  auto const [first, second] = folder.DumpCopyAgain();
  EXPECT_LT(first.find("'early' stored procedure"), first.find("'twice' stored procedure")) << first;
  // What the dump must carry for the comparison to mean anything.
  for (char const* part :
       {"CREATE BINARY LINK \"mm\"", "LINK RECORDS(1,1,2) OF \"p\" WITH RECORDS(1,2,2)",
        "KEYVALUE \"kv\" INSERT ( 'k1': 'v1' );", "OBJECTPTR CONSTRAINT", "CREATE TRIGGER tl",
        "CREATE FUNCTION twice(x LONG)", "CREATE TYPE \"colour\"", "VALUES (LONG'7', LONG'2', 2",
        "ALTER TRIGGER \"ts\" DISABLE;", "REFERENCES \"p\" ON DELETE RESTRICT NOT NULL;"})
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
  EXPECT_EQ(second, first);
  // The copy's switched-off trigger stays off; the others fire.
  ProgramRun fired = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                               "--command=UPDATE p SET code = 11 WHERE id = 1; "
                                               "INSERT INTO c (n) VALUES (40); "
                                               "SELECT (SELECT COUNT(*) FROM hist WHERE x = 1) AS upd, "
                                               "(SELECT MAX(n) FROM c) AS ins"});
  EXPECT_EQ(fired.out, "upd,ins\n0,41\n") << fired.err;
}

// The lines of a CSV text after its header, sorted.
std::vector<std::string> SortedCsvRows(std::string const& csv) {
  std::vector<std::string> rows;
  size_t start = csv.find('\n');
  while (start != std::string::npos && start + 1 < csv.size()) {
    size_t const end = csv.find('\n', start + 1);
    rows.push_back(csv.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Every binary link comes back through a dump with its pairs, of each
// cardinality, ordered or not, between two tables and from a table to
// itself, where a one-to-many link from a table to itself came back with
// only the pairs whose parent was itself a child; an ordered link comes back
// ordered, its pairs in their order, where it came back a plain link with
// its pairs sorted.
TEST(ZdumpProgram, BinaryLinksOfEveryKindComeBackWithTheirPairs) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE a (x LONG); CREATE TABLE b (y LONG); CREATE TABLE t (n LONG); "
      "INSERT INTO a VALUES (1), (2), (3); INSERT INTO b VALUES (10), (20), (30), (40); "
      "INSERT INTO t VALUES (1), (2), (3), (4); "
      "CREATE BINARY LINK uno ON TABLES (a, b) AS ONE TO ONE; "
      "CREATE BINARY LINK om ON TABLES (a, b) AS ONE TO MANY; "
      "CREATE BINARY LINK mm ON TABLES (a, b) AS MANY TO MANY; "
      "CREATE BINARY LINK WITH ORDER ord ON TABLES (a, b) AS ONE TO MANY; "
      "CREATE BINARY LINK WITH ORDER ordm ON TABLES (a, b) AS MANY TO MANY; "
      "CREATE BINARY LINK WITH ORDER ordr ON TABLES (a, b) AS MANY TO ONE; "
      "CREATE BINARY LINK tree ON TABLES (t, t) AS ONE TO MANY; "
      "CREATE BINARY LINK net ON TABLES (t, t) AS MANY TO MANY; "
      "LINK RECORDS (1, 3) OF a WITH RECORDS (2, 4) OF b USING uno; "
      "LINK RECORDS (1, 1, 2) OF a WITH RECORDS (3, 1, 4) OF b USING om; "
      "LINK RECORDS (1, 2, 2) OF a WITH RECORDS (1, 1, 3) OF b USING mm; "
      "LINK RECORDS (2, 2, 2) OF a WITH RECORDS (4, 1, 3) OF b USING ord; "
      "LINK RECORDS (3, 3, 1) OF a WITH RECORDS (2, 1, 2) OF b USING ordm; "
      "LINK RECORDS (3, 1, 2) OF a WITH RECORDS (2, 2, 2) OF b USING ordr; "
      "LINK RECORDS (1, 1, 3) OF t WITH RECORDS (2, 3, 4) OF t USING tree; "
      "LINK RECORDS (1, 2, 3, 4) OF t WITH RECORDS (2, 3, 1, 4) OF t USING net"));
  for (std::string const link : {"uno", "om", "mm", "ord", "ordm", "ordr", "tree", "net"}) {
    SCOPED_TRACE(link);
    std::string const query = "--command=LINK " + link;
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_NE(source.out.find('\n'), source.out.rfind('\n')) << "no pairs: " << source.out << source.err;
    if (link.compare(0, 3, "ord") == 0)
      EXPECT_EQ(copy.out, source.out);
    else
      EXPECT_EQ(SortedCsvRows(copy.out), SortedCsvRows(source.out));
  }
  ProgramRun source =
      folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", "--command=SHOW LINKS"});
  EXPECT_EQ(folder.copyRows("--command=SHOW LINKS").out, source.out);
}

// Rows whose NOT NULL foreign keys go round in a circle have no order in
// which a load beside their keys takes them: the records-only dump says so
// and still completes, where it said nothing and only its load failed; the
// load names the rows it refuses and ends with status 1.
TEST(ZdumpProgram, ARecordsOnlyDumpOfNotNullKeysInACircleSaysItsLoadRefusesThem) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE a (id LONG PRIMARY KEY, b LONG NOT NULL); CREATE TABLE b (id LONG PRIMARY KEY, a LONG "
      "NOT NULL); INSERT INTO a VALUES (1, 10); INSERT INTO b VALUES (10, 1); "
      "ALTER TABLE a ADD CONSTRAINT fk_a FOREIGN KEY (b) REFERENCES b (id); "
      "ALTER TABLE b ADD CONSTRAINT fk_b FOREIGN KEY (a) REFERENCES a (id);"));
  ProgramRun structure = folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create",
                                                    "--dump=structure.sql", "--content=structure"});
  ASSERT_EQ(structure.status, 0) << structure.err;
  EXPECT_EQ(structure.err, "");
  ProgramRun records = folder.run(
      ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=records.sql", "--content=records"});
  EXPECT_EQ(records.status, 0) << records.err;
  EXPECT_EQ(records.err,
            "zdump: SQL Dump : rows of table \"a\" name rows of table \"b\", dumped after them, through the "
            "NOT NULL foreign key \"fk_a\": a load beside that key refuses them.\n");
  for (char const* dump : {"--dump=structure.sql", "--dump=records.sql"}) {
    ProgramRun load = folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", dump});
    EXPECT_EQ(load.status, dump == std::string("--dump=records.sql") ? 1 : 0) << dump << load.err;
  }
  ProgramRun copy = folder.run(
      ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                     "--command=SELECT COUNT(*) AS n FROM a UNION ALL SELECT COUNT(*) AS n FROM b"});
  EXPECT_EQ(copy.out, "n\n0\n0\n") << copy.err;
}

// A foreign key whose key is a UNIQUE column, not a primary key, comes back
// through a dump and keeps its rules, where the dump made it before the
// column's key and its load was refused (0x23508), leaving the rows unbound.
TEST(ZdumpProgram, AForeignKeyToAUniqueColumnComesBackWithItsRules) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE k (id LONG UNIQUE, s VARCHAR(5)); "
      "CREATE TABLE r (n LONG, kid LONG REFERENCES k (id) ON DELETE CASCADE); "
      "INSERT INTO k VALUES (1, 'a'), (2, 'b'); INSERT INTO r VALUES (1, 1), (2, 2), (3, 2);"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* query : {"--command=SHOW LINKS", "--command=SELECT r.n, k.s FROM k JOIN r ON FK_r_kid"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
  ProgramRun orphan =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--command=INSERT INTO r VALUES (4, 9)"});
  EXPECT_EQ(orphan.status, 1) << orphan.out;
  ProgramRun cascade = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                                 "--command=DELETE FROM k WHERE id = 2; SELECT n FROM r"});
  EXPECT_EQ(cascade.out, "n\n1\n") << cascade.err;
}

// A foreign key's field that only its key indexes comes back so, where the
// dump's CREATE INDEX of it gave the copy an index constraint of its own;
// a field indexed by the user keeps its index constraint. A key made before
// its table or its field was renamed has an index named after the old
// names: it comes back as its key's too, under the name the key gives it
// on the load, where the dump's CREATE INDEX kept the name and gave it an
// index constraint.
TEST(ZdumpProgram, IndexesOfForeignKeysComeBackWithTheirConstraints) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE p (id LONG PRIMARY KEY); CREATE TABLE c (n LONG, pid LONG REFERENCES p (id), "
      "qid LONG INDEXED REFERENCES p (id)); ALTER TABLE c ADD rid LONG REFERENCES p (id); "
      "CREATE TABLE o (n LONG, pid LONG REFERENCES p (id)); ALTER TABLE o RENAME r; "
      "CREATE TABLE f (n LONG, pid LONG REFERENCES p (id)); ALTER TABLE f ALTER pid RENAME AS qid; "
      "INSERT INTO p VALUES (1); INSERT INTO c VALUES (1, 1, 1, 1); INSERT INTO r VALUES (1, 1);"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* query :
       {"--command=SELECT fld_name, fld_kind, fld_field_names, fld_index_name "
        "FROM (SHOW CONSTRAINTS FROM c) AS k ORDER BY fld_name",
        "--command=SELECT fld_name, fld_field_name, fld_constraint_name FROM (SHOW INDEXES FROM c) AS i "
        "ORDER BY fld_name",
        "--command=SELECT fld_name, fld_kind, fld_field_names FROM (SHOW CONSTRAINTS FROM r) AS k UNION ALL "
        "SELECT fld_name, fld_kind, fld_field_names FROM (SHOW CONSTRAINTS FROM f) AS k",
        "--command=SELECT fld_field_name, fld_constraint_name FROM (SHOW INDEXES FROM r) AS i UNION ALL "
        "SELECT fld_field_name, fld_constraint_name FROM (SHOW INDEXES FROM f) AS i"})
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives(query)) << query;
  ProgramRun names = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                               "--command=SELECT fld_name FROM (SHOW INDEXES FROM r) AS i "
                                               "UNION ALL SELECT fld_name FROM (SHOW INDEXES FROM f) AS i"});
  EXPECT_EQ(names.out, "fld_name\nr_pid_idx\nf_qid_idx\n") << names.err;
}

// A foreign key whose field's index was dropped: the state the copy must
// have, the key still in force and no index of its field.
struct DroppedKeyIndexCase {
  char const* name;
  std::string statements;  // make one.zdb; the key is c's, over r1
};

void PrintTo(DroppedKeyIndexCase const& c, std::ostream* out) {
  *out << c.name;
}

std::string const kKeyed = "CREATE TABLE p (id LONG PRIMARY KEY); INSERT INTO p VALUES (1); ";

std::vector<DroppedKeyIndexCase> const kDroppedKeyIndexes = {
    {"a key to a primary key",
     kKeyed + "CREATE TABLE c (n LONG, r1 LONG REFERENCES p (id)); DROP INDEX c_r1_idx ON c;"},
    // Its statement comes after the constraints.
    {"a key to a unique column",
     "CREATE TABLE p (id LONG UNIQUE); INSERT INTO p VALUES (1); "
     "CREATE TABLE c (n LONG, r1 LONG REFERENCES p (id)); DROP INDEX c_r1_idx ON c;"},
    // The load names the index after the names the table and field have then.
    {"a key made before its table was renamed",
     kKeyed + "CREATE TABLE o (n LONG, r1 LONG REFERENCES p (id)); ALTER TABLE o RENAME c; "
              "DROP INDEX o_r1_idx ON c;"},
    {"a key whose index was made by the user",
     kKeyed + "CREATE TABLE c (n LONG, r1 LONG INDEXED REFERENCES p (id)); DROP INDEX I_c_r1 ON c;"},
};

class ZdumpDroppedKeyIndexes : public ::testing::TestWithParam<DroppedKeyIndexCase> {};

// A foreign key whose field's index was dropped comes back without the
// index, where the key's statement made it again in the copy; the key still
// refuses a row without its parent.
TEST_P(ZdumpDroppedKeyIndexes, ComeBackWithoutTheIndex) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(GetParam().statements + " INSERT INTO c VALUES (1, 1);"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* query :
       {"--command=SELECT fld_name, fld_kind, fld_field_names, fld_index_name FROM (SHOW CONSTRAINTS FROM c) "
        "AS k ORDER BY fld_name",
        "--command=SELECT fld_name, fld_field_name, fld_constraint_name FROM (SHOW INDEXES FROM c) AS i "
        "ORDER BY fld_name"})
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives(query)) << query;
  ProgramRun orphan =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--command=INSERT INTO c VALUES (2, 9)"});
  EXPECT_EQ(orphan.status, 1) << orphan.out;
  EXPECT_NE(orphan.err.find("Foreign key constraint violation"), std::string::npos) << orphan.err;
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZdumpDroppedKeyIndexes, ::testing::ValuesIn(kDroppedKeyIndexes),
                         [](::testing::TestParamInfo<DroppedKeyIndexCase> const& row) {
                           return CaseName(row.index, row.param.name);
                         });

// A primary key whose name is not the one the load gives a key without a
// name, a name its user gave or one its table had before a rename, comes
// back under that name from both forms of dump that make tables, where the
// dump wrote a bare PRIMARY KEY and the copy's key took its table's and its
// column's name; a key so named anyway keeps the bare form.
TEST(ZdumpProgram, PrimaryKeysComeBackUnderTheirOwnNames) {
  std::string const keys =
      "--command=SELECT * FROM (SHOW CONSTRAINTS FROM t) AS a UNION ALL SELECT * FROM (SHOW CONSTRAINTS "
      "FROM w) AS b UNION ALL SELECT * FROM (SHOW CONSTRAINTS FROM `q\"x`) AS c UNION ALL SELECT * FROM "
      "(SHOW CONSTRAINTS FROM plain) AS d";
  for (bool const inTwoFiles : {false, true}) {
    SCOPED_TRACE(inTwoFiles ? "structure, then records" : "structure and records");
    ZdumpFolder folder;
    ASSERT_TRUE(folder.MakeOne(
        "CREATE TABLE t (a LONG, b LONG, CONSTRAINT mypk PRIMARY KEY (a)); "
        "CREATE TABLE u (a LONG, b LONG PRIMARY KEY); ALTER TABLE u RENAME w; "
        "CREATE TABLE `q\"x` (c LONG CONSTRAINT `my \"k` PRIMARY KEY); "
        "CREATE TABLE plain (id LONG PRIMARY KEY, v LONG); INSERT INTO w VALUES (1, 2), (3, 4);"));
    ASSERT_TRUE(inTwoFiles ? folder.DumpOneLoadTwoStructureThenRecords() : folder.DumpOneLoadTwo());
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives(keys));
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives("--command=SELECT * FROM w ORDER BY b"));
    if (!inTwoFiles) {
      std::string const dump = folder.read("one.sql");
      for (char const* part :
           {"\tCONSTRAINT \"mypk\" PRIMARY KEY (\"a\")", "\tCONSTRAINT \"PK_u_b\" PRIMARY KEY (\"b\")",
            "\tCONSTRAINT `my \"k` PRIMARY KEY (\"c\")", "\"id\" LONG  NOT NULL PRIMARY KEY ,"})
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
      EXPECT_TRUE(folder.CopyDumpsAsItsSource());
    }
    ProgramRun dropped =
        folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--command=ALTER TABLE w DROP CONSTRAINT PK_u_b"});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
  }
}

// A function comes back with its own text, where the load made it again
// through CREATE OR REPLACE, which it kept as its text; one that a check
// calls is replaced in place, as its placeholder may not be dropped.
TEST(ZdumpProgram, FunctionsComeBackWithTheirOwnTexts) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x + 1; END; "
                     "CREATE FUNCTION g(x LONG) RETURNS LONG BEGIN RETURN x; END; CREATE PROCEDURE pr() "
                     "BEGIN SELECT f(1); END; "
                     "CREATE TABLE t (a LONG, CHECK (g(a) < 10)); INSERT INTO t VALUES (f(2));"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  std::string const query =
      "--command=SELECT fld_Procedure, fld_Create_Procedure FROM (SHOW PROCEDURES) AS x ORDER BY "
      "fld_Procedure";
  ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
  ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
  ASSERT_EQ(copy.status, 0) << copy.err;
  std::string expected = source.out;
  size_t const called = expected.find("g,CREATE FUNCTION g(");
  ASSERT_NE(called, std::string::npos) << source.out;
  expected.insert(called + 9, "OR REPLACE ");
  EXPECT_EQ(copy.out, expected);
  ProgramRun checked =
      folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--command=INSERT INTO t VALUES (10)"});
  EXPECT_EQ(checked.status, 1) << checked.out;
}

// The collation settings a table or a field sets itself come back under
// the names SET PROPERTY knows, and the stored forms the kernel keeps of
// them are not written again as properties of the user's: those either
// failed the load ('0' is no strength) or came back as properties of no
// meaning, leaving the copy with the database's collation.
TEST(ZdumpProgram, CollationSettingsOfTablesAndFieldsComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("SET PROPERTY Strength OF DATABASE TO kSecondary; "
                     "CREATE TABLE t (b VARCHAR(10), c TEXT, d VARCHAR(10)); "
                     "SET PROPERTY Strength, CaseFirst OF TABLE t TO kPrimary, kUpperFirst; "
                     "SET PROPERTY Strength, AlternateHandling OF FIELD t.b TO kIdentical, kShifted; "
                     "SET PROPERTY StorageEncoding OF FIELD t.c TO 'UTF-8'; "
                     "SET PROPERTY LocaleName, NumericCollation, Note OF FIELD t.d TO 'sv', kOn, 'mine'; "
                     "INSERT INTO t VALUES ('a', '\xC3\xA9', '10');"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* query :
       {"--command=GET PROPERTY Strength, CaseFirst, LocaleName OF TABLE t",
        "--command=GET PROPERTY Strength, AlternateHandling, CaseFirst OF FIELD t.b",
        "--command=GET PROPERTY StorageEncoding, Strength OF FIELD t.c",
        "--command=GET PROPERTY LocaleName, NumericCollation, Strength, Note OF FIELD t.d",
        "--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF FIELD t.d) AS p "
        "WHERE fld_isSystem = 0 ORDER BY fld_name",
        "--command=SELECT b, c, d FROM t"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
}

// A locale name that a table or a field sets itself may hold an apostrophe
// or a backslash: it is written escaped, where it ended its statement's
// literal and the load there, losing the objects after it.
TEST(ZdumpProgram, LocaleNamesHoldingQuotesComeBackWithTheObjectsAfterThem) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE t (a VARCHAR(5), b VARCHAR(5)); SET PROPERTY LocaleName OF TABLE t TO 'en''x'; "
      "SET PROPERTY LocaleName OF FIELD t.b TO 'de\\\\y'; CREATE TABLE later (n LONG); "
      "INSERT INTO later VALUES (7);"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* query :
       {"--command=GET PROPERTY LocaleName OF TABLE t", "--command=GET PROPERTY LocaleName OF FIELD t.b",
        "--command=SELECT n FROM later"})
    EXPECT_TRUE(folder.CopyGivesWhatSourceGives(query)) << query;
}

// A user's properties of sequences, types, procedures, functions and
// triggers come back with their objects, as those of tables and fields do.
TEST(ZdumpProgram, PropertiesOfRoutinesSequencesTypesAndTriggersComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne(
      "CREATE TABLE t (a LONG); CREATE TABLE h (x LONG); CREATE SEQUENCE `s q` START 3; "
      "CREATE TYPE ct AS ENUM ('a', 'b'); CREATE PROCEDURE pr() BEGIN SELECT 1; END; "
      "CREATE FUNCTION fu(x LONG) RETURNS LONG BEGIN RETURN x; END; "
      "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW INSERT INTO h VALUES (1); ALTER TRIGGER tr DISABLE; "
      "SET PROPERTY Note, `it's` OF SEQUENCE `s q` TO 'seq', 'a''b'; SET PROPERTY Note OF TYPE ct TO 'ty'; "
      "SET PROPERTY Note OF PROCEDURE pr TO 'pr'; SET PROPERTY Note OF PROCEDURE fu TO 'fu\xC3\xA9'; "
      "SET PROPERTY Note OF TRIGGER tr TO 'tr';"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  for (char const* object : {"SEQUENCE `s q`", "TYPE ct", "PROCEDURE pr", "PROCEDURE fu", "TRIGGER tr"}) {
    SCOPED_TRACE(object);
    std::string const query =
        std::string("--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF ") + object +
        ") AS p WHERE fld_isSystem = 0 ORDER BY fld_name";
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_NE(source.out.find("Note,"), std::string::npos) << source.out << source.err;
    EXPECT_EQ(copy.out, source.out);
  }
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
}

// A loaded sequence hands out next what its source would, or fails as its
// source fails, in every state: a draw may leave it at a 64-bit extreme,
// where SETVAL refuses to put it, and a copy that started over would hand
// out numbers given before.
TEST(ZdumpProgram, SequencesComeBackAtTheNumberTheyHandOutNext) {
  struct Case {
    char const* name;
    char const* statements;
  };
  Case const cases[] = {
      {"fresh", "CREATE SEQUENCE fresh START 5;"},
      {"mid", "CREATE SEQUENCE mid INCREMENT 3; SELECT NEXTVAL('mid'), NEXTVAL('mid');"},
      {"at_max",
       "CREATE SEQUENCE at_max MINVALUE 1 MAXVALUE 3; SELECT NEXTVAL('at_max'), NEXTVAL('at_max');"},
      {"top",
       "CREATE SEQUENCE top MINVALUE 9223372036854775805 MAXVALUE 9223372036854775807 "
       "START 9223372036854775805; SELECT NEXTVAL('top'), NEXTVAL('top');"},
      {"top_round",
       "CREATE SEQUENCE top_round INCREMENT 2 MINVALUE 9223372036854775801 MAXVALUE 9223372036854775807 "
       "START 9223372036854775803 CYCLE; SELECT NEXTVAL('top_round'), NEXTVAL('top_round');"},
      {"top_start",
       "CREATE SEQUENCE top_start MINVALUE 9223372036854775805 MAXVALUE 9223372036854775807 "
       "START 9223372036854775807 CYCLE;"},
      {"bottom",
       "CREATE SEQUENCE bottom INCREMENT -1 MINVALUE -9223372036854775808 MAXVALUE -9223372036854775800 "
       "START -9223372036854775806; SELECT NEXTVAL('bottom'), NEXTVAL('bottom');"},
      {"bottom_round",
       "CREATE SEQUENCE bottom_round INCREMENT -1 MINVALUE -9223372036854775808 "
       "MAXVALUE -9223372036854775800 START -9223372036854775806 CYCLE; "
       "SELECT NEXTVAL('bottom_round'), NEXTVAL('bottom_round');"},
  };
  ZdumpFolder folder;
  std::string statements;
  for (Case const& one : cases) statements += one.statements;
  ASSERT_TRUE(folder.MakeOne(statements));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  EXPECT_TRUE(folder.CopyDumpsAsItsSource());
  for (Case const& one : cases) {
    SCOPED_TRACE(one.name);
    // Two draws: the one at the limit and the one after it.
    std::string const query =
        std::string("--command=SELECT NEXTVAL('") + one.name + "'); SELECT NEXTVAL('" + one.name + "')";
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=one.zdb", "--format=csv", query});
    ProgramRun copy = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv", query});
    EXPECT_EQ(copy.out, source.out);
    EXPECT_EQ(copy.err, source.err);
    EXPECT_EQ(copy.status, source.status);
  }
}

// A user's properties of a table's checks and compound indexes come back
// with them.
TEST(ZdumpProgram, PropertiesOfChecksAndCompoundIndexesComeBack) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.CopyThroughDump("CREATE TABLE `w x` (a LONG, b LONG, c LONG, CONSTRAINT `c k` CHECK (a > 0), "
                             "CONSTRAINT wu UNIQUE (b, c), "
                             "CONSTRAINT wi INDEX (c, a)); "
                             "SET PROPERTY Note, Other OF CONSTRAINT `w x`.`c k` TO 'check''s', 'x'; "
                             "SET PROPERTY Note OF CONSTRAINT `w x`.wu TO 'unique'; SET PROPERTY Note OF "
                             "CONSTRAINT `w x`.wi TO 'idx';"));
  for (char const* constraint : {"`w x`.`c k`", "`w x`.wu", "`w x`.wi"}) {
    SCOPED_TRACE(constraint);
    std::string const query = std::string(
                                  "--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF "
                                  "CONSTRAINT ") +
                              constraint + ") AS p WHERE fld_isSystem = 0 ORDER BY fld_name";
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_NE(source.out.find("Note,"), std::string::npos) << source.out << source.err;
    EXPECT_EQ(copy.out, source.out);
  }
}

// A function that a computed column, a default, a check or a view calls is
// loaded in place of its placeholder: the load cannot drop a placeholder
// those already call, so the copy kept the empty one and read NULLs.
TEST(ZdumpProgram, AFunctionThatColumnsAndChecksCallComesBackWithItsBody) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE FUNCTION twice(x LONG) RETURNS LONG BEGIN RETURN x * 2; END; "
      "CREATE FUNCTION `it's`(s VARCHAR(10), /* (note) BEGIN */ n LONG) -- begin\n"
      "RETURNS VARCHAR(20) BEGIN RETURN CONCAT(s, '(BEGIN'); END; "
      "CREATE TABLE t (a LONG, m LONG METHOD('twice(a)'), d LONG DEFAULT METHOD('twice(7)'), "
      "CONSTRAINT ck CHECK (twice(a) < 100)); INSERT INTO t (a) VALUES (3); "
      "CREATE VIEW v AS SELECT a, twice(a) AS b, `it's`('x', 1) AS c FROM t;"));
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=create", "--dump=again.sql"}).status,
            0);
  std::string first = folder.read("out.sql");
  std::string second = folder.read("again.sql");
  for (size_t at = second.find("\"copy\""); at != std::string::npos; at = second.find("\"copy\"", at))
    second.replace(at, 6, "\"source\"");
  EXPECT_EQ(second, first);
  struct Case {
    char const* query;
    std::string rows;
  } const cases[] = {
      {"--command=SELECT a, m, d FROM t", "a,m,d\n3,6,14\n"},
      {"--command=SELECT * FROM v", "a,b,c\n3,6,x(BEGIN\n"},
      {"--command=INSERT INTO t (a) VALUES (4); SELECT a, m, d FROM t", "a,m,d\n3,6,14\n4,8,14\n"},
      {"--command=INSERT INTO t (a) VALUES (60)", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.query);
    ProgramRun copy = folder.copyRows(c.query);
    if (c.rows.empty()) {
      EXPECT_EQ(copy.err.rfind("zcli: 0x23504: ", 0), 0u) << copy.err;
      EXPECT_EQ(copy.status, 1);
    } else {
      EXPECT_EQ(copy.out, c.rows) << copy.err;
    }
  }
}

// A check is SQL, not a literal: a string literal inside it comes back as
// written, a closing line comment does not swallow the statement's end, and
// the objects dumped after it come back too.
TEST(ZdumpProgram, ACheckHoldingALiteralComesBackWithTheObjectsAfterIt) {
  ZdumpFolder folder;
  ASSERT_TRUE(
      folder.MakeOne("CREATE TABLE p (id LONG, s VARCHAR(20), CHECK (s <> 'it''s' AND s <> 'a\\\\b'), "
                     "t LONG CHECK (t > 0 -- positive\n)); "
                     "CREATE VIEW v AS SELECT id FROM p; INSERT INTO p VALUES (1, 'ok', 1)"));
  ASSERT_TRUE(folder.DumpOneLoadTwo());
  struct Case {
    char const* values;
    int status;
  };
  Case const cases[] = {{"'it''s', 1", 1}, {"'a\\\\b', 1", 1}, {"'fine', 0", 1}, {"'fine', 1", 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.values);
    ProgramRun insert = folder.run(
        ZCLI_PROGRAM,
        {"--database=two.zdb", std::string("--command=INSERT INTO p VALUES (2, ") + c.values + ")"});
    EXPECT_EQ(insert.status, c.status) << insert.err;
  }
  ProgramRun rows = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=SELECT s FROM v JOIN p ON v.id = p.id ORDER BY s"});
  EXPECT_EQ(rows.out, "s\nfine\nok\n") << rows.err;
}

// A definition made by a statement text of its own keeps that whole text,
// a closing line comment included; the dump ends it on the next line, so
// the load does not run it on into the dump's next lines and keep them as
// part of the copy's definition.
TEST(ZdumpProgram, DefinitionsEndingInALineCommentComeBackWithoutTheDumpsLines) {
  ZdumpFolder folder;
  for (char const* statement :
       {"CREATE TABLE t (a LONG)", "CREATE VIEW v AS SELECT a FROM t -- the view's note",
        "CREATE PROCEDURE p() BEGIN SELECT 1; END -- the procedure's note",
        "CREATE FUNCTION f(x LONG) RETURNS LONG BEGIN RETURN x + 1; END -- the function's note",
        "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN SELECT 1; END -- the trigger's note"}) {
    ProgramRun made = folder.run(
        ZCLI_PROGRAM, {"--database=one.zdb", "--create=true", std::string("--command=") + statement});
    ASSERT_EQ(made.status, 0) << statement << ": " << made.err;
  }
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"}).status, 0);
  ProgramRun load = folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=one.sql"});
  ASSERT_EQ(load.status, 0) << load.err;
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=two.zdb", "--action=create", "--dump=two.sql"}).status, 0);
  auto headers = [](std::string const& text) {
    size_t count = 0;
    for (size_t at = text.find("-- Dump for"); at != std::string::npos; at = text.find("-- Dump for", at + 1))
      ++count;
    return count;
  };
  std::string const first = folder.read("one.sql");
  std::string const second = folder.read("two.sql");
  EXPECT_EQ(headers(first), 6u) << first;
  EXPECT_EQ(headers(second), headers(first)) << second;
  ProgramRun used = folder.run(ZCLI_PROGRAM, {"--database=two.zdb", "--format=csv",
                                              "--command=INSERT INTO t VALUES (4); SELECT f(a) AS g FROM v"});
  EXPECT_EQ(used.out, "g\n5\n") << used.err;
}

// The native lexer has no escape inside a double-quoted name: names that
// hold a double quote (tables, columns, indexes, constraints, a pointer's
// link) are written between backquotes, and names with an apostrophe or a
// backslash stay as they are, and sequences, types, key-value stores, the
// records of a link, a foreign key's link and functions are quoted like
// tables, so the whole dump loads.
TEST(ZdumpProgram, NamesHoldingQuotesComeBackWithTheirObjects) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE `a\"b` (id LONG PRIMARY KEY, `na\"me` VARCHAR(10) DEFAULT 'x', p OBJECTPTR REFERENCES "
      "`a\"b`); "
      "INSERT INTO `a\"b` (id, `na\"me`) VALUES (1, 'q'), (2, 'w'); UPDATE `a\"b` SET p = 1 WHERE id = 2; "
      "CREATE TABLE `it's\\x` (`o'k` LONG, `q\"q` LONG, CONSTRAINT `c\"1` UNIQUE (`o'k`, `q\"q`)); "
      "CREATE INDEX `i\"x` ON `it's\\x` (`q\"q`); INSERT INTO `it's\\x` VALUES (1, 2); "
      "CREATE SEQUENCE `it's s` START WITH 3; CREATE TYPE `my type` AS ENUM8('a', 'b'); "
      "CREATE TABLE later (n LONG, e `my type`); INSERT INTO later VALUES (7, 'b'); "
      "CREATE BINARY LINK `l k` ON TABLES (`it's\\x`, later) AS MANY TO MANY; "
      "LINK RECORDS(1) OF `it's\\x` WITH RECORDS(1) OF later USING `l k`; CREATE KEYVALUE `k v` FOR LINK `l "
      "k`; "
      "CREATE TABLE pa (id LONG PRIMARY KEY); INSERT INTO pa VALUES (1); "
      "CREATE TABLE ch (pid LONG, CONSTRAINT `fk one` FOREIGN KEY (pid) REFERENCES pa (id)); "
      "INSERT INTO ch VALUES (1); CREATE FUNCTION `my f`() RETURNS LONG BEGIN RETURN 5; END;"));
  for (char const* query :
       {"--command=SELECT * FROM `a\"b` ORDER BY id", "--command=SHOW COLUMNS FROM `a\"b`",
        "--command=SELECT * FROM `it's\\x`", "--command=SHOW INDEXES FROM `it's\\x`",
        "--command=SHOW CONSTRAINTS FROM `it's\\x`", "--command=SHOW LINKS", "--command=SELECT * FROM later",
        "--command=SELECT NEXTVAL('it''s s') AS s",
        "--command=SELECT later.n FROM `it's\\x` JOIN later ON `l k`", "--command=SELECT `my f`() AS v"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
  }
  EXPECT_NE(folder.read("out.sql").find("CREATE TABLE `a\"b` ("), std::string::npos)
      << folder.read("out.sql");
}

// A user-defined property whose name holds a double quote is written between
// backquotes like any such name, on every object that keeps properties; a
// name with blanks or an apostrophe, or one the grammar takes as a word,
// stays between double quotes.
TEST(ZdumpProgram, PropertyNamesHoldingQuotesComeBackWithTheirObjects) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE a (id LONG, s VARCHAR(10)); CREATE TABLE b (id LONG); "
      "CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY; "
      "SET PROPERTY `on \"db\"` OF DATABASE TO 'd'; "
      "SET PROPERTY `a\"b`, \"my note\", \"Type\", \"it's\" OF TABLE a TO 'x', 'y''s', 'z', 'w'; "
      "SET PROPERTY `f\"d` OF FIELD a.s TO 'f'; SET PROPERTY `l\"k` OF LINK l TO 'k';"));
  for (char const* query : {"--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF DATABASE) AS "
                            "p WHERE fld_isSystem = 0",
                            "--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF TABLE a) AS "
                            "p WHERE fld_isSystem = 0",
                            "--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF FIELD a.s) "
                            "AS p WHERE fld_isSystem = 0",
                            "--command=SELECT fld_name, fld_prop_value FROM (SHOW PROPERTIES OF LINK l) AS p "
                            "WHERE fld_isSystem = 0"}) {
    SCOPED_TRACE(query);
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
    EXPECT_GT(std::count(source.out.begin(), source.out.end(), '\n'), 1) << "no property: " << source.out;
  }
}

// The dump names the database after its file: a double quote in that name
// is written between backquotes too, or the load stops at its first statement.
TEST(ZdumpProgram, ADatabaseFileNameHoldingAQuoteDumpsAndLoads) {
  ZdumpFolder folder;
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=we\"ird.zdb", "--create=true",
                                              "--command=CREATE TABLE a (x LONG); INSERT INTO a VALUES (1)"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun dumped =
      folder.run(ZDUMP_PROGRAM, {"--database=we\"ird.zdb", "--action=create", "--dump=we.sql"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  ProgramRun loaded = folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=we.sql"});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  ProgramRun rows = folder.copyRows("--command=SELECT * FROM a");
  EXPECT_EQ(rows.out, "x\n1\n") << rows.err;
}

// The dump names each object in a comment line: a line break in a name must
// not end that comment, or the rest of the name loads as a statement.
TEST(ZdumpProgram, ALineBreakInANameStaysInsideItsComment) {
  ZdumpFolder folder;
  std::string const name = "`x\nDELETE FROM keep; --`";
  ASSERT_TRUE(
      folder.CopyThroughDump("CREATE TABLE keep (n LONG); INSERT INTO keep VALUES (1); CREATE TABLE " + name +
                             " (a LONG); INSERT INTO " + name + " VALUES (5);"));
  for (std::string const& table : {std::string("keep"), name}) {
    SCOPED_TRACE(table);
    std::string const query = "--command=SELECT * FROM " + table;
    ProgramRun source = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--format=csv", query});
    ProgramRun copy = folder.copyRows(query);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, source.out);
    EXPECT_EQ(std::count(copy.out.begin(), copy.out.end(), '\n'), 2) << copy.out;
  }
}

// A JSON document has no literal of its own: the dump writes its text, and
// the statements after it still load.
TEST(ZdumpProgram, JsonDocumentsComeBackAsTheirText) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE j (id LONG, doc JSON); INSERT INTO j VALUES (1, '{\"a\": [1, \"it''s\"]}'), (2, NULL); "
      "CREATE TABLE later (n LONG); INSERT INTO later VALUES (7);"));
  ProgramRun rows =
      folder.copyRows("--command=SELECT id, doc, (SELECT n FROM later) AS n FROM j ORDER BY id");
  EXPECT_EQ(rows.out, "id,doc,n\n1,\"{\"\"a\"\": [1, \"\"it's\"\"]}\",7\n2,,7\n") << rows.err;
}

// The keys of a table's and a link's stores begin with record ids. The
// loaded records are numbered anew (the deleted second one leaves a gap
// behind), so the keys follow their records there.
TEST(ZdumpProgram, StoreKeysOfTablesAndLinksFollowTheirRecords) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.CopyThroughDump(
      "CREATE TABLE a (n VARCHAR(5)); CREATE TABLE b (m LONG); "
      "INSERT INTO a VALUES ('x'), ('gone'), ('z'); DELETE FROM a WHERE n = 'gone'; "
      "INSERT INTO b VALUES (10), (11); CREATE BINARY LINK ab ON TABLES (a, b) AS MANY TO MANY; "
      "LINK RECORDS (3) OF a WITH RECORDS (2) OF b USING ab; "
      "CREATE KEYVALUE notes FOR TABLE a; CREATE KEYVALUE weights FOR LINK ab; "
      "KEYVALUE notes OF TABLE a INSERT ('colour' : 'red') FOR RECORD 1; "
      "KEYVALUE notes OF TABLE a INSERT ('3.colour' : 'it''s') ; "
      "KEYVALUE weights OF LINK ab INSERT ('w' : 'heavy') FOR (3, 2);"));
  struct Case {
    char const* query;
    std::string rows;
  };
  Case const cases[] = {
      {"--command=SELECT RecID, n FROM a", "RecID,n\n1,x\n2,z\n"},
      {"--command=KEYVALUE notes OF TABLE a GET (ALL)", "fld_key,fld_value\n1.colour,red\n2.colour,it's\n"},
      {"--command=KEYVALUE weights OF LINK ab GET (ALL)", "fld_key,fld_value\n2.2.w,heavy\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.query);
    ProgramRun rows = folder.copyRows(c.query);
    EXPECT_EQ(rows.out, c.rows) << rows.err;
  }
}

// A dump that a window of the loader once cut in a comment line, and one
// damaged after its tables: the first loads whole, the second ends with
// status 1 and the parser's message, keeping what ran before the damage.
TEST(ZdumpProgram, ALoadRunsPastWindowEndsAndReportsADamagedRest) {
  ZdumpFolder folder;
  std::string const table = "CREATE TABLE t (v VARCHAR(10));\n-- ";
  folder.write("cut.sql", table + std::string(4090 - table.size(), 'p') +
                              " the comment goes on past the window --\n;\nINSERT INTO t VALUES ('z');\n");
  folder.write("damaged.sql",
               "CREATE TABLE t (v VARCHAR(10));\nINSERT INTO t VALUES ('y');\n"
               "INSERT INTO t VALUES ((( ;\nINSERT INTO t VALUES ('lost');\n");
  struct Case {
    char const* dump;
    std::string rows;
    bool failed;
  };
  Case const cases[] = {{"cut.sql", "v\nz\n", false}, {"damaged.sql", "v\ny\n", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.dump);
    std::string const database = std::string("--database=") + c.dump + ".zdb";
    ProgramRun load = folder.run(ZDUMP_PROGRAM, {database, "--action=load", std::string("--dump=") + c.dump});
    EXPECT_EQ(load.status, c.failed ? 1 : 0) << load.err;
    EXPECT_EQ(load.err.find("unexpected token") != std::string::npos, c.failed) << load.err;
    ProgramRun rows = folder.run(ZCLI_PROGRAM, {database, "--format=csv", "--command=SELECT v FROM t"});
    EXPECT_EQ(rows.out, c.rows) << rows.err;
  }
}

// A statement that does not parse is named by its line and column in the
// dump file, by a load and by zcli running the same file, whatever came
// before it: statements, comments and texts over several lines, CR LF line
// ends, windows of the loader already read past, characters of several
// bytes on its line. A last statement the file's end cuts short, without
// its ";", is named where its text ends, whatever blanks and comments
// follow it, where the load named the ";" it adds after the file's end on
// the line after that end and zcli named the file's end.
TEST(ZdumpProgram, ADamagedStatementIsNamedByItsPlaceInTheFile) {
  std::string const bad = "INSERT INTO t VALUES ((( ;\n";
  std::string const table = "CREATE TABLE t (a LONG, b TEXT);\n";
  std::string manyLines;
  for (int i = 0; i < 400; ++i) manyLines += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'r');\n";
  std::string const cut = table + "INSERT INTO t VALUES (1, 'x');\nINSERT INTO t VALUES (2, (((";
  struct Case {
    char const* name;
    std::string dump;
    char const* place;
    char const* what = "unexpected token: ;";
  };
  Case const cases[] = {
      {"on the first line", bad, "1:26"},
      {"cut short at the file's end", cut, "3:29", "unexpected end of file"},
      {"cut short before a line end", cut + "\n", "3:29", "unexpected end of file"},
      {"cut short before blank lines and comments", cut + "  \n\n-- the end\n/* of\nit */\n", "3:29",
       "unexpected end of file"},
      {"cut short before CR LF line ends", "CREATE TABLE t (a LONG);\r\nINSERT INTO t VALUES (\r\n\r\n",
       "2:23", "unexpected end of file"},
      {"cut short after a text over lines", table + "CREATE TABLE u (v VARCHAR(9) DEFAULT 'x\ny\xC3\xA9'\n\n",
       "3:4", "expecting ')', found ''"},
      {"on the third line", table + "INSERT INTO t VALUES (1, 'x');\n" + bad, "3:26"},
      {"after a statement over several lines", "CREATE TABLE t (\n  a LONG,\n  b VARCHAR(20)\n);\n" + bad,
       "5:26"},
      {"after comments", "-- a dump\n/* over\ntwo lines */\n" + table + "-- t made\n\n" + bad, "7:26"},
      {"after an INSERT over several lines",
       table + "INSERT INTO t VALUES\n  (1, 'one\ntwo'),\n  (2, 'three');\n" + bad, "6:26"},
      {"with CR LF line ends",
       "CREATE TABLE t (a LONG);\r\nINSERT INTO t VALUES (1);\r\n\r\nINSERT INTO t VALUES ((( ;\r\n", "4:26"},
      {"after a statement on its line", "CREATE TABLE t (a LONG); INSERT INTO t VALUES ((( ;\n", "1:51"},
      {"inside a statement after a text over lines", table + "INSERT INTO t VALUES (1, 'x\ny'), ((( ;\n",
       "3:10"},
      {"after characters of several bytes",
       table + "INSERT INTO t VALUES (1, '\xC3\xA9\xF0\x9F\x98\x80'); INSERT INTO t VALUES ((( ;\n", "2:59"},
      {"after windows of short statements", table + manyLines + bad, "402:26"},
      {"after a statement longer than a window",
       table + "INSERT INTO t VALUES (1, '" + std::string(4500, 'w') + "');\n" + bad, "3:26"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZdumpFolder folder;
    folder.write("damaged.sql", c.dump);
    std::string const named = std::string("line ") + c.place + ": " + c.what;
    ProgramRun load =
        folder.run(ZDUMP_PROGRAM, {"--database=load.zdb", "--action=load", "--dump=damaged.sql"});
    EXPECT_EQ(load.status, 1) << load.err;
    EXPECT_NE(load.err.find("exception: : " + named + "\n"), std::string::npos) << load.err;
    ProgramRun script =
        folder.run(ZCLI_PROGRAM, {"--database=script.zdb", "--create=true", "--file=damaged.sql"});
    EXPECT_EQ(script.status, 1) << script.err;
    EXPECT_EQ(script.err, "zcli: 0x71000: " + named + "\n");
  }
}

// The CREATE DATABASE and USE lines that open every dump stand for the
// database being loaded, whatever name they give: the load applies the
// source's settings to it and says nothing, while a statement that fails is
// still reported, the rest loads, and the load ends with status 1.
TEST(ZdumpProgram, ALoadTakesTheDumpsDatabaseLinesForItsOwnDatabase) {
  ZdumpFolder folder;
  // Files laid out otherwise than the new database's, whose layout stays.
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=source.zdb", "--create=kDsc_DatBlbInd",
                                              "--command=SET PROPERTY KeyDelimiter OF DATABASE TO ';'; "
                                              "SET PROPERTY IdentsCaseSensitive OF DATABASE TO TRUE; "
                                              "CREATE TABLE t (v LONG); INSERT INTO t VALUES (1);"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=made.sql"}).status,
            0);
  folder.write(
      "elsewhere.sql",
      "CREATE DATABASE IF NOT EXISTS \"elsewhere\" WITH SET PROPERTY \"KeyDelimiter\" of DATABASE TO "
      "';';\nUSE \"elsewhere\";\nUSE DATABASE other;\nCREATE TABLE t (v LONG);\nINSERT INTO t VALUES "
      "(1);\n");
  folder.write("failing.sql",
               "CREATE TABLE t (v LONG);\nINSERT INTO missing VALUES (2);\nINSERT INTO t VALUES (1);\n");
  struct Case {
    char const* dump;
    // The settings the loaded database ends with.
    std::string settings;
    // A piece of standard error, or empty for none at all.
    std::string err;
  };
  Case const cases[] = {
      {"made.sql", "KeyDelimiter,IdentsCaseSensitive,Mode\n;,1,kDsc_Dat_Blb_Ind\n", ""},
      {"elsewhere.sql", "KeyDelimiter,IdentsCaseSensitive,Mode\n;,0,kDsc_Dat_Blb_Ind\n", ""},
      {"failing.sql", "KeyDelimiter,IdentsCaseSensitive,Mode\n.,0,kDsc_Dat_Blb_Ind\n",
       "INSERT INTO missing VALUES (2); :: Table \"missing\" not found.\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.dump);
    std::string const database = std::string("--database=") + c.dump + ".zdb";
    ProgramRun load = folder.run(ZDUMP_PROGRAM, {database, "--action=load", std::string("--dump=") + c.dump});
    // A statement that fails to run is skipped and the load goes on, but
    // the load as a whole failed.
    EXPECT_EQ(load.status, c.err.empty() ? 0 : 1) << load.err;
    if (c.err.empty()) {
      EXPECT_EQ(load.err, "");
    } else {
      EXPECT_NE(load.err.find(c.err), std::string::npos) << load.err;
      EXPECT_EQ(load.err.find("Unexpected SqlExecute()"), load.err.rfind("Unexpected SqlExecute()"))
          << load.err;
    }
    EXPECT_EQ(load.out, "");
    ProgramRun rows = folder.run(ZCLI_PROGRAM, {database, "--format=csv", "--command=SELECT v FROM t"});
    EXPECT_EQ(rows.out, "v\n1\n") << rows.err;
    ProgramRun settings = folder.run(
        ZCLI_PROGRAM, {database, "--format=csv",
                       "--command=GET PROPERTY KeyDelimiter, IdentsCaseSensitive, Mode OF DATABASE"});
    EXPECT_EQ(settings.out, c.settings) << settings.err;
  }
}

// A dump that fails, for want of an encoding or of a form for a character
// in it, says why and leaves the folder as it was: no partial dump, and the
// dump or data file it was to replace untouched.
TEST(ZdumpProgram, AFailedDumpSaysWhyAndLeavesTheOldFilesAlone) {
  struct Case {
    char const* name;
    std::string statements;
    std::vector<std::string> options;
    std::string err;
  };
  std::string const table = "CREATE TABLE t (id LONG, v VARCHAR(20)); INSERT INTO t VALUES (1, 'abc'), ";
  Case const cases[] = {
      {"a value the encoding cannot write",
       table + "(2, '\xE4\xB8\xAD'), (3, 'z');",
       {"--encoding=ISO-8859-1"},
       "zdump: 0x80515: Field \"t.v\": the value of record 2 can not be converted: the character U+4E2D has "
       "no form in the encoding ISO-8859-1\n"},
      {"a character beyond the basic plane",
       table + "(2, 'a\xF0\x9D\x84\x9E');",
       {"--encoding=windows-1252", "--content=records"},
       "zdump: 0x80515: Field \"t.v\": the value of record 2 can not be converted: the character U+1D11E has "
       "no form in the encoding windows-1252\n"},
      {"a name the encoding cannot write",
       table + "(2, 'b'); CREATE TABLE `\xE4\xB8\xAD` (a LONG);",
       {"--encoding=ISO-8859-1", "--content=structure"},
       "zdump: 0x99000: \"SQL dump\" Internal error \"the character U+4E2D has no form in the encoding "
       "ISO-8859-1 in the line: -- Dump for '\xE4\xB8\xAD' table\".\n"},
      {"an encoding with no converter",
       table + "(2, 'b');",
       {"--encoding=no-such-set"},
       "zdump: 0x2C000: Invalid character set.\n"},
      {"an extended dump",
       table + "(2, '\xE4\xB8\xAD');",
       {"--encoding=ISO-8859-1", "--format=sql-external", "--data-file=old.dat", "--inline-max-bytes=0"},
       "zdump: 0x80515: Field \"t.v\": the value of record 2 can not be converted: the character U+4E2D has "
       "no form in the encoding ISO-8859-1\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZdumpFolder folder;
    ProgramRun made =
        folder.run(ZCLI_PROGRAM, {"--database=s.zdb", "--create=true", "--command=" + c.statements});
    ASSERT_EQ(made.status, 0) << made.err;
    folder.write("old.sql", "the old dump\n");
    folder.write("old.dat", "the old data\n");
    for (char const* dump : {"--dump=old.sql", "--dump=new.sql"}) {
      SCOPED_TRACE(dump);
      std::vector<std::string> const arguments =
          Joined({"--database=s.zdb", "--action=create", dump}, c.options);
      ProgramRun run = folder.run(ZDUMP_PROGRAM, arguments);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(folder.read("old.sql"), "the old dump\n");
      EXPECT_EQ(folder.read("old.dat"), "the old data\n");
      std::vector<std::string> names;
      for (auto const& entry : std::filesystem::directory_iterator(folder.path("")))
        if (!entry.path().filename().string().starts_with("s.")) names.push_back(entry.path().filename());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"old.dat", "old.sql"}));
    }
  }
}

// A dump that completes replaces the old files and leaves nothing beside
// them; one aimed at a file of the database, or a data file that is the
// dump, is refused before anything is written.
TEST(ZdumpProgram, ADumpReplacesOnlyWhatItMayReplace) {
  ZdumpFolder folder;
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=s.zdb", "--create=true",
                                              "--command=CREATE TABLE t (v TEXT); INSERT INTO t VALUES "
                                              "('a long enough text to go to the data file');"});
  ASSERT_EQ(made.status, 0) << made.err;
  folder.write("old.sql", "the old dump\n");
  folder.write("old.dat", "the old data\n");
  auto const mine = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
  std::filesystem::permissions(folder.path("old.sql"), mine);
  ProgramRun done = folder.run(
      ZDUMP_PROGRAM, {"--database=s.zdb", "--action=create", "--dump=old.sql", "--format=sql-external",
                      "--data-file=old.dat", "--inline-max-bytes=4", "--externalize-strings=true"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_TRUE(folder.read("old.sql").starts_with("\xEF\xBB\xBF-- Zarquine 18 SQL dump --"));
  EXPECT_NE(folder.read("old.dat").find('a'), std::string::npos);
  EXPECT_EQ(folder.read("old.dat").find("the old data"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(folder.path("old.sql")).permissions(), mine)
      << "a private dump stays private";
  size_t files = 0;
  for (auto const& entry : std::filesystem::directory_iterator(folder.path("")))
    files += entry.path().filename().string().find(".zdump-") == std::string::npos ? 1 : 100;
  EXPECT_EQ(files, 6u);  // the database's four files and the two of the dump
  // A dump named through a link goes into the file the link names; the link stays.
  std::filesystem::create_symlink("old.sql", folder.path("link.sql"));
  ProgramRun linked = folder.run(ZDUMP_PROGRAM, {"--database=s.zdb", "--action=create", "--dump=link.sql"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path("link.sql")));
  EXPECT_TRUE(folder.read("old.sql").starts_with("\xEF\xBB\xBF-- Zarquine 18 SQL dump --"));
  std::filesystem::remove(folder.path("link.sql"));

  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  Case const refused[] = {
      {{"--dump=s.dat"}, "zdump: 's.dat' is a file of the database 's.zdb'\n"},
      {{"--dump=./s.zdb"}, "zdump: './s.zdb' is a file of the database 's.zdb'\n"},
      // The journal is made at the open and removed at the close: a dump there was lost.
      {{"--dump=s.zdb_journal"}, "zdump: 's.zdb_journal' is a file of the database 's.zdb'\n"},
      {{"--dump=x.sql", "--format=sql-external", "--data-file=s.ind"},
       "zdump: 's.ind' is a file of the database 's.zdb'\n"},
      {{"--dump=x.sql", "--format=sql-external", "--data-file=./x.sql"},
       "zdump: options '--dump' and '--data-file' name the same file './x.sql'\n"},
  };
  for (Case const& c : refused) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> const arguments = Joined({"--database=s.zdb", "--action=create"}, c.options);
    ProgramRun run = folder.run(ZDUMP_PROGRAM, arguments);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path("x.sql")));
    ProgramRun rows =
        folder.run(ZCLI_PROGRAM, {"--database=s.zdb", "--format=csv", "--command=SELECT v FROM t"});
    EXPECT_EQ(rows.out, "v\na long enough text to go to the data file\n") << rows.err;
  }
  // The writer makes its file afresh, removing what stands at the path: a
  // pipe, a link to one (as /dev/stdout is) or a folder would be lost to a
  // plain file. They are refused and stay.
  ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe", folder.path("to-pipe"));
  std::filesystem::create_directory(folder.path("folder"));
  Case const notFiles[] = {
      {{"--dump=pipe"}, "zdump: 'pipe' is not a regular file\n"},
      {{"--dump=to-pipe"}, "zdump: 'to-pipe' is not a regular file\n"},
      {{"--dump=folder"}, "zdump: 'folder' is not a regular file\n"},
      {{"--dump=x.sql", "--format=sql-external", "--data-file=pipe"},
       "zdump: 'pipe' is not a regular file\n"},
  };
  for (Case const& c : notFiles) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> const arguments = Joined({"--database=s.zdb", "--action=create"}, c.options);
    ProgramRun run = folder.run(ZDUMP_PROGRAM, arguments);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::filesystem::is_fifo(folder.path("pipe")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path("to-pipe")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("folder")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("x.sql")));
  }
}

// The loader reads a file it can seek in and measure: a dump piped in
// through /dev/stdin loaded nothing and answered 0. A dump or data file
// that is no plain file, or a file of the database (the open took a dump
// named as its journal for one and removed it), is refused before the
// database is made.
// A mistyped dump name must not leave a new, empty database behind.
TEST(ZdumpProgram, ALoadFromAMissingDumpMakesNoDatabase) {
  ZdumpFolder folder;
  folder.write("one.sql", "CREATE TABLE t (a LONG);\n");
  std::vector<std::string> const formats[] = {{}, {"--format=sql-external", "--data-file=one.dat"}};
  for (std::vector<std::string> const& format : formats) {
    SCOPED_TRACE(format.empty() ? "sql" : "sql-external");
    ProgramRun load = folder.run(ZDUMP_PROGRAM,
                                 Joined({"--database=copy.zdb", "--action=load", "--dump=none.sql"}, format));
    EXPECT_EQ(load.err, "zdump: 'none.sql' does not exist\n");
    EXPECT_EQ(load.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path("copy.zdb")));
  }
  // An extended dump with nothing to put in its data file writes none.
  ProgramRun extended = folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=one.sql",
                                                   "--format=sql-external", "--data-file=none.dat"});
  ASSERT_EQ(extended.status, 0) << extended.err;
  // Into a database that is there, the load itself names the missing file,
  // with no empty part where a statement's text stands in a statement's
  // failure.
  ProgramRun load = folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=none.sql"});
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.err,
            "zdump: Load SQL Dump: Unexpected SqlExecute() exception: : File \"none.sql\" does not exist.\n"
            "zdump: Load SQL Dump finished with:  : 1 errors.\n");
}

TEST(ZdumpProgram, ALoadFromSomethingButAPlainFileIsRefused) {
  ZdumpFolder folder;
  ASSERT_TRUE(folder.MakeOne("CREATE TABLE t (a LONG); INSERT INTO t VALUES (1)"));
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"}).status, 0);
  std::filesystem::create_directory(folder.path("folder"));
  folder.write("copy.zdb_journal", folder.read("one.sql"));
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  Case const cases[] = {
      {{"--dump=/dev/stdin"}, "zdump: '/dev/stdin' is not a regular file\n"},
      {{"--dump=folder"}, "zdump: 'folder' is not a regular file\n"},
      {{"--dump=one.sql", "--format=sql-external", "--data-file=folder"},
       "zdump: 'folder' is not a regular file\n"},
      {{"--dump=copy.zdb_journal"}, "zdump: 'copy.zdb_journal' is a file of the database 'copy.zdb'\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> const arguments = Joined({"--database=copy.zdb", "--action=load"}, c.options);
    ProgramRun piped = RunProgram(ZDUMP_PROGRAM, arguments, {}, folder.read("one.sql"), folder.path(""));
    EXPECT_EQ(piped.err, c.err);
    EXPECT_EQ(piped.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path("copy.zdb")));
    EXPECT_EQ(folder.read("copy.zdb_journal"), folder.read("one.sql"));
  }
}

// Starts zdump in the folder with its output and errors going nowhere; the
// caller waits for it.
pid_t StartZdump(ZdumpFolder const& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZDUMP_PROGRAM);
  std::vector<std::string> environment = ChildEnvironment({});
  std::vector<char*> argv = PointerList(arguments);
  std::vector<char*> envp = PointerList(environment);
  std::string const place = folder.path("");
  pid_t const child = ::fork();
  if (child == 0) {
    int const quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::close(quiet);
    if (::chdir(place.c_str()) != 0) ::_exit(126);
    ::execve(ZDUMP_PROGRAM, argv.data(), envp.data());
    ::_exit(127);
  }
  return child;
}

// Ctrl-C while a dump is being written ends zdump, which puts the old dump
// back on its way out. Whenever the signal lands, the folder holds either
// the old dump or the whole new one, and nothing beside it.
TEST(ZdumpProgram, ADumpEndedByCtrlCLeavesTheOldDump) {
  ZdumpFolder folder;
  std::string blob(1 << 21, '\0');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = "0123456789ABCDEF"[(i * 7) % 16];
  folder.write("make.sql", "CREATE TABLE b (d BLOB); INSERT INTO b VALUES (x'" + blob + "');");
  ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=s.zdb", "--create=true", "--file=make.sql"});
  ASSERT_EQ(made.status, 0) << made.err;
  folder.write("old.sql", "the old dump\n");

  pid_t const child = StartZdump(folder, {"--database=s.zdb", "--action=create", "--dump=old.sql"});
  ASSERT_GE(child, 0);
  std::string const place = folder.path("");
  // The dump's work folder appears as the dump begins: that is the moment to press Ctrl-C.
  auto asideExists = [&] {
    for (auto const& entry : std::filesystem::directory_iterator(place))
      if (entry.path().filename().string().starts_with("old.sql.zdump-")) return true;
    return false;
  };
  int status = 0;
  while (!asideExists() && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(1000);
  ::kill(child, SIGINT);
  ::waitpid(child, &status, 0);

  std::string const dump = folder.read("old.sql");
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(dump, "the old dump\n");
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(dump.ends_with("\r\n")) << dump.size();
  }
  EXPECT_FALSE(asideExists());
}

// A kill, which zdump cannot see, while a dump is being written: the dump
// and the data file it was to replace are still there, whole, and the next
// dump replaces them.
TEST(ZdumpProgram, ADumpKilledWhileItWritesLeavesTheOldFiles) {
  struct Case {
    char const* name;
    std::vector<std::string> options;
  };
  Case const cases[] = {
      {"a dump", {}},
      {"an extended dump", {"--format=sql-external", "--data-file=old.dat", "--inline-max-bytes=16"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZdumpFolder folder;
    std::string blob(1 << 21, '\0');
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = "0123456789ABCDEF"[(i * 7) % 16];
    folder.write("make.sql",
                 "CREATE TABLE b (d BLOB); INSERT INTO b VALUES (x'" + blob + "'), (x'" + blob + "');");
    ProgramRun made = folder.run(ZCLI_PROGRAM, {"--database=s.zdb", "--create=true", "--file=make.sql"});
    ASSERT_EQ(made.status, 0) << made.err;
    folder.write("old.sql", "the old dump\n");
    folder.write("old.dat", "the old data\n");
    std::vector<std::string> const arguments =
        Joined({"--database=s.zdb", "--action=create", "--dump=old.sql"}, c.options);

    pid_t const child = StartZdump(folder, arguments);
    ASSERT_GE(child, 0);
    std::string const place = folder.path("");
    auto begun = [&] {
      for (auto const& entry : std::filesystem::directory_iterator(place))
        if (entry.path().filename().string().find(".zdump-") != std::string::npos) return true;
      return false;
    };
    int status = 0;
    while (!begun() && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(1000);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(folder.read("old.sql"), "the old dump\n");
      EXPECT_EQ(folder.read("old.dat"), "the old data\n");
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(folder.read("old.sql").ends_with("\r\n"));
    }
    ProgramRun again = folder.run(ZDUMP_PROGRAM, arguments);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(folder.read("old.sql").ends_with("\r\n"));
    EXPECT_EQ(folder.read("old.dat") == "the old data\n", c.options.empty());
  }
}

// ---- the same run over the scripted dump engine

std::string const kSeed =
    "TABLE people\n"
    "FIELD id 8\n"
    "FIELD name 19\n"
    "ROW 1\tAda\n"
    "ROW 2\t\\N\n"
    "ROW 3\tКлара\n";

// The dump's items without its first line, which names the call.
std::string Body(std::string const& dump) {
  return dump.substr(dump.find('\n') + 1);
}

TEST(ZdumpScripted, ADumpLoadsIntoANewPathWithTheSameRows) {
  ZdumpFolder folder;
  folder.write("seed.sql", kSeed);
  ProgramRun seeded =
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=one.zdb", "--action=load", "--dump=seed.sql"});
  EXPECT_EQ(seeded.err, "");
  EXPECT_EQ(seeded.out, "load options=5 flag=1 encoding=UTF-8 into=one.zdb\n");
  ASSERT_EQ(seeded.status, 0);

  ProgramRun dumped =
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=one.zdb", "--action=create", "--dump=one.sql"});
  EXPECT_EQ(dumped.err, "zdump: Scripted dump : 1 tables\n");
  EXPECT_EQ(dumped.out, "dumped 3 rows\n");
  ASSERT_EQ(dumped.status, 0);
  std::string const one = folder.read("one.sql");
  EXPECT_EQ(one, "-- dump kind=1 content=2 flags=1,0 encoding=UTF-8\n" + kSeed);

  ProgramRun loaded =
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=two.zdb", "--action=load", "--dump=one.sql"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  ProgramRun again =
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=two.zdb", "--action=create", "--dump=two.sql"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Body(folder.read("two.sql")), kSeed);
}

TEST(ZdumpScripted, OptionsReachTheDumpOperations) {
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string call;
  };
  Case const cases[] = {
      {"default content", {}, "-- dump kind=1 content=2 flags=1,0 encoding=UTF-8"},
      {"structure", {"--content=structure"}, "-- dump kind=1 content=1 flags=1,0 encoding=UTF-8"},
      {"records", {"--content=Records"}, "-- dump kind=1 content=3 flags=1,0 encoding=UTF-8"},
      {"encoding", {"--encoding=ISO-8859-1"}, "-- dump kind=1 content=2 flags=1,0 encoding=ISO-8859-1"},
      {"extended with the stored default",
       {"--format=sql-external", "--data-file=data.bin"},
       "-- extended dump inline=1024 strings=0 encoding=UTF-8 data=data.bin"},
      {"extended with its options",
       {"--format=SQL-External", "--data-file=data.bin", "--inline-max-bytes=10",
        "--externalize-strings=true"},
       "-- extended dump inline=10 strings=1 encoding=UTF-8 data=data.bin"},
  };
  ZdumpFolder folder;
  folder.write("seed.sql", kSeed);
  ASSERT_EQ(
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=d.zdb", "--action=load", "--dump=seed.sql"}).status, 0);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> const arguments =
        Joined({"--database=d.zdb", "--action=create", "--dump=out.sql"}, c.arguments);
    ProgramRun run = folder.run(ZDUMP_SCRIPTED_PROGRAM, arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string const dump = folder.read("out.sql");
    EXPECT_EQ(dump.substr(0, dump.find('\n')), c.call);
  }
  ProgramRun extended =
      folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=e.zdb", "--action=load", "--dump=out.sql",
                                          "--format=sql-external", "--data-file=data.bin"});
  EXPECT_EQ(extended.status, 0) << extended.err;
  EXPECT_EQ(extended.out, "extended load options=5 data=data.bin encoding=UTF-8 into=e.zdb\n");
}

TEST(ZdumpScripted, LoadResultsDecideTheStatus) {
  struct Case {
    char const* name;
    std::string dump;
    std::string err;
    std::string out;
    int status;
  };
  std::string const loaded = "load options=5 flag=1 encoding=UTF-8 into=d.zdb\n";
  Case const cases[] = {
      {"every command ran", kSeed, "", loaded, 0},
      {"failed commands", "-- fail no such table a\n-- fail no such table b\n" + kSeed,
       "zdump: no such table a\nzdump: no such table b\n", loaded, 1},
      {"no result", "-- no result\n", "zdump: the load of the dump gave no result\n", "", 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZdumpFolder folder;
    folder.write("in.sql", c.dump);
    ProgramRun run =
        folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=d.zdb", "--action=load", "--dump=in.sql"});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(ZdumpScripted, MissingDatabaseObjects) {
  struct Case {
    char const* factory;
    std::string err;
  };
  Case const cases[] = {{"none", "zdump: failed to create SQL database object\n" + kActionAndDumpUnread},
                        {"no-base", "zdump: failed to access base database object\n" + kActionAndDumpUnread}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.factory);
    ZdumpFolder folder;
    ProgramRun run =
        folder.run(ZDUMP_SCRIPTED_PROGRAM, {"--database=d.zdb", "--action=create", "--dump=o.sql"},
                   {{"ZDUMP_SCRIPTED_FACTORY", c.factory}});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
}  // namespace tqr::test
