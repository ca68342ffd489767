// The terminal width and the paging decision, from COLUMNS and LINES when
// they hold whole non-zero numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tools/console/console_output.h"

namespace tqr::test {
namespace {

// Sets a variable for one scope and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(char const* name, char const* value) : mName(name) {
    if (char const* old = std::getenv(name)) mOld = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (mOld)
      ::setenv(mName, mOld->c_str(), 1);
    else
      ::unsetenv(mName);
  }
  ScopedVariable(ScopedVariable const&) = delete;
  ScopedVariable& operator=(ScopedVariable const&) = delete;

 private:
  char const* mName;
  std::optional<std::string> mOld;
};

std::string Lines(int count, size_t width = 1) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(width, 'x') + "\n";
  return text;
}

TEST(TerminalWidth, ColumnsWinsWhenItIsAWholeNumber) {
  ScopedVariable columns("COLUMNS", "132");
  EXPECT_EQ(ZCLI::terminalWidth(), 132u);
}

TEST(TerminalWidth, ColumnsIsCutToTheWidestTerminal) {
  for (char const* value : {"65535", "65536", "4294967295"}) {
    SCOPED_TRACE(value);
    ScopedVariable columns("COLUMNS", value);
    EXPECT_EQ(ZCLI::terminalWidth(), 65535u);
  }
}

TEST(TerminalWidth, BadColumnsIsIgnored) {
  if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal, whose width would answer";
  for (char const* value : std::initializer_list<char const*>{"0", "80x", "", "-5", nullptr}) {
    SCOPED_TRACE(value ? value : "(unset)");
    ScopedVariable columns("COLUMNS", value);
    EXPECT_EQ(ZCLI::terminalWidth(), std::nullopt);
  }
}

TEST(NeedsPager, ComparesLinesWithTheScreenHeight) {
  ScopedVariable columns("COLUMNS", "40");
  {
    ScopedVariable lines("LINES", "10");
    EXPECT_TRUE(ZCLI::needsPager(Lines(10)));
    EXPECT_FALSE(ZCLI::needsPager(Lines(9)));
    EXPECT_TRUE(ZCLI::needsPager(Lines(9) + "last line without a break"));
    EXPECT_TRUE(ZCLI::needsPager(Lines(1, 40)));
    EXPECT_FALSE(ZCLI::needsPager(Lines(1, 39)));
  }
  if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal, whose height would answer";
  ScopedVariable lines("LINES", "10x");
  EXPECT_FALSE(ZCLI::needsPager(Lines(49)));
  EXPECT_TRUE(ZCLI::needsPager(Lines(50)));
}

}  // namespace
}  // namespace tqr::test
