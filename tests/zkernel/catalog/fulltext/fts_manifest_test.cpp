// The manifest's bytes: what the writer makes of a name map, byte for byte,
// what the reader makes of them again, the clear error (with the detail text
// telling where) of every kind of damage, and the size limit.
#include "zkernel/catalog/fulltext/fts_manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace fts_manifest_test {
namespace {

using Names = std::map<std::string, uint16_t>;

std::vector<uint8_t> Bytes(std::string const& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Little-endian numbers as text.
std::string U16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string U32(uint32_t value) {
  return U16(static_cast<uint16_t>(value & 0xFFFF)) + U16(static_cast<uint16_t>(value >> 16));
}
std::string Header(uint32_t count) {
  return std::string("ZFTD\x01", 5) + U32(count);
}
std::string FileRecord(uint16_t slot, std::string const& name) {
  return std::string("\x01", 1) + U16(slot) + U32(static_cast<uint32_t>(name.size())) + name;
}
std::string const kCatalogRecord("\x02", 1);

void Fill(FtsManifestState& state, Names const& names) {
  for (auto const& [name, slot] : names) {
    state.mNames[name] = slot;
    state.mUsed.set(slot);
  }
}

Names Parsed(FtsManifestState const& state) {
  return Names(state.mNames.begin(), state.mNames.end());
}

TEST(FtsManifestBytes, TheCatalogInSlotOneHasItsShortRecord) {
  FtsManifestState state;
  Fill(state, {{"#", 1}, {"a", 2}});
  std::vector<uint8_t> const bytes = MakeFtsManifestData(state);
  EXPECT_EQ(bytes, Bytes(Header(2) + kCatalogRecord + FileRecord(2, "a")));
  EXPECT_EQ(bytes.size(), 18u);
  FtsManifestState back;
  std::string detail = "stale";
  ParseFtsManifestData(bytes, back, detail);
  EXPECT_EQ(Parsed(back), (Names{{"#", 1}, {"a", 2}}));
  EXPECT_EQ(back.mNextSlotHint, 3u);
  EXPECT_TRUE(back.mUsed.test(1) && back.mUsed.test(2) && !back.mUsed.test(3));
  EXPECT_EQ(detail, "") << "a parse clears the detail";
  EXPECT_FALSE(back.mDirty);
}

TEST(FtsManifestBytes, EveryOtherEntryHasTheLongRecord) {
  FtsManifestState state;
  Fill(state, {{"#", 3}, {"7/seg", 1}});
  EXPECT_EQ(MakeFtsManifestData(state), Bytes(Header(2) + FileRecord(3, "#") + FileRecord(1, "7/seg")));
  FtsManifestState empty;
  EXPECT_EQ(MakeFtsManifestData(empty), Bytes(Header(0)));
}

TEST(FtsManifestBytes, TheNextSlotFollowsTheHighest) {
  struct Case {
    char const* name;
    std::string bytes;
    uint16_t hint;
  };
  for (Case const& c :
       std::vector<Case>{{"empty file", "", 1},
                         {"no record", Header(0), 1},
                         {"slots 4 and 2", Header(2) + FileRecord(4, "x") + FileRecord(2, "y"), 5},
                         {"slots 1 and 65535", Header(2) + kCatalogRecord + FileRecord(65535, "z"), 1}}) {
    SCOPED_TRACE(c.name);
    FtsManifestState state;
    std::string detail;
    ParseFtsManifestData(Bytes(c.bytes), state, detail);
    EXPECT_EQ(state.mNextSlotHint, c.hint);
  }
}

struct Damage {
  char const* name;
  std::string bytes;
  uint32_t code;
  std::string detail;
  // The error's first parameter, where it names the slot or the name.
  std::string parameter;
};

std::vector<Damage> Damages() {
  std::string const two = Header(3) + kCatalogRecord + FileRecord(2, "ab");
  return {
      {"cut header", "ZFTD", ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
       "Truncated header: length=4, required=5", ""},
      {"wrong magic", "ZFTX\x01" + U32(0), ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
       "Magic mismatch at offset=0; expected ZFTD.", ""},
      {"wrong version", "ZFTD\x02" + U32(0), ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
       "Unsupported version at offset=4: actual=2, expected=1", ""},
      {"cut count", std::string("ZFTD\x01\x00\x00\x00", 8), ERR_INDEX_FTS_EMB_MANIFEST_INVALID_HEADER,
       "Truncated record count at offset=5, required=4, remaining=3", ""},
      {"too many records", Header(65536), ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY_COUNT,
       "Invalid record count=65536, maximum=65535", ""},
      {"a record missing", two, ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=2/3, offset=" + std::to_string(two.size()) +
           ": Truncated record type at offset=" + std::to_string(two.size()),
       ""},
      {"cut slot", Header(1) + "\x01\x05", ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=0/1, offset=9: Truncated slot at offset=10", ""},
      {"cut name length", Header(1) + "\x01" + U16(5) + "\x01", ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=0/1, offset=9: Truncated name length at offset=12, slot=5", ""},
      {"cut name", Header(1) + "\x01" + U16(5) + U32(10) + "abc", ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=0/1, offset=9: Truncated name at offset=16, slot=5, name length=10, remaining=3", ""},
      {"name longer than any file", Header(1) + "\x01" + U16(5) + U32(0xFFFFFFFF),
       ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=0/1, offset=9: Truncated name at offset=16, slot=5, name length=4294967295, remaining=0", ""},
      {"unknown record type", Header(1) + "\x07", ERR_INDEX_FTS_EMB_MANIFEST_INVALID_ENTRY,
       "Record=0/1, offset=9: Unknown record type=7", ""},
      {"reserved slot", Header(1) + FileRecord(0, "m"), ERR_INDEX_FTS_EMB_FILE_INVALID_INDEX,
       "Record=0/1, offset=9: Record uses reserved manifest slot=0.", "0"},
      {"slot twice", Header(2) + kCatalogRecord + FileRecord(1, "b"), ERR_INDEX_FTS_EMB_FILE_INDEX_EXIST,
       "Record=1/2, offset=10: Duplicate slot=1", "1"},
      {"name twice", Header(2) + kCatalogRecord + FileRecord(2, "#"), ERR_INDEX_FTS_EMB_FILE_EXIST,
       "Record=1/2, offset=10: Duplicate name=#, slot=2", "#"},
      {"bytes after the records", Header(0) + "x", ERR_INDEX_FTS_MANIFEST_TRAILING_DATA,
       "Trailing data: parsed=9, length=10, records=0", ""},
  };
}

class FtsManifestDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FtsManifestDamage, IsRefusedWithItsCodeAndDetail) {
  Damage const& d = GetParam();
  FtsManifestState state;
  std::string detail;
  try {
    ParseFtsManifestData(Bytes(d.bytes), state, detail);
    ADD_FAILURE() << "damage taken for a manifest";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), d.code);
    if (!d.parameter.empty()) {
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), d.parameter);
    }
  }
  EXPECT_EQ(detail, d.detail);
  EXPECT_FALSE(state.mLoaded);
}

INSTANTIATE_TEST_SUITE_P(Manifests, FtsManifestDamage, ::testing::ValuesIn(Damages()),
                         [](::testing::TestParamInfo<Damage> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

TEST(FtsManifestBytes, AtMostSixteenMebibytes) {
  // One record whose name fills the rest: 9 + 7 + n bytes.
  std::string const name(kFtsManifestMaxBytes - 16, 'n');
  FtsManifestState state;
  Fill(state, {{name, 2}});
  std::vector<uint8_t> const bytes = MakeFtsManifestData(state);
  EXPECT_EQ(bytes.size(), kFtsManifestMaxBytes);
  FtsManifestState back;
  std::string detail;
  ParseFtsManifestData(bytes, back, detail);
  EXPECT_EQ(back.mNames.size(), 1u);
  state.mNames.clear();
  state.mNames[name + "+"] = 2;
  EXPECT_EQ(test::ErrorOf([&] { MakeFtsManifestData(state); }), ERR_INDEX_FTS_EMB_MANIFEST_TOO_LARGE);
}

}  // namespace
}  // namespace fts_manifest_test
}  // namespace tqr
