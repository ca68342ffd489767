// Hostile inputs for the full-text fuzz entries, so that every test run
// exercises them: cut, padded, repeated and self-contradicting catalogs and
// manifests, which must be refused with the kernel's own errors or read and
// written back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/fulltext/fulltext_fuzz_entry.h"

namespace tqr {
namespace fts_fuzz_seeds_test {
namespace {

std::string U16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string U32(uint32_t value) {
  return U16(static_cast<uint16_t>(value & 0xFFFF)) + U16(static_cast<uint16_t>(value >> 16));
}
std::string Str(std::string const& text) {
  return U32(static_cast<uint32_t>(text.size())) + text;
}
std::string Definition(uint64_t id, std::string const& name, std::vector<uint16_t> const& fields) {
  std::string out = U32(static_cast<uint32_t>(id)) + U32(static_cast<uint32_t>(id >> 32)) +
                    std::string(1, 0) + Str(name) + Str("icu") + Str("root") +
                    U32(static_cast<uint32_t>(fields.size()));
  for (uint16_t field : fields) out += U16(field);
  return out;
}

int RunEntry(int (*entry)(uint8_t const*, size_t), std::string const& input) {
  return entry(reinterpret_cast<uint8_t const*>(input.data()), input.size());
}

TEST(FtsFuzzSeeds, CatalogsAreReadBackOrRefused) {
  std::string const header = std::string("ZFTC\x01", 5);
  std::string const two = header + U32(2) + Definition(9, "b", {2}) + Definition(3, "a", {1, 7});
  std::vector<std::string> seeds = {
      "",
      "ZFTC",
      header,
      header + U32(0),
      two,
      two + "x",
      two.substr(0, two.size() - 1),
      header + U32(0xFFFFFFFF) + Definition(1, "a", {1}),
      header + U32(1) + U32(1) + U32(0) + std::string(1, 0) + U32(0xFFFFFFFF),
      header + U32(2) + Definition(1, "\xC3\xA9", {1}) + Definition(2, "\xC3\x89", {2}),
      header + U32(2) + Definition(1, "\xFF\xFE", {1}) + Definition(2, "\xFE\xFF", {2}),
      header + U32(1) + Definition(0xFFFFFFFFFFFFFFFFull, "max", {0xFFFF}),
  };
  for (size_t cut = 0; cut < two.size(); cut += 3) seeds.push_back(two.substr(0, cut));
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RunEntry(fuzz::FuzzFtsCatalog, seeds[i]), 0);
  }
}

TEST(FtsFuzzSeeds, ManifestsAreReadBackOrRefused) {
  std::string const header = std::string("ZFTD\x01", 5);
  std::string const file = std::string("\x01", 1) + U16(2) + Str("1/seg");
  std::string const records =
      header + U32(3) + std::string("\x02", 1) + file + std::string("\x01", 1) + U16(65535) + Str("#");
  std::vector<std::string> seeds = {
      "",
      "ZFTD",
      header,
      header + U32(0),
      records,
      records + "tail",
      header + U32(65535),
      header + U32(65536),
      header + U32(1) + std::string("\x01", 1) + U16(0) + Str("zero"),
      header + U32(2) + file + file,
      header + U32(1) + std::string("\x01", 1) + U16(5) + U32(0xFFFFFFFF),
      header + U32(1) + std::string("\x09", 1),
      header + U32(2) + std::string("\x01", 1) + U16(1) + Str("#") + std::string("\x02", 1),
  };
  for (size_t cut = 0; cut < records.size(); ++cut) seeds.push_back(records.substr(0, cut));
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RunEntry(fuzz::FuzzFtsManifest, seeds[i]), 0);
  }
}

}  // namespace
}  // namespace fts_fuzz_seeds_test
}  // namespace tqr
