#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/patterns/patterns_fuzz_entry.h"

namespace tqr {
namespace {

int RunEntry(int (*entry)(std::uint8_t const*, std::size_t), std::string const& input) {
  return entry(reinterpret_cast<std::uint8_t const*>(input.data()), input.size());
}

// Hostile inputs for the fuzz entries, so every test run exercises them.
TEST(PatternsFuzzEntry, GeneratorPatternsSurviveHostileSeeds) {
  std::vector<std::string> const seeds = {
      "",
      "{3}",
      ")",
      "{3,2}",
      "{999999999}",
      "a{4294967296}",
      "(a{1000}){1000}",
      "((((((((((a{2}){2}){2}){2}){2}){2}){2}){2}){2}){2})",
      "(){1048576}",
      "((){1048576}){1048576}",
      "[\\",
      "[-]",
      "[\xff-\x01]",
      "[\x01-\xff]{1048576}",
      std::string(100000, '('),
      std::string(100000, ')'),
      std::string(50000, '|'),
      std::string(3, '\0'),
  };
  for (auto const& seed : seeds)
    EXPECT_EQ(RunEntry(fuzz::RunPatternGenerator, seed), 0) << seed.substr(0, 40);
}

TEST(PatternsFuzzEntry, LikeMatchesSurviveHostileSeeds) {
  std::string manyPercents = "!";
  manyPercents += std::string(20000, 'a');
  manyPercents += '\0';
  for (int i = 0; i < 3000; ++i) manyPercents += "%a";
  manyPercents += "%b";
  std::vector<std::string> const seeds = {
      "",
      "!",
      std::string("!\0", 2),
      std::string("!abc\0a%c", 8),
      std::string("!abc\0a!", 7),
      std::string("%abc\0%%%", 8),
      std::string("_a_b\0__", 7),
      std::string("!\0%", 3),
      manyPercents,
  };
  for (auto const& seed : seeds) EXPECT_EQ(RunEntry(fuzz::RunLikeMatch, seed), 0) << seed.substr(0, 40);
}

}  // namespace
}  // namespace tqr
