// The database's own storage encoding lives in its item of the system
// tables: set before the files exist, or chosen for a volume in the other
// byte order, it comes back when another database object opens the files.

#include <string_view>

#include "database_on_disk.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {
namespace database_own_settings_test {
namespace {

constexpr uint32_t kStorageEncodingRow = 44;

class DatabaseOwnSettings : public test::DatabaseOnDisk {};

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST_P(DatabaseOwnSettings, AStorageEncodingGivenBeforeCreationIsStoredAndComesBack) {
  std::string written;
  {
    smart_ptr<Database> database = OnDisk();
    database->put_StorageEncoding("ISO-8859-1");
    database->Create();
    written = Utf8(database->get_StorageEncoding());
    ASSERT_NE(written, "UTF-16");
    EXPECT_EQ(Utf8(database->ReadSchemaString(kStorageEncodingRow)), written);
    database->Close();
  }
  smart_ptr<Database> database = OnDisk();
  database->Open();
  EXPECT_EQ(Utf8(database->get_StorageEncoding()), written);
  ASSERT_NE(database->get_StorageConverter(), nullptr);
  EXPECT_EQ(Utf8(database->get_StorageConverter()->get_DisplayName()), written);
}

TEST_P(DatabaseOwnSettings, UnsetTheEncodingFollowsTheVolumesByteOrder) {
  bool const swapped = GetParam();
  std::string written;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    EXPECT_EQ(database->get_NeedSwap(), swapped);
    written = Utf8(database->get_StorageEncoding());
    // The machine's order needs no converter and nothing is stored; the
    // other order is stored through one, and says so.
    EXPECT_EQ(database->get_StorageConverter() != nullptr, swapped);
    EXPECT_EQ(Utf8(database->ReadSchemaString(kStorageEncodingRow)), swapped ? written : std::string());
    database->Close();
  }
  smart_ptr<Database> database = OnDisk();
  database->Open();
  EXPECT_EQ(database->get_NeedSwap(), swapped);
  EXPECT_EQ(Utf8(database->get_StorageEncoding()), written);
  EXPECT_EQ(database->get_StorageConverter() != nullptr, swapped);
}

I_Localizable& LocaleFace(smart_ptr<I_Table> const& table) {
  return *static_cast<I_Localizable*>(table->QueryInterface(kIID_Localizable));
}

// A change of the storage encoding while the database is open outlives the
// close: of the database (which the tables that follow it take) and of one
// table. Text written after the change reads back after the reopen.
TEST_P(DatabaseOwnSettings, AChangeOnAnOpenDatabaseOrTableIsStoredAndComesBack) {
  String const text(u"caf\u00E9 cr\u00E8me");
  std::string database8, table8;
  {
    smart_ptr<Database> database = OnDisk();
    database->Create();
    smart_ptr<I_Table> follows = MakeTable(*database, u"follows", {});
    follows->CreateField(String(u"t"), kTypeVarChar, 0, nullptr);
    smart_ptr<I_Table> own = MakeTable(*database, u"own", {});
    own->CreateField(String(u"t"), kTypeVarChar, 0, nullptr);
    database->put_StorageEncoding("ISO-8859-1");
    LocaleFace(own).put_StorageEncoding("UTF-8");
    database8 = Utf8(database->get_StorageEncoding());
    table8 = Utf8(LocaleFace(own).get_StorageEncoding());
    ASSERT_NE(database8, "UTF-16");
    ASSERT_NE(table8, database8);
    EXPECT_EQ(Utf8(LocaleFace(follows).get_StorageEncoding()), database8);
    for (smart_ptr<I_Table> const& table : {follows, own}) {
      table->SetBlank(kValueAccess_ForAdd);
      table->get_Field(1)->get_Value()->put_String(text);
      table->AddRecord();
    }
    database->Close();
  }
  {
    smart_ptr<Database> database = OnDisk();
    database->Open();
    EXPECT_EQ(Utf8(database->get_StorageEncoding()), database8);
    for (char16_t const* name : {u"follows", u"own"}) {
      smart_ptr<I_Table> table = database->get_Table(String(name));
      ASSERT_TRUE(table);
      SCOPED_TRACE(Utf8(String(name)));
      EXPECT_EQ(Utf8(LocaleFace(table).get_StorageEncoding()),
                name == std::u16string_view(u"own") ? table8 : database8);
      ASSERT_TRUE(table->FirstRecord());
      EXPECT_EQ(Utf8(table->get_Field(1)->get_Value()->get_String()), Utf8(text));
    }
    // Back to UTF-16, which a database in the machine's order keeps without a converter.
    database->put_StorageEncoding("UTF-16");
    database8 = Utf8(database->get_StorageEncoding());
    database->Close();
  }
  smart_ptr<Database> database = OnDisk();
  database->Open();
  EXPECT_EQ(Utf8(database->get_StorageEncoding()), database8);
  EXPECT_EQ(database->get_StorageConverter() != nullptr, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseOwnSettings, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace database_own_settings_test
}  // namespace tqr
