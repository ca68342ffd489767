// Hostile column files and null maps for the column file fuzz entry, so that
// every test run exercises it: empty and short files, lengths past their
// item, text without an end, in both byte orders and every item layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/columns/column_file_fuzz_entry.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Input(uint8_t mode, Bytes const& column, Bytes const& nullMap) {
  Bytes bytes{mode, static_cast<uint8_t>(nullMap.size())};
  bytes.insert(bytes.end(), column.begin(), column.end());
  bytes.insert(bytes.end(), nullMap.begin(), nullMap.end());
  return bytes;
}

TEST(ColumnFileFuzzEntry, HostileColumnFilesAreReadOrRefused) {
  std::vector<Bytes> const columns = {
      {}, {1}, Bytes(7, 0xFF), Bytes(12, 0xFF), Bytes(24, 0), Bytes(40, 0x41)};
  std::vector<Bytes> const nullMaps = {{}, {0xFF}, {0x00, 0x80, 0xFF}};
  for (uint8_t mode = 0; mode < 16; ++mode)
    for (Bytes const& column : columns)
      for (Bytes const& nullMap : nullMaps) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", column " + std::to_string(column.size()) +
                     " bytes, null map " + std::to_string(nullMap.size()) + " bytes");
        Bytes const input = Input(mode, column, nullMap);
        EXPECT_EQ(fuzz::FuzzColumnFile(input.data(), input.size()), 0);
      }
  EXPECT_EQ(fuzz::FuzzColumnFile(nullptr, 0), 0);
}

}  // namespace
}  // namespace tqr
