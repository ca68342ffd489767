// Storage encodings of fixed-size String columns in a database, in the
// machine's byte order and in the other one: an item holds the encoding's
// bytes, sized by the maximal length and the encoding's bytes per character
// and ended by zeros; a text longer than the maximal length is cut without
// splitting a character; the encoding survives reopening; changing it
// converts every record, or refuses before anything changes. A character an
// encoding has no form for fails the write of every text field kind instead
// of being substituted. A copy of an encoded field reads as the field does.
// A Text field's records are converted as a String column's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace string_column_encodings_test {
namespace {

constexpr uint32_t kMaxLength = 4;

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

I_Localizable& Locale(I_Field& field) {
  return *static_cast<I_Localizable*>(field.QueryInterface(kIID_Localizable));
}

std::u16string Text(I_Value const& value) {
  String const text = value.get_String(-1);
  return std::u16string(text.getBuffer(), text.getBuffer() + text.length());
}

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

std::string MachineUnits(std::u16string const& text) {
  return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}

std::string Hex(std::string const& bytes) {
  static char const kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char const c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
    text += ' ';
  }
  return text;
}

// A text as written, as it reads back (cut to the maximal length), and the
// item's bytes before the zero fill.
struct Sample {
  char const* mName;
  std::u16string mWritten;
  std::u16string mRead;
  std::string mStored;
};

struct EncodingCase {
  char const* mName;
  char const* mEncoding;  // null: none, the machine's UTF-16 units
  uint32_t mBytesPerUnit;
  std::vector<Sample> mSamples;
};

std::vector<EncodingCase> const& EncodingCases() {
  static std::vector<EncodingCase> const cases = {
      {"UTF8",
       "UTF-8",
       3,
       {{"ASCII", u"abc", u"abc", "abc"},
        {"two-byte letters", u"Gr\u00fc\u00df", u"Gr\u00fc\u00df", "Gr\xC3\xBC\xC3\x9F"},
        {"three-byte signs filling the item", u"\u20ac\u20ac\u20ac\u20ac", u"\u20ac\u20ac\u20ac\u20ac",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"too long: cut to the maximal length", u"\u20ac\u20ac\u20ac\u20ac\u20ac",
         u"\u20ac\u20ac\u20ac\u20ac", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"a surrogate pair", u"\U0001F600", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"too long: a pair at the cut is left out whole", u"abc\U0001F600", u"abc", "abc"},
        {"empty", u"", u"", ""}}},
      {"Latin1",
       "ISO-8859-1",
       1,
       {{"ASCII", u"abc", u"abc", "abc"},
        {"letters filling the item", u"Gr\u00fc\u00df", u"Gr\u00fc\u00df", "Gr\xFC\xDF"},
        {"too long: cut to the maximal length", u"\u00e4\u00f6\u00fc\u00df\u00e9",
         u"\u00e4\u00f6\u00fc\u00df", "\xE4\xF6\xFC\xDF"},
        {"empty", u"", u"", ""}}},
      {"ShiftJIS",
       "Shift_JIS",
       2,
       {{"ASCII", u"abc", u"abc", "abc"},
        {"two-byte signs", u"\u65e5\u672c", u"\u65e5\u672c", "\x93\xFA\x96\x7B"},
        {"one-byte katakana and two-byte signs", u"\uff71\u65e5", u"\uff71\u65e5", "\xB1\x93\xFA"},
        {"too long: cut to the maximal length", u"\u65e5\u672c\u65e5\u672c\u65e5",
         u"\u65e5\u672c\u65e5\u672c", "\x93\xFA\x96\x7B\x93\xFA\x96\x7B"},
        {"empty", u"", u"", ""}}},
      {"UTF16BE",
       "UTF-16BE",
       2,
       {{"ASCII", u"ab", u"ab", std::string("\0a\0b", 4)},
        {"too long: a pair at the cut is left out whole", u"abc\U0001F600", u"abc",
         std::string("\0a\0b\0c", 6)},
        {"letters filling the item", u"\u00e9\u20ac\u00fc\u00df", u"\u00e9\u20ac\u00fc\u00df",
         std::string("\0\xE9\x20\xAC\0\xFC\0\xDF", 8)},
        {"empty", u"", u"", ""}}},
      {"UTF16LE",
       "UTF-16LE",
       2,
       {{"ASCII", u"ab", u"ab", std::string("a\0b\0", 4)},
        {"letters filling the item", u"\u00e9\u20ac\u00fc\u00df", u"\u00e9\u20ac\u00fc\u00df",
         std::string("\xE9\0\xAC\x20\xFC\0\xDF\0", 8)},
        {"empty", u"", u"", ""}}},
      {"MachineUnits",
       nullptr,
       2,
       {{"ASCII", u"ab", u"ab", MachineUnits(u"ab")},
        {"letters filling the item", u"\u00e9\u20ac\u00fc\u00df", u"\u00e9\u20ac\u00fc\u00df",
         MachineUnits(u"\u00e9\u20ac\u00fc\u00df")},
        {"too long: cut to the maximal length", u"abcde", u"abcd", MachineUnits(u"abcd")},
        {"too long: a pair at the cut is left out whole", u"abc\U0001F600", u"abc", MachineUnits(u"abc")},
        {"a pair before the cut", u"ab\U0001F600c", u"ab\U0001F600", MachineUnits(u"ab\U0001F600")},
        {"empty", u"", u"", ""}}},
  };
  return cases;
}

// A database on a disk in memory, in the machine's byte order or the other.
class StringColumnEncodings : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, mDisk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("strings.zdb")));
    database->put_SegmentSize(4096);
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  smart_ptr<Database> Create() {
    mDisk.Load({});
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    return database;
  }

  smart_ptr<Database> Reopen(smart_ptr<Database>& database) {
    database->Close();
    database = MakeDatabase();
    database->Open();
    return database;
  }

  static Table& TableOf(Database& database) {
    return dynamic_cast<Table&>(*database.get_Table(String(u"t")));
  }

  static smart_ptr<I_PropertyContainer> Properties(char const* encoding, uint32_t maxLength = kMaxLength) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    if (encoding)
      properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(encoding))));
    return properties;
  }

  static uint32_t Add(Table& table, uint16_t field, std::u16string const& text) {
    table.SetBlank(kValueAccess_ForAdd);
    Ex(*table.get_Field(field))
        .get_ValueForUpdate(kValueAccess_ForAdd)
        ->put_String(text.data(), text.data() + text.size());
    return table.AddRecord();
  }

  static uint32_t AddNull(Table& table, uint16_t field) {
    table.SetBlank(kValueAccess_ForAdd);
    Ex(*table.get_Field(field)).put_IsNull(true, kValueAccess_ForAdd);
    return table.AddRecord();
  }

  static void Update(Table& table, uint16_t field, uint32_t recID, std::u16string const& text) {
    ASSERT_TRUE(table.put_RecID(recID));
    Ex(*table.get_Field(field))
        .get_ValueForUpdate(kValueAccess_ForUpdate)
        ->put_String(text.data(), text.data() + text.size());
    table.UpdateRecord();
  }

  static I_LogicalFile& Column(Table& table, uint16_t field) {
    return *Ex(*table.get_Field(field)).get_Storage()->get_DataFile();
  }

  static std::string Item(Table& table, uint16_t field, uint32_t recID, uint32_t size) {
    std::string bytes(size, '\0');
    bytes.resize(Column(table, field).Read(bytes.data(), uint64_t{recID - 1} * size, size));
    return bytes;
  }

  // Every sample reads back as it should, is found through the index, and
  // its item holds its bytes and zeros after them; the last record is NULL.
  static void ExpectSamples(Table& table, EncodingCase const& c) {
    uint32_t const itemSize = kMaxLength * c.mBytesPerUnit;
    uint32_t const records = static_cast<uint32_t>(c.mSamples.size() + 1);
    EXPECT_EQ(Column(table, 1).get_Length(), uint64_t{records} * itemSize) << "the items are sized by bytes";
    I_Field& field = *table.get_Field(1);
    for (uint32_t recID = 1; recID < records; ++recID) {
      Sample const& sample = c.mSamples[recID - 1];
      SCOPED_TRACE(sample.mName);
      ASSERT_TRUE(table.put_RecID(recID));
      ASSERT_FALSE(field.get_Value()->get_IsNull());
      EXPECT_TRUE(Text(*field.get_Value()) == sample.mRead);
      // The text, then a zero unit (or zero bytes) when it is shorter than the item.
      std::string wanted = sample.mStored;
      wanted.resize(std::min<size_t>(itemSize, wanted.size() + 2), '\0');
      EXPECT_EQ(Hex(Item(table, 1, recID, itemSize).substr(0, wanted.size())), Hex(wanted));
      if (!sample.mRead.empty()) {
        smart_ptr<I_Value> key = field.get_Value()->Clone(true);
        smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
        EXPECT_TRUE(found && found->Include(recID)) << "through the index";
      }
    }
    ASSERT_TRUE(table.put_RecID(records));
    EXPECT_TRUE(field.get_Value()->get_IsNull());
  }

  test::CrashDisk mDisk;
};

TEST_P(StringColumnEncodings, ItemsHoldTheEncodingsBytesSizedByItsWidestCharacter) {
  for (EncodingCase const& c : EncodingCases()) {
    SCOPED_TRACE(c.mName);
    smart_ptr<Database> database = Create();
    Table& table = TableOf(*database);
    table.CreateField(String(u"s"), kTypeString, kFieldFlagNullable | kFieldFlagIndexed,
                      Properties(c.mEncoding));
    for (Sample const& sample : c.mSamples) Add(table, 1, sample.mWritten);
    AddNull(table, 1);
    ExpectSamples(table, c);
    String const encoding = Locale(*table.get_Field(1)).get_StorageEncoding();

    Reopen(database);
    Table& reopened = TableOf(*database);
    EXPECT_EQ(Locale(*reopened.get_Field(1)).get_StorageEncoding(), encoding);
    ExpectSamples(reopened, c);
    EXPECT_TRUE(reopened.DiagnoseStream(nullptr, kVerbose_None));
    database->Close();
  }
}

TEST_P(StringColumnEncodings, ChangingTheEncodingConvertsEveryRecordIntoItemsOfTheNewSize) {
  smart_ptr<Database> database = Create();
  Table& table = TableOf(*database);
  table.CreateField(String(u"s"), kTypeString, kFieldFlagNullable | kFieldFlagIndexed, Properties(nullptr));
  // The UTF-8 samples hold no surrogate pair cut and no text too long here.
  EncodingCase utf8 = EncodingCases()[0];
  std::vector<Sample> kept;
  for (Sample const& sample : utf8.mSamples)
    if (sample.mWritten == sample.mRead) kept.push_back(sample);
  utf8.mSamples = kept;
  for (Sample const& sample : utf8.mSamples) Add(table, 1, sample.mWritten);
  AddNull(table, 1);

  Locale(*table.get_Field(1)).put_StorageEncoding("UTF-8");
  ExpectSamples(table, utf8);
  Reopen(database);
  ExpectSamples(TableOf(*database), utf8);

  struct Step {
    char const* mEncoding;
    uint32_t mBytesPerUnit;
    std::string (*mStored)(Sample const&);
  };
  Step const steps[] = {
      {"UTF-16BE", 2,
       [](Sample const& s) {
         std::string bytes;
         for (char16_t const unit : s.mRead) {
           bytes += static_cast<char>(unit >> 8);
           bytes += static_cast<char>(unit & 0xFF);
         }
         return bytes;
       }},
      {"UTF-16", 2, [](Sample const& s) { return MachineUnits(s.mRead); }},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.mEncoding);
    EncodingCase now = utf8;
    now.mBytesPerUnit = step.mBytesPerUnit;
    for (Sample& sample : now.mSamples) sample.mStored = step.mStored(sample);
    Locale(*TableOf(*database).get_Field(1)).put_StorageEncoding(step.mEncoding);
    ExpectSamples(TableOf(*database), now);
    Reopen(database);
    ExpectSamples(TableOf(*database), now);
    EXPECT_TRUE(TableOf(*database).DiagnoseStream(nullptr, kVerbose_None));
  }
  database->Close();
}

TEST_P(StringColumnEncodings, AChangeSomeRecordCannotTakeIsRefusedBeforeAnythingChanges) {
  smart_ptr<Database> database = Create();
  Table& table = TableOf(*database);
  table.CreateField(String(u"s"), kTypeString, kFieldFlagNullable | kFieldFlagIndexed, Properties("UTF-8"));
  Add(table, 1, u"abc");
  Add(table, 1, u"Gr\u00fc\u00df");
  Add(table, 1, u"1\u20ac");
  uint64_t const length = Column(table, 1).get_Length();
  struct Refusal {
    char const* mEncoding;
    uint32_t mCode;
  };
  // Latin-1 has no euro sign; the String column cannot end UTF-32 text at a zero byte.
  Refusal const refusals[] = {{"ISO-8859-1", ERR_FIELD_VALUE_NOT_CONVERTED},
                              {"UTF-32", ERR_FEATURE_NOT_SUPPORTED}};
  for (Refusal const& refusal : refusals) {
    SCOPED_TRACE(refusal.mEncoding);
    try {
      Locale(*TableOf(*database).get_Field(1)).put_StorageEncoding(refusal.mEncoding);
      ADD_FAILURE() << "the encoding was taken";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), refusal.mCode) << error.what();
      if (refusal.mCode == ERR_FIELD_VALUE_NOT_CONVERTED) {
        EXPECT_NE(std::string(error.what()).find("U+20AC"), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(Utf8(Locale(*TableOf(*database).get_Field(1)).get_StorageEncoding()), "UTF-8");
    EXPECT_EQ(Column(TableOf(*database), 1).get_Length(), length);
    EXPECT_EQ(Item(TableOf(*database), 1, 3, kMaxLength * 3),
              std::string("1\xE2\x82\xAC\0\0\0\0\0\0\0\0", 12));
  }
  Reopen(database);
  EXPECT_EQ(Utf8(Locale(*TableOf(*database).get_Field(1)).get_StorageEncoding()), "UTF-8");
  ASSERT_TRUE(TableOf(*database).put_RecID(3));
  EXPECT_TRUE(Text(*TableOf(*database).get_Field(1)->get_Value()) == u"1\u20ac");
  database->Close();
}

TEST_P(StringColumnEncodings, ANewMaximalLengthKeepsTheEncodingAndTheRecords) {
  for (uint32_t type : {kTypeString, kTypeVarChar}) {
    SCOPED_TRACE(type == kTypeString ? "String" : "VarChar");
    smart_ptr<Database> database = Create();
    Table& table = TableOf(*database);
    table.CreateField(String(u"s"), type, kFieldFlagNullable | kFieldFlagIndexed, Properties("UTF-8"));
    Add(table, 1, u"\u20ac\u20ac\u20ac\u20ac");
    Add(table, 1, u"Gr\u00fc\u00df");
    ASSERT_TRUE(table.get_Field(1)->put_MaxLength(6));
    Add(table, 1, u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac");
    Reopen(database);
    I_Field& field = *TableOf(*database).get_Field(1);
    EXPECT_EQ(field.get_MaxLength(), 6u);
    EXPECT_EQ(Utf8(Locale(field).get_StorageEncoding()), "UTF-8");
    if (type == kTypeString) {
      EXPECT_EQ(Column(TableOf(*database), 1).get_Length(), 3u * 6 * 3);
    }
    std::u16string const wanted[] = {u"\u20ac\u20ac\u20ac\u20ac", u"Gr\u00fc\u00df",
                                     u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"};
    for (uint32_t recID = 1; recID <= 3; ++recID) {
      SCOPED_TRACE(recID);
      ASSERT_TRUE(TableOf(*database).put_RecID(recID));
      EXPECT_TRUE(Text(*field.get_Value()) == wanted[recID - 1]);
      smart_ptr<I_Value> key = field.get_Value()->Clone(true);
      smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
      EXPECT_TRUE(found && found->Include(recID)) << "through the index";
    }
    database->Close();
  }
}

TEST_P(StringColumnEncodings, ACopyOfAnEncodedFieldKeepsItsEncodingAndReadsItsRecords) {
  for (uint32_t type : {kTypeString, kTypeVarChar, kTypeText}) {
    SCOPED_TRACE(type == kTypeString ? "String" : type == kTypeVarChar ? "VarChar" : "Text");
    smart_ptr<Database> database = Create();
    Table& table = TableOf(*database);
    table.CreateField(String(u"s"), type, kFieldFlagNullable, Properties("Shift_JIS"));
    Add(table, 1, u"\u65e5\u672c");
    AddNull(table, 1);
    smart_ptr<I_Table> other = database->CreateTable(String(u"o"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> copy = CreateFieldCopy(table.get_Field(1).get(), other.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(Locale(*copy).get_StorageEncoding(), Locale(*table.get_Field(1)).get_StorageEncoding());
    EXPECT_TRUE(Locale(*copy).get_HasOwnStorageConverter());
    I_FieldEx& copyEx = Ex(*copy);
    copyEx.ReadValue(1);
    EXPECT_TRUE(Text(*copy->get_Value()) == u"\u65e5\u672c");
    copyEx.ReadValue(2);
    EXPECT_TRUE(copy->get_Value()->get_IsNull());
    copy = nullptr;
    other = nullptr;
    database->Close();
  }
}

// A character the encoding has no form for fails the write with the field,
// the record and the character named; the record keeps what it held.
TEST_P(StringColumnEncodings, AnUnmappableCharacterFailsTheWriteOfEveryTextFieldKind) {
  struct Unmappable {
    char const* mEncoding;
    std::u16string mText;
    char const* mCharacter;
  };
  Unmappable const cases[] = {
      {"ISO-8859-1", u"a\u20ac", "U+20AC"},  {"Shift_JIS", u"\u00e4", "U+00E4"},
      {"windows-1252", u"\u65e5", "U+65E5"}, {"UTF-8", u"a\xD800", "U+D800"},
      {"UTF-16BE", u"\xDC00", "U+DC00"},
  };
  struct Kind {
    char const* mName;
    uint32_t mType;
  };
  Kind const kinds[] = {{"String", kTypeString}, {"VarChar", kTypeVarChar}, {"Text", kTypeText}};
  for (Unmappable const& c : cases) {
    for (Kind const& kind : kinds) {
      SCOPED_TRACE(std::string(c.mEncoding) + " " + kind.mName);
      smart_ptr<Database> database = Create();
      Table& table = TableOf(*database);
      table.CreateField(String(u"s"), kind.mType, kFieldFlagNullable, Properties(c.mEncoding));
      uint32_t const recID = Add(table, 1, u"ok");
      try {
        Update(table, 1, recID, c.mText);
        ADD_FAILURE() << "the text was written";
      } catch (xException const& error) {
        EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_VALUE_NOT_CONVERTED}) << error.what();
        std::string const message = error.what();
        EXPECT_NE(message.find(c.mCharacter), std::string::npos) << message;
        EXPECT_NE(message.find("\"t.s\""), std::string::npos) << message;
      }
      Reopen(database);
      ASSERT_TRUE(TableOf(*database).put_RecID(recID));
      EXPECT_TRUE(Text(*TableOf(*database).get_Field(1)->get_Value()) == u"ok");
      database->Close();
    }
  }
}

// A Text field keeps its records' data in its encoding too: a change
// converts every record, or is refused before anything changes; the current
// record's value follows its data.
TEST_P(StringColumnEncodings, ChangingATextFieldsEncodingConvertsItsRecords) {
  smart_ptr<Database> database = Create();
  Table& table = TableOf(*database);
  table.CreateField(String(u"x"), kTypeText, kFieldFlagNullable | kFieldFlagIndexed, Properties("UTF-8"));
  std::u16string const texts[] = {u"Gr\u00fc\u00dfe", u"\u20acuro", u"plain"};
  for (std::u16string const& text : texts) Add(table, 1, text);
  AddNull(table, 1);
  ASSERT_TRUE(table.put_RecID(2));

  auto expectTexts = [&](char const* stage) {
    SCOPED_TRACE(stage);
    Table& now = TableOf(*database);
    I_Field& field = *now.get_Field(1);
    for (uint32_t recID = 1; recID <= 3; ++recID) {
      SCOPED_TRACE(recID);
      ASSERT_TRUE(now.put_RecID(recID));
      EXPECT_TRUE(Text(*field.get_Value()) == texts[recID - 1]);
      smart_ptr<I_Value> key = field.get_Value()->Clone(true);
      smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
      EXPECT_TRUE(found && found->Include(recID)) << "through the index";
    }
    ASSERT_TRUE(now.put_RecID(4));
    EXPECT_TRUE(field.get_Value()->get_IsNull());
    EXPECT_TRUE(now.DiagnoseStream(nullptr, kVerbose_None));
  };

  // Latin-1 has no euro sign: nothing changes.
  try {
    Locale(*table.get_Field(1)).put_StorageEncoding("ISO-8859-1");
    ADD_FAILURE() << "the encoding was taken";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_VALUE_NOT_CONVERTED}) << error.what();
    EXPECT_NE(std::string(error.what()).find("record 2"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Utf8(Locale(*table.get_Field(1)).get_StorageEncoding()), "UTF-8");
  expectTexts("refused");

  ASSERT_TRUE(table.put_RecID(2));
  Locale(*table.get_Field(1)).put_StorageEncoding("windows-1252");
  // The current record is rewritten after the change: its former chain is not freed twice.
  Update(table, 1, 2, texts[1]);
  expectTexts("windows-1252");
  String const encoding = Locale(*table.get_Field(1)).get_StorageEncoding();
  EXPECT_NE(Utf8(encoding), "UTF-8");
  Reopen(database);
  EXPECT_EQ(Locale(*TableOf(*database).get_Field(1)).get_StorageEncoding(), encoding);
  expectTexts("windows-1252, reopened");

  Locale(*TableOf(*database).get_Field(1)).put_StorageEncoding("UTF-16");
  Reopen(database);
  EXPECT_EQ(Locale(*TableOf(*database).get_Field(1)).get_StorageConverter(), nullptr);
  expectTexts("UTF-16, reopened");
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StringColumnEncodings, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace string_column_encodings_test
}  // namespace tqr
