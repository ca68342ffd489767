// A dump or a load that a full disk stops: zdump fails with the system's
// error, a load leaves the database as it was (or no database at all when
// it was to make one), and a dump leaves the one it was to replace. A load
// killed while it makes its database leaves none, or the whole one.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/stopped_run.h"
#include "support/temp_folder.h"
#include "tools/context/load_work_folder.h"

namespace tqr::test {
namespace zdump_safety_test {
namespace {

char const kFileTooLarge[] = "File too large";

class Folder {
 public:
  ProgramRun run(char const* program, std::vector<std::string> arguments,
                 std::optional<rlim_t> fileSizeLimit = {}) const {
    return RunProgram(program, std::move(arguments), {}, std::string(), mFolder.path(), fileSizeLimit);
  }
  ProgramRun sql(std::string const& database, std::string const& text) const {
    return run(ZCLI_PROGRAM,
               {"--database=" + database, "--create=true", "--format=csv", "--command=" + text});
  }
  std::string path(std::string const& name) const { return mFolder / name; }
  std::vector<unsigned char> read(std::string const& name) const { return ReadBytes(path(name)); }
  // What the scan and the index count of the table.
  std::string rows(std::string const& database) const {
    ProgramRun const scan = sql(database, "SELECT COUNT(*), SUM(id) FROM t");
    ProgramRun const indexed = sql(database, "SELECT COUNT(*) FROM t WHERE id >= -5");
    return scan.out + indexed.out + scan.err + indexed.err;
  }
  // The names in the folder that start with the stem, sorted.
  std::vector<std::string> filesOf(std::string const& stem) const {
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::directory_iterator(mFolder.path()))
      if (entry.path().filename().string().starts_with(stem)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  TempFolder mFolder;
};

// A source of 800 rows whose dump is some 150 KB.
void MakeSource(Folder const& folder) {
  std::string insert = "INSERT INTO t VALUES ";
  for (int id = 1; id <= 100; ++id) insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'text')";
  ProgramRun const made =
      folder.sql("source.zdb", "CREATE TABLE t (id LONG INDEXED, v VARCHAR(200)); " + insert +
                                   "; INSERT INTO t SELECT id + 1000, REPEAT('y', 150) FROM t; "
                                   "INSERT INTO t SELECT id + 10000, REPEAT('z', 150) FROM t; "
                                   "INSERT INTO t SELECT id + 100000, REPEAT('w', 150) FROM t");
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const dump =
      folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=full.sql"});
  ASSERT_EQ(dump.status, 0) << dump.err;
}

// The work folder as a load makes it, whatever the umask: the user's own,
// which no one else may write to.
void MakeWorkFolder(Folder const& folder) {
  std::filesystem::create_directory(folder.path("y.zdb.zdump-load"));
  std::filesystem::permissions(folder.path("y.zdb.zdump-load"), std::filesystem::perms::owner_all);
}

TEST(ZdumpSafety, ALoadStoppedByAFullDiskLeavesTheDatabaseAsItWas) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  for (rlim_t const limit : {150000, 300000}) {
    SCOPED_TRACE(limit);
    std::string const database = "copy" + std::to_string(limit) + ".zdb";
    ASSERT_EQ(folder
                  .sql(database,
                       "CREATE TABLE t (id LONG INDEXED, v VARCHAR(200)); "
                       "INSERT INTO t VALUES (-1, 'before')")
                  .status,
              0);
    ProgramRun const load =
        folder.run(ZDUMP_PROGRAM, {"--database=" + database, "--action=load", "--dump=full.sql"}, limit);
    EXPECT_EQ(load.status, 1);
    EXPECT_NE(load.err.find(kFileTooLarge), std::string::npos) << load.err;
    EXPECT_EQ(folder.rows(database), "No_name1,No_name2\n1,-1\nNo_name1\n1\n");
  }
}

TEST(ZdumpSafety, ALoadThatCannotMakeItsDatabaseLeavesNoFiles) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  for (rlim_t const limit : {20000, 100000}) {
    SCOPED_TRACE(limit);
    std::string const stem = "new" + std::to_string(limit);
    ProgramRun const load =
        folder.run(ZDUMP_PROGRAM, {"--database=" + stem + ".zdb", "--action=load", "--dump=full.sql"}, limit);
    EXPECT_EQ(load.status, 1);
    EXPECT_NE(load.err.find(kFileTooLarge), std::string::npos) << load.err;
    EXPECT_EQ(folder.filesOf(stem), std::vector<std::string>{});
    ProgramRun const again =
        folder.run(ZDUMP_PROGRAM, {"--database=" + stem + ".zdb", "--action=load", "--dump=full.sql"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(folder.rows(stem + ".zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
  }
}

// A load makes the database only when it is not there: one that lost a
// file is refused naming it, and what remains of it is not replaced.
TEST(ZdumpSafety, ALoadIntoADatabaseMissingAFileReplacesNothing) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  for (char const* lost : {"copy.dat", "copy.blb"}) {
    SCOPED_TRACE(lost);
    for (std::string const& name : folder.filesOf("copy")) std::filesystem::remove(folder.path(name));
    ASSERT_EQ(folder.sql("copy.zdb", "CREATE TABLE t (id LONG INDEXED, v VARCHAR(200))").status, 0);
    std::filesystem::remove(folder.path(lost));
    auto names = [&folder] {
      std::vector<std::string> const found = folder.filesOf("copy");
      return std::set<std::string>(found.begin(), found.end());
    };
    std::set<std::string> const remaining = names();
    std::map<std::string, std::vector<unsigned char>> kept;
    for (std::string const& name : remaining) kept[name] = folder.read(name);
    ProgramRun const load =
        folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=full.sql"});
    EXPECT_EQ(load.status, 1);
    EXPECT_EQ(load.err, "zdump: 0x59502: File \"" + std::string(lost) + "\" does not exist.\n");
    EXPECT_EQ(names(), remaining);
    for (auto const& [name, bytes] : kept) EXPECT_TRUE(folder.read(name) == bytes) << name << " was written";
  }
}

// A dump of a table with a primary key and one with a unique column and a
// foreign key: its load ends with indexes and constraints.
void MakeKeyedSource(Folder const& folder) {
  std::string rows = "INSERT INTO p VALUES ";
  for (int id = 1; id <= 20; ++id) rows += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'p')";
  rows += "; INSERT INTO c VALUES ";
  for (int id = 1; id <= 40; ++id)
    rows += (id > 1 ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(id % 20 + 1) + ", " +
            std::to_string(id * 10) + ")";
  ProgramRun const made = folder.sql("source.zdb",
                                     "CREATE TABLE p (id LONG PRIMARY KEY, n VARCHAR(20)); "
                                     "CREATE TABLE c (id LONG, pid LONG REFERENCES p(id), u LONG UNIQUE); " +
                                         rows);
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun const dump =
      folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=keyed.sql"});
  ASSERT_EQ(dump.status, 0) << dump.err;
}

// The rows, indexes and constraints of the keyed tables, each query's
// result printed by the console.
std::string KeyedState(Folder const& folder, std::string const& database) {
  std::string queries = "SELECT COUNT(*), SUM(id) FROM p;\nSELECT COUNT(*), SUM(u), SUM(pid) FROM c;\n";
  for (char const* table : {"p", "c"})
    queries += "SELECT fld_name, fld_field_name, fld_unique FROM (SHOW INDEXES FROM " + std::string(table) +
               ") AS x ORDER BY fld_name;\nSELECT fld_name, fld_kind FROM (SHOW CONSTRAINTS FROM " + table +
               ") AS x ORDER BY fld_name;\n";
  ProgramRun const run = RunProgram(
      ZCLI_PROGRAM, {"--database=" + database, "--read-only", "--format=csv", "--interactive=true"}, {},
      queries, folder.path(""));
  return run.out + run.err;
}

// zdump, loading the keyed dump into a database it makes, is killed at
// each sync and rename and at writes spread over the load: it leaves the
// whole database, or none and nothing that keeps the next load from making
// it, each row once.
TEST(ZdumpSafety, ALoadKilledWhileItMakesItsDatabaseLeavesNoneOrTheWholeOne) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeKeyedSource(folder));
  std::vector<std::string> const load = {ZDUMP_PROGRAM, "--database=y.zdb", "--action=load",
                                         "--dump=keyed.sql"};
  auto traced = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "-f");
    arguments.insert(arguments.end(), load.begin(), load.end());
    return RunProgram(kStrace, arguments, Untraced(), std::string(), folder.path(""));
  };
  std::map<std::string, int> counts;
  std::vector<char const*> const calls = {"fdatasync", "fsync", "rename", "renameat2", "pwrite64"};
  ASSERT_EQ(traced({"-o", "calls.txt", "-e", "trace=fdatasync,fsync,rename,renameat2,pwrite64"}).status, 0);
  // The copy's foreign-key index has a name of its own.
  std::string const whole = KeyedState(folder, "y.zdb");
  for (char const* part :
       {"20,210\n", "40,8200,420\n", "PK_p_id,id,1\n", "U_c_u,u,1\n", "FK_c_pid,Foreign Key\n"})
    ASSERT_NE(whole.find(part), std::string::npos) << part << " in\n" << whole;
  {
    std::ifstream trace(folder.path("calls.txt"));
    for (std::string line; std::getline(trace, line);)
      for (char const* call : calls)
        counts[call] += line.find(std::string(" ") + call + "(") != std::string::npos;
  }
  ASSERT_GT(counts["pwrite64"], 8);
  std::vector<std::pair<std::string, int>> kills;
  for (char const* call : {"fdatasync", "fsync", "rename", "renameat2"})
    for (int nth = 1; nth <= counts[call]; ++nth) kills.emplace_back(call, nth);
  for (int part = 1; part <= 8; ++part) kills.emplace_back("pwrite64", counts["pwrite64"] * part / 9);
  std::vector<std::string> const loaded = folder.filesOf("y.");
  int absent = 0;
  for (auto const& [call, nth] : kills) {
    SCOPED_TRACE("killed at " + call + " " + std::to_string(nth));
    for (std::string const& name : folder.filesOf("y.")) std::filesystem::remove_all(folder.path(name));
    ProgramRun const killed = traced({"-o", "/dev/null", "-e", "trace=" + call, "-e",
                                      "inject=" + call + ":signal=KILL:when=" + std::to_string(nth)});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    if (!std::filesystem::exists(folder.path("y.zdb"))) {
      ++absent;
      ProgramRun const again = folder.run(ZDUMP_PROGRAM, {load.begin() + 1, load.end()});
      EXPECT_EQ(again.status, 0) << again.err;
    }
    EXPECT_EQ(KeyedState(folder, "y.zdb"), whole);
    EXPECT_EQ(folder.filesOf("y."), loaded);
  }
  EXPECT_GT(absent, 0);
}

// A load that finds another load making the same database stops, and
// touches neither that load's files nor the place.
TEST(ZdumpSafety, ALoadMeetingAnotherLoadOfTheSameNewDatabaseStops) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  MakeWorkFolder(folder);
  WriteBytes(folder.path("y.zdb.zdump-load/y.dat"), "held");
  int const held = ::open(folder.path("y.zdb.zdump-load").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ProgramRun const load = folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.err, "zdump: 'y.zdb' is being loaded by another zdump\n");
  EXPECT_EQ(folder.filesOf("y."), std::vector<std::string>{"y.zdb.zdump-load"});
  EXPECT_EQ(folder.read("y.zdb.zdump-load/y.dat"), (std::vector<unsigned char>{'h', 'e', 'l', 'd'}));
  ::close(held);
  ProgramRun const alone =
      folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(folder.rows("y.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
  EXPECT_EQ(folder.filesOf("y."), (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb"}));
}

// A link in the place of the work folder (set there by another user of a
// folder all may write) is no load's folder: the load stops, and the
// folder the link names keeps its files, where the load emptied it and
// made its database there; a create by zcli leaves the link alone.
TEST(ZdumpSafety, ALoadMeetingALinkInItsWorkFoldersPlaceStops) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  std::filesystem::create_directory(folder.path("named"));
  WriteBytes(folder.path("named/kept"), "kept");
  std::filesystem::create_directory_symlink("named", folder.path("y.zdb.zdump-load"));
  ProgramRun const load = folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.out, "");
  EXPECT_EQ(load.err, "zdump: cannot use 'y.zdb.zdump-load': it is a link\n");
  EXPECT_EQ(folder.filesOf("y."), std::vector<std::string>{"y.zdb.zdump-load"});
  std::vector<std::string> named;
  for (auto const& entry : std::filesystem::directory_iterator(folder.path("named")))
    named.push_back(entry.path().filename());
  EXPECT_EQ(named, std::vector<std::string>{"kept"});
  EXPECT_EQ(folder.read("named/kept"), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
  ProgramRun const made =
      folder.run(ZCLI_PROGRAM, {"--database=y.zdb", "--create=true", "--command=SELECT 1"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(folder.filesOf("y."),
            (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb", "y.zdb.zdump-load"}));
  EXPECT_EQ(folder.read("named/kept"), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
}

// A work folder that another user made (a folder all may write to, such as
// /tmp, lets anyone make one beside the database's place) could be read,
// or its files swapped, by that user while the load fills it. The load
// stops naming it and touches nothing in it, and a create by zcli leaves it
// alone, as it leaves a file standing there; a folder that others may
// write to stands for one made by another user.
TEST(ZdumpSafety, ALoadMeetingAWorkFolderNotItsOwnStops) {
  struct Case {
    char const* name;
    // The mode of a folder put there, or 0 for a file.
    std::filesystem::perms mode;
    std::string err;
  };
  using std::filesystem::perms;
  Case const cases[] = {
      {"all may write", perms::all, "zdump: cannot use 'y.zdb.zdump-load': others may write to it\n"},
      {"the group may write", perms::owner_all | perms::group_all,
       "zdump: cannot use 'y.zdb.zdump-load': others may write to it\n"},
      {"a file", perms::none, "zdump: cannot open 'y.zdb.zdump-load': Not a directory\n"},
  };
  std::vector<unsigned char> const planted = {'m', 'i', 'n', 'e'};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
    std::string const placed = c.mode == perms::none ? "y.zdb.zdump-load" : "y.zdb.zdump-load/y.dat";
    if (c.mode != perms::none) {
      std::filesystem::create_directory(folder.path("y.zdb.zdump-load"));
      std::filesystem::permissions(folder.path("y.zdb.zdump-load"), c.mode);
    }
    WriteBytes(folder.path(placed), "mine");
    ProgramRun const load =
        folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
    EXPECT_EQ(load.status, 1);
    EXPECT_EQ(load.out, "");
    EXPECT_EQ(load.err, c.err);
    EXPECT_EQ(folder.filesOf("y."), std::vector<std::string>{"y.zdb.zdump-load"});
    EXPECT_EQ(folder.read(placed), planted);
    ProgramRun const made =
        folder.run(ZCLI_PROGRAM, {"--database=y.zdb", "--create=true", "--command=SELECT 1"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(folder.filesOf("y."),
              (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb", "y.zdb.zdump-load"}));
    EXPECT_EQ(folder.read(placed), planted);
  }
}

// The owner is asked of the folder: one of another user is never the
// load's, whatever its mode; one of the user's own is, unless others may
// write to it.
TEST(ZdumpSafety, AWorkFolderIsTheUsersOwnOnlyWhenOthersMayNotWriteToIt) {
  uid_t const user = ::geteuid();
  struct Case {
    uid_t owner;
    mode_t mode;
    std::string reason;
  };
  Case const cases[] = {
      {user, 0700, ""},
      {user, 0755, ""},
      {user, 0720, "others may write to it"},
      {user, 0702, "others may write to it"},
      {user + 1, 0700, "it belongs to another user"},
      {user + 1, 0777, "it belongs to another user"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("owner " + std::to_string(c.owner) + ", mode " + std::to_string(c.mode));
    struct stat found {};
    found.st_uid = c.owner;
    found.st_mode = S_IFDIR | c.mode;
    EXPECT_EQ(ZCLI::notOwnWorkFolder(found, user), c.reason);
  }
}

// What a create killed while it made "y.zdb" left under the description
// file's working name is no create under way: a load making y.zdb throws
// it out and puts its own files in place.
TEST(ZdumpSafety, ALoadThrowsOutWhatAKilledCreateLeftUnderItsWorkingName) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  WriteBytes(folder.path("y.zdb.creating"), "left");
  ProgramRun const loaded =
      folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(folder.filesOf("y."), (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb"}));
  EXPECT_EQ(folder.rows("y.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
}

// A work folder that another program removes between its making and its
// opening is made again, and the load goes on, where it ended "cannot open
// 'y.zdb.zdump-load': No such file or directory".
TEST(ZdumpSafety, ALoadWhoseWorkFolderGoesAsItIsMadeMakesItAgain) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  StoppedRun load(ZDUMP_PROGRAM, folder.path(""), "zdump", "y.zdb.zdump-load", "mkdir",
                  {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  ASSERT_TRUE(load.stopped()) << "zdump was not stopped once it made the folder: " << load.finish().err;
  ASSERT_TRUE(std::filesystem::remove(folder.path("y.zdb.zdump-load")));
  ProgramRun const& loaded = load.finish();
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.err, "");
  EXPECT_EQ(folder.filesOf("y."), (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb"}));
  EXPECT_EQ(folder.rows("y.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
}

// A folder, or a link to nothing or to a folder, standing at the
// description file's working name is no create's file: a load making y.zdb
// and zcli's create of y.zdb name it and leave it, and what it holds, alone,
// where the load said "'y.zdb' is being made by another program" and zcli
// "0x59501: File "y.zdb/" cannot be opened because it is used by another
// application.". A link to a file nobody holds goes as that file would; the
// file it names stays.
TEST(ZdumpSafety, AForeignEntryAtTheWorkingNameIsNamedAndLeftAlone) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  WriteBytes(folder.path("kept"), "kept");
  std::filesystem::create_directory(folder.path("named"));
  WriteBytes(folder.path("named/kept"), "kept");
  struct Case {
    char const* name;
    std::function<void()> place;
    char const* reason;  // none: the entry is thrown out and the database made
  } const cases[] = {
      {"a folder",
       [&] {
         std::filesystem::create_directory(folder.path("y.zdb.creating"));
         WriteBytes(folder.path("y.zdb.creating/kept"), "kept");
       },
       "it is a folder"},
      {"a link to nothing", [&] { std::filesystem::create_symlink("gone", folder.path("y.zdb.creating")); },
       "it is a link to nothing"},
      {"a link to a folder",
       [&] { std::filesystem::create_directory_symlink("named", folder.path("y.zdb.creating")); },
       "it is a link to a folder"},
      {"a link to a file", [&] { std::filesystem::create_symlink("kept", folder.path("y.zdb.creating")); },
       nullptr},
  };
  std::vector<unsigned char> const kept = {'k', 'e', 'p', 't'};
  for (Case const& c : cases)
    for (char const* program : {ZDUMP_PROGRAM, ZCLI_PROGRAM}) {
      bool const load = program == std::string(ZDUMP_PROGRAM);
      SCOPED_TRACE(std::string(c.name) + (load ? " before a load" : " before a create"));
      c.place();
      ProgramRun const run =
          load ? folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"})
               : folder.sql("y.zdb", "CREATE TABLE z (v LONG)");
      if (c.reason) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(load ? "zdump" : "zcli") +
                               ": cannot make 'y.zdb': 'y.zdb.creating' stands in its way: " + c.reason +
                               "\n");
        EXPECT_EQ(folder.filesOf("y."), std::vector<std::string>{"y.zdb.creating"});
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder.filesOf("y."), (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb"}));
      }
      if (std::string(c.name) == "a folder") {
        EXPECT_EQ(folder.read("y.zdb.creating/kept"), kept);
      }
      EXPECT_EQ(folder.read("kept"), kept);
      EXPECT_EQ(folder.read("named/kept"), kept);
      for (std::string const& name : folder.filesOf("y.")) std::filesystem::remove_all(folder.path(name));
    }
}

// zcli's create of y.zdb and a zdump load making y.zdb, run together: zcli
// is stopped once its create has looked for the database and begun to put
// its files in place, the load runs whole, and zcli goes on. Whichever
// program answers 0 finds its work in the database, where both answered 0
// and the load's files and zcli's were mixed under y.zdb: t was not found
// and z read t's 800 rows.
TEST(ZdumpSafety, ALoadAndACreateOfTheSameDatabaseLoseNothingOfEither) {
  if (!CanTrace()) GTEST_SKIP() << "no strace that may trace a child";
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  StoppedRun create(ZCLI_PROGRAM, folder.path(""), "zcli", "", "rename",
                    {"--database=y.zdb", "--create=true", "--format=csv",
                     "--command=CREATE TABLE z (v LONG); INSERT INTO z VALUES (7)"});
  ASSERT_TRUE(create.stopped()) << "zcli was not stopped at its first rename: " << create.finish().err;
  ProgramRun const load = folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=load", "--dump=full.sql"});
  ProgramRun const& made = create.finish();
  EXPECT_TRUE(made.status == 0 || load.status == 0) << made.err << load.err;
  ProgramRun const check = folder.sql("y.zdb", "SELECT DIAGNOSE_DB()");
  EXPECT_EQ(check.out, "No_name1\n1\n") << check.err;
  if (load.status == 0) {
    EXPECT_EQ(folder.rows("y.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
  } else {
    EXPECT_EQ(load.err, "zdump: 'y.zdb' is being made by another program\n");
  }
  if (made.status == 0) {
    ProgramRun const own = folder.sql("y.zdb", "SELECT COUNT(*), SUM(v) FROM z");
    EXPECT_EQ(own.out, "No_name1,No_name2\n1,7\n") << own.err;
  }
  EXPECT_EQ(folder.filesOf("y."), (std::vector<std::string>{"y.blb", "y.dat", "y.ind", "y.zdb"}));
}

// The work folder a killed load left beside its database's place goes with
// the next create of the database, by zcli, and with the next load into
// the database once something else has made it; while a live load holds
// the folder, it stays, and a create that would make the database under
// that load is refused.
TEST(ZdumpSafety, AKilledLoadsWorkFolderGoesWithTheNextCreateOrLoad) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  std::vector<std::string> const create = {"--database=y.zdb", "--create=true", "--format=csv",
                                           "--command=SELECT 1"};
  std::vector<std::string> const load = {"--database=y.zdb", "--action=load", "--dump=full.sql"};
  std::vector<std::string> const database = {"y.blb", "y.dat", "y.ind", "y.zdb"};
  std::vector<unsigned char> const left = {'l', 'e', 'f', 't'};
  auto leave = [&folder] {
    MakeWorkFolder(folder);
    WriteBytes(folder.path("y.zdb.zdump-load/y.dat.creating"), "left");
  };
  leave();
  ProgramRun const made = folder.run(ZCLI_PROGRAM, create);
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(folder.filesOf("y."), database) << "after zcli made the database";
  leave();
  ProgramRun const loaded = folder.run(ZDUMP_PROGRAM, load);
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(folder.filesOf("y."), database) << "after a load into it";
  EXPECT_EQ(folder.rows("y.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");

  for (std::string const& name : folder.filesOf("y.")) std::filesystem::remove_all(folder.path(name));
  leave();
  int const held = ::open(folder.path("y.zdb.zdump-load").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ProgramRun const refused = folder.run(ZCLI_PROGRAM, create);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "zcli: 'y.zdb' is being loaded by another zdump\n");
  EXPECT_EQ(folder.filesOf("y."), std::vector<std::string>{"y.zdb.zdump-load"});
  EXPECT_EQ(folder.read("y.zdb.zdump-load/y.dat.creating"), left);
  ::close(held);
  ASSERT_EQ(folder.run(ZCLI_PROGRAM, create).status, 0);
  leave();
  int const heldAgain = ::open(folder.path("y.zdb.zdump-load").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(heldAgain, 0);
  ASSERT_EQ(::flock(heldAgain, LOCK_EX), 0);
  ProgramRun const beside = folder.run(ZDUMP_PROGRAM, load);
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(folder.read("y.zdb.zdump-load/y.dat.creating"), left);
  ::close(heldAgain);
}

// A load into a database it may only read (a console beside it holds the
// files, or their permissions keep them from being written) ends at once
// with the kernel's reason, having run none of the dump's statements; once
// the reader has gone, the same load fills the database.
TEST(ZdumpSafety, ALoadIntoADatabaseItMayOnlyReadRunsNothing) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  std::vector<std::string> const load = {"--database=copy.zdb", "--action=load", "--dump=full.sql"};
  auto tables = [&folder] {
    ProgramRun const run = folder.run(ZCLI_PROGRAM, {"--database=copy.zdb", "--read-only", "--format=csv",
                                                     "--command=SELECT fld_name FROM (SHOW TABLES) AS x"});
    return run.out + run.err;
  };
  ASSERT_EQ(folder.sql("copy.zdb", "CREATE TABLE kept (n LONG); INSERT INTO kept VALUES (7)").status, 0);
  {
    SCOPED_TRACE("a reader beside it");
    PseudoTerminal reader(ZCLI_PROGRAM, {"--database=copy.zdb", "--read-only"}, {}, folder.path(""));
    ASSERT_TRUE(reader.waitFor("zcli> ")) << reader.output();
    reader.type("SELECT n FROM kept;\r");
    ASSERT_TRUE(reader.waitFor("(1 row)")) << reader.output();
    ProgramRun const refused = folder.run(ZDUMP_PROGRAM, load);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(
        refused.err,
        "zdump: 0x59501: File \"copy.zdb\" cannot be opened because it is used by another application.\n");
    EXPECT_EQ(tables(), "fld_name\nkept\n");
    reader.type("exit\r");
    EXPECT_EQ(reader.waitExit(), 0);
  }
  std::vector<std::string> const files = {"copy.zdb", "copy.dat", "copy.ind", "copy.blb"};
  for (std::string const& name : files)
    std::filesystem::permissions(folder.path(name), std::filesystem::perms::owner_read);
  ProgramRun const unwritable = folder.run(ZDUMP_PROGRAM, load);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err, "zdump: 0x59508: File \"copy.zdb\" - is read only.\n");
  EXPECT_EQ(tables(), "fld_name\nkept\n");
  for (std::string const& name : files)
    std::filesystem::permissions(folder.path(name),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ProgramRun const alone = folder.run(ZDUMP_PROGRAM, load);
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(tables(), "fld_name\nkept\nt\n");
  EXPECT_EQ(folder.rows("copy.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
}

TEST(ZdumpSafety, ADumpStoppedByAFullDiskLeavesTheOldDump) {
  Folder folder;
  ASSERT_NO_FATAL_FAILURE(MakeSource(folder));
  std::vector<unsigned char> const old = folder.read("full.sql");
  for (rlim_t const limit : {1000, 100000}) {
    SCOPED_TRACE(limit);
    ProgramRun const dump =
        folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=full.sql"}, limit);
    EXPECT_EQ(dump.status, 1);
    EXPECT_NE(dump.err.find(kFileTooLarge), std::string::npos) << dump.err;
    EXPECT_EQ(folder.read("full.sql"), old);
    EXPECT_EQ(folder.filesOf("full.sql"), std::vector<std::string>{"full.sql"});
  }
  EXPECT_EQ(folder.rows("source.zdb"), "No_name1,No_name2\n800,44440400\nNo_name1\n800\n");
}

// A volume's little-endian number of `width` bytes at `at`, and the place
// of its file table's first segment. Header: segment size at 4, file count
// at 12, the file table's first segment at 16; records of 24 bytes, the
// length at 8, the name at 16.
uint64_t VolumeNumber(std::vector<unsigned char> const& volume, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | volume[at + i];
  return value;
}

uint64_t FileTableOf(std::vector<unsigned char> const& volume) {
  return 4096 + (VolumeNumber(volume, 16, 4) - 1) * VolumeNumber(volume, 4, 4);
}

// A value that cannot be read ends the dump with its error, instead of
// being written as NULL into a dump that reports success; the dump it was
// to replace stays. The damage: the file table of the BLOB volume says the
// texts' file is shorter than its texts.
TEST(ZdumpSafety, AValueThatCannotBeReadFailsTheDump) {
  Folder folder;
  ProgramRun const made =
      folder.sql("x.zdb",
                 "CREATE TABLE t (id LONG, tx TEXT); INSERT INTO t SELECT 1, REPEAT('z', 5000); "
                 "INSERT INTO t SELECT 2, REPEAT('y', 5000)");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=x.zdb", "--action=create", "--dump=x.sql"}).status, 0);
  std::vector<unsigned char> const old = folder.read("x.sql");
  std::vector<unsigned char> volume = folder.read("x.blb");
  auto number = [&volume](size_t at, size_t width) { return VolumeNumber(volume, at, width); };
  ASSERT_GE(volume.size(), 4096u);
  uint64_t const table = FileTableOf(volume);
  size_t shortened = 0;
  for (uint64_t i = 0; i < number(12, 4) && table + 24 * (i + 1) <= volume.size(); ++i) {
    size_t const record = table + 24 * i;
    if (number(record + 16, 8) == 0 || number(record + 8, 8) <= 8192) continue;
    for (size_t byte = 0; byte < 8; ++byte) volume[record + 8 + byte] = byte == 1 ? 0x20 : 0;
    ++shortened;
  }
  ASSERT_EQ(shortened, 1u) << "the texts' file";
  WriteBytes(folder.path("x.blb"), std::string(volume.begin(), volume.end()));
  ProgramRun const dump = folder.run(ZDUMP_PROGRAM, {"--database=x.zdb", "--action=create", "--dump=x.sql"});
  EXPECT_EQ(dump.status, 1) << dump.err;
  EXPECT_NE(dump.err.find("0x99501"), std::string::npos) << dump.err;
  EXPECT_EQ(folder.read("x.sql"), old);
}

// A records volume whose file table lost every record but its own (the
// rest of its page zeroed) still has its tables named by the schema: the
// dump fails naming a table instead of writing the tables empty, leaves the
// dump it was to replace and makes no file; a reader's run fails alike. A
// table really dropped leaves a database that dumps as before.
TEST(ZdumpSafety, ATableWhoseFilesTheFileTableLostFailsTheDump) {
  Folder folder;
  ProgramRun const made = folder.sql("x.zdb",
                                     "CREATE TABLE t (id LONG INDEXED, v VARCHAR(20)); INSERT INTO t VALUES "
                                     "(1, 'a'), (2, 'b'); CREATE TABLE u (n LONG); INSERT INTO u VALUES (5)");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(folder.run(ZDUMP_PROGRAM, {"--database=x.zdb", "--action=create", "--dump=x.sql"}).status, 0);
  std::vector<unsigned char> const old = folder.read("x.sql");
  std::vector<unsigned char> volume = folder.read("x.dat");
  ASSERT_GE(volume.size(), 4096u);
  uint64_t const table = FileTableOf(volume);
  ASSERT_GT(VolumeNumber(volume, table + 8, 8), 24u) << "records besides the table's own";
  std::fill_n(volume.begin() + static_cast<std::ptrdiff_t>(table + 24), 4096 - 24, 0);
  WriteBytes(folder.path("x.dat"), std::string(volume.begin(), volume.end()));
  std::map<std::string, std::vector<unsigned char>> kept;
  for (char const* name : {"x.zdb", "x.dat", "x.ind", "x.blb"}) kept[name] = folder.read(name);
  ProgramRun const dump = folder.run(ZDUMP_PROGRAM, {"--database=x.zdb", "--action=create", "--dump=x.sql"});
  EXPECT_EQ(dump.status, 1) << dump.err;
  EXPECT_NE(dump.err.find("0x7050A: Table \"t\" is damaged"), std::string::npos) << dump.err;
  EXPECT_EQ(folder.read("x.sql"), old);
  for (auto const& [name, bytes] : kept) EXPECT_TRUE(folder.read(name) == bytes) << name << " was written";
  ProgramRun const reader =
      folder.run(ZCLI_PROGRAM, {"--database=x.zdb", "--read-only", "--format=csv", "--command=SHOW TABLES"});
  EXPECT_EQ(reader.status, 1) << reader.out;
  EXPECT_EQ(reader.out, "");
  EXPECT_NE(reader.err.find("0x7050A"), std::string::npos) << reader.err;

  ASSERT_EQ(folder.sql("y.zdb", "CREATE TABLE t (id LONG); CREATE TABLE u (n LONG); DROP TABLE t").status, 0);
  ProgramRun const dropped =
      folder.run(ZDUMP_PROGRAM, {"--database=y.zdb", "--action=create", "--dump=y.sql"});
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  std::vector<unsigned char> const text = folder.read("y.sql");
  std::string const written(text.begin(), text.end());
  EXPECT_NE(written.find("CREATE TABLE \"u\""), std::string::npos) << written;
  EXPECT_EQ(written.find("CREATE TABLE \"t\""), std::string::npos) << written;
}

// A database refused as no database, for a rollback journal whose header
// does not check or a volume cut short, is refused by zcli and by zdump's
// dump and load with the message and the kernel's reason beside it, which
// names the part that is damaged.
TEST(ZdumpSafety, ADamagedJournalOrVolumeIsToldWithWhatIsDamaged) {
  Folder folder;
  std::string insert = "INSERT INTO t VALUES ";
  for (int id = 1; id <= 100; ++id) insert += (id > 1 ? ", (" : "(") + std::to_string(id) + ", 'text')";
  std::string const growth =
      "UPDATE t SET v = REPEAT('u', 190) WHERE id > 50; INSERT INTO t SELECT id + 1000, REPEAT('y', 150) "
      "FROM t; "
      "INSERT INTO t SELECT id + 10000, REPEAT('y', 150) FROM t; "
      "INSERT INTO t SELECT id + 100000, REPEAT('y', 150) FROM t";
  for (char const* database : {"j.zdb", "v.zdb"})
    ASSERT_EQ(folder.sql(database, "CREATE TABLE t (id LONG INDEXED, v VARCHAR(200)); " + insert).status, 0);
  // A change the file size limit stops leaves its journal.
  ASSERT_EQ(folder.run(ZCLI_PROGRAM, {"--database=j.zdb", "--command=" + growth}, 400000).status, 1);
  std::vector<unsigned char> journal = folder.read("j.zdb_journal");
  ASSERT_GT(journal.size(), 3u);
  journal[3] ^= 0x5A;
  WriteBytes(folder.path("j.zdb_journal"), std::string(journal.begin(), journal.end()));
  std::vector<unsigned char> const volume = folder.read("v.dat");
  ASSERT_GE(volume.size(), 4096u);
  std::filesystem::resize_file(folder.path("v.dat"), FileTableOf(volume) + 10);
  WriteBytes(folder.path("load.sql"), "CREATE TABLE u (n LONG);\n");
  struct Case {
    char const* database;
    std::string message;
  };
  Case const cases[] = {
      {"j.zdb",
       "0x59509: File \"j.zdb_journal\" is not Zarquine2 database. (rollback journal header is damaged)"},
      {"v.zdb",
       "0x59509: File \"v.dat\" is not Zarquine2 database. (damaged volume: the file is shorter than its "
       "segment map and file table)"},
  };
  for (Case const& c : cases) {
    std::string const database = std::string("--database=") + c.database;
    struct Run {
      char const* program;
      char const* tool;
      std::vector<std::string> arguments;
    };
    Run const runs[] = {
        {ZCLI_PROGRAM, "zcli", {database, "--format=csv", "--command=SELECT COUNT(*) FROM t"}},
        {ZCLI_PROGRAM, "zcli", {database, "--read-only", "--format=csv", "--command=SELECT COUNT(*) FROM t"}},
        {ZDUMP_PROGRAM, "zdump", {database, "--action=create", "--dump=out.sql"}},
        {ZDUMP_PROGRAM, "zdump", {database, "--action=load", "--dump=load.sql"}},
    };
    for (Run const& run : runs) {
      SCOPED_TRACE(std::string(c.database) + ": " + run.tool + " " + run.arguments.back());
      ProgramRun const refused = folder.run(run.program, run.arguments);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, std::string(run.tool) + ": " + c.message + "\n");
    }
  }
}

// A database that refuses to close (its shutdown trigger fails, so every
// close does) ends a dump and a load with the close's error and status 1;
// the errors of a load's commands are told before it.
TEST(ZdumpSafety, ARefusedCloseEndsTheRunWithItsErrorAfterTheCommands) {
  Folder folder;
  std::string const refused = "zdump: 0x23501: The column \"a\" in table \"t\" does not allow null values.\n";
  ProgramRun const made =
      folder.sql("source.zdb",
                 "CREATE TABLE t (a LONG NOT NULL); CREATE TRIGGER down BEFORE SHUTDOWN ON "
                 "DATABASE INSERT INTO t VALUES (NULL); COMMIT");
  ASSERT_NE(made.err.find("0x23501"), std::string::npos) << made.err;
  ProgramRun const dump =
      folder.run(ZDUMP_PROGRAM, {"--database=source.zdb", "--action=create", "--dump=full.sql"});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, refused);
  std::vector<unsigned char> text = folder.read("full.sql");
  std::string const failing = "\nINSERT INTO missing VALUES (1);\n";
  text.insert(text.end(), failing.begin(), failing.end());
  WriteBytes(folder.path("failing.sql"), std::string(text.begin(), text.end()));
  ProgramRun const load =
      folder.run(ZDUMP_PROGRAM, {"--database=copy.zdb", "--action=load", "--dump=failing.sql"});
  EXPECT_EQ(load.status, 1);
  size_t const missing = load.err.find("Table \"missing\" not found.");
  EXPECT_NE(missing, std::string::npos) << load.err;
  EXPECT_TRUE(load.err.ends_with(refused)) << load.err;
  EXPECT_LT(missing, load.err.size() - refused.size()) << load.err;
}

}  // namespace
}  // namespace zdump_safety_test
}  // namespace tqr::test
