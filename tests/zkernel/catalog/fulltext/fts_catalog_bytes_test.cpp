// The full-text catalog's bytes, written byte for byte as the layout says
// and sorted by name; the clear error of every kind of damage and of every
// list it may not hold; and the names the indexes use in the store.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/fts_table.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using Definition = FtsCatalog::Definition;

std::vector<uint8_t> Bytes(std::string const& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}
std::string U16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string U32(uint32_t value) {
  return U16(static_cast<uint16_t>(value & 0xFFFF)) + U16(static_cast<uint16_t>(value >> 16));
}
std::string U64(uint64_t value) {
  return U32(static_cast<uint32_t>(value)) + U32(static_cast<uint32_t>(value >> 32));
}
std::string Str(std::string const& text) {
  return U32(static_cast<uint32_t>(text.size())) + text;
}
std::string Header(uint32_t count) {
  return std::string("ZFTC\x01", 5) + U32(count);
}
// One definition's bytes, with the flag byte as given.
std::string Entry(uint64_t id, char flag, std::string const& name, std::string const& analyzer,
                  std::string const& language, std::vector<uint16_t> const& fields) {
  std::string out = U64(id) + std::string(1, flag) + Str(name) + Str(analyzer) + Str(language) +
                    U32(static_cast<uint32_t>(fields.size()));
  for (uint16_t field : fields) out += U16(field);
  return out;
}

Definition Def(uint64_t id, std::string name, std::vector<uint16_t> fields, bool stale = false) {
  Definition definition;
  definition.storageId = id;
  definition.name = std::move(name);
  definition.fieldIds = std::move(fields);
  definition.needsRebuild = stale;
  return definition;
}

TEST(FtsCatalogBytes, DefinitionsAreWrittenSortedByTheirNameBytes) {
  Definition lower = Def(7, "alpha", {3, 1});
  lower.analyzer = "words";
  lower.language = "en";
  Definition upper = Def(2, "Zeta", {4}, true);
  std::vector<uint8_t> const bytes = MakeFtsCatalogData({lower, upper});
  std::string const expected =
      Header(2) + Entry(2, 1, "Zeta", "icu", "root", {4}) + Entry(7, 0, "alpha", "words", "en", {3, 1});
  EXPECT_EQ(bytes, Bytes(expected));
  EXPECT_EQ(bytes.size(), 9u + (25 + 4 + 3 + 4 + 2) + (25 + 5 + 5 + 2 + 4));
  EXPECT_EQ(ParseFtsCatalogData(bytes), (std::vector<Definition>{upper, lower}));
  EXPECT_EQ(MakeFtsCatalogData({}), Bytes(Header(0)));
  EXPECT_TRUE(ParseFtsCatalogData(Bytes(Header(0))).empty());
}

TEST(FtsCatalogBytes, ANameBeforeALongerOneItBegins) {
  std::vector<uint8_t> const bytes = MakeFtsCatalogData({Def(1, "ab", {2}), Def(2, "a", {1})});
  std::vector<Definition> const back = ParseFtsCatalogData(bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "a");
  EXPECT_EQ(back[1].name, "ab");
}

TEST(FtsCatalogBytes, NoLargerThanOneMebibyte) {
  // 9 + 25 + 3 + 4 + 2 + n bytes.
  size_t const fits = kFtsCatalogMaxBytes - 43;
  Definition definition = Def(1, std::string(fits, 'n'), {1});
  EXPECT_EQ(MakeFtsCatalogData({definition}).size(), kFtsCatalogMaxBytes);
  definition.name += "n";
  EXPECT_EQ(test::ErrorOf([&] { MakeFtsCatalogData({definition}); }), ERR_INDEX_FTS_CATALOG_TOO_LARGE);
}

struct Damage {
  char const* name;
  std::string bytes;
  uint32_t code;
  // The error's first parameter, where it has one.
  std::string parameter;
};

std::vector<Damage> Damages() {
  std::string const good = Entry(1, 0, "n", "icu", "root", {2});
  std::string const upToFields = U64(1) + std::string(1, 0) + Str("n") + Str("icu") + Str("root");
  return {
      {"four bytes", "ZFTC", ERR_INDEX_FTS_CATALOG_INVALID_HEADER, ""},
      {"wrong magic", std::string("ZFTX\x01", 5) + U32(0), ERR_INDEX_FTS_CATALOG_INVALID_HEADER, ""},
      {"version 2", std::string("ZFTC\x02", 5) + U32(0), ERR_INDEX_FTS_CATALOG_UNSUPPORTED_VERSION, ""},
      {"no count", std::string("ZFTC\x01", 5), ERR_INDEX_FTS_CATALOG_DEFINITION_COUNT, ""},
      {"cut count", std::string("ZFTC\x01\x01\x00", 7), ERR_INDEX_FTS_CATALOG_DEFINITION_COUNT, ""},
      {"cut storage id", Header(1) + "\x01\x00\x00", ERR_INDEX_FTS_INVALID_STORAGE_ID, ""},
      {"no state byte", Header(1) + U64(1), ERR_INDEX_FTS_CATALOG_INVALID_STATE, ""},
      {"state byte 2", Header(1) + U64(1) + "\x02", ERR_INDEX_FTS_CATALOG_INVALID_STATE, ""},
      {"cut name length", Header(1) + U64(1) + std::string(1, 0) + "\x01", ERR_INDEX_FTS_CATALOG_INVALID_NAME,
       ""},
      {"cut name", Header(1) + U64(1) + std::string(1, 0) + U32(5) + "ab", ERR_INDEX_FTS_CATALOG_INVALID_NAME,
       ""},
      {"cut analyzer", Header(1) + U64(1) + std::string(1, 0) + Str("n") + U32(3) + "ic",
       ERR_INDEX_FTS_CATALOG_INVALID_ANALYZER, ""},
      {"cut language", Header(1) + U64(1) + std::string(1, 0) + Str("n") + Str("icu") + U32(9),
       ERR_INDEX_FTS_INVALID_LANGUAGE, ""},
      {"cut field count", Header(1) + upToFields + "\x01", ERR_INDEX_FTS_CATALOG_FIELD_COUNT, ""},
      {"cut field id", Header(1) + upToFields + U32(2) + U16(1) + "\x02", ERR_INDEX_FTS_INVALID_FIELD_ID, ""},
      {"four billion fields", Header(1) + upToFields + U32(0xFFFFFFFF), ERR_INDEX_FTS_INVALID_FIELD_ID, ""},
      {"four billion definitions", Header(0xFFFFFFFF) + good, ERR_INDEX_FTS_INVALID_STORAGE_ID, ""},
      {"one byte more", Header(1) + good + "x", ERR_INDEX_FTS_CATALOG_TRAILING_DATA, ""},
      {"storage id 0", Header(1) + Entry(0, 0, "n", "icu", "root", {2}),
       ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION, ""},
      {"no name", Header(1) + Entry(1, 0, "", "icu", "root", {2}), ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION,
       ""},
      {"no analyzer", Header(1) + Entry(1, 0, "n", "", "root", {2}), ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION,
       ""},
      {"no language", Header(1) + Entry(1, 0, "n", "icu", "", {2}), ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION,
       ""},
      {"no field", Header(1) + Entry(1, 0, "n", "icu", "root", {}), ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION,
       ""},
      {"field id 0", Header(1) + Entry(1, 0, "n", "icu", "root", {2, 0}), ERR_INDEX_FTS_INVALID_FIELD_ID, ""},
      {"field id twice", Header(1) + Entry(1, 0, "n", "icu", "root", {3, 1, 3}),
       ERR_INDEX_FTS_CATALOG_DUPLICATE_FIELD_ID, "3"},
      {"storage id twice",
       Header(2) + Entry(4, 0, "a", "icu", "root", {1}) + Entry(4, 0, "b", "icu", "root", {2}),
       ERR_INDEX_FTS_CATALOG_DUPLICATE_STORAGE_ID, ""},
      {"names equal but for case",
       Header(2) + Entry(1, 0, "abc", "icu", "root", {1}) + Entry(2, 0, "Abc", "icu", "root", {2}),
       ERR_INDEX_FTS_CATALOG_NOT_UNIQUE_INDEX_NAME, "Abc"},
  };
}

class FtsCatalogDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FtsCatalogDamage, IsRefusedWithItsCode) {
  Damage const& d = GetParam();
  try {
    ParseFtsCatalogData(Bytes(d.bytes));
    ADD_FAILURE() << "damage taken for a catalog";
  } catch (xIndexError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), d.code);
    if (!d.parameter.empty()) {
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), d.parameter);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogs, FtsCatalogDamage, ::testing::ValuesIn(Damages()),
                         [](::testing::TestParamInfo<Damage> const& row) {
                           return test::CaseName(row.index, row.param.name);
                         });

TEST(FtsCatalogBytes, AListItMayNotHoldIsNotWritten) {
  EXPECT_EQ(test::ErrorOf([] {
              MakeFtsCatalogData({Def(1, "a", {1}), Def(1, "b", {2})});
            }),
            ERR_INDEX_FTS_CATALOG_DUPLICATE_STORAGE_ID);
  EXPECT_EQ(test::ErrorOf([] { MakeFtsCatalogData({Def(1, "a", {})}); }),
            ERR_INDEX_FTS_CATALOG_INVALID_DEFINITION);
}

// ---- the names and texts of the indexes

TEST(FtsIdentifiers, NamespacesAndFieldKeysAreDecimal) {
  EXPECT_EQ(MakeFtsStorageNamespace(1), "1");
  EXPECT_EQ(MakeFtsStorageNamespace(12), "12");
  EXPECT_EQ(MakeFtsStorageNamespace(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(test::ErrorOf([] { MakeFtsStorageNamespace(0); }), ERR_INDEX_FTS_INVALID_STORAGE_ID);
  EXPECT_EQ(MakeFtsFieldName(65535), "65535");
  EXPECT_EQ(MakeFtsFieldName(7), "7");
  EXPECT_EQ(test::ErrorOf([] { MakeFtsFieldName(0); }), ERR_INDEX_FTS_INVALID_FIELD_ID);
}

TEST(FtsIdentifiers, OnlyStringVarCharAndTextAreIndexed) {
  for (uint32_t type = 0; type < 64; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(IsFtsTextFieldType(type), type == 19 || type == 20 || type == 24);
  }
}

}  // namespace
}  // namespace tqr
