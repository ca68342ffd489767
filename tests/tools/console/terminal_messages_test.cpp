// zcli's messages as a terminal shows them: a name or a value from outside
// the program must not steer the terminal it is shown on, and a message into
// a file keeps its bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace tqr::test {
namespace {

// The first byte of the screen's output that would steer the terminal:
// a C0 control but the line break and the tab, DEL or a C1 control. The
// terminal itself ends each line with CR LF.
std::string firstControl(std::string const& screen) {
  for (size_t at = 0; at < screen.size(); ++at) {
    auto const byte = static_cast<unsigned char>(screen[at]);
    bool const lineEnd = byte == '\r' && at + 1 < screen.size() && screen[at + 1] == '\n';
    bool const control =
        (byte < 0x20 && byte != '\n' && byte != '\t' && !lineEnd) || byte == 0x7F ||
        (byte == 0xC2 && at + 1 < screen.size() && static_cast<unsigned char>(screen[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(screen[at + 1]) <= 0x9F);
    if (control) return "byte " + std::to_string(byte) + " at " + std::to_string(at);
  }
  return {};
}

struct NameCase {
  char const* name;
  std::string table;  // the bytes of the quoted name
  std::string shown;  // how the message shows it on a terminal
};

void PrintTo(NameCase const& c, std::ostream* out) {
  *out << c.name;
}

std::vector<NameCase> const kNames = {
    {"escape sequence", "t\x1B[31mred", "t^[[31mred"},
    {"C1 control sequence introducer",
     "t\xC2\x9B"
     "2J",
     "t\\u009B2J"},
    {"bell", "t\x07", "t^G"},
    {"delete",
     "t\x7F"
     "x",
     "t^?x"},
    {"byte order mark", "t\xEF\xBB\xBF", "t\\uFEFF"},
    // A tab only moves the cursor along its line, and the kernel's own
    // diagnostics lay out their lines with it.
    {"tab kept beside a bell", "a\tb\x07", "a\tb^G"},
    // A carriage return alone would let the rest overwrite the line.
    {"lines of a name", "one\ntwo\rthree\r\nfour\x1B", "one\ntwo\nthree\nfour^["},
};

class ZcliMessagesOnATerminal : public testing::TestWithParam<NameCase> {
 protected:
  std::vector<std::string> arguments() const {
    return {"--database=db.zdb", "--create=true", "--command=SELECT * FROM \"" + GetParam().table + "\""};
  }
  TempFolder mFolder;
};

TEST_P(ZcliMessagesOnATerminal, ShowControlsInTheTablesForm) {
  PseudoTerminal terminal(ZCLI_PROGRAM, arguments(), {}, mFolder.path());
  ASSERT_EQ(terminal.waitExit(), 1) << terminal.output();
  EXPECT_EQ(terminal.output(), OnScreen("zcli: 0x70503: Table \"" + GetParam().shown + "\" not found.\n"));
  EXPECT_EQ(firstControl(terminal.output()), "") << terminal.output();
}

// Standard error into a file while standard output stays on the terminal:
// the file gets what the kernel said, byte for byte.
TEST_P(ZcliMessagesOnATerminal, KeepTheirBytesIntoAFile) {
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>err.txt", ZCLI_PROGRAM};
  for (std::string& argument : arguments()) shell.push_back(argument);
  PseudoTerminal terminal("/bin/sh", shell, {}, mFolder.path());
  ASSERT_EQ(terminal.waitExit(), 1) << terminal.output();
  std::vector<unsigned char> const written = ReadBytes(mFolder / "err.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()),
            "zcli: 0x70503: Table \"" + GetParam().table + "\" not found.\n");
  EXPECT_EQ(terminal.output(), "");
}

TEST_P(ZcliMessagesOnATerminal, KeepTheirBytesIntoAPipe) {
  ProgramRun const run = RunProgram(ZCLI_PROGRAM, arguments(), {}, std::string(), mFolder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zcli: 0x70503: Table \"" + GetParam().table + "\" not found.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ZcliMessagesOnATerminal, testing::ValuesIn(kNames),
                         [](testing::TestParamInfo<NameCase> const& row) {
                           return CaseName(row.index, row.param.name);
                         });

// PAGER is taken as the environment gives it, bytes that are no UTF-8 text
// too, and a failing pager is named in a message: on the terminal such
// bytes show as U+FFFD, as in a table.
TEST(ZcliMessages, BytesThatAreNoTextShowAsReplacementCharacters) {
  std::string const pager = "cat >/dev/null; exit 3 # \xFF\xC3 \x1B]0;title\x07";
  std::vector<std::string> const arguments = {"--database=db.zdb", "--create=true", "--format=csv",
                                              "--pager=on", "--command=SELECT 1 AS a"};
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, arguments, {{"PAGER", pager}}, folder.path());
  ASSERT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output(), OnScreen("zcli: pager 'cat >/dev/null; exit 3 # \xEF\xBF\xBD\xEF\xBF\xBD "
                                        "^[]0;title^G' exited with status 3\n"));

  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>err.txt", ZCLI_PROGRAM};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  PseudoTerminal redirected("/bin/sh", shell, {{"PAGER", pager}}, folder.path());
  ASSERT_EQ(redirected.waitExit(), 0) << redirected.output();
  std::vector<unsigned char> const written = ReadBytes(folder / "err.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()),
            "zcli: pager '" + pager + "' exited with status 3\n");
}

// The console's messages between its prompts, in the order they came.
TEST(ZcliMessages, TheConsolesErrorsShowControlsInTheTablesForm) {
  TempFolder folder;
  PseudoTerminal terminal(ZCLI_PROGRAM, {"--database=db.zdb", "--create=true", "--format=csv"}, {},
                          folder.path());
  ASSERT_TRUE(terminal.waitFor("zcli> ")) << terminal.output();
  terminal.type("SELECT 1 AS a;\r");
  ASSERT_TRUE(terminal.waitFor("a\r\n1\r\n")) << terminal.output();
  ASSERT_TRUE(terminal.waitFor("zcli> ")) << terminal.output();
  terminal.type("SELECT * FROM \"t\xC2\x9B\x07\";\r");
  EXPECT_TRUE(terminal.waitFor("\r\nzcli: 0x70503: Table \"t\\u009B^G\" not found.\r\n"))
      << terminal.output();
  ASSERT_TRUE(terminal.waitFor("zcli> ")) << terminal.output();
  terminal.type("exit\r");
  EXPECT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output().find("zcli: 0x70503: Table \"t\xC2\x9B"), std::string::npos)
      << terminal.output();
}

}  // namespace
}  // namespace tqr::test
