// The readers of the older VarChar and VarBinary column layouts, over files
// the tests write byte by byte in either byte order.
#include "zkernel/catalog/fields/varchar_conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/swapped_volume.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace varchar_conversion_test {
namespace {

using test::ErrorOf;

using Bytes = std::vector<uint8_t>;
using Records = std::vector<std::pair<uint32_t, std::string>>;

class OldColumnReaders : public ::testing::TestWithParam<bool> {
 protected:
  bool BigEndian() const { return (std::endian::native == std::endian::big) != GetParam(); }

  void Put16(Bytes& bytes, size_t at, uint32_t value) const {
    bytes[at] = static_cast<uint8_t>(BigEndian() ? value >> 8 : value);
    bytes[at + 1] = static_cast<uint8_t>(BigEndian() ? value : value >> 8);
  }
  void Put32(Bytes& bytes, size_t at, uint32_t value) const {
    for (size_t i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<uint8_t>(value >> (BigEndian() ? 24 - 8 * i : 8 * i));
  }

  // A file of the older VarChar layout: `pages` physical pages after the
  // 4096-byte header, the inventory in page 1.
  static Bytes VarCharFile(uint32_t pages) { return Bytes(4096 + size_t{pages} * 8192, 0); }
  // Page p: the boundaries (b[0] first) and bytes 'a', 'b', ... as data.
  void PutPage(Bytes& file, uint32_t physical, std::vector<uint32_t> const& boundaries) const {
    size_t const page = 4096 + size_t{physical - 1} * 8192;
    for (uint32_t at = 0; at < boundaries.back() && at < 8188; ++at)
      file[page + at] = static_cast<uint8_t>('a' + (physical * 7 + at) % 26);
    // The table last: damaged boundaries may name bytes under it.
    Put16(file, page + 8190, static_cast<uint32_t>(boundaries.size() - 1));
    for (size_t i = 0; i < boundaries.size(); ++i) Put16(file, page + 8188 - 2 * i, boundaries[i]);
  }
  void PutInventory(Bytes& file, std::vector<uint32_t> const& physical) const {
    for (size_t k = 0; k < physical.size(); ++k) Put32(file, 4096 + 4 * k, physical[k]);
  }

  // The records the reader gives for the file, or the error's code.
  std::pair<Records, uint32_t> Read(Bytes const& bytes, bool varBinary, uint32_t limit) {
    test::SwappedVolume volume(GetParam());
    smart_ptr<LogicalFile_Imp> file(new LogicalFile_Imp(volume.File(), 1));
    file->Create();
    // The bytes as they lie: numbers were put in the volume's order above.
    if (!bytes.empty())
      file->Write(reinterpret_cast<char const*>(bytes.data()), 0, static_cast<uint32_t>(bytes.size()));
    Records records;
    OldRecordSink const sink = [&](uint32_t recID, char const* data, uint32_t length) {
      records.emplace_back(recID, std::string(data, length));
    };
    uint32_t const code = ErrorOf([&] {
      uint32_t const count =
          varBinary ? ReadOldVarBinaryItems(*file, limit, sink) : ReadOldVarCharRecords(*file, limit, sink);
      EXPECT_EQ(count, records.size());
    });
    file->Close();
    return {records, code};
  }

  // The bytes 'a', 'b', ... that PutPage writes from `from` to `to`.
  static std::string PageBytes(uint32_t physical, uint32_t from, uint32_t to) {
    std::string text;
    for (uint32_t at = from; at < to; ++at) text += static_cast<char>('a' + (physical * 7 + at) % 26);
    return text;
  }
};

TEST_P(OldColumnReaders, VarCharRecordsAreNumberedInLogicalPageOrder) {
  Bytes file = VarCharFile(3);
  PutPage(file, 3, {0, 5, 5, 12});
  PutPage(file, 2, {0, 4000});
  PutInventory(file, {3, 2});
  auto const [records, code] = Read(file, false, 4088);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(
      records,
      (Records{{1, PageBytes(3, 0, 5)}, {2, ""}, {3, PageBytes(3, 5, 12)}, {4, PageBytes(2, 0, 4000)}}));
  EXPECT_EQ(Read({}, false, 4088), (std::pair<Records, uint32_t>{{}, 0})) << "an empty file holds no records";
}

TEST_P(OldColumnReaders, ADamagedVarCharFileIsRefused) {
  struct Case {
    char const* name;
    std::vector<uint32_t> boundaries;
    std::vector<uint32_t> inventory;
    uint32_t limit;
  };
  std::vector<uint32_t> full(2048, 2);
  for (Case const& c : {Case{"falling boundaries", {0, 9, 4}, {2}, 4088},
                        Case{"records over the boundary table", {0, 8187}, {2}, 9000},
                        Case{"a record over the limit", {0, 10, 30}, {2}, 19},
                        Case{"a page beyond the file", {0, 3}, {2, 3}, 4088},
                        Case{"the inventory's own page", {0, 3}, {1}, 4088},
                        Case{"an inventory without an end", {0, 3}, full, 4088}}) {
    SCOPED_TRACE(c.name);
    Bytes file = VarCharFile(2);
    PutPage(file, 2, c.boundaries);
    PutInventory(file, c.inventory);
    auto const [records, code] = Read(file, false, c.limit);
    EXPECT_EQ(code, ERR_INTERNAL_VARCHAR_CORRUPTED);
  }
  Bytes file = VarCharFile(2);
  PutInventory(file, {2});
  Put16(file, 4096 + 8192 + 8190, 4095);
  EXPECT_EQ(Read(file, false, 4088).second, ERR_INTERNAL_VARCHAR_CORRUPTED) << "a count past the page";
}

TEST_P(OldColumnReaders, VarBinaryItemsAreReadAtTheirFixedPlaces) {
  // Maximal length 10: items of 12 bytes at 0, 12 and 24.
  Bytes file(36, 0);
  std::vector<std::string> const values{"abc", "", "0123456789"};
  for (size_t k = 0; k < values.size(); ++k) {
    Put16(file, 12 * k, static_cast<uint32_t>(values[k].size()));
    for (size_t i = 0; i < values[k].size(); ++i) file[12 * k + 2 + i] = static_cast<uint8_t>(values[k][i]);
  }
  auto const [records, code] = Read(file, true, 10);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(records, (Records{{1, "abc"}, {2, ""}, {3, "0123456789"}}));

  Bytes longer = file;
  Put16(longer, 12, 11);
  EXPECT_EQ(Read(longer, true, 10).second, ERR_INTERNAL_VARCHAR_CORRUPTED) << "a length above the column's";
  Bytes cut(file.begin(), file.begin() + 30);
  EXPECT_EQ(Read(cut, true, 10).second, ERR_INTERNAL_VARCHAR_CORRUPTED) << "bytes past the file's end";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OldColumnReaders, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace varchar_conversion_test
}  // namespace tqr
