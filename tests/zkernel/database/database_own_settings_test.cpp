// The database's own storage encoding lives in its item of the system
// tables: set before the files exist, or chosen for a volume in the other
// byte order, it comes back when another database object opens the files.

#include "database_on_disk.h"

namespace tqr {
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

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseOwnSettings, ::testing::Bool(), test::ByteOrderName);

}  // namespace
}  // namespace tqr
