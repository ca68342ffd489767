// Numbers in a volume's byte order: each width reads and writes the bytes
// of its order, whatever the machine's, and nothing past its width.
#include "zkernel/storage/volumes/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace tqr {
namespace byte_order_test {
namespace {

struct OrderCase {
  char const* name;
  bool bigEndian;
  std::array<uint8_t, 8> bytes;  // 0x0102030405060708 in the order
};

OrderCase const kOrders[] = {
    {"little-endian", false, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
    {"big-endian", true, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
};

TEST(ByteOrder, EachWidthReadsAndWritesTheBytesOfItsOrder) {
  for (OrderCase const& order : kOrders) {
    SCOPED_TRACE(order.name);
    // The low bytes of the number: the first ones in little-endian order,
    // the last ones in big-endian order.
    uint8_t const* low2 = order.bigEndian ? order.bytes.data() + 6 : order.bytes.data();
    uint8_t const* low4 = order.bigEndian ? order.bytes.data() + 4 : order.bytes.data();
    EXPECT_EQ(LoadOrdered<uint64_t>(order.bytes.data(), order.bigEndian), 0x0102030405060708ull);
    EXPECT_EQ(LoadOrdered<uint32_t>(low4, order.bigEndian), 0x05060708u);
    EXPECT_EQ(LoadOrdered<uint16_t>(low2, order.bigEndian), 0x0708u);
    EXPECT_EQ(Load32(reinterpret_cast<char const*>(low4), order.bigEndian), 0x05060708u);
    EXPECT_EQ(Load16(reinterpret_cast<char const*>(low2), order.bigEndian), 0x0708u);

    std::array<uint8_t, 10> out{};
    out.fill(0xEE);
    StoreOrdered(out.data() + 1, uint64_t{0x0102030405060708ull}, order.bigEndian);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[9], 0xEE);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(out[i + 1], order.bytes[i]) << "byte " << i;

    std::array<uint8_t, 6> narrow{};
    narrow.fill(0xEE);
    Store32(reinterpret_cast<char*>(narrow.data() + 1), 0x05060708u, order.bigEndian);
    EXPECT_EQ(narrow[0], 0xEE);
    EXPECT_EQ(narrow[5], 0xEE);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(narrow[i + 1], low4[i]) << "byte " << i;
    Store16(reinterpret_cast<char*>(narrow.data() + 1), 0x0708u, order.bigEndian);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(narrow[i + 1], low2[i]) << "byte " << i;
  }
}

TEST(ByteOrder, AnUnalignedNumberReadsBackAsWritten) {
  uint64_t const values[] = {0, 1, 0x80, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull, 0x00FF00FF00FF00FFull};
  for (bool const bigEndian : {false, true}) {
    for (uint64_t const value : values) {
      SCOPED_TRACE(testing::Message() << (bigEndian ? "big-endian " : "little-endian ") << value);
      std::array<uint8_t, 16> buffer{};
      for (size_t offset = 0; offset < 8; ++offset) {
        StoreOrdered(buffer.data() + offset, value, bigEndian);
        EXPECT_EQ(LoadOrdered<uint64_t>(buffer.data() + offset, bigEndian), value);
        StoreOrdered(buffer.data() + offset, static_cast<uint32_t>(value), bigEndian);
        EXPECT_EQ(LoadOrdered<uint32_t>(buffer.data() + offset, bigEndian), static_cast<uint32_t>(value));
        StoreOrdered(buffer.data() + offset, static_cast<uint16_t>(value), bigEndian);
        EXPECT_EQ(LoadOrdered<uint16_t>(buffer.data() + offset, bigEndian), static_cast<uint16_t>(value));
      }
    }
  }
}

}  // namespace
}  // namespace byte_order_test
}  // namespace tqr
