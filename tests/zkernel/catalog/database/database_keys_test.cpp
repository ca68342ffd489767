// A structure key given before Create enciphers the schema from its first
// page; a data key change that a file error stops half way leaves the
// session reading on under the old key, the records' files as they were, and
// a database that opens with the old key only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace database_keys_test {
namespace {

using test::ErrorOf;
namespace fs = std::filesystem;

// A table name found nowhere else in the files.
constexpr char16_t kTableName[] = u"quagga_ledger";

smart_ptr<EncryptionKey> Key(std::string_view text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                       static_cast<uint32_t>(text.size())));
}

// Whether the table's name stands in any file, in UTF-8 or UTF-16 of either order.
bool NameInFiles(fs::path const& folder) {
  std::u16string_view const name(kTableName);
  std::string narrow, little, big;
  for (char16_t c : name) {
    narrow += static_cast<char>(c);
    little += {static_cast<char>(c), '\0'};
    big += {'\0', static_cast<char>(c)};
  }
  for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::string const& form : {narrow, little, big})
      if (bytes.find(form) != std::string::npos) return true;
  }
  return false;
}

TEST(DatabaseStructureKey, AKeySetBeforeCreateEnciphersTheNewSchema) {
  test::TempFolder folder;
  auto make = [&folder] {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "early.zdb").c_str())));
    return database;
  };
  {
    smart_ptr<Database> database = make();
    database->UseStructureEncryptionKey(Key("early secret"));
    database->Create();
    EXPECT_TRUE(database->get_IsStructureEncrypted());
    database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    database->Close();
  }
  EXPECT_FALSE(NameInFiles(fs::path(folder.path()))) << "no page of the schema is in clear";
  struct Case {
    char const* mName;
    char const* mKey;
  };
  for (Case const& row : {Case{"no key", nullptr}, Case{"wrong key", "early secreT"}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<Database> refused = make();
    if (row.mKey) refused->UseStructureEncryptionKey(Key(row.mKey));
    EXPECT_EQ(ErrorOf([&] { refused->Open(); }), static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    EXPECT_FALSE(refused->get_IsOpen());
  }
  smart_ptr<Database> database = make();
  database->UseStructureEncryptionKey(Key("early secret"));
  ASSERT_EQ(ErrorOf([&] { database->Open(); }), 0u);
  EXPECT_TRUE(database->get_Table(String(kTableName)));
  database->Close();
}

constexpr int32_t kAmounts[] = {0x4B1D01, 0x4B1D02, 0x4B1D03, 0x4B1D04};

class DataKeyFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    mPause = SetWrongKeyPause([] {});
  }
  void TearDown() override { SetWrongKeyPause(mPause); }

  smart_ptr<Database> Make() { return test::MakeCrashDatabase(mDisk, "keyed.zdb", kDsc_Dat_Blb_Ind); }

  // The database with its records, under `key` when one is given.
  void Prepare(char const* key) {
    smart_ptr<Database> database = Make();
    database->Create();
    if (key) database->Encrypt(Key(key));
    smart_ptr<I_Table> table = database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"amount"), kTypeLong, kFieldFlagIndexed, nullptr);
    table->CreateField(String(u"memo"), kTypeVarChar, 0, nullptr);
    for (int32_t amount : kAmounts) {
      table->SetBlank(kValueAccess_ForAdd);
      table->get_Field(1)->get_Value()->put_Long(amount);
      table->get_Field(2)->get_Value()->put_String(String(u"memo of the ledger"));
      table->AddRecord();
    }
    table = nullptr;
    database->Close();
    mDisk.Restart();
  }

  smart_ptr<Database> Open(char const* key) {
    smart_ptr<Database> database = Make();
    if (key) database->UseEncryptionKey(Key(key));
    database->Open();
    return database;
  }

  // Empty when every record reads back; else what differs.
  static std::string Mismatch(Database& database) {
    smart_ptr<I_Table> table = database.get_Table(String(kTableName));
    if (!table) return "no table";
    std::vector<int32_t> amounts;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord()) {
      I_Field& amount = *table->get_Field(1);
      amounts.push_back(amount.get_Value()->get_Long());
      if (Table::IDsOf(amount.FindValue(*amount.get_Value(), nullptr, 0)).size() != 1)
        return "the index of record " + std::to_string(amounts.size());
      if (table->get_Field(2)->get_Value()->get_String() != String(u"memo of the ledger"))
        return "memo of record " + std::to_string(amounts.size());
    }
    if (!std::equal(amounts.begin(), amounts.end(), std::begin(kAmounts), std::end(kAmounts)))
      return std::to_string(amounts.size()) + " records, not the stored amounts";
    return "";
  }

  test::CrashDisk mDisk;
  WrongKeyPause mPause = nullptr;
};

// The files whose existence or bytes differ. The index file and the
// description file (which holds the schema) are rewritten by the put-back
// and only compared by what they hold, through the reopened database.
std::string Differences(test::CrashDisk::Images const& one, test::CrashDisk::Images const& other) {
  std::string found;
  for (auto const& [name, image] : one) {
    if (name.ends_with(".ind") || name.ends_with(".zdb")) continue;
    auto const it = other.find(name);
    if (it == other.end() || it->second.mExists != image.mExists || it->second.mBytes != image.mBytes)
      found += name + " ";
  }
  for (auto const& [name, image] : other)
    if (!one.count(name)) found += name + " ";
  if (one.size() != other.size()) found += "another number of files";
  return found;
}

TEST_F(DataKeyFailure, AFileErrorAtAnyWriteOfTheChangeLeavesTheOldKeyAndItsRecords) {
  struct Case {
    char const* mName;
    char const* mBefore;
    char const* mOld;
    char const* mNew;
  };
  for (Case const& row :
       {Case{"encrypt", nullptr, nullptr, "new key"}, Case{"change", "old key", "old key", "new key"},
        Case{"decrypt", "old key", "old key", nullptr}}) {
    SCOPED_TRACE(row.mName);
    Prepare(row.mBefore);
    test::CrashDisk::Images const base = mDisk.Durable();
    // What an open and a close alone leave, and how many writes the change makes.
    {
      smart_ptr<Database> database = Open(row.mBefore);
      database->Close();
    }
    test::CrashDisk::Images const untouched = mDisk.Durable();
    uint64_t writes = 0;
    {
      mDisk.Load(base);
      smart_ptr<Database> database = Open(row.mBefore);
      mDisk.PlanFailureAt(0);
      database->ChangeEncryptionKey(row.mOld ? Key(row.mOld) : nullptr, row.mNew ? Key(row.mNew) : nullptr);
      writes = mDisk.get_Attempts();
      database->Close();
    }
    ASSERT_GT(writes, 0u);
    uint64_t const step = std::max<uint64_t>(1, writes / 40);
    for (uint64_t k = 1; k <= writes; k += step) {
      SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
      mDisk.Load(base);
      smart_ptr<Database> database = Open(row.mBefore);
      mDisk.PlanFailureAt(k);
      EXPECT_EQ(ErrorOf([&] {
                  database->ChangeEncryptionKey(row.mOld ? Key(row.mOld) : nullptr,
                                                row.mNew ? Key(row.mNew) : nullptr);
                }),
                static_cast<uint32_t>(ERR_OS_FILE));
      EXPECT_EQ(database->get_IsEncrypted(), row.mBefore != nullptr) << "the old key stays";
      EXPECT_EQ(Mismatch(*database), "") << "the session reads on under the old key";
      EXPECT_EQ(ErrorOf([&] { database->Close(); }), 0u);
      EXPECT_EQ(Differences(mDisk.Durable(), untouched), "")
          << "the records' files are byte for byte as before";
      smart_ptr<Database> reopened = Open(row.mBefore);
      EXPECT_EQ(Mismatch(*reopened), "") << "opens again with the old key";
      reopened->Close();
      smart_ptr<Database> refused = Make();
      if (row.mNew) refused->UseEncryptionKey(Key(row.mNew));
      EXPECT_NE(ErrorOf([&] { refused->Open(); }), 0u) << "the new key is refused";
      if (refused->get_IsOpen()) refused->Close();
    }
  }
}

class DataKeyBeforeCreate : public DataKeyFailure {};

// Whether a durable file holds the bytes.
bool InDurableFiles(test::CrashDisk::Images const& images, std::string_view bytes) {
  for (auto const& [name, image] : images) {
    std::string_view const content(reinterpret_cast<char const*>(image.mBytes.data()), image.mBytes.size());
    if (content.find(bytes) != std::string_view::npos) return true;
  }
  return false;
}

// A key given before Create encrypts the new database: the table declared
// before it and the table made after it write no record in clear, and the
// database opens with that key only.
TEST_F(DataKeyBeforeCreate, EncryptsTheNewDatabaseFromItsFirstPage) {
  constexpr char16_t kLaterName[] = u"ledger_made_later";
  constexpr char16_t kLaterMemo[] = u"Quillwortzebrine";
  {
    smart_ptr<Database> database = Make();
    database->UseEncryptionKey(Key("early data key"));
    smart_ptr<I_Table> declared =
        database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    declared->CreateField(String(u"amount"), kTypeLong, kFieldFlagIndexed, nullptr);
    declared->CreateField(String(u"memo"), kTypeVarChar, 0, nullptr);
    database->Create();
    EXPECT_TRUE(database->get_IsEncrypted());
    for (int32_t amount : kAmounts) {
      declared->SetBlank(kValueAccess_ForAdd);
      declared->get_Field(1)->get_Value()->put_Long(amount);
      declared->get_Field(2)->get_Value()->put_String(String(u"memo of the ledger"));
      declared->AddRecord();
    }
    smart_ptr<I_Table> later = database->CreateTable(String(kLaterName), kTblPermanent, kStorage_Default, 0);
    later->CreateField(String(u"memo"), kTypeVarChar, 0, nullptr);
    later->SetBlank(kValueAccess_ForAdd);
    later->get_Field(1)->get_Value()->put_String(String(kLaterMemo));
    later->AddRecord();
    declared = nullptr;
    later = nullptr;
    database->Close();
    mDisk.Restart();
  }
  test::CrashDisk::Images const files = mDisk.Durable();
  for (int32_t amount : kAmounts) {
    SCOPED_TRACE("amount " + std::to_string(amount));
    char const little[] = {static_cast<char>(amount), static_cast<char>(amount >> 8),
                           static_cast<char>(amount >> 16), static_cast<char>(amount >> 24)};
    char const big[] = {little[3], little[2], little[1], little[0]};
    EXPECT_FALSE(InDurableFiles(files, std::string_view(little, 4))) << "little-endian, in clear";
    EXPECT_FALSE(InDurableFiles(files, std::string_view(big, 4))) << "big-endian, in clear";
  }
  for (std::u16string_view const text :
       {std::u16string_view(u"memo of the ledger"), std::u16string_view(kLaterMemo)}) {
    std::string narrow, little, big;
    for (char16_t c : text) {
      narrow += static_cast<char>(c);
      little += {static_cast<char>(c), '\0'};
      big += {'\0', static_cast<char>(c)};
    }
    SCOPED_TRACE(narrow);
    for (std::string const& form : {narrow, little, big})
      EXPECT_FALSE(InDurableFiles(files, form)) << "a memo in clear";
  }
  struct Case {
    char const* mName;
    char const* mKey;
  };
  for (Case const& row : {Case{"no key", nullptr}, Case{"wrong key", "early data keY"}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<Database> refused = Make();
    if (row.mKey) refused->UseEncryptionKey(Key(row.mKey));
    EXPECT_EQ(ErrorOf([&] { refused->Open(); }), static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    EXPECT_FALSE(refused->get_IsOpen());
  }
  smart_ptr<Database> database = Open("early data key");
  EXPECT_EQ(Mismatch(*database), "") << "the declared table's records read back";
  smart_ptr<I_Table> later = database->get_Table(String(kLaterName));
  ASSERT_TRUE(later);
  ASSERT_TRUE(later->FirstRecord());
  EXPECT_EQ(later->get_Field(1)->get_Value()->get_String(), String(kLaterMemo));
  later = nullptr;
  database->Close();
}

class DataKeyAfterOpen : public DataKeyFailure {};

// An encrypted database whose stored example is empty opens without its
// key; the key given afterwards reaches the files its tables opened.
TEST_F(DataKeyAfterOpen, ReachesTheFilesTheTablesOpenedWithoutIt) {
  constexpr uint32_t kEncryptedExampleRow = 40;
  Prepare("data key");
  {
    smart_ptr<Database> database = Open("data key");
    database->WriteSchemaString(kEncryptedExampleRow, String());
    database->Close();
  }
  smart_ptr<Database> database = Open(nullptr);
  EXPECT_TRUE(database->get_IsEncrypted());
  database->UseEncryptionKey(Key("data key"));
  EXPECT_EQ(Mismatch(*database), "") << "the records read through the key";
  smart_ptr<I_Table> table = database->get_Table(String(kTableName));
  table->SetBlank(kValueAccess_ForAdd);
  table->get_Field(1)->get_Value()->put_Long(0x4B1D05);
  table->get_Field(2)->get_Value()->put_String(String(u"memo of the ledger"));
  table->AddRecord();
  table = nullptr;
  database->Close();
  std::string const little{'\x05', '\x1D', '\x4B', '\0'};
  std::string const big{'\0', '\x4B', '\x1D', '\x05'};
  for (auto const& [name, image] : mDisk.Durable()) {
    std::string_view const bytes(reinterpret_cast<char const*>(image.mBytes.data()), image.mBytes.size());
    EXPECT_EQ(bytes.find(little), std::string_view::npos) << name << ": the new record is written enciphered";
    EXPECT_EQ(bytes.find(big), std::string_view::npos) << name;
  }
}

}  // namespace
}  // namespace database_keys_test
}  // namespace tqr
