// Hostile seeds for the formula compiler's fuzz entry, so every test run
// exercises it.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/sql_walker/formula_fuzz_entry.h"
#include "recorded_nodes.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

int RunEntry(char entry, std::string const& text) {
  std::string const input = std::string(1, entry) + text;
  return fuzz::FuzzFormula(reinterpret_cast<uint8_t const*>(input.data()), input.size());
}

TEST(FormulaFuzzEntry, SurvivesHostileSeeds) {
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "||1";
  std::string const seeds[] = {
      "",
      std::string("\0\0", 2),
      "'",
      "x'0",
      "a +",
      "((((((((((",
      std::string(100000, '('),
      std::string(100000, '-') + "1",
      chain,
      chain + " )",
      "not not not not a",
      "a is not",
      "*\xff'k*'''",  // the error names a token after its scanner is gone
      "a[1:2][3]",
      "\xff\xfe\xf0\x9f",
      "new.old.new",
      "t.c->*->**->x",
      "array[array[array[]]]",
      "f(f(f(f(null))))",
      "x::row(a int, b row(c int))",
      "1 = 1 and exists (select 1)",
  };
  for (char entry : {'\0', '\1'}) {
    test::RecordedNodesScope const nodes;
    for (std::string const& seed : seeds) {
      SCOPED_TRACE(seed.substr(0, 40));
      EXPECT_EQ(RunEntry(entry, seed), 0);
    }
  }
}

}  // namespace
}  // namespace tqr
