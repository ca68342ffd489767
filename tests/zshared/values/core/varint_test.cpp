// Variable-length integers: exact encodings, round trips, truncated input.
#include "zshared/values/core/varint.h"

#include <gtest/gtest.h>

#include <vector>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace varint_test {
namespace {

TEST(VarInt, Encodings) {
  const std::pair<uint64_t, std::vector<uint8_t>> cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x100000000ull, {0x90, 0x80, 0x80, 0x80, 0x00}},
      {(1ull << 56) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {~0ull, std::vector<uint8_t>(9, 0xFF)},
      {1ull << 56, {0x80, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
  };
  for (const auto& [value, bytes] : cases) {
    uint8_t buffer[9];
    const int n = PutVarInt64(buffer, value);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + n), bytes) << value;
    uint64_t back = 0;
    EXPECT_EQ(GetVarInt64(bytes.data(), &back), bytes.size()) << value;
    EXPECT_EQ(back, value);
    uint64_t checked = 0;
    EXPECT_EQ(GetVarInt64(bytes.data(), bytes.data() + bytes.size(), &checked), bytes.size());
    EXPECT_EQ(checked, value);
  }
}

TEST(VarInt, ThirtyTwoBitReaderSaturates) {
  const uint8_t big[] = {0x90, 0x80, 0x80, 0x80, 0x00};
  uint32_t value = 0;
  EXPECT_EQ(GetVarInt32_(big, &value), 5);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  const uint8_t small[] = {0x81, 0x00};
  EXPECT_EQ(GetVarInt32_(small, small + 2, &value), 2);
  EXPECT_EQ(value, 128u);
}

TEST(VarInt, CheckedReadersRefuseTruncatedIntegers) {
  const uint8_t truncated[] = {0x81, 0x80};
  uint64_t value64 = 0;
  uint32_t value32 = 0;
  EXPECT_THROW(GetVarInt64(truncated, truncated + 2, &value64), xValueError);
  EXPECT_THROW(GetVarInt32_(truncated, truncated + 2, &value32), xValueError);
  EXPECT_THROW(GetVarInt64(truncated, truncated, &value64), xValueError);
}

}  // namespace
}  // namespace varint_test
}  // namespace tqr
