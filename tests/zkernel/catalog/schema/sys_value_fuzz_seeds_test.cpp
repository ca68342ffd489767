// Hostile inputs for the system-table value fuzz entry, so every test run
// exercises it: numbers of every wrong size, odd and over-long texts, and
// values with no bytes at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/schema/sys_value_fuzz_entry.h"

namespace tqr {
namespace {

constexpr uint8_t kLong = 0;
constexpr uint8_t kByte = 1;
constexpr uint8_t kVarChar = 2;
constexpr uint8_t kText = 3;
constexpr uint8_t kObjectPtr = 4;
constexpr uint8_t kBigNumbers = 0x08;
constexpr uint8_t kBigText = 0x10;
constexpr uint8_t kNoBytes = 0x40;

TEST(SysValueFuzzSeeds, EveryHostileInputEndsInAValueOrAnError) {
  struct Seed {
    char const* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Seed> const seeds = {
      {"empty input", {}},
      {"long of three bytes", {kLong, 0, 1, 2, 3}},
      {"long of five bytes", {kLong, 0, 1, 2, 3, 4, 5}},
      {"long, big-endian, negative", {kLong | kBigNumbers, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"byte of two bytes", {kByte, 0, 7, 8}},
      {"byte without bytes", {kByte | kNoBytes, 0}},
      {"object pointer at the top", {kObjectPtr, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"varchar of odd size", {kVarChar, 4, 'a', 0, 'b'}},
      {"varchar longer than its column", {kVarChar, 1, 'a', 0, 'b', 0}},
      {"varchar of zero length, empty", {kVarChar, 0}},
      {"varchar with no bytes", {kVarChar | kNoBytes, 3}},
      {"text, big-endian, unpaired surrogate", {kText | kBigText, 0, 0xD8, 0x00}},
      {"kind number past the five kinds", {7, 0, 1, 2, 3, 4}},
  };
  for (Seed const& seed : seeds) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(fuzz::FuzzSysValue(seed.bytes.data(), seed.bytes.size()), 0);
  }
}

}  // namespace
}  // namespace tqr
