// Storage encodings of VarChar fields in a database: the VarChar file holds
// each record's text as the encoding's bytes, a text of the maximal length
// in a multi-byte encoding is kept whole, the encoding survives reopening,
// and changing it rewrites the records so that they read as before. A
// String column refuses an encoding whose text may hold zero bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/var_char_storage.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace string_encodings_test {
namespace {

constexpr uint32_t kMaxLength = 10;

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

I_Localizable& Locale(I_Field& field) {
  return *static_cast<I_Localizable*>(field.QueryInterface(kIID_Localizable));
}

std::string Utf16Bytes(std::u16string const& text) {
  return std::string(reinterpret_cast<char const*>(text.data()), text.size() * 2);
}

struct Sample {
  char const* mName;
  std::u16string mText;
  // The stored bytes under UTF-8 and under windows-1252 ("" where the
  // text has no form there).
  std::string mUtf8;
  std::string mLatin;
};

std::vector<Sample> const& Samples() {
  static std::vector<Sample> const samples = {
      {"ASCII", u"plain", "plain", "plain"},
      {"two-byte letters", u"Gr\u00fc\u00dfe",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xFC\xDF"
       "e"},
      {"three-byte signs of the maximal length", std::u16string(kMaxLength, u'\u20ac'),
       [] {
         std::string euros;
         for (uint32_t i = 0; i < kMaxLength; ++i) euros += "\xE2\x82\xAC";
         return euros;
       }(),
       std::string(kMaxLength, '\x80')},
      {"empty", u"", "", ""},
  };
  return samples;
}

// A database of one table "t" with the VarChar "v" (indexed, nullable)
// whose records are the samples and a NULL last, on a disk in memory.
class StringEncodings : public ::testing::Test {
 protected:
  smart_ptr<Database> Open(bool create, char16_t const* encoding = nullptr) {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, mDisk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("encodings.zdb")));
    database->put_SegmentSize(4096);
    if (!create) {
      database->Open();
      return database;
    }
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kMaxLength)));
    if (encoding)
      properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(encoding))));
    table->CreateField(String(u"v"), kTypeVarChar, kFieldFlagNullable | kFieldFlagIndexed, properties);
    auto& native = dynamic_cast<Table&>(*table);
    for (Sample const& sample : Samples()) {
      native.SetBlank(kValueAccess_ForAdd);
      Ex(*native.get_Field(1))
          .get_ValueForUpdate(kValueAccess_ForAdd)
          ->put_String(sample.mText.data(), sample.mText.data() + sample.mText.size());
      native.AddRecord();
    }
    native.SetBlank(kValueAccess_ForAdd);
    Ex(*native.get_Field(1)).put_IsNull(true, kValueAccess_ForAdd);
    native.AddRecord();
    return database;
  }

  static Table& TableOf(Database& database) {
    return dynamic_cast<Table&>(*database.get_Table(String(u"t")));
  }

  static std::string Stored(Table& table, uint32_t recID) {
    auto& storage = dynamic_cast<VarCharStorage&>(*Ex(*table.get_Field(1)).get_Storage());
    std::string bytes(4 * kMaxLength + 4, '\0');
    bytes.resize(
        storage.get_VarCharFile()->ReadValue(recID, bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  }

  // Every record reads as its sample, is found through the index, and
  // holds the bytes `stored` gives for its sample.
  template <class StoredOf>
  static void ExpectRecords(Table& table, StoredOf stored) {
    I_Field& field = *table.get_Field(1);
    for (uint32_t recID = 1; recID <= Samples().size(); ++recID) {
      Sample const& sample = Samples()[recID - 1];
      SCOPED_TRACE(sample.mName);
      ASSERT_TRUE(table.put_RecID(recID));
      EXPECT_FALSE(field.get_Value()->get_IsNull());
      String const text = field.get_Value()->get_String(-1);
      EXPECT_EQ(std::u16string(text.getBuffer(), text.getBuffer() + text.length()), sample.mText);
      EXPECT_EQ(Stored(table, recID), stored(sample));
      if (!sample.mText.empty()) {
        smart_ptr<I_Value> key = field.get_Value()->Clone(true);
        smart_ptr<I_Set> found = field.FindValue(*key, nullptr, 0);
        EXPECT_TRUE(found && found->Include(recID)) << "through the index";
      }
    }
    ASSERT_TRUE(table.put_RecID(static_cast<uint32_t>(Samples().size() + 1)));
    EXPECT_TRUE(field.get_Value()->get_IsNull());
    EXPECT_EQ(Stored(table, static_cast<uint32_t>(Samples().size() + 1)), "");
  }

  test::CrashDisk mDisk;
};

TEST_F(StringEncodings, RecordsHoldTheEncodingsBytesAndTheEncodingSurvivesReopening) {
  struct Case {
    char16_t const* mEncoding;
    std::string (*mStored)(Sample const&);
  };
  Case const cases[] = {
      {u"UTF-8", [](Sample const& s) { return s.mUtf8; }},
      {u"windows-1252", [](Sample const& s) { return s.mLatin; }},
      {nullptr, [](Sample const& s) { return Utf16Bytes(s.mText); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mEncoding ? String(c.mEncoding).getBufferUtf8() : "none");
    mDisk.Load({});
    smart_ptr<Database> database = Open(true, c.mEncoding);
    ExpectRecords(TableOf(*database), c.mStored);
    String const encoding = Locale(*TableOf(*database).get_Field(1)).get_StorageEncoding();
    database->Close();
    database = Open(false);
    EXPECT_EQ(Locale(*TableOf(*database).get_Field(1)).get_StorageEncoding(), encoding);
    ExpectRecords(TableOf(*database), c.mStored);
    EXPECT_TRUE(TableOf(*database).DiagnoseStream(nullptr, kVerbose_None));
    database->Close();
  }
}

TEST_F(StringEncodings, ChangingTheEncodingRewritesEveryRecord) {
  smart_ptr<Database> database = Open(true);
  I_Localizable& locale = Locale(*TableOf(*database).get_Field(1));
  locale.put_StorageEncoding("UTF-8");
  ExpectRecords(TableOf(*database), [](Sample const& s) { return s.mUtf8; });
  database->Close();

  database = Open(false);
  ExpectRecords(TableOf(*database), [](Sample const& s) { return s.mUtf8; });
  Locale(*TableOf(*database).get_Field(1)).put_StorageEncoding("windows-1252");
  ExpectRecords(TableOf(*database), [](Sample const& s) { return s.mLatin; });
  Locale(*TableOf(*database).get_Field(1)).put_StorageEncoding("UTF-16");
  ExpectRecords(TableOf(*database), [](Sample const& s) { return Utf16Bytes(s.mText); });
  database->Close();

  database = Open(false);
  ExpectRecords(TableOf(*database), [](Sample const& s) { return Utf16Bytes(s.mText); });
  EXPECT_TRUE(TableOf(*database).DiagnoseStream(nullptr, kVerbose_None));
  database->Close();
}

TEST_F(StringEncodings, AStringColumnRefusesAnEncodingWhoseTextHoldsZeroBytes) {
  smart_ptr<Database> database = Open(true);
  smart_ptr<I_Table> table = database->get_Table(String(u"t"));
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(u"UTF-32"))));
  try {
    table->CreateField(String(u"s"), kTypeString, kFieldFlagNullable, properties);
    ADD_FAILURE() << "a String field was made with UTF-32";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  }
  smart_ptr<I_Field> field = table->CreateField(String(u"s"), kTypeString, kFieldFlagNullable, nullptr);
  try {
    Locale(*field).put_StorageEncoding("UTF-32");
    ADD_FAILURE() << "a String field took UTF-32";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  }
  EXPECT_EQ(Locale(*field).get_StorageConverter(), nullptr);
  // A VarChar record keeps its length: UTF-32 suits it.
  Locale(*table->get_Field(1)).put_StorageEncoding("UTF-32");
  EXPECT_NE(Locale(*table->get_Field(1)).get_StorageConverter(), nullptr);
  auto& native = dynamic_cast<Table&>(*table);
  for (uint32_t recID = 1; recID <= Samples().size(); ++recID) {
    SCOPED_TRACE(Samples()[recID - 1].mName);
    ASSERT_TRUE(native.put_RecID(recID));
    String const text = native.get_Field(1)->get_Value()->get_String(-1);
    EXPECT_EQ(std::u16string(text.getBuffer(), text.getBuffer() + text.length()), Samples()[recID - 1].mText);
    // A byte-order mark opens every text but the empty one.
    size_t const units = Samples()[recID - 1].mText.size();
    EXPECT_EQ(Stored(native, recID).size(), units == 0 ? 0 : 4 + units * 4);
  }
  database->Close();
}

}  // namespace
}  // namespace string_encodings_test
}  // namespace tqr
