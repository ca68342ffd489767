// Hostile first volumes for the fuzz entry of the database header and the
// version probes, so every test run exercises them: cut, early-format,
// swapped and out-of-range headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/storage/database_header_fuzz_entry.h"
#include "support/temp_folder.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

void Store16(uint8_t* at, uint16_t value, bool swapped) {
  at[swapped ? 1 : 0] = static_cast<uint8_t>(value);
  at[swapped ? 0 : 1] = static_cast<uint8_t>(value >> 8);
}

// A volume of one 4096-byte segment with a database header of these fields.
Bytes Volume(bool swapped, uint16_t version, uint16_t mode, uint16_t keyLength, size_t length = 3 * 4096) {
  Bytes bytes(length, 0);
  if (swapped) bytes[0] = bytes[1] = 0xFF;
  uint32_t const fields[4] = {4096, 1, 1, 2};
  for (int f = 0; f < 4; ++f)
    for (int b = 0; b < 4; ++b)
      bytes[4 + 4 * f + b] = static_cast<uint8_t>(fields[f] >> (swapped ? 24 - 8 * b : 8 * b));
  if (length < 1104) return bytes;
  std::memcpy(bytes.data() + 1024, "ZARQ", 4);
  uint16_t const header[6] = {32, version, 1, mode, static_cast<uint16_t>(keyLength ? 1 : 0), keyLength};
  for (int f = 0; f < 6; ++f) Store16(bytes.data() + 1028 + 2 * f, header[f], swapped);
  std::memset(bytes.data() + 1040, 'k', 64);
  return bytes;
}

TEST(DatabaseHeaderFuzzEntry, SurvivesHostileVolumes) {
  Bytes early(4096, 0);
  early[4] = 0x90;  // version 400 in bytes 4 and 5
  early[5] = 0x01;
  Bytes flagWithoutText = Volume(false, 800, 4, 0);
  Store16(flagWithoutText.data() + 1036, 1, false);
  std::vector<Bytes> const seeds = {
      {},
      Bytes(7, 0xFF),
      early,
      Volume(false, 800, 4, 0),
      Volume(true, 800, 7, 16),
      Volume(false, 800, 0, 0),
      Volume(true, 0xFFFF, 0xFFFF, 0xFFFF),
      Volume(false, 0, 9, 65),
      Volume(false, 511, 1, 64),
      Volume(false, 800, 4, 8, 1103),
      Volume(false, 800, 4, 8, 1104),
      flagWithoutText,
  };
  test::TempFolder folder;
  std::string const path = folder / "probed.zdb";
  for (size_t i = 0; i < seeds.size(); ++i)
    EXPECT_EQ(fuzz::FuzzDatabaseHeader(seeds[i].data(), seeds[i].size(), path.c_str()), 0) << "seed " << i;
}

}  // namespace
}  // namespace tqr
