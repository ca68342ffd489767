// zdump's messages as a terminal shows them: a name from a dump or from the
// command line must not steer the terminal, and a message into a file keeps
// its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace tqr::test {
namespace {

class ZdumpMessagesOnATerminal : public testing::Test {
 protected:
  // What the run shows on the terminal, and what it writes with standard
  // error into a file and standard output on the terminal.
  void run(std::vector<std::string> const& arguments) {
    PseudoTerminal terminal(ZDUMP_PROGRAM, arguments, {}, mFolder.path());
    ASSERT_EQ(terminal.waitExit(), 1) << terminal.output();
    mShown = terminal.output();
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>err.txt", ZDUMP_PROGRAM};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    PseudoTerminal redirected("/bin/sh", shell, {}, mFolder.path());
    ASSERT_EQ(redirected.waitExit(), 1) << redirected.output();
    EXPECT_EQ(redirected.output(), "");
    std::vector<unsigned char> const written = ReadBytes(mFolder / "err.txt");
    mWritten.assign(written.begin(), written.end());
  }
  void expectNoControlShown() const {
    for (std::string control : {"\x1B", "\x07", "\xC2\x9B"})
      EXPECT_EQ(mShown.find(control), std::string::npos) << "byte " << int(control.back()) << ":\n" << mShown;
  }

  TempFolder mFolder;
  std::string mShown;
  std::string mWritten;
};

// The load's warnings quote the statement that failed, over its lines, and
// the kernel's message about it.
TEST_F(ZdumpMessagesOnATerminal, TheLoadsWarningsShowControlsInTheTablesForm) {
  auto warnings = [](std::string const& table) {
    return "zdump: Load SQL Dump: Unexpected SqlExecute() exception: : INSERT INTO \"" + table +
           "\"\nVALUES (1); :: Table \"" + table +
           "\" not found.\nzdump: Load SQL Dump finished with:  : 1 errors.\n";
  };
  std::string const table =
      "x\x1B]0;title\x07\xC2\x9B"
      "2J";
  WriteBytes(mFolder / "in.sql", "INSERT INTO \"" + table + "\"\nVALUES (1);\n");
  ASSERT_NO_FATAL_FAILURE(run({"--database=d.zdb", "--action=load", "--dump=in.sql"}));
  EXPECT_EQ(mShown, OnScreen(warnings("x^[]0;title^G\\u009B2J")));
  expectNoControlShown();
  EXPECT_EQ(mWritten, warnings(table));
}

TEST_F(ZdumpMessagesOnATerminal, AKernelErrorShowsControlsInTheTablesForm) {
  ASSERT_NO_FATAL_FAILURE(run({"--database=no\x1B[8m.zdb", "--action=create", "--dump=out.sql"}));
  EXPECT_EQ(mShown, OnScreen("zdump: 0x59502: File \"no^[[8m.zdb\" does not exist.\n"));
  expectNoControlShown();
  EXPECT_EQ(mWritten, "zdump: 0x59502: File \"no\x1B[8m.zdb\" does not exist.\n");
}

}  // namespace
}  // namespace tqr::test
