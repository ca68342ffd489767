#include <gtest/gtest.h>

#include <string>

#include "fuzz/sql/sql_fuzz_entry.h"

namespace tqr::zsql {
namespace {

// Hostile inputs for the fuzz entry, so every test run exercises it.
TEST(SqlFuzzEntry, SurvivesHostileSeeds) {
  std::string deepDollar;
  for (int i = 0; i < 5000; ++i) deepDollar += "$a" + std::to_string(i) + "$";
  const std::string seeds[] = {
      "",
      std::string("\0\0\0", 3),
      "'",
      "\"",
      "`",
      "x'",
      "$",
      "$$",
      "$a$",
      "/*",
      "--",
      "0x",
      "1e+",
      "\xff\xfe\xf0\x9f",
      "\xf0\x9f\x98",
      "create create create create create create create create create",
      "end end end if case begin end loop",
      "show index show server backup sqlite restore duckdb",
      ";;;;;;;;;;;;;;;;",
      "compact; 'abc",
      "identified by 'x' __password",
      deepDollar,
      std::string(100000, '('),
      // A window over a named one, which the dialect refuses with its feature error.
      "SELECT k, SUM(x) OVER w2 FROM t WINDOW w AS (PARTITION BY p), w2 AS (w ORDER BY k)",
  };
  for (const std::string& s : seeds) {
    SCOPED_TRACE(s.substr(0, 40));
    EXPECT_EQ(fuzz::RunSqlFrontEnd(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0);
  }
}

}  // namespace
}  // namespace tqr::zsql
