#include "zkernel/catalog/schema/sys_value_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys_schema_fixture.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace sys_value_layout_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr SysColumn kLong{u"L", ESysColumnKind::kLong, 0, 0, 0, nullptr};
constexpr SysColumn kByte{u"B", ESysColumnKind::kByte, 0, 0, 0, nullptr};
constexpr SysColumn kPtr{u"P", ESysColumnKind::kObjectPtr, 0, 0, 2, u"t"};
constexpr SysColumn kVarChar{u"V", ESysColumnKind::kVarChar, 3, 1, 0, nullptr};
constexpr SysColumn kText{u"T", ESysColumnKind::kText, 256, 1, 0, nullptr};

constexpr SysByteOrder kLittle{false, false};
constexpr SysByteOrder kBig{true, true};

TEST(SysValueLayout, ByteOrderAndEncodingFollowTheVolumeAndTheMachine) {
  struct Case {
    bool needSwap;
    bool machineBig;
    bool numbersBig;
    bool textBig;
  } const cases[] = {
      {false, false, false, false},
      {true, false, true, true},
      {false, true, true, true},
      // A big-endian machine on a little-endian volume still writes "UTF-16BE".
      {true, true, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string("needSwap ") + (c.needSwap ? "1" : "0") + " machineBig " +
                 (c.machineBig ? "1" : "0"));
    SysByteOrder order = SysByteOrderFor(c.needSwap, c.machineBig);
    EXPECT_EQ(order.numbersBigEndian, c.numbersBig);
    EXPECT_EQ(order.textBigEndian, c.textBig);
  }
  EXPECT_EQ(std::u16string(SystemTableEncoding(false)), u"UTF-16");
  EXPECT_EQ(std::u16string(SystemTableEncoding(true)), u"UTF-16BE");
}

TEST(SysValueLayout, ValuesHaveTheirBytesInBothOrders) {
  struct Case {
    char const* name;
    SysColumn column;
    SysValue value;
    Bytes little;
    Bytes big;
  } const cases[] = {
      {"Long -139", kLong, int64_t{-139}, {0x75, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x75}},
      {"Long max", kLong, int64_t{0x7FFFFFFF}, {0xFF, 0xFF, 0xFF, 0x7F}, {0x7F, 0xFF, 0xFF, 0xFF}},
      {"Byte", kByte, int64_t{24}, {0x18}, {0x18}},
      {"ObjectPtr", kPtr, int64_t{0x01020304}, {0x04, 0x03, 0x02, 0x01}, {0x01, 0x02, 0x03, 0x04}},
      {"ObjectPtr none", kPtr, int64_t{0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"VarChar",
       kVarChar,
       std::u16string(u"-1\u00e9"),
       {0x2D, 0, 0x31, 0, 0xE9, 0},
       {0, 0x2D, 0, 0x31, 0, 0xE9}},
      {"VarChar empty", kVarChar, std::u16string(), {}, {}},
      {"Text surrogates",
       kText,
       std::u16string(u"\U0001F600"),
       {0x3D, 0xD8, 0x00, 0xDE},
       {0xD8, 0x3D, 0xDE, 0x00}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool big : {false, true}) {
      SCOPED_TRACE(big ? "big-endian" : "little-endian");
      SysByteOrder order = big ? kBig : kLittle;
      std::optional<Bytes> bytes = EncodeSysValue(c.column, c.value, order);
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(*bytes, big ? c.big : c.little);
      EXPECT_EQ(DecodeSysValue(c.column, std::span<uint8_t const>(*bytes), order), c.value);
    }
  }
}

TEST(SysValueLayout, NullTextsHaveNoBytes) {
  EXPECT_FALSE(EncodeSysValue(kVarChar, std::monostate{}, kLittle).has_value());
  EXPECT_FALSE(EncodeSysValue(kText, std::monostate{}, kBig).has_value());
  EXPECT_EQ(DecodeSysValue(kText, std::nullopt, kLittle), SysValue(std::monostate{}));
}

TEST(SysValueLayout, ValuesAColumnCannotHoldAreRefused) {
  struct Case {
    char const* name;
    SysColumn column;
    SysValue value;
  } const cases[] = {
      {"Long too large", kLong, int64_t{0x80000000LL}},
      {"Byte negative", kByte, int64_t{-1}},
      {"Byte too large", kByte, int64_t{256}},
      {"ObjectPtr too large", kPtr, int64_t{0x100000000LL}},
      {"null Long", kLong, std::monostate{}},
      {"text in a number", kLong, std::u16string(u"1")},
      {"number in a text", kVarChar, int64_t{1}},
      {"VarChar too long", kVarChar, std::u16string(u"abcd")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EncodeSysValue(c.column, c.value, kLittle);
      ADD_FAILURE() << "accepted";
    } catch (xInternalError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INTERNAL_INVALID_PARAMETER});
    }
  }
}

TEST(SysValueLayout, DamagedBytesGiveATypedError) {
  struct Case {
    char const* name;
    SysColumn column;
    std::optional<Bytes> bytes;
  } const cases[] = {
      {"Long short", kLong, Bytes{1, 2, 3}},
      {"Long null", kLong, std::nullopt},
      {"Byte long", kByte, Bytes{1, 2}},
      {"ObjectPtr long", kPtr, Bytes{1, 2, 3, 4, 5}},
      {"text odd", kText, Bytes{0x41}},
      {"VarChar over its length", kVarChar, Bytes{0x41, 0, 0x41, 0, 0x41, 0, 0x41, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::span<uint8_t const>> view;
    if (c.bytes) view = std::span<uint8_t const>(*c.bytes);
    try {
      DecodeSysValue(c.column, view, kBig);
      ADD_FAILURE() << "accepted";
    } catch (xInternalError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INTERNAL_DATA_CORRUPTED});
    }
  }
}

Bytes Utf16(std::u16string const& text, bool big) {
  Bytes bytes;
  for (char16_t unit : text) {
    uint8_t high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit);
    bytes.insert(bytes.end(),
                 big ? std::initializer_list<uint8_t>{high, low} : std::initializer_list<uint8_t>{low, high});
  }
  return bytes;
}

// A new database's two tables, byte for byte, on a volume of each byte order
// of a little-endian machine.
TEST(SysValueLayout, NewDatabaseTablesHoldTheirBytes) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped volume" : "native volume");
    testing::SysTables tables(swapped, false);
    auto schema = tables.MakeSchema();
    schema->Create();
    ASSERT_EQ(schema->AddObject(ESchemaKind::kDatabase, 0), 1u);
    auto n = [&](Bytes little) { return swapped ? Bytes(little.rbegin(), little.rend()) : little; };

    EXPECT_EQ(tables.description.encodings.back(), swapped ? u"UTF-16BE" : u"UTF-16");
    EXPECT_EQ(tables.item.encodings.back(), swapped ? u"UTF-16BE" : u"UTF-16");
    // Record 1: the kind row "Database", ID -1, no parent.
    EXPECT_EQ(tables.description.RawValue(1, SysItemDescription::kKind), n({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(tables.description.RawValue(1, SysItemDescription::kColumnName), Utf16(u"Database", swapped));
    EXPECT_EQ(tables.description.RawValue(1, SysItemDescription::kColumnType), Bytes{0});
    EXPECT_EQ(tables.description.RawValue(1, SysItemDescription::kParentPtr), n({0, 0, 0, 0}));
    // Record 57: "DbSchemaChangesCounter", ID -139, LLong, below record 1.
    EXPECT_EQ(tables.description.RawValue(57, SysItemDescription::kKind), n({0x75, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(tables.description.RawValue(57, SysItemDescription::kColumnName),
              Utf16(u"DbSchemaChangesCounter", swapped));
    EXPECT_EQ(tables.description.RawValue(57, SysItemDescription::kColumnType), Bytes{10});
    EXPECT_EQ(tables.description.RawValue(57, SysItemDescription::kParentPtr), n({1, 0, 0, 0}));
    // Record 201: "UDF_AggrFuncDesc", ID -2212 (0xFFFFF75C), VarChar, below record 22.
    EXPECT_EQ(tables.description.RawValue(201, SysItemDescription::kKind), n({0x5C, 0xF7, 0xFF, 0xFF}));
    EXPECT_EQ(tables.description.RawValue(201, SysItemDescription::kColumnType), Bytes{20});
    EXPECT_EQ(tables.description.RawValue(201, SysItemDescription::kParentPtr), n({22, 0, 0, 0}));

    // "sysItem" record 1: the database's object record; record 2: its
    // change counter, "1" after the one change of its creation.
    EXPECT_EQ(tables.item.RawValue(1, SysItem::kItemDescrPtr), n({1, 0, 0, 0}));
    EXPECT_FALSE(tables.item.RawValue(1, SysItem::kValue).has_value());
    EXPECT_FALSE(tables.item.RawValue(1, SysItem::kTextValue).has_value());
    EXPECT_EQ(tables.item.RawValue(1, SysItem::kParentPtr), n({0, 0, 0, 0}));
    EXPECT_EQ(tables.item.RawValue(2, SysItem::kItemDescrPtr), n({57, 0, 0, 0}));
    EXPECT_EQ(tables.item.RawValue(2, SysItem::kValue), Utf16(u"1", swapped));
    EXPECT_FALSE(tables.item.RawValue(2, SysItem::kTextValue).has_value());
    EXPECT_EQ(tables.item.RawValue(2, SysItem::kParentPtr), n({1, 0, 0, 0}));
    EXPECT_EQ(tables.item.get_RecordCount(), 2u);
  }
}

}  // namespace
}  // namespace sys_value_layout_test
}  // namespace tqr
