#include "sql/runner/runner_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sql/runner_tests/fake_engine.h"
#include "support/temp_folder.h"

namespace tqr::sqltest {
namespace {

using test::FakeEngine;
using tqr::test::TempFolder;
using tqr::test::WriteBytes;

const std::string kPasses = "statement ok\nGOOD\n";
const std::string kFails = "statement ok\nGOOD\n\nstatement ok\nBAD\n";

// Runs the program on fakes that know "GOOD"; counts the engines made.
class RunProgramTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    mOut.str("");
    return RunProgram(
        arguments,
        [this] {
          ++mEngines;
          auto engine = std::make_unique<FakeEngine>();
          engine->Succeeds("GOOD");
          if (mRefusedClose) engine->RefusesClose(0x40003, "refused");
          return engine;
        },
        mOut);
  }
  std::string File(const std::string& name, const std::string& text) {
    WriteBytes(mFolder / name, text);
    return mFolder / name;
  }

  TempFolder mFolder;
  std::ostringstream mOut;
  int mEngines = 0;
  bool mRefusedClose = false;
};

TEST_F(RunProgramTest, PassingFileExitsZeroWithItsCounts) {
  std::string file = File("a.test", kPasses);
  EXPECT_EQ(Run({file}), 0);
  EXPECT_EQ(mOut.str(), file + ": 1 passed, 0 failed, 0 skipped\n");
}

TEST_F(RunProgramTest, FailingFileTellsTheFailureAndExitsOne) {
  std::string file = File("a.test", kFails);
  EXPECT_EQ(Run({file}), 1);
  EXPECT_EQ(mOut.str(), file + ":4: expected ok / got error 0x99000 not told: BAD\n" + file +
                            ": 1 passed, 1 failed, 0 skipped\n");
}

TEST_F(RunProgramTest, ARefusedCloseFailsThePassingFile) {
  std::string file = File("a.test", kPasses);
  mRefusedClose = true;
  EXPECT_EQ(Run({file}), 1);
  EXPECT_EQ(mOut.str(), file + ": expected the database to close / got error 0x40003 refused\n" + file +
                            ": 1 passed, 1 failed, 0 skipped\n");
}

TEST_F(RunProgramTest, EachFileRunsOnAFreshEngine) {
  std::string a = File("a.test", kPasses);
  std::string b = File("b.test", kPasses);
  EXPECT_EQ(Run({a, b}), 0);
  EXPECT_EQ(mEngines, 2);
}

TEST_F(RunProgramTest, FolderStandsForItsTestFilesInNameOrder) {
  std::string b = File("b.test", kPasses);
  std::string a = File("a.test", kPasses);
  File("notes.txt", "not a record\n");
  EXPECT_EQ(Run({mFolder.path()}), 0);
  EXPECT_EQ(mOut.str(), a + ": 1 passed, 0 failed, 0 skipped\n" + b + ": 1 passed, 0 failed, 0 skipped\n");
}

TEST_F(RunProgramTest, PassRateTellsTheShareAndExitsZero) {
  std::string a = File("a.test", kFails);
  std::string b = File("b.test", "skipif zarquine\nstatement ok\nBAD\n\n" + kPasses);
  EXPECT_EQ(Run({"--pass-rate", a, b}), 0);
  EXPECT_EQ(mOut.str(), a + ":4: expected ok / got error 0x99000 not told: BAD\n" + a +
                            ": 1 of 2 records passed (50.0%), 0 skipped\n" + b +
                            ": 1 of 1 records passed (100.0%), 1 skipped\n" +
                            "all: 2 of 3 records passed (66.7%)\n");
}

TEST_F(RunProgramTest, PassRateShowsOnlyTheFirstFailures) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "statement ok\nBAD\n\n";
  std::string file = File("a.test", text);
  EXPECT_EQ(Run({"--pass-rate", file}), 0);
  EXPECT_NE(
      mOut.str().find("... and 5 more failures\n" + file + ": 0 of 25 records passed (0.0%), 0 skipped\n"),
      std::string::npos)
      << mOut.str();
}

TEST_F(RunProgramTest, FilesFromAnUnsetVariableAreSkipped) {
  ::unsetenv("ZARQUINE_RUNNER_TEST_FILES");
  EXPECT_EQ(Run({"--pass-rate", "--files-from-env", "ZARQUINE_RUNNER_TEST_FILES"}), kExitSkipped);
  EXPECT_EQ(mOut.str(), "skipped: ZARQUINE_RUNNER_TEST_FILES names no folder of .test files\n");
  EXPECT_EQ(mEngines, 0);
}

TEST_F(RunProgramTest, FilesFromAFolderWithoutTestFilesAreSkipped) {
  File("readme.md", "text");
  ::setenv("ZARQUINE_RUNNER_TEST_FILES", mFolder.path().c_str(), 1);
  EXPECT_EQ(Run({"--files-from-env", "ZARQUINE_RUNNER_TEST_FILES"}), kExitSkipped);
  ::unsetenv("ZARQUINE_RUNNER_TEST_FILES");
}

TEST_F(RunProgramTest, FilesFromTheVariablesFolderRun) {
  std::string file = File("a.test", kFails);
  ::setenv("ZARQUINE_RUNNER_TEST_FILES", mFolder.path().c_str(), 1);
  EXPECT_EQ(Run({"--files-from-env", "ZARQUINE_RUNNER_TEST_FILES"}), 1);
  ::unsetenv("ZARQUINE_RUNNER_TEST_FILES");
  EXPECT_NE(mOut.str().find(file + ": 1 passed, 1 failed, 0 skipped\n"), std::string::npos) << mOut.str();
}

TEST_F(RunProgramTest, UsageFaultsExitTwo) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string out;
  };
  std::string missing = mFolder / "missing.test";
  const Case cases[] = {
      {"no file",
       {},
       "usage: zsql_logic_test [--pass-rate] [--files-from-env <variable>] <file or folder>...\n"},
      {"unknown option", {"--fast", missing}, "unknown option --fast\n"},
      {"unreadable file", {missing}, missing + ": cannot be read\n"},
      {"unreadable file under --pass-rate", {"--pass-rate", missing}, missing + ": cannot be read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(mOut.str(), c.out);
  }
}

}  // namespace
}  // namespace tqr::sqltest
