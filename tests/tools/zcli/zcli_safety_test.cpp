// What a database keeps when a zcli run meets a full disk, a kill, damaged
// files or a second process: the run says so and fails, and the next run
// finds the database as the last completed change left it, its index
// agreeing with its records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel_strings.h"
#include "support/pseudo_terminal.h"
#include "support/stopped_run.h"
#include "tools/zcli/zcli_run.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/i_file.h"

namespace tqr::test {
namespace zcli_safety_test {
namespace {

char const kFileTooLarge[] = "File too large";

// The database's four files (the default layout) and its journal.
std::vector<std::string> const kFiles = {"x.zdb", "x.dat", "x.ind", "x.blb", "x.zdb_journal"};

class Database {
 public:
  ProgramRun sql(std::string const& text) const {
    return mFolder.run({"--database=x.zdb", "--create=true", "--format=csv", "--command=" + text});
  }
  // A hundred rows whose ids and texts a later run checks.
  void fill() const {
    std::string insert = "INSERT INTO t VALUES ";
    for (int id = 1; id <= 100; ++id) insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'text')";
    ProgramRun const made = sql("CREATE TABLE t (id LONG INDEXED, v VARCHAR(200)); " + insert);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // The rows as a scan counts them, and as the index finds them.
  std::string rows() const {
    ProgramRun const scan = sql("SELECT COUNT(*), SUM(id), SUM(LENGTH(v)) FROM t");
    ProgramRun const indexed = sql("SELECT COUNT(*) FROM t WHERE id >= 0");
    return scan.out + indexed.out + scan.err + indexed.err;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> present;
    for (std::string const& name : kFiles)
      if (std::filesystem::exists(mFolder.path(name))) present.push_back(name);
    return present;
  }
  ZcliFolder const& folder() const { return mFolder; }

 private:
  ZcliFolder mFolder;
};

std::string const kHundredRows = "No_name1,No_name2,No_name3\n100,5050,400\nNo_name1\n100\n";

// A change that grows every file: the limits below stop it at different
// writes, of the records, of their texts or of the index.
std::string const kGrowth =
    "UPDATE t SET v = REPEAT('u', 190) WHERE id > 50; "
    "INSERT INTO t SELECT id + 1000, REPEAT('y', 150) FROM t; "
    "INSERT INTO t SELECT id + 10000, REPEAT('y', 150) FROM t; "
    "INSERT INTO t SELECT id + 100000, REPEAT('y', 150) FROM t";

TEST(ZcliSafety, AChangeStoppedByAFullDiskLeavesTheDatabaseAsItWas) {
  for (rlim_t const limit : {200000, 300000, 400000}) {
    SCOPED_TRACE(limit);
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    ProgramRun const full = database.folder().runLimited({"--database=x.zdb", "--command=" + kGrowth}, limit);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find(kFileTooLarge), std::string::npos) << full.err;
    EXPECT_EQ(database.rows(), kHundredRows);
    // Once room is made, the same change goes through.
    ProgramRun const again = database.sql(kGrowth);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(database.sql("SELECT COUNT(*) FROM t WHERE id >= 0").out, "No_name1\n800\n");
  }
}

// A database that could not be made whole leaves nothing that would not
// open, or that a second create would stumble over.
TEST(ZcliSafety, ACreateStoppedByAFullDiskLeavesNoFiles) {
  for (rlim_t const limit : {100, 20000, 70000, 150000}) {
    SCOPED_TRACE(limit);
    Database database;
    ProgramRun const full = database.folder().runLimited(
        {"--database=x.zdb", "--create=true", "--command=CREATE TABLE t (id LONG INDEXED, v VARCHAR(200))"},
        limit);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find(kFileTooLarge), std::string::npos) << full.err;
    EXPECT_EQ(database.files(), std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(database.fill());
    EXPECT_EQ(database.rows(), kHundredRows);
  }
}

// A sync that fails once (a disk error) stops the change or its commit: the
// run fails, or succeeds, and the database holds the rows before the change
// or after it, whole. A sync retried after a failure may succeed over pages
// the system dropped, so that none is trusted again in that run. The failure
// is injected by strace at each sync in turn.
TEST(ZcliSafety, AChangeWhoseSyncFailsLeavesTheRowsBeforeOrAfterIt) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  Environment const untraced = Untraced();
  std::string const kGrown = "No_name1,No_name2,No_name3\n800,44440400,114700\nNo_name1\n800\n";
  auto traced = [&](Database const& database, std::vector<std::string> const& options) {
    std::vector<std::string> arguments = {"-f", "-e", "trace=fdatasync,fsync"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {ZCLI_PROGRAM, "--database=x.zdb", "--cache-size=1048576", "--command=" + kGrowth});
    return RunProgram(kStrace, arguments, untraced, std::string(), database.folder().path(""));
  };
  int syncs = 0;
  {
    Database counted;
    ASSERT_NO_FATAL_FAILURE(counted.fill());
    ASSERT_EQ(traced(counted, {"-o", "syncs.txt"}).status, 0);
    std::ifstream trace(counted.folder().path("syncs.txt"));
    for (std::string line; std::getline(trace, line);) syncs += line.find("sync(") != std::string::npos;
  }
  ASSERT_GT(syncs, 2);
  for (int sync = 1; sync <= syncs; ++sync) {
    SCOPED_TRACE("failing sync " + std::to_string(sync) + " of " + std::to_string(syncs));
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    ProgramRun const run = traced(
        database, {"-o", "/dev/null", "-e", "inject=fdatasync,fsync:error=EIO:when=" + std::to_string(sync)});
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
    std::string const rows = database.rows();
    if (run.status == 0) {
      EXPECT_EQ(rows, kGrown);
    } else {
      EXPECT_TRUE(rows == kHundredRows || rows == kGrown) << rows << run.err;
    }
    EXPECT_EQ(database.sql("SELECT DIAGNOSE_DB()").out, "No_name1\n1\n");
  }
}

// A zcli killed in the middle of a change, at a write of its pages or at a
// sync, leaves a journal that the next run plays back whole: that run finds
// the rows before the change or all of them, the database sound, and the
// next writer gets in. strace kills it at the Nth write or sync.
TEST(ZcliSafety, AWriterKilledInItsChangeLeavesTheRowsBeforeItOrAllOfThem) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  Environment const untraced = Untraced();
  std::string const kGrown = "No_name1,No_name2,No_name3\n800,44440400,114700\nNo_name1\n800\n";
  auto traced = [&](Database const& database, std::vector<std::string> const& options) {
    std::vector<std::string> arguments = {"-f"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {ZCLI_PROGRAM, "--database=x.zdb", "--cache-size=1048576", "--command=" + kGrowth});
    return RunProgram(kStrace, arguments, untraced, std::string(), database.folder().path(""));
  };
  std::map<std::string, int> counts;
  {
    Database counted;
    ASSERT_NO_FATAL_FAILURE(counted.fill());
    ASSERT_EQ(traced(counted, {"-o", "calls.txt", "-e", "trace=pwrite64,fdatasync"}).status, 0);
    std::ifstream trace(counted.folder().path("calls.txt"));
    for (std::string line; std::getline(trace, line);)
      for (char const* call : {"pwrite64", "fdatasync"})
        counts[call] += line.find(std::string(" ") + call + "(") != std::string::npos;
  }
  ASSERT_GT(counts["pwrite64"], 20);
  std::vector<std::pair<std::string, int>> kills;
  for (int nth = 1; nth <= counts["fdatasync"]; ++nth) kills.emplace_back("fdatasync", nth);
  for (int part = 1; part <= 8; ++part) kills.emplace_back("pwrite64", counts["pwrite64"] * part / 9);
  for (auto const& [call, nth] : kills) {
    SCOPED_TRACE("killed at " + call + " " + std::to_string(nth));
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    ProgramRun const run = traced(database, {"-o", "/dev/null", "-e", "trace=" + call, "-e",
                                             "inject=" + call + ":signal=KILL:when=" + std::to_string(nth)});
    EXPECT_EQ(run.status, 128 + SIGKILL);
    std::string const rows = database.rows();
    EXPECT_TRUE(rows == kHundredRows || rows == kGrown) << rows;
    EXPECT_EQ(database.sql("SELECT DIAGNOSE_DB()").out, "No_name1\n1\n");
    ProgramRun const next = database.sql("INSERT INTO t VALUES (5000, 'next')");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(database.sql("SELECT COUNT(*) FROM t WHERE id = 5000").out, "No_name1\n1\n");
  }
}

struct Refusal {
  char const* call;
  int nth;
};

// Runs a session that doubles a table of texts `doublings` times and then
// commits, once for each refusal, strace refusing the Nth such call. Every
// count the session saw, and the one a later run finds, is a state that was
// committed or a statement's whole result, and the database is sound.
void ExpectRefusalsLeaveSoundStates(int doublings, std::vector<Refusal> const& refusals) {
  std::string session;
  for (int doubling = 0; doubling < doublings; ++doubling)
    session += "INSERT INTO t SELECT a + 1, '" + std::string(80, 'y') +
               "' FROM t;\nSELECT COUNT(*), DIAGNOSE_DB() FROM t;\n";
  session += "COMMIT;\n";
  auto const isPowerOfTwo = [](std::string const& count) {
    unsigned long const n = std::stoul(count);
    return n != 0 && (n & (n - 1)) == 0;
  };
  for (Refusal const refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.call) + " " + std::to_string(refusal.nth));
    ZcliFolder folder;
    ProgramRun const made = folder.run({"--database=x.zdb", "--create=true",
                                        "--command=CREATE TABLE t (a LONG, s VARCHAR(100)); "
                                        "INSERT INTO t VALUES (1, 'x')"});
    ASSERT_EQ(made.status, 0) << made.err;
    ProgramRun const run = RunProgram(
        kStrace,
        {"-f", "-o", "/dev/null", "-e", std::string("trace=") + refusal.call, "-e",
         std::string("inject=") + refusal.call + ":error=ENOSPC:when=" + std::to_string(refusal.nth),
         ZCLI_PROGRAM, "--database=x.zdb", "--interactive=true", "--format=csv", "--no-header=true"},
        Untraced(), session, folder.path(""));
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    // Each statement's count and diagnosis, as the session saw them.
    std::string last = "1";
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      size_t const comma = line.find(',');
      if (comma == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      std::string const count = line.substr(0, comma);
      EXPECT_TRUE(isPowerOfTwo(count)) << line << "\n" << run.err;
      EXPECT_EQ(line.substr(comma + 1), "1") << line << "\n" << run.err;
      last = count;
    }
    ProgramRun const reopened = folder.run({"--database=x.zdb", "--format=csv", "--no-header=true",
                                            "--command=SELECT COUNT(*), DIAGNOSE_DB() FROM t"});
    if (run.status == 0)
      EXPECT_EQ(reopened.out, last + ",1\n") << reopened.err;
    else
      EXPECT_TRUE(reopened.out == "1,1\n" || reopened.out == last + ",1\n") << reopened.out << reopened.err;
  }
}

// A write refused for want of room in the middle of a statement fails that
// statement alone: the session goes on over the rows before it, sound, and
// what a later COMMIT leaves is a state that was committed. Each run doubles
// a table of texts statement by statement, and strace refuses the Nth
// allocation of room or the Nth write.
TEST(ZcliSafety, AWriteRefusedInAStatementLeavesTheSessionAndTheDatabaseSound) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  // Growths of the records' volume in the fourth, the seventh and the
  // ninth statement, and a write of the journal in the eighth.
  ExpectRefusalsLeaveSoundStates(11, {Refusal{"fallocate", 3}, Refusal{"fallocate", 6},
                                      Refusal{"fallocate", 9}, Refusal{"pwrite64", 6}});
}

// The records' lock words live in the temporary file, which grows every
// 8192 records: a refusal there, in the middle of a statement, leaves no
// record of that statement behind for COMMIT to keep.
TEST(ZcliSafety, ARefusedGrowthOfTheTemporaryFileLeavesNoRowOfItsStatement) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  // The temporary file's growths among the volumes' in the last doublings.
  ExpectRefusalsLeaveSoundStates(
      16, {Refusal{"fallocate", 87}, Refusal{"fallocate", 173}, Refusal{"fallocate", 216}});
}

// The points at which strace kills a zcli that creates a database, with
// `options` besides: each sync and rename of the create, and `writes` of its
// writes spread over it.
std::vector<std::pair<std::string, int>> KillsOfACreate(std::vector<std::string> const& options, int writes) {
  std::vector<std::string> arguments = {
      "-f", "-o", "calls.txt", "-e", "trace=pwrite64,fdatasync,fsync,rename", ZCLI_PROGRAM};
  arguments.insert(arguments.end(), options.begin(), options.end());
  ZcliFolder counted;
  EXPECT_EQ(RunProgram(kStrace, arguments, Untraced(), std::string(), counted.path("")).status, 0);
  std::map<std::string, int> counts;
  std::ifstream trace(counted.path("calls.txt"));
  for (std::string line; std::getline(trace, line);)
    for (char const* call : {"pwrite64", "fdatasync", "fsync", "rename"})
      counts[call] += line.find(std::string(" ") + call + "(") != std::string::npos;
  EXPECT_GT(counts["pwrite64"], writes);
  std::vector<std::pair<std::string, int>> kills;
  for (char const* call : {"fdatasync", "fsync", "rename"})
    for (int nth = 1; nth <= counts[call]; ++nth) kills.emplace_back(call, nth);
  for (int part = 1; part <= writes; ++part)
    kills.emplace_back("pwrite64", counts["pwrite64"] * part / (writes + 1));
  return kills;
}

// Runs zcli with `options` under strace, which kills it at the Nth `call`.
ProgramRun KilledAt(ZcliFolder const& folder, std::vector<std::string> const& options,
                    std::string const& call, int nth) {
  std::string const inject = "inject=" + call + ":signal=KILL:when=" + std::to_string(nth);
  std::vector<std::string> arguments = {"-f", "-o",   "/dev/null", "-e", "trace=" + call,
                                        "-e", inject, ZCLI_PROGRAM};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return RunProgram(kStrace, arguments, Untraced(), std::string(), folder.path(""));
}

// A zcli killed while it creates the database leaves no database, which
// the next run with --create makes, or a whole one that opens: never files
// that neither open nor let the create through. strace kills it at the Nth
// write, sync or rename of the create.
TEST(ZcliSafety, AKilledCreateLeavesNoDatabaseOrAWholeOne) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  std::vector<std::string> const create = {"--database=x.zdb", "--create=true", "--command=SELECT 1"};
  std::vector<std::pair<std::string, int>> const kills = KillsOfACreate(create, 6);
  ASSERT_FALSE(HasFailure());
  int absent = 0;
  for (auto const& [call, nth] : kills) {
    SCOPED_TRACE("killed at " + call + " " + std::to_string(nth));
    Database database;
    KilledAt(database.folder(), create, call, nth);
    if (std::filesystem::exists(database.folder().path("x.zdb"))) {
      ProgramRun const opened = database.folder().run({"--database=x.zdb", "--command=SELECT 1"});
      EXPECT_EQ(opened.status, 0) << opened.err;
    } else {
      ++absent;
    }
    ASSERT_NO_FATAL_FAILURE(database.fill());
    EXPECT_EQ(database.rows(), kHundredRows);
    for (auto const& entry : std::filesystem::directory_iterator(database.folder().path("")))
      EXPECT_FALSE(entry.path().string().ends_with(".creating")) << entry.path() << " left behind";
  }
  EXPECT_GT(absent, 0);
}

// A create given a key is killed at each sync and rename, and at writes
// spread over it: it leaves no database, which the next create makes, or
// one that the key opens and that refuses to open without it; never a plain
// one that refuses the key ("Object is not encrypted") and the next create.
TEST(ZcliSafety, AKilledCreateUnderAKeyLeavesNoDatabaseOrAnEncryptedOne) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  for (std::string const key : {"--data-key=k1", "--struct-key=k1"}) {
    std::vector<std::string> const create = {"--database=x.zdb", "--create=true", key, "--command=SELECT 1"};
    std::vector<std::pair<std::string, int>> const kills = KillsOfACreate(create, 4);
    ASSERT_FALSE(HasFailure()) << key;
    int absent = 0;
    for (auto const& [call, nth] : kills) {
      SCOPED_TRACE(key + " killed at " + call + " " + std::to_string(nth));
      ZcliFolder folder;
      KilledAt(folder, create, call, nth);
      if (std::filesystem::exists(folder.path("x.zdb"))) {
        ProgramRun const keyless = folder.run({"--database=x.zdb", "--command=SELECT 1"});
        EXPECT_EQ(keyless.err.rfind("zcli: 0x61502: ", 0), 0u) << keyless.err;
      } else {
        ++absent;
      }
      ProgramRun const opened =
          folder.run({"--database=x.zdb", "--create=true", key, "--format=csv", "--command=SELECT 2 AS b"});
      EXPECT_EQ(opened.out, "b\n2\n") << opened.err;
      EXPECT_EQ(opened.status, 0) << opened.err;
    }
    EXPECT_GT(absent, 0) << key;
  }
}

// At the console each statement is written when it ends: a session killed
// after a statement reported its row keeps that row and every one before.
TEST(ZcliSafety, AKilledConsoleSessionKeepsEveryStatementThatReported) {
  for (int const reported : {1, 3}) {
    SCOPED_TRACE(reported);
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    {
      PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb"}, {}, database.folder().path("."));
      ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
      for (int row = 1; row <= reported; ++row) {
        console.type("INSERT INTO t VALUES (" + std::to_string(1000 + row) + ", 'kept');\r");
        ASSERT_TRUE(console.waitFor("1 row affected")) << console.output();
      }
      ::kill(console.pid(), SIGKILL);
      EXPECT_EQ(console.waitExit(), 128 + SIGKILL);
    }
    std::string const kept = std::to_string(reported);
    EXPECT_EQ(database.sql("SELECT COUNT(*) FROM t WHERE v = 'kept'").out, "No_name1\n" + kept + "\n");
    EXPECT_EQ(database.sql("SELECT COUNT(*) FROM t WHERE id > 1000").out, "No_name1\n" + kept + "\n");
  }
}

// The clock ticks of CPU time a process has used so far.
long CpuTicksOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string const stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the program's name, from the third: the 14th and 15th
  // are the user and the system time.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  long ticks = 0;
  for (int at = 3; at <= 15 && fields >> field; ++at)
    if (at >= 14) ticks += std::stol(field);
  return ticks;
}

// Ctrl-C while an INSERT ... SELECT adds ten million rows stops it with the
// cancelled query's error; the console goes on, and the table has its rows
// of before, in the session and after a reopen.
TEST(ZcliSafety, ALongInsertCancelledByCtrlCLeavesTheTableAsItWas) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const made = database.sql(
      "CREATE TABLE n (x LONG); INSERT INTO n VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10)");
  ASSERT_EQ(made.status, 0) << made.err;
  {
    PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb", "--format=csv"}, {},
                           database.folder().path("."));
    ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
    long const idle = CpuTicksOf(console.pid());
    // Ten million rows: far more than a fast machine adds before the key
    // comes, which is once the console has worked on the statement a while.
    console.type(
        "INSERT INTO t SELECT a.id, 'zz' FROM t a CROSS JOIN n b CROSS JOIN n c CROSS JOIN n d CROSS JOIN n "
        "e CROSS JOIN n f;\r");
    // Ends also when the statement answers before.
    while (CpuTicksOf(console.pid()) < idle + 10 &&
           !console.waitFor("affected", std::chrono::milliseconds(1))) {
    }
    console.type("\x03");
    EXPECT_TRUE(console.waitFor("zcli: 0x57501")) << console.output();
    ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
    console.type("SELECT COUNT(*) AS c FROM t;\r");
    EXPECT_TRUE(console.waitFor("c\r\n100\r\n")) << console.output();
    console.type("exit\r");
    EXPECT_EQ(console.waitExit(), 0) << console.output();
  }
  EXPECT_EQ(database.rows(), kHundredRows);
}

// Ctrl-C while a SELECT searches many rows for one that its WHERE never
// finds stops it part way with the cancelled query's error, where it
// searched to its end first, and the console goes on. The key comes once the
// console has worked on the statement a while; a sequence drawn for each row
// read tells how far the search got.
TEST(ZcliSafety, ALongSearchCancelledByCtrlCStopsPartWay) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const made = database.sql(
      "CREATE TABLE n (x LONG); INSERT INTO n VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10); "
      "CREATE TABLE big (id LONG, v VARCHAR(200)); "
      "INSERT INTO big SELECT a.id, a.v FROM t a CROSS JOIN n b CROSS JOIN n c CROSS JOIN n d; "
      "CREATE SEQUENCE q");
  ASSERT_EQ(made.status, 0) << made.err;
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb", "--format=csv"}, {}, database.folder().path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  long const idle = CpuTicksOf(console.pid());
  console.type("SELECT COUNT(*) AS c FROM big WHERE NEXTVAL('q') + LENGTH(REPEAT(v, 1000)) < 0;\r");
  // Ends also when the statement answers before.
  while (CpuTicksOf(console.pid()) < idle + 10 && !console.waitFor("c\r\n", std::chrono::milliseconds(1))) {
  }
  console.type("\x03");
  EXPECT_TRUE(console.waitFor("zcli: 0x57501")) << console.output();
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  console.type("SELECT NEXTVAL('q') AS d;\r");
  ASSERT_TRUE(console.waitFor("d\r\n")) << console.output();
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  std::string const& shown = console.output();
  long const drawn = std::stol(shown.substr(shown.rfind("d\r\n") + 3)) - 1;
  EXPECT_GT(drawn, 0) << "cancelled before its search";
  EXPECT_LT(drawn, 100000) << "cancelled after its search";
  console.type("SELECT COUNT(*) AS c FROM big WHERE id = 7;\r");
  EXPECT_TRUE(console.waitFor("c\r\n1000\r\n")) << console.output();
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0) << console.output();
}

void Damage(std::string const& path, std::string const& how, uint64_t at) {
  if (how == "cut") {
    std::filesystem::resize_file(path, at);
  } else if (how == "flip") {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(at));
    char byte = 0;
    file.get(byte);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(static_cast<char>(byte ^ 0x5A));
  } else if (how == "text") {
    WriteBytes(path, "this is no database\n");
  } else if (how == "folder") {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
  } else if (how == "pipe") {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
}

struct DamageCase {
  char const* file;
  char const* how;
  uint64_t at;
};

// A database that refuses to close (its shutdown trigger fails, so every
// close does) ends each run with the close's error and status 1, told after
// the error of a statement that failed before it, in a statement text and
// in the console alike.
TEST(ZcliSafety, ARefusedCloseEndsTheRunWithItsErrorAfterTheStatements) {
  ZcliFolder folder;
  std::string const refused = "zcli: 0x23501: The column \"a\" in table \"t\" does not allow null values.\n";
  std::string const missing = "zcli: 0x70503: Table \"missing\" not found.\n";
  ProgramRun const made = folder.run(
      {"--database=x.zdb", "--create=true",
       "--command=CREATE TABLE t (a LONG NOT NULL); CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE "
       "INSERT INTO t VALUES (NULL); COMMIT"});
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, refused);
  struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string out;
    std::string err;
  };
  std::vector<Case> const cases = {
      {"a statement that succeeds", {"--command=SELECT 1"}, "", "No_name1\n1\n", refused},
      {"a statement that fails", {"--command=SELECT * FROM missing"}, "", "", missing + refused},
      {"the console",
       {"--interactive=true"},
       "SELECT * FROM missing;\nSELECT 1;\n",
       "No_name1\n1\n",
       missing + refused},
  };
  for (Case const& run : cases) {
    SCOPED_TRACE(run.name);
    std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv"};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    ProgramRun const ran = folder.run(arguments, {}, run.input);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, run.out);
    EXPECT_EQ(ran.err, run.err);
  }
}

// Damaged files end the run with an error of the kernel and status 1:
// no crash, no hang, no rows read from a file that is not a database.
TEST(ZcliSafety, ADamagedFileEndsTheRunWithAnError) {
  Database made;
  ASSERT_NO_FATAL_FAILURE(made.fill());
  DamageCase const cases[] = {
      {"x.zdb", "cut", 0},
      {"x.zdb", "cut", 100},
      {"x.zdb", "cut", 8192},
      {"x.zdb", "cut", 20000},
      {"x.zdb", "flip", 0},
      {"x.zdb", "flip", 8192},
      {"x.dat", "cut", 0},
      {"x.dat", "flip", 0},
      {"x.ind", "cut", 4096},
      {"x.blb", "flip", 0},
      {"x.zdb", "text", 0},
      {"x.zdb", "folder", 0},
      // A reader's open of a pipe waited for a writer that never came.
      {"x.zdb", "pipe", 0},
      {"x.dat", "pipe", 0},
  };
  for (DamageCase const& c : cases)
    for (bool const readOnly : {false, true}) {
      SCOPED_TRACE(std::string(c.how) + " " + c.file + " at " + std::to_string(c.at) +
                   (readOnly ? " read only" : ""));
      ZcliFolder folder;
      for (std::string const& name : made.files())
        std::filesystem::copy_file(made.folder().path(name), folder.path(name));
      ASSERT_NO_FATAL_FAILURE(Damage(folder.path(c.file), c.how, c.at));
      std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv",
                                            "--command=SELECT COUNT(*) FROM t"};
      if (readOnly) arguments.push_back("--read-only");
      ProgramRun const run = folder.run(arguments);
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.out, "");
      // A folder is refused by name before the kernel looks at it.
      bool const folderCase = std::string_view(c.how) == "folder";
      EXPECT_TRUE(run.err.starts_with(folderCase ? "zcli: cannot open database 'x.zdb'" : "zcli: 0x"))
          << run.err;
    }
}

// A journal whose header does not check is not played into the database,
// which then does not open; with the journal whole again, it opens as the
// rollback leaves it.

// A database one of whose files is gone (deleted, or on a disk not mounted
// yet) is still a database: a run allowed to create a missing one fails
// naming the missing file, and replaces none of the files that remain.
TEST(ZcliSafety, ADatabaseMissingAFileIsNotMadeAfresh) {
  for (char const* lost : {"x.dat", "x.blb"})
    for (char const* create : {"--create=true", "--create=kDsc_Dat_Blb_Ind"}) {
      SCOPED_TRACE(std::string(lost) + " " + create);
      Database database;
      ASSERT_NO_FATAL_FAILURE(database.fill());
      std::filesystem::remove(database.folder().path(lost));
      std::vector<std::string> const remaining = database.files();
      std::map<std::string, std::vector<unsigned char>> kept;
      for (std::string const& name : remaining) kept[name] = ReadBytes(database.folder().path(name));
      ProgramRun const run = database.folder().run(
          {"--database=x.zdb", create, "--format=csv", "--command=SELECT COUNT(*) FROM t"});
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "zcli: 0x59502: File \"" + std::string(lost) + "\" does not exist.\n");
      EXPECT_EQ(database.files(), remaining);
      for (auto const& [name, bytes] : kept)
        EXPECT_TRUE(ReadBytes(database.folder().path(name)) == bytes) << name << " was written";
    }
}
TEST(ZcliSafety, AJournalWithADamagedHeaderIsNotPlayedBack) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const full = database.folder().runLimited({"--database=x.zdb", "--command=" + kGrowth}, 400000);
  ASSERT_EQ(full.status, 1) << full.err;
  std::string const journal = database.folder().path("x.zdb_journal");
  ASSERT_TRUE(std::filesystem::exists(journal));
  std::vector<unsigned char> const whole = ReadBytes(journal);
  std::vector<unsigned char> const records = ReadBytes(database.folder().path("x.dat"));
  Damage(journal, "flip", 3);
  ProgramRun const refused = database.sql("SELECT COUNT(*) FROM t");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("x.zdb_journal"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(database.folder().path("x.dat")), records);
  // Read only, the run is refused alike, instead of showing the change half done.
  ProgramRun const reader = database.folder().run(
      {"--database=x.zdb", "--read-only", "--format=csv", "--command=SELECT COUNT(*) FROM t"});
  EXPECT_EQ(reader.status, 1) << reader.out;
  EXPECT_EQ(reader.out, "");
  EXPECT_NE(reader.err.find("0x59509"), std::string::npos) << reader.err;
  EXPECT_TRUE(std::filesystem::exists(journal));
  WriteBytes(journal, std::string(whole.begin(), whole.end()));
  EXPECT_EQ(database.rows(), kHundredRows);
}

// A second zcli beside a console session that writes the database neither
// reads nor writes it: the storage keeps no reader's pages in step with
// another process's commits, so the run fails with the file in use, naming
// it, and the session's rows stay as it left them.
TEST(ZcliSafety, ASecondProcessBesideAWriterIsRefused) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb"}, {}, database.folder().path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  console.type("INSERT INTO t VALUES (1001, 'first');\r");
  ASSERT_TRUE(console.waitFor("1 row affected")) << console.output();
  for (char const* text : {"INSERT INTO t VALUES (1002, 'second')", "SELECT id FROM t WHERE id > 1000"}) {
    for (bool const readOnly : {false, true}) {
      SCOPED_TRACE(std::string(text) + (readOnly ? ", read-only" : ""));
      std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv",
                                            std::string("--command=") + text};
      if (readOnly) arguments.push_back("--read-only");
      ProgramRun const beside = database.folder().run(arguments);
      EXPECT_EQ(beside.status, 1);
      EXPECT_EQ(beside.out, "");
      EXPECT_NE(beside.err.find("0x59501"), std::string::npos) << beside.err;
      EXPECT_NE(beside.err.find("x.zdb"), std::string::npos) << beside.err;
    }
  }
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0);
  EXPECT_EQ(database.sql("SELECT id FROM t WHERE id > 1000").out, "id\n1001\n");
}

// A zcli beside a session that only reads opens the database for reading
// and refuses each change at its statement, a key-value store's as a
// table's, leaving every pair and row as it was.
TEST(ZcliSafety, ASecondProcessBesideAReaderRefusesEveryChangeAtItsStatement) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const store = database.sql("CREATE KEYVALUE kv; KEYVALUE kv INSERT ('a': 'first')");
  ASSERT_EQ(store.status, 0) << store.err;
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb", "--read-only"}, {}, database.folder().path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  console.type("KEYVALUE kv GET (ALL);\r");
  ASSERT_TRUE(console.waitFor("first")) << console.output();
  for (char const* change :
       {"KEYVALUE kv INSERT ('c': 'second'); SELECT 1", "KEYVALUE kv UPSERT ('a': 'second')",
        "KEYVALUE kv DELETE ('a')", "KEYVALUE kv DELETE (ALL)", "DELETE FROM t WHERE id = 1",
        "CREATE TABLE u (n LONG)", "INSERT INTO t VALUES (1001, 'a'), (1002, 'b'), (1003, 'c')"}) {
    SCOPED_TRACE(change);
    ProgramRun const write = database.sql(change);
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.out, "");
    EXPECT_NE(write.err.find("0x51503: Database is read-only."), std::string::npos) << write.err;
  }
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0);
  EXPECT_EQ(database.sql("KEYVALUE kv GET (ALL)").out, "fld_key,fld_value\na,first\n");
  EXPECT_EQ(database.rows(), kHundredRows);
}

// The figures a reader finds in a table that a writer fills one row at a
// time, `id` from 1 and every text 150 characters: n rows, their ids' sum,
// n distinct ids and 150, or the figures are of no committed state.
bool IsCommittedState(std::string const& csv) {
  std::string const header = "No_name1,No_name2,No_name3,No_name4\n";
  if (csv.rfind(header, 0) != 0) return false;
  std::istringstream line(csv.substr(header.size()));
  long long count = 0, sum = 0, distinct = 0, shortest = 0;
  char comma1 = 0, comma2 = 0, comma3 = 0;
  if (!(line >> count >> comma1 >> sum >> comma2 >> distinct >> comma3 >> shortest)) return false;
  return comma1 == ',' && comma2 == ',' && comma3 == ',' && count >= 1 && sum == count * (count + 1) / 2 &&
         distinct == count && shortest == 150;
}

// Readers beside a writer that commits row after row never see rows of no
// commit: each run gets a committed state or fails with the file in use,
// and once the writer is gone every row it reported is there.
TEST(ZcliSafety, ReadersBesideACommittingWriterSeeCommittedStatesOrAreRefused) {
  ZcliFolder folder;
  ProgramRun const made = folder.run({"--database=x.zdb", "--create=true",
                                      "--command=CREATE TABLE t (id LONG INDEXED, v VARCHAR(200)); "
                                      "INSERT INTO t VALUES (1, REPEAT('v', 150))"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string const query = "--command=SELECT COUNT(*), SUM(id), COUNT(DISTINCT id), MIN(LENGTH(v)) FROM t";
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb"}, {}, folder.path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  std::atomic<bool> writing = true;
  std::vector<std::vector<ProgramRun>> reads(4);
  std::vector<std::thread> readers;
  for (std::vector<ProgramRun>& own : reads)
    readers.emplace_back([&] {
      while (writing) own.push_back(folder.run({"--database=x.zdb", "--format=csv", query}));
    });
  int const rows = 200;
  bool reported = true;
  for (int id = 2; id <= rows && reported; ++id) {
    console.type("INSERT INTO t VALUES (" + std::to_string(id) + ", REPEAT('v', 150));\r");
    reported = console.waitFor("1 row affected");
  }
  writing = false;
  for (std::thread& reader : readers) reader.join();
  ASSERT_TRUE(reported) << console.output();
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0);
  size_t runs = 0;
  for (std::vector<ProgramRun> const& own : reads)
    for (ProgramRun const& read : own) {
      SCOPED_TRACE(read.out + read.err);
      ++runs;
      bool const refused =
          read.status == 1 && read.out.empty() && read.err.find("0x59501") != std::string::npos;
      EXPECT_TRUE(refused || (read.status == 0 && IsCommittedState(read.out)));
    }
  EXPECT_NE(runs, 0u);
  ProgramRun const after = folder.run({"--database=x.zdb", "--format=csv", query});
  EXPECT_EQ(after.out, "No_name1,No_name2,No_name3,No_name4\n200,20100,200,150\n") << after.err;
}

// Every file of the database's folder, with its bytes.
std::map<std::string, std::vector<unsigned char>> FolderBytes(std::string const& folder) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (std::filesystem::directory_entry const& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

// A read-only session only reads and writes no file, not even a journal;
// a writer beside it opens the database for reading, its change refused at
// its statement, so that the session never reads pages of another
// process's commits.
TEST(ZcliSafety, AWriterBesideAReadOnlySessionOnlyReads) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  auto const before = FolderBytes(database.folder().path(""));
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb", "--read-only"}, {}, database.folder().path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  console.type("SELECT COUNT(*) FROM t;\r");
  ASSERT_TRUE(console.waitFor("(1 row)")) << console.output();
  EXPECT_TRUE(FolderBytes(database.folder().path("")) == before) << "the open session wrote a file";
  ProgramRun const write = database.sql("INSERT INTO t VALUES (1001, 'beside')");
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.err.find("0x51503"), std::string::npos) << write.err;
  EXPECT_EQ(database.sql("SELECT COUNT(*) FROM t WHERE id >= 0").out, "No_name1\n100\n")
      << "readers share the files";
  EXPECT_TRUE(FolderBytes(database.folder().path("")) == before) << "the refused writer wrote a file";
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0);
  EXPECT_EQ(database.rows(), kHundredRows);
}

// A writer finding one file of the database held by another process opens
// every file for reading: it refuses the change at its statement instead of
// reporting its rows and failing at the end, half written.
TEST(ZcliSafety, AWriterOneOfWhoseFilesIsHeldOpensTheWholeDatabaseForReading) {
  UseKernelStrings();
  for (char const* name : {"x.ind", "x.dat", "x.blb", "x.zdb"}) {
    SCOPED_TRACE(name);
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    auto const before = FolderBytes(database.folder().path(""));
    {
      smart_ptr<I_File> held(CreateFile(database.folder().path(name).c_str()));
      held->put_IsReadOnly(true);
      held->Open();
      ProgramRun const write = database.sql("INSERT INTO t VALUES (1001, 'a'), (1002, 'b'), (1003, 'c')");
      EXPECT_EQ(write.status, 1);
      EXPECT_EQ(write.out, "");
      EXPECT_NE(write.err.find("0x51503: Database is read-only."), std::string::npos) << write.err;
      EXPECT_TRUE(FolderBytes(database.folder().path("")) == before) << "the refused writer wrote a file";
      held->Close();
    }
    EXPECT_EQ(database.rows(), kHundredRows);
  }
}

// A read-only run over a change that a killed writer left in the journal
// can neither undo it nor read the rows half changed: it fails, writing
// nothing, and says how to go on; a writable run then undoes the change.
TEST(ZcliSafety, AReadOnlyRunOverAnInterruptedChangeSaysHowToUndoIt) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  auto writer = [](Database const& database, std::vector<std::string> const& options) {
    std::vector<std::string> arguments = {"-f", "-e", "trace=pwrite64"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {ZCLI_PROGRAM, "--database=x.zdb", "--command=" + kGrowth});
    return RunProgram(kStrace, arguments, Untraced(), std::string(), database.folder().path(""));
  };
  int writes = 0;
  {
    Database counted;
    ASSERT_NO_FATAL_FAILURE(counted.fill());
    ASSERT_EQ(writer(counted, {"-o", "writes.txt"}).status, 0);
    std::ifstream trace(counted.folder().path("writes.txt"));
    for (std::string line; std::getline(trace, line);) writes += line.find(" pwrite64(") != std::string::npos;
  }
  ASSERT_GT(writes, 20);
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const killed = writer(
      database, {"-o", "/dev/null", "-e", "inject=pwrite64:signal=KILL:when=" + std::to_string(writes / 2)});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  auto const interrupted = FolderBytes(database.folder().path(""));
  ProgramRun const reader = database.folder().run(
      {"--database=x.zdb", "--read-only", "--format=csv", "--command=SELECT COUNT(*) FROM t"});
  EXPECT_EQ(reader.status, 1);
  EXPECT_EQ(reader.out, "");
  EXPECT_EQ(
      reader.err,
      "zcli: 0x59508: File \"x.zdb_journal\" - is read only. (an interrupted change waits in the rollback "
      "journal; open the database writable once to undo it)\n");
  EXPECT_TRUE(FolderBytes(database.folder().path("")) == interrupted) << "the read-only run wrote a file";
  EXPECT_EQ(database.rows(), kHundredRows);
}

// A description file whose mode field names another layout: the read-only
// run fails on the file that layout lacks, and makes none.
TEST(ZcliSafety, AReadOnlyRunOverADamagedModeWritesNothing) {
  for (unsigned char const mode : {5, 99}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ZcliFolder folder;
    ProgramRun const made =
        folder.run({"--database=x.zdb", "--create=kDscDatBlbInd",
                    "--command=CREATE TABLE t (id LONG INDEXED); INSERT INTO t VALUES (1)"});
    ASSERT_EQ(made.status, 0) << made.err;
    {
      // The header's mode: a 16-bit field at byte 1034 of the description file.
      std::fstream file(folder.path("x.zdb"), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(1034);
      char const field[2] = {static_cast<char>(mode), 0};
      file.write(field, 2);
    }
    auto const before = FolderBytes(folder.path(""));
    ProgramRun const read =
        folder.run({"--database=x.zdb", "--read-only", "--format=csv", "--command=SELECT COUNT(*) FROM t"});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("0x59502"), std::string::npos) << read.err;
    EXPECT_TRUE(FolderBytes(folder.path("")) == before) << "the read-only run wrote a file";
  }
}

// A number of the volume file at `at`, in the byte order its mark gives.
uint64_t VolumeNumber(std::vector<unsigned char> const& bytes, size_t at, size_t width) {
  bool const bigEndian = bytes[0] == 0xFF;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[at + (bigEndian ? i : width - 1 - i)];
  return value;
}

// Zeroes the first page of the file of the volume that the file table names
// (table id, kind, field id): a one-segment file, whose root is its segment.
void ZeroFirstPageOf(std::string const& volume, uint32_t table, uint16_t kind, uint16_t field) {
  std::vector<unsigned char> bytes = ReadBytes(volume);
  ASSERT_GE(bytes.size(), 4096u);
  uint64_t const segment = VolumeNumber(bytes, 4, 4);
  auto start = [&](uint64_t n) { return 4096 + (n - 1) * segment; };
  uint64_t const files = start(VolumeNumber(bytes, 16, 4));
  uint64_t const records = VolumeNumber(bytes, files + 8, 8) / 24;
  for (uint64_t i = 1; i < records; ++i) {
    size_t const record = files + 24 * i;
    if (VolumeNumber(bytes, record + 16, 4) != table || VolumeNumber(bytes, record + 20, 2) != kind ||
        VolumeNumber(bytes, record + 22, 2) != field)
      continue;
    ASSERT_EQ(VolumeNumber(bytes, record + 4, 4), 1u) << "a file of one segment";
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start(VolumeNumber(bytes, record, 4))), 4096, 0);
    WriteBytes(volume, std::string(bytes.begin(), bytes.end()));
    return;
  }
  FAIL() << "no file " << table << "/" << kind << "/" << field << " in " << volume;
}

// A damaged index that a search meets is rebuilt from its records, which a
// read-only run cannot write: the run fails naming the index and the way to
// mend it, and writes nothing; a writable run then rebuilds it, after which
// a read-only run reads through it. The indexes of the two system tables
// are searched by every open, that of t by the query.
TEST(ZcliSafety, ADamagedIndexMetReadOnlyIsNamedAndAWritableRunRebuildsIt) {
  struct Case {
    uint32_t table;
    uint16_t field;
    char const* named;
  };
  Case const cases[] = {
      {1, 3, "of \"sysItemDescription."},
      {2, 3, "of \"sysItem."},
      {2, 6, "of \"sysItem."},
      {3, 3, "of \"t.id\""},
  };
  std::string const query = "--command=SELECT COUNT(*) FROM t WHERE id >= 50";
  for (Case const& c : cases) {
    SCOPED_TRACE("index of field " + std::to_string(c.field) + " of table " + std::to_string(c.table));
    Database database;
    ASSERT_NO_FATAL_FAILURE(database.fill());
    ASSERT_NO_FATAL_FAILURE(ZeroFirstPageOf(database.folder().path("x.ind"), c.table, 5, c.field));
    auto const damaged = FolderBytes(database.folder().path(""));
    std::vector<std::string> const readOnly = {"--database=x.zdb", "--read-only", "--format=csv", query};
    ProgramRun const refused = database.folder().run(readOnly);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("zcli: 0x8350B: Index \"")) << refused.err;
    EXPECT_NE(refused.err.find(c.named), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("open it writable to rebuild the index"), std::string::npos) << refused.err;
    EXPECT_TRUE(FolderBytes(database.folder().path("")) == damaged) << "the read-only run wrote a file";
    ProgramRun const mended = database.sql(query.substr(10));
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(mended.out, "No_name1\n51\n");
    ProgramRun const read = database.folder().run(readOnly);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "No_name1\n51\n");
  }
}

// Made writable while another process holds the files, a session says so
// and stays read-only (beside a writer it does not even open); alone, it
// writes, journaled.
TEST(ZcliSafety, ASessionMadeWritableBesideAWriterFails) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  for (bool const holderReads : {false, true}) {
    SCOPED_TRACE(holderReads ? "beside a reader" : "beside a writer");
    std::vector<std::string> holder = {"--database=x.zdb"};
    if (holderReads) holder.push_back("--read-only");
    PseudoTerminal console(ZCLI_PROGRAM, holder, {}, database.folder().path("."));
    ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
    for (bool const readOnly : {false, true}) {
      SCOPED_TRACE(readOnly ? "opened read-only" : "opened writable");
      std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv",
                                            "--command=SET PROPERTY ReadOnly OF DATABASE TO FALSE"};
      if (readOnly) arguments.push_back("--read-only");
      ProgramRun const writable = database.folder().run(arguments);
      EXPECT_EQ(writable.status, 1);
      EXPECT_NE(writable.err.find("0x59501"), std::string::npos) << writable.err;
    }
    console.type("exit\r");
    EXPECT_EQ(console.waitExit(), 0);
  }
  ProgramRun const alone = database.folder().run(
      {"--database=x.zdb", "--read-only", "--format=csv",
       "--command=SET PROPERTY ReadOnly OF DATABASE TO FALSE; INSERT INTO t VALUES (1001, 'alone')"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(database.sql("SELECT id FROM t WHERE id > 1000").out, "id\n1001\n");
  EXPECT_FALSE(std::filesystem::exists(database.folder().path("x.zdb_journal")));
}

// Two zcli processes that write by turns, a hundred runs each: a run that
// finds the other holding the files is refused (the files open for reading
// only, or the other's journal is held), and the database keeps every row
// of a run that succeeded and none of one that was refused.
TEST(ZcliSafety, TwoWritersTakingTurnsKeepEveryRowReportedAndNoneRefused) {
  ZcliFolder folder;
  auto sql = [&](std::string const& text) {
    return folder.run({"--database=x.zdb", "--format=csv", "--no-header=true", "--command=" + text});
  };
  ProgramRun const made =
      folder.run({"--database=x.zdb", "--create=true", "--command=CREATE TABLE t (id LONG INDEXED, w LONG)"});
  ASSERT_EQ(made.status, 0) << made.err;
  constexpr int kRuns = 100;
  std::vector<std::set<int>> kept(2);
  std::vector<std::vector<std::string>> faults(2);
  auto writer = [&](int number) {
    for (int run = 1; run <= kRuns; ++run) {
      int const id = (number + 1) * 1000 + run;
      ProgramRun const insert =
          sql("INSERT INTO t VALUES (" + std::to_string(id) + ", " + std::to_string(run) + ")");
      bool const refused = insert.status == 1 && (insert.err.find("0x51503") != std::string::npos ||
                                                  insert.err.find("0x59501") != std::string::npos ||
                                                  insert.err.find("0x59508") != std::string::npos);
      if (insert.status == 0)
        kept[number].insert(id);
      else if (!refused)
        faults[number].push_back(std::to_string(id) + ": " + std::to_string(insert.status) + " " +
                                 insert.err);
    }
  };
  std::thread first(writer, 0);
  std::thread second(writer, 1);
  first.join();
  second.join();
  for (std::vector<std::string> const& theirs : faults)
    for (std::string const& fault : theirs) ADD_FAILURE() << fault;
  std::string expected;
  for (std::set<int> const& theirs : kept)
    for (int id : theirs) expected += std::to_string(id) + "\n";
  EXPECT_EQ(sql("SELECT id FROM t ORDER BY id").out, expected);
  size_t const count = kept[0].size() + kept[1].size();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM t WHERE id >= 0").out, std::to_string(count) + "\n");
  EXPECT_EQ(sql("SELECT DIAGNOSE_DB()").out, "1\n");
  // Neither held the files through all the other's runs.
  EXPECT_FALSE(kept[0].empty());
  EXPECT_FALSE(kept[1].empty());
}

std::string InsertCommand(char const* n) {
  return std::string("--command=CREATE TABLE IF NOT EXISTS t (n LONG); INSERT INTO t VALUES (") + n + ")";
}

void ExpectNoCreateLeftBehind(ZcliFolder const& folder) {
  for (auto const& entry : std::filesystem::directory_iterator(folder.path("")))
    EXPECT_FALSE(entry.path().string().ends_with(".creating") || entry.path().string().ends_with(".replaced"))
        << entry.path() << " left behind";
}

// Two runs with --create=true that both find no database: the one that
// comes second to its create or its open finds the database the other made
// and committed to meanwhile, and opens it instead of putting an empty one
// in its place or failing. strace stops the late run at a call on the path
// given, as its create looks for what an interrupted one left or as its
// open finds no database, and the other makes the database and writes
// before it goes on.
TEST(ZcliSafety, ACreateOvertakenByAnotherProcessOpensTheDatabaseItMade) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  struct Stop {
    char const* where;
    char const* path;
    char const* calls;
  };
  for (Stop const stop : {Stop{"its create finds no working file", "x.zdb.creating", "%stat,%fstat"},
                          Stop{"its open finds no database", "x.zdb", "openat"}}) {
    SCOPED_TRACE(std::string("stopped once ") + stop.where);
    ZcliFolder folder;
    StoppedRun late(ZCLI_PROGRAM, folder.path(""), "late", stop.path, stop.calls,
                    {"--database=x.zdb", "--create=true", InsertCommand("2")});
    ASSERT_TRUE(late.stopped()) << "the late run was not stopped: " << late.finish().err;
    EXPECT_FALSE(std::filesystem::exists(folder.path("x.zdb")));
    ProgramRun const first = folder.run({"--database=x.zdb", "--create=true", InsertCommand("1")});
    ProgramRun const& lateRun = late.finish();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(lateRun.status, 0) << lateRun.err;
    ProgramRun const rows =
        folder.run({"--database=x.zdb", "--format=csv", "--command=SELECT n FROM t ORDER BY n"});
    EXPECT_EQ(rows.out, "n\n1\n2\n") << rows.err;
    ExpectNoCreateLeftBehind(folder);
  }
}

// A create deletes what an interrupted one left only while nobody holds it,
// and makes its own files so that none is deleted that way before it holds
// it: two creates under way side by side leave the database of the one that
// holds the files whole, and the other fails, saying that they are in use.
// strace stops the late run once it has looked at a leftover working file,
// and the other once it has made the first two of its own files and locked
// them, and made the third.
TEST(ZcliSafety, ACreateBesideAnotherUnderWayLeavesTheOthersFilesWhole) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  ZcliFolder folder;
  std::ofstream(folder.path("x.zdb.creating")).close();
  StoppedRun late(ZCLI_PROGRAM, folder.path(""), "late", "x.zdb.creating", "close",
                  {"--database=x.zdb", "--create=true", InsertCommand("2")});
  ASSERT_TRUE(late.stopped()) << "the late run was not stopped: " << late.finish().err;
  StoppedRun first(ZCLI_PROGRAM, folder.path(""), "first", "x.blb.creating", "openat",
                   {"--database=x.zdb", "--create=true", InsertCommand("1")});
  ASSERT_TRUE(first.stopped()) << "the first run was not stopped: " << first.finish().err;
  ProgramRun const lateRun = late.finish();
  ProgramRun const firstRun = first.finish();
  EXPECT_EQ(firstRun.status, 0) << firstRun.err;
  // strace says first how it took the path of the leftover.
  EXPECT_EQ(lateRun.status, 1);
  EXPECT_TRUE(lateRun.err.ends_with(
      "\nzcli: 0x59501: File \"x.zdb\" cannot be opened because it is used by another application.\n"))
      << lateRun.err;
  ProgramRun const rows = folder.run(
      {"--database=x.zdb", "--format=csv", "--command=SELECT n, DIAGNOSE_DB() AS sound FROM t ORDER BY n"});
  EXPECT_EQ(rows.out, "n,sound\n1,1\n") << rows.err;
  ExpectNoCreateLeftBehind(folder);
}

// Refused while a writer beside it writes, a read-only session made writable
// once that writer has gone writes, journaled.
TEST(ZcliSafety, ASessionRefusedWritingWritesOnceTheWriterHasGone) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  PseudoTerminal reader(ZCLI_PROGRAM, {"--database=x.zdb", "--read-only"}, {}, database.folder().path("."));
  ASSERT_TRUE(reader.waitFor("zcli> ")) << reader.output();
  {
    PseudoTerminal writer(ZCLI_PROGRAM, {"--database=x.zdb"}, {}, database.folder().path("."));
    ASSERT_TRUE(writer.waitFor("zcli> ")) << writer.output();
    reader.type("SET PROPERTY ReadOnly OF DATABASE TO FALSE;\r");
    ASSERT_TRUE(reader.waitFor("0x59501")) << reader.output();
    ASSERT_TRUE(reader.waitFor("zcli> ")) << reader.output();
    writer.type("exit\r");
    EXPECT_EQ(writer.waitExit(), 0);
  }
  reader.type("SET PROPERTY ReadOnly OF DATABASE TO FALSE;\r");
  ASSERT_TRUE(reader.waitFor("zcli> ")) << reader.output();
  reader.type("INSERT INTO t VALUES (1001, 'after');\r");
  ASSERT_TRUE(reader.waitFor("1 row affected")) << reader.output();
  reader.type("exit\r");
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(database.sql("SELECT id FROM t WHERE id > 1000").out, "id\n1001\n");
}

// A read-only session whose database another has been moved over (a copy
// put back in its place) stays a reader of the files it opened: made
// writable, it is refused, its change is refused at its statement, and the
// database now under the name keeps its rows.
TEST(ZcliSafety, ASessionWhoseDatabaseWasMovedOverIsNotMadeWritable) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  std::filesystem::create_directory(database.folder().path("b"));
  ProgramRun const made =
      database.folder().run({"--database=b/x.zdb", "--create=true",
                             "--command=CREATE TABLE other (n LONG); INSERT INTO other VALUES (7)"});
  ASSERT_EQ(made.status, 0) << made.err;
  PseudoTerminal console(ZCLI_PROGRAM, {"--database=x.zdb", "--read-only"}, {}, database.folder().path("."));
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  for (char const* name : {"x.zdb", "x.dat", "x.ind", "x.blb"})
    std::filesystem::rename(database.folder().path(std::string("b/") + name), database.folder().path(name));
  console.type("SET PROPERTY ReadOnly OF DATABASE TO FALSE;\r");
  ASSERT_TRUE(console.waitFor("zcli> ")) << console.output();
  console.type("INSERT INTO t VALUES (1001, 'after');\r");
  EXPECT_TRUE(console.waitFor("0x51503")) << console.output();
  console.type("exit\r");
  EXPECT_EQ(console.waitExit(), 0);
  EXPECT_EQ(database.sql("SELECT n FROM other").out, "n\n7\n");
}

// Files without write permission open for reading; a change is refused
// and leaves them as they were.
TEST(ZcliSafety, AReadOnlyDatabaseRefusesAChange) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  for (std::string const& name : database.files())
    std::filesystem::permissions(database.folder().path(name),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ProgramRun const write = database.sql("DELETE FROM t WHERE id > 50");
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.err.find("0x51503"), std::string::npos) << write.err;
  EXPECT_EQ(database.rows(), kHundredRows);
}

// A session switched to reading only overwrites no page, so its journal
// takes none: the change it refuses leaves at most an emptied journal, and
// the next open, read-only or not, has nothing to play back and no reindex
// to run.
TEST(ZcliSafety, AChangeRefusedByAReadOnlySessionLeavesTheFilesAsTheyWere) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  ProgramRun const store = database.sql("CREATE KEYVALUE kv");
  ASSERT_EQ(store.status, 0) << store.err;
  std::string const journal = database.folder().path("x.zdb_journal");
  ASSERT_FALSE(std::filesystem::exists(journal));
  std::map<std::string, std::vector<unsigned char>> before;
  for (std::string const& name : database.files()) before[name] = ReadBytes(database.folder().path(name));
  auto expectUnchanged = [&](std::string const& step) {
    SCOPED_TRACE(step);
    for (auto const& [name, bytes] : before) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(ReadBytes(database.folder().path(name)) == bytes);
    }
  };
  ProgramRun const refused =
      database.folder().run({"--database=x.zdb", "--read-only", "--command=KEYVALUE kv INSERT ('a': 'b')"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("0x51503: Database is read-only."), std::string::npos) << refused.err;
  expectUnchanged("after the refused change");
  // The header page alone: no record.
  if (std::filesystem::exists(journal)) {
    EXPECT_EQ(std::filesystem::file_size(journal), 4096U);
  }
  struct Reopen {
    char const* name;
    bool readOnly;
  };
  for (Reopen const reopen : {Reopen{"a read-only open", true}, Reopen{"a writable open", false}}) {
    std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv",
                                          "--command=SELECT COUNT(*) FROM t WHERE id >= 0"};
    if (reopen.readOnly) arguments.push_back("--read-only");
    ProgramRun const read = database.folder().run(arguments);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "No_name1\n100\n");
    expectUnchanged(std::string("after ") + reopen.name);
    EXPECT_FALSE(std::filesystem::exists(journal)) << reopen.name;
  }
}

// A folder without write permission takes no rollback journal, and a change
// without one would leave the files half written when the process dies in
// the middle of it: the database is read but not changed. Root ignores the
// permission, so that zcli then runs as another user.
TEST(ZcliSafety, ADatabaseInAFolderWithoutWritePermissionIsReadButNotChanged) {
  Database database;
  ASSERT_NO_FATAL_FAILURE(database.fill());
  std::string const folder = database.folder().path("");
  char const kSetpriv[] = "/usr/bin/setpriv";
  bool const asNobody = ::geteuid() == 0;
  if (asNobody) {
    if (!std::filesystem::exists(kSetpriv)) GTEST_SKIP() << "no setpriv to run zcli as another user";
    for (std::string const& name : database.files())
      ASSERT_EQ(::chown(database.folder().path(name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  namespace fs = std::filesystem;
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  auto run = [&](std::string const& text) {
    std::vector<std::string> arguments = {"--database=x.zdb", "--format=csv", "--command=" + text};
    if (!asNobody) return database.folder().run(arguments);
    arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", ZCLI_PROGRAM});
    return RunProgram(kSetpriv, arguments, {}, std::string(), folder);
  };
  ProgramRun const read = run("SELECT COUNT(*) FROM t WHERE id >= 0");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "No_name1\n100\n");
  ProgramRun const write = run("UPDATE t SET v = REPEAT('w', 150) WHERE id > 50");
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.err.find("0x51503"), std::string::npos) << write.err;
  // Nor does switching the read-only mode off make it written without a journal.
  ProgramRun const writable = run("SET PROPERTY ReadOnly OF DATABASE TO 0; DELETE FROM t WHERE id > 50");
  EXPECT_EQ(writable.status, 1);
  EXPECT_NE(writable.err.find("0x51509"), std::string::npos) << writable.err;
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(database.rows(), kHundredRows);
}

}  // namespace
}  // namespace zcli_safety_test
}  // namespace tqr::test
