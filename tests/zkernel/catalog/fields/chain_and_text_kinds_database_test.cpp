// The BLOB family (BLOB, compressed BLOB, JSONB, Picture), the text kinds
// (JSON, Text, String, VarChar) and the pointer field in one table of a
// database on disk: each record's value, written through the table, is read
// back, found by a search, and survives closing the database and opening it
// again, read-write and read-only; a NULL record stays NULL throughout.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_picture.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace chain_and_text_kinds_database_test {
namespace {

namespace fs = std::filesystem;
using test::Members;
using Ids = std::vector<uint32_t>;

// How a kind takes and gives its value.
enum class Access { kBytes, kText, kPointer };

struct Kind {
  char16_t const* mName;
  uint32_t mType;
  uint16_t mFlags;
  Access mAccess;
  // The values of the first and the third record; the second is NULL.
  std::u16string mFirst;
  std::u16string mThird;
  uint32_t mMaxLength = 0;
};

constexpr uint16_t kNullable = kFieldFlagNullable;
constexpr uint16_t kIndexed = kFieldFlagNullable | kFieldFlagIndexed;

// Longer than a segment, so that the chain has several.
std::u16string LongText() {
  std::u16string text;
  for (int i = 0; i < 900; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  return text;
}

std::vector<Kind> const& Kinds() {
  static std::vector<Kind> const kKinds = {
      {u"blob", kTypeBLOB, kNullable, Access::kBytes, u"first bytes", LongText()},
      {u"packed", kTypeBLOB, kNullable | kFieldFlagCompressed, Access::kBytes, LongText(), u"short"},
      {u"jsonb", kTypeJSONB, kNullable, Access::kBytes, u"{\"a\":1}", u"[1,2,3]"},
      {u"picture", kTypePicture, kNullable, Access::kBytes, u"\u00FF\u00D8\u00FF\u00E0 jpeg", u"BM bitmap"},
      {u"json", kTypeJSON, kIndexed, Access::kText, u"{\"name\":\"caf\u00E9\"}", u"{\"list\":[1,2]}"},
      {u"text", kTypeText, kIndexed, Access::kText, u"na\u00EFve \u20AC text", LongText()},
      {u"string", kTypeString, kIndexed, Access::kText, u"short \u00E9t\u00E9", u"other", 20},
      {u"varchar", kTypeVarChar, kIndexed, Access::kText, u"a longer \u20AC text", u"x", 100},
      {u"pointer", kTypeObjectPtr, kNullable, Access::kPointer, u"2", u"3"},
  };
  return kKinds;
}

// The bytes a kind of the BLOB family stores for a text: its low bytes.
std::string Bytes(std::u16string const& text) {
  std::string bytes;
  for (char16_t unit : text) bytes += static_cast<char>(unit);
  return bytes;
}

Table& Native(smart_ptr<I_Table> const& table) {
  return dynamic_cast<Table&>(*table);
}

Field_Imp& FieldOf(Table& table, char16_t const* name) {
  return dynamic_cast<Field_Imp&>(*table.FindField(String(name)));
}

class ChainAndTextKindsOnDisk : public ::testing::TestWithParam<bool> {
 protected:
  smart_ptr<Database> MakeDatabase() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "kinds.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // Both tables, the three targets and the three records of the kinds.
  void Fill(Database& database) {
    Table& targets = Native(database.CreateTable(String(u"targets"), kTblPermanent, kStorage_Default, 0));
    targets.CreateField(String(u"n"), kTypeLong, kNullable, nullptr);
    for (int32_t n = 1; n <= 3; ++n) {
      targets.SetBlank(kValueAccess_ForAdd);
      FieldOf(targets, u"n").get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
      targets.AddRecord();
    }
    Table& table = Native(database.CreateTable(String(u"kinds"), kTblPermanent, kStorage_Default, 0));
    for (Kind const& kind : Kinds()) {
      smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
      if (kind.mMaxLength) properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(kind.mMaxLength)));
      if (kind.mAccess == Access::kPointer)
        properties->Add(
            smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(&targets)))));
      table.CreateField(String(kind.mName), kind.mType, kind.mFlags, properties);
    }
    Add(table, [](Kind const& kind) { return &kind.mFirst; });
    Add(table, [](Kind const&) -> std::u16string const* { return nullptr; });
    Add(table, [](Kind const& kind) { return &kind.mThird; });
  }

  template <class Pick>
  static void Add(Table& table, Pick pick) {
    table.SetBlank(kValueAccess_ForAdd);
    for (Kind const& kind : Kinds()) {
      Field_Imp& field = FieldOf(table, kind.mName);
      std::u16string const* value = pick(kind);
      if (!value) {
        field.put_IsNull(true, kValueAccess_ForAdd);
        continue;
      }
      switch (kind.mAccess) {
        case Access::kBytes: {
          std::string const bytes = Bytes(*value);
          dynamic_cast<I_FldBlob&>(field).WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
          break;
        }
        case Access::kText:
          field.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(value->c_str()));
          break;
        case Access::kPointer:
          field.get_ValueForUpdate(kValueAccess_ForAdd)->put_ULong(std::stoul(Bytes(*value)));
          break;
      }
    }
    table.AddRecord();
  }

  // Every kind's records read back and are found; `stage` names the check.
  static void Expect(Database& database, char const* stage) {
    SCOPED_TRACE(stage);
    smart_ptr<I_Table> found = database.get_Table(String(u"kinds"));
    ASSERT_TRUE(found);
    Table& table = Native(found);
    ASSERT_EQ(table.get_RecordCount(), 3u);
    for (Kind const& kind : Kinds()) {
      SCOPED_TRACE(String(kind.mName).getBufferUtf8());
      Field_Imp& field = FieldOf(table, kind.mName);
      for (uint32_t recID : {1u, 2u, 3u}) {
        SCOPED_TRACE("record " + std::to_string(recID));
        ASSERT_TRUE(table.put_RecID(recID));
        if (recID == 2) {
          EXPECT_TRUE(field.get_IsNull());
          continue;
        }
        std::u16string const& wanted = recID == 1 ? kind.mFirst : kind.mThird;
        ASSERT_FALSE(field.get_IsNull());
        switch (kind.mAccess) {
          case Access::kBytes: {
            auto& blob = dynamic_cast<I_FldBlob&>(field);
            std::string data(blob.get_DataSize(), '\0');
            data.resize(blob.ReadData(data.data(), static_cast<uint32_t>(data.size())));
            EXPECT_EQ(data, Bytes(wanted));
            break;
          }
          case Access::kText:
            EXPECT_TRUE(std::u16string(field.get_Value()->get_String(-1).view()) == wanted)
                << field.get_Value()->get_String(-1).getBufferUtf8();
            break;
          case Access::kPointer:
            EXPECT_EQ(field.get_Value()->get_ULong(), std::stoul(Bytes(wanted)));
            break;
        }
      }
      EXPECT_EQ(Members(field.FindNulls(nullptr, 0)), (Ids{2}));
      EXPECT_EQ(Members(field.FindNotNulls(nullptr, 0)), (Ids{1, 3}));
      if (kind.mAccess == Access::kBytes) continue;
      // The value searches: through the index for the text kinds, and the
      // pointer field is always indexed.
      for (uint32_t recID : {1u, 3u}) {
        ASSERT_TRUE(table.put_RecID(recID));
        smart_ptr<I_Value> key = field.get_Value()->Clone(true);
        EXPECT_EQ(Members(field.FindValue(*key, nullptr, 0)), (Ids{recID})) << "value of record " << recID;
      }
    }
    if (auto* picture = dynamic_cast<ZPicture*>(&FieldOf(table, u"picture"))) {
      ASSERT_TRUE(table.put_RecID(1));
      EXPECT_EQ(picture->get_PictureType(), kPictJPEG);
    }
  }

  static void MakeReadOnly(fs::path const& folder, bool readOnly) {
    for (fs::directory_entry const& entry : fs::directory_iterator(folder))
      fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      readOnly ? fs::perm_options::remove : fs::perm_options::add);
  }

  test::TempFolder mFolder;
};

TEST_P(ChainAndTextKindsOnDisk, ValuesAndNullsAreReadSearchedAndSurviveReopening) {
  smart_ptr<Database> database = MakeDatabase();
  database->Create();
  Fill(*database);
  Expect(*database, "as written");
  database->Close();

  database = MakeDatabase();
  database->Open();
  ASSERT_FALSE(database->get_IsReadOnly());
  Expect(*database, "reopened read-write");
  EXPECT_TRUE(database->Diagnose(smart_ptr<I_OStream>(), kVerbose_None));
  database->Close();

  MakeReadOnly(mFolder / "", true);
  database = MakeDatabase();
  database->Open();
  ASSERT_TRUE(database->get_IsReadOnly());
  Expect(*database, "reopened read-only");
  database->Close();
  MakeReadOnly(mFolder / "", false);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ChainAndTextKindsOnDisk, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& order) {
                           return order.param ? "Swapped" : "Native";
                         });

}  // namespace
}  // namespace chain_and_text_kinds_database_test
}  // namespace tqr
