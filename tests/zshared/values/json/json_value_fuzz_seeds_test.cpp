// Hostile texts for the JSON readers' fuzz entry, so every test run
// exercises them: broken, deep, wide and oddly encoded documents, each also
// walked and changed along the paths the mode byte picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/json/json_value_fuzz_entry.h"

namespace tqr {
namespace {

// The mode byte, then the text.
std::string Input(uint8_t mode, std::string const& text) {
  return std::string(1, static_cast<char>(mode)) + text;
}

std::string Repeat(std::string const& part, size_t times) {
  std::string whole;
  for (size_t i = 0; i < times; ++i) whole += part;
  return whole;
}

// A text as the UTF-16 halves the wide mode reads.
std::string Wide(std::u16string const& text) {
  return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}

TEST(JsonValueFuzzEntry, SurvivesHostileTexts) {
  std::vector<std::string> const seeds = {
      "",
      Input(0, ""),
      Input(0, "{"),
      Input(0, "{\"a\":[1,2,{\"b\":\"x\"}],\"c\":true}"),
      Input(0x15, "[[1,2],[3,\"4\"],[null,[5]]]"),
      Input(0x3F, "{\"{\":{\"{\":{\"{\":0}}}}"),
      Input(0, Repeat("[", 2000) + Repeat("]", 2000)),
      Input(0, Repeat("{\"a\":", 900) + "1" + Repeat("}", 900)),
      Input(0, "[" + Repeat("1e999,-1e999,", 200) + "0]"),
      Input(0, "\"\\u0000\\ud800\\udfff\\uffff\""),
      Input(0, std::string("{\"a\":1}\0{", 9)),
      Input(0, "\xff\xfe{\"\xc3\":\"\xe2\x82\"}"),
      Input(0x40, Wide(u"{\"a\":[\xD800,\"\xDC00\"]}")),
      Input(0x40, Wide(u"[\"\xD800\"]")),
      Input(0x2A, "{\"a\":{\"1\":[0,{\"a\":[]}]},\"A\":2}"),
  };
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(fuzz::FuzzJsonValue(reinterpret_cast<uint8_t const*>(seeds[i].data()), seeds[i].size()), 0)
        << "seed " << i;
}

}  // namespace
}  // namespace tqr
