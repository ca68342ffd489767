// Hostile record bitmaps for the table bitmap fuzz entry, so every test run
// exercises it: short files, counts that disagree with the bits, counts at
// the 32-bit limit, in both byte orders.
#include <gtest/gtest.h>

#include <vector>

#include "fuzz/storage/table_bitmap_fuzz_entry.h"
#include "zkernel/storage/volumes/byte_order.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

// The order byte, then a header of two counts and the bit bytes.
Bytes Bitmap(bool swapped, uint32_t live, uint32_t physical, Bytes const& bits) {
  Bytes bytes(17, 0);
  bytes[0] = swapped ? 1 : 0;
  StoreOrdered(bytes.data() + 1, live, swapped);
  StoreOrdered(bytes.data() + 5, physical, swapped);
  bytes.insert(bytes.end(), bits.begin(), bits.end());
  return bytes;
}

TEST(TableBitmapFuzzEntry, HostileBitmapsAreReadOrRefused) {
  for (bool swapped : {false, true}) {
    std::vector<Bytes> const seeds = {
        {},
        Bytes(1, swapped),
        Bytes(9, 0xFF),
        Bitmap(swapped, 0, 0, {}),
        Bitmap(swapped, 3, 10, {0x05, 0x02}),
        Bitmap(swapped, 9, 2, {0xFF}),
        Bitmap(swapped, 1, 8, {0xFF}),
        Bitmap(swapped, 0, 0xFFFFFFFF, {}),
        Bitmap(swapped, 0xFFFFFFFF, 0xFFFFFFFF, {0xFF}),
        Bitmap(swapped, 0xFFFFFFFE, 0xFFFFFFFF, Bytes(64, 0xFF)),
        Bitmap(swapped, 2, 4000, Bytes(8, 0)),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
      EXPECT_EQ(fuzz::FuzzTableBitmap(seeds[i].data(), seeds[i].size()), 0)
          << "seed " << i << (swapped ? " swapped" : " native");
  }
}

}  // namespace
}  // namespace tqr
