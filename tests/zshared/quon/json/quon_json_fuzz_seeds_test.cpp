// Hostile texts for the object system's JSON fuzz entry, so that every test
// run exercises it: cut and unclosed containers, deep nesting, bad escapes
// and surrogates, stray bytes after and inside values, and a zero byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/quon/quon_json_fuzz_entry.h"

namespace quon_json_fuzz_seeds_test {
namespace {

int Feed(std::string const& text) {
  return quon::fuzz::FuzzQuonJson(reinterpret_cast<uint8_t const*>(text.data()), text.size());
}

TEST(QuonJsonFuzzEntry, HostileTextsEndInAValueOrTheReadersError) {
  std::vector<std::string> const seeds = {
      "",
      "{",
      "[",
      "{\"a\":",
      "{\"a\" 1 \"b\"}",
      "[1,,2,]",
      "\"\\u",
      "\"\\uD800\"",
      "\"\\uDC00\\uD800\"",
      "\"\\x41\"",
      "-",
      "1e99999",
      "-0.0e-",
      "tru",
      "nul",
      "{\"\":1}",
      "{1:2}",
      "[1]garbage",
      std::string("[1,\0 2]", 7),
      "\xff\xfe[",
      std::string(100000, '['),
      std::string(10000, '{'),
      std::string(20000, '[') + std::string(20000, ']'),
      "{\"a\":" + std::string(5000, '[') + "1",
  };
  for (std::string const& seed : seeds) {
    SCOPED_TRACE(seed.substr(0, 40));
    EXPECT_EQ(Feed(seed), 0);
  }
}

TEST(QuonJsonFuzzEntry, SoundTextsAreWalkedToTheirLastValue) {
  std::string const text = "{\"a\": [1, 2.5, \"x\", null, true, {\"b\": []}], \"c\": {}}";
  EXPECT_EQ(quon::fuzz::WalkJson(quon::Any(quon::internal::parse_json(text))), 10u);
  EXPECT_EQ(Feed(text), 0);
}

}  // namespace
}  // namespace quon_json_fuzz_seeds_test
