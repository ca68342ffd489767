// Hostile inputs for the key-value fuzz entry, so every test run exercises
// it: each of the store's five files overwritten at its start, in its
// middle and past its end, with all-ones, zeros and a counting pattern, in
// both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/key_values/key_value_fuzz_entry.h"
#include "support/kernel_environment.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(KeyValueFuzzSeeds, DamagedFilesEndInDataOrTheKernelsOwnError) {
  char const* const parts[] = {"map", "index", "VarChar file", "companion", "segment file"};
  struct Fill {
    char const* name;
    uint8_t (*byte)(size_t);
  };
  Fill const fills[] = {{"ones", [](size_t) -> uint8_t { return 0xFF; }},
                        {"zeros", [](size_t) -> uint8_t { return 0; }},
                        {"counting", [](size_t i) { return static_cast<uint8_t>(i * 7 + 1); }}};
  for (bool swapped : {false, true})
    for (uint8_t part = 0; part < 5; ++part)
      for (uint16_t offset : {0, 1, 1024, 1030, 2048})
        for (Fill const& fill : fills) {
          SCOPED_TRACE(std::string(parts[part]) + (swapped ? " swapped" : " native") + " at " +
                       std::to_string(offset * 4) + " " + fill.name);
          Bytes input = {static_cast<uint8_t>((swapped ? 1 : 0) | part << 1), static_cast<uint8_t>(offset),
                         static_cast<uint8_t>(offset >> 8)};
          for (size_t i = 0; i < 600; ++i) input.push_back(fill.byte(i));
          EXPECT_EQ(fuzz::FuzzKeyValueFiles(input.data(), input.size()), 0);
        }
}

}  // namespace
}  // namespace tqr
