// Results for programs (CSV, JSON) as a terminal shows them: a stored value
// must not steer the terminal it is shown on, and a result into a file or a
// pipe keeps its bytes.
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

struct ValueCase {
  char const* name;
  std::string value;      // the bytes of the stored text
  std::string csvShown;   // the CSV field on a terminal
  std::string csvBytes;   // the CSV field into a pipe
  std::string jsonShown;  // the JSON string's body on a terminal
  std::string jsonBytes;  // the JSON string's body into a pipe
};

void PrintTo(ValueCase const& c, std::ostream* out) {
  *out << c.name;
}

std::vector<ValueCase> const kValues = {
    {"escape sequence", "t\x1B[31mred", "t^[[31mred", "t\x1B[31mred", "t\\u001b[31mred", "t\\u001b[31mred"},
    {"C1 control sequence introducer",
     "t\xC2\x9B"
     "2J",
     "t\\u009B2J",
     "t\xC2\x9B"
     "2J",
     "t\\u009b2J",
     "t\xC2\x9B"
     "2J"},
    {"delete",
     "t\x7F"
     "x",
     "t^?x",
     "t\x7F"
     "x",
     "t\\u007fx",
     "t\x7F"
     "x"},
    {"bell beside a tab", "a\tb\x07", "a\tb^G", "a\tb\x07", "a\\u0009b\\u0007", "a\\u0009b\\u0007"},
    // Quoted for its line break, which stays; the lone CR would let the
    // rest overwrite the line.
    {"lines", "one\rtwo\nthree", "\"one\ntwo\nthree\"", "\"one\rtwo\nthree\"", "one\\u000dtwo\\u000athree",
     "one\\u000dtwo\\u000athree"},
    {"plain text and non-ASCII", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
};

class ResultsOnATerminal : public testing::TestWithParam<ValueCase> {
 protected:
  std::vector<std::string> arguments(char const* format) const {
    return {"--database=db.zdb", "--create=true", std::string("--format=") + format,
            "--command=SELECT '" + GetParam().value + "' AS v"};
  }
  TempFolder mFolder;
};

TEST_P(ResultsOnATerminal, CsvShowsControlsInTheTablesForm) {
  PseudoTerminal terminal(ZCLI_PROGRAM, arguments("csv"), {}, mFolder.path());
  ASSERT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output(), OnScreen("v\n" + GetParam().csvShown + "\n"));
}

TEST_P(ResultsOnATerminal, JsonEscapesTheControlsATerminalActsOn) {
  PseudoTerminal terminal(ZCLI_PROGRAM, arguments("json"), {}, mFolder.path());
  ASSERT_EQ(terminal.waitExit(), 0) << terminal.output();
  EXPECT_EQ(terminal.output(), OnScreen("[\n  {\"v\": \"" + GetParam().jsonShown + "\"}\n]\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsOnATerminal, testing::ValuesIn(kValues),
                         [](testing::TestParamInfo<ValueCase> const& row) {
                           return CaseName(row.index, row.param.name);
                         });

// Every case's value, a row each, into a pipe and into a file: the bytes as
// they are stored.
class ResultsElsewhere : public testing::Test {
 protected:
  static std::vector<std::string> arguments(char const* format) {
    std::string query;
    for (ValueCase const& c : kValues)
      query += (query.empty() ? "SELECT '" : " UNION ALL SELECT '") + c.value + "' AS v";
    return {"--database=db.zdb", "--create=true", std::string("--format=") + format, "--command=" + query};
  }
  static std::string csvBytes() {
    std::string lines = "v\n";
    for (ValueCase const& c : kValues) lines += c.csvBytes + "\n";
    return lines;
  }
  TempFolder mFolder;
};

TEST_F(ResultsElsewhere, KeepTheirBytesIntoAPipe) {
  ProgramRun const csv = RunProgram(ZCLI_PROGRAM, arguments("csv"), {}, std::string(), mFolder.path());
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, csvBytes());
  ProgramRun const json = RunProgram(ZCLI_PROGRAM, arguments("json"), {}, std::string(), mFolder.path());
  EXPECT_EQ(json.status, 0) << json.err;
  std::string objects;
  for (ValueCase const& c : kValues)
    objects += (objects.empty() ? "  {\"v\": \"" : "},\n  {\"v\": \"") + c.jsonBytes + "\"";
  EXPECT_EQ(json.out, "[\n" + objects + "}\n]\n");
}

// Standard output into a file while standard error stays on the terminal.
TEST_F(ResultsElsewhere, KeepTheirBytesIntoAFile) {
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >out.txt", ZCLI_PROGRAM};
  for (std::string& argument : arguments("csv")) shell.push_back(argument);
  PseudoTerminal terminal("/bin/sh", shell, {}, mFolder.path());
  ASSERT_EQ(terminal.waitExit(), 0) << terminal.output();
  std::vector<unsigned char> const written = ReadBytes(mFolder / "out.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()), csvBytes());
  EXPECT_EQ(terminal.output(), "");
}

}  // namespace
}  // namespace tqr::test
