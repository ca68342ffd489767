// The two keys of a database: the structure key enciphers the pages of the
// schema's tables and is checked against the header before the schema is
// read; the data key is checked at open against the example stored in the
// database's own item. A refused open leaves every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/folder_snapshot.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;
namespace fs = std::filesystem;

// A table name that occurs nowhere else in the files.
constexpr char16_t kTableName[] = u"zebra_catalogue";

smart_ptr<EncryptionKey> Key(std::string_view text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                       static_cast<uint32_t>(text.size())));
}

using Files = test::FolderFiles;

// Whether the table's name stands in clear in any file, in UTF-8 or UTF-16
// of either order.
bool NameInClear(Files const& files) {
  std::u16string_view const name(kTableName);
  std::string narrow, little, big;
  for (char16_t c : name) {
    narrow += static_cast<char>(c);
    little += {static_cast<char>(c), '\0'};
    big += {'\0', static_cast<char>(c)};
  }
  for (auto const& [file, bytes] : files) {
    std::string_view const text(bytes.data(), bytes.size());
    for (std::string const& form : {narrow, little, big})
      if (text.find(form) != std::string_view::npos) return true;
  }
  return false;
}

class DatabaseEncryption : public ::testing::Test {
 protected:
  void SetUp() override {
    smart_ptr<Database> database = Fresh();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> field = table->CreateField(String(u"amount"), kTypeLong, 0, nullptr);
    field->get_Value()->put_Long(4242);
    table->AddRecord();
    database->Close();
  }

  smart_ptr<Database> Fresh() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "keys.zdb").c_str())));
    return database;
  }

  // Opens with the keys given; the open database, or the code of the error.
  smart_ptr<Database> OpenWith(smart_ptr<EncryptionKey> structureKey, smart_ptr<EncryptionKey> dataKey,
                               uint32_t* error = nullptr) const {
    smart_ptr<Database> database = Fresh();
    if (structureKey) database->UseStructureEncryptionKey(structureKey);
    if (dataKey) database->UseEncryptionKey(dataKey);
    uint32_t const code = ErrorOf([&] { database->Open(); });
    if (error) *error = code;
    return code == 0 ? database : nullptr;
  }

  // The stored record of the table, read back.
  static int32_t StoredAmount(Database& database) {
    smart_ptr<I_Table> table = database.get_Table(String(kTableName));
    if (!table || !table->FirstRecord()) return -1;
    return table->get_Field(1)->get_Value()->get_Long();
  }

  Files Files_() const { return test::SnapshotOf(fs::path(mFolder.path())); }

  test::TempFolder mFolder;
};

TEST_F(DatabaseEncryption, AnEncryptedStructureRefusesAMissingOrWrongKeyUnchangedAndOpensWithTheRightOne) {
  ASSERT_TRUE(NameInClear(Files_())) << "the fixture's name must be findable in a clear schema";
  {
    smart_ptr<Database> database = OpenWith(nullptr, nullptr);
    ASSERT_TRUE(database);
    database->EncryptStructure(Key("structure secret"));
    EXPECT_TRUE(database->get_IsStructureEncrypted());
    EXPECT_EQ(StoredAmount(*database), 4242) << "the open database reads on through the new key";
    database->Close();
  }
  Files const encrypted = Files_();
  EXPECT_FALSE(NameInClear(encrypted)) << "the schema's pages are enciphered on disk";

  struct Case {
    char const* mName;
    char const* mKey;
  };
  for (Case const& row :
       {Case{"no key", nullptr}, Case{"wrong key", "structure secreT"}, Case{"empty key", ""}}) {
    SCOPED_TRACE(row.mName);
    uint32_t error = 0;
    smart_ptr<Database> refused = OpenWith(row.mKey ? Key(row.mKey) : nullptr, nullptr, &error);
    EXPECT_EQ(error, static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    EXPECT_FALSE(refused);
    EXPECT_EQ(Files_(), encrypted) << "a refused open changes nothing on disk";
  }

  smart_ptr<Database> database = OpenWith(Key("structure secret"), nullptr);
  ASSERT_TRUE(database);
  EXPECT_EQ(StoredAmount(*database), 4242);
  database->Close();
}

TEST_F(DatabaseEncryption, AStructureKeyOnAClearStructureIsRefusedAtOpen) {
  Files const before = Files_();
  uint32_t error = 0;
  EXPECT_FALSE(OpenWith(Key("not needed"), nullptr, &error));
  EXPECT_EQ(error, static_cast<uint32_t>(ERR_ENCRYPTION_NOT_ENCRYPTED));
  EXPECT_EQ(Files_(), before);
}

TEST_F(DatabaseEncryption, DecryptingWithAWrongKeyChangesNothingAndWithTheRightKeyClearsTheSchema) {
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  database->EncryptStructure(Key("first"));
  database->Flush();
  Files const encrypted = Files_();
  for (char const* key : {"second", "firsT"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ErrorOf([&] { database->DecryptStructure(Key(key)); }),
              static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    EXPECT_TRUE(database->get_IsStructureEncrypted());
    EXPECT_EQ(Files_(), encrypted);
  }
  EXPECT_EQ(ErrorOf([&] { database->DecryptStructure(nullptr); }), 0u) << "no key at all does nothing";
  EXPECT_TRUE(database->get_IsStructureEncrypted());

  database->DecryptStructure(Key("first"));
  EXPECT_FALSE(database->get_IsStructureEncrypted());
  database->Close();
  EXPECT_TRUE(NameInClear(Files_()));
  smart_ptr<Database> reopened = OpenWith(nullptr, nullptr);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(StoredAmount(*reopened), 4242);
  reopened->Close();
}

TEST_F(DatabaseEncryption, ChangingTheKeyLeavesOnlyTheNewKeyValid) {
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  database->ChangeStructureEncryptionKey(nullptr, Key("old"));
  EXPECT_TRUE(database->get_IsStructureEncrypted()) << "a new key alone encrypts";
  EXPECT_EQ(ErrorOf([&] { database->ChangeStructureEncryptionKey(nullptr, Key("new")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY))
      << "an encrypted structure needs its key";
  database->ChangeStructureEncryptionKey(Key("old"), Key("new"));
  EXPECT_EQ(StoredAmount(*database), 4242);
  database->Close();

  uint32_t error = 0;
  EXPECT_FALSE(OpenWith(Key("old"), nullptr, &error));
  EXPECT_EQ(error, static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  smart_ptr<Database> reopened = OpenWith(Key("new"), nullptr);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(StoredAmount(*reopened), 4242);
  reopened->Close();
}

TEST_F(DatabaseEncryption, AnOldKeyAloneOnAClearStructureRewritesOnlyTheHeader) {
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  database->ChangeStructureEncryptionKey(Key("never used"), nullptr);
  EXPECT_FALSE(database->get_IsStructureEncrypted());
  database->EncryptStructure(Key(""));
  EXPECT_FALSE(database->get_IsStructureEncrypted()) << "a key of size 0 is no key";
  database->Close();
  EXPECT_TRUE(OpenWith(nullptr, nullptr));
}

TEST_F(DatabaseEncryption, AClosedOrReadOnlyDatabaseRefusesAKeyChange) {
  smart_ptr<Database> closed = Fresh();
  EXPECT_EQ(ErrorOf([&] { closed->EncryptStructure(Key("k")); }),
            static_cast<uint32_t>(ERR_FEATURE_NOT_SUPPORTED));
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  database->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { database->EncryptStructure(Key("k")); }), static_cast<uint32_t>(ERR_DB_READ_ONLY));
  EXPECT_EQ(ErrorOf([&] { database->PutStructureEncryptors(nullptr, nullptr); }),
            static_cast<uint32_t>(ERR_DB_READ_ONLY));
  EXPECT_FALSE(database->get_IsStructureEncrypted());
  database->Close();
}

uint32_t gPauses = 0;
void CountPause() {
  ++gPauses;
}

TEST_F(DatabaseEncryption, VerifyingTheStructureKey) {
  struct PauseCounter {
    PauseCounter() : mSaved(SetWrongKeyPause(&CountPause)) { gPauses = 0; }
    ~PauseCounter() { SetWrongKeyPause(mSaved); }
    WrongKeyPause mSaved;
  } counter;
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(nullptr); }), 0u);
  EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(Key("k")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_NOT_ENCRYPTED));
  database->EncryptStructure(Key("k"));
  EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(Key("k")); }), 0u);
  EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(Key("K")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  EXPECT_EQ(gPauses, 0u);
  EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(Key("")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  EXPECT_EQ(gPauses, 1u) << "no key for an encrypted structure is refused after the pause";
  database->Close();
}

TEST_F(DatabaseEncryption, AnOpenDatabaseTakesOnlyTheStructureKeyItsSchemaIsIn) {
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  EXPECT_EQ(ErrorOf([&] { database->UseStructureEncryptionKey(Key("k")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_NOT_ENCRYPTED));
  database->EncryptStructure(Key("k"));
  EXPECT_EQ(ErrorOf([&] { database->UseStructureEncryptionKey(Key("other")); }),
            static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  EXPECT_EQ(StoredAmount(*database), 4242) << "the schema is still read in its own key";
  database->Close();
}

TEST_F(DatabaseEncryption, GivenEncryptorsEncipherAClearStructureOnly) {
  smart_ptr<EncryptionKey> key = Key("pair");
  smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt));
  smart_ptr<I_Encryptor> decryptor(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
  smart_ptr<Database> database = OpenWith(nullptr, nullptr);
  database->PutStructureEncryptors(encryptor, nullptr);
  EXPECT_FALSE(database->get_IsStructureEncrypted()) << "half a pair does nothing";
  database->PutStructureEncryptors(encryptor, decryptor);
  EXPECT_EQ(database->get_StructureEncryptor().get(), encryptor.get());
  EXPECT_EQ(database->get_StructureDecryptor().get(), decryptor.get());
  smart_ptr<EncryptionKey> other = Key("other");
  database->PutStructureEncryptors(
      smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, other, I_Encryptor::kEncrypt)),
      smart_ptr<I_Encryptor>(CreateEncryptor(kEncryptorBlowfish, other, I_Encryptor::kDecrypt)));
  EXPECT_EQ(database->get_StructureEncryptor().get(), encryptor.get())
      << "an encrypted structure keeps its pair";
  database->Close();
  EXPECT_TRUE(OpenWith(Key("pair"), nullptr));
}

TEST_F(DatabaseEncryption, TheDataKeyIsCheckedAtOpen) {
  {
    smart_ptr<Database> database = OpenWith(nullptr, nullptr);
    // The record already stored is rewritten under the key.
    database->Encrypt(Key("data secret"));
    EXPECT_EQ(StoredAmount(*database), 4242);
    database->Close();
  }
  Files const before = Files_();
  struct Case {
    char const* mName;
    char const* mKey;
  };
  for (Case const& row : {Case{"no key", nullptr}, Case{"wrong key", "data secreT"}}) {
    SCOPED_TRACE(row.mName);
    uint32_t error = 0;
    EXPECT_FALSE(OpenWith(nullptr, row.mKey ? Key(row.mKey) : nullptr, &error));
    EXPECT_EQ(error, static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
    EXPECT_EQ(Files_(), before);
  }
  smart_ptr<Database> database = OpenWith(nullptr, Key("data secret"));
  ASSERT_TRUE(database);
  EXPECT_TRUE(database->get_IsEncrypted());
  EXPECT_TRUE(database->get_IsKeyValid());
  EXPECT_EQ(StoredAmount(*database), 4242);
  database->Decrypt(Key("data secret"));
  database->Close();

  uint32_t error = 0;
  EXPECT_FALSE(OpenWith(nullptr, Key("data secret"), &error));
  EXPECT_EQ(error, static_cast<uint32_t>(ERR_ENCRYPTION_NOT_ENCRYPTED)) << "a data key for clear data";
  database = OpenWith(nullptr, nullptr);
  ASSERT_TRUE(database);
  EXPECT_EQ(StoredAmount(*database), 4242) << "the record is back in clear";
  database->Close();
}

TEST_F(DatabaseEncryption, RecordsWrittenUnderTheDataKeyReadBackAfterReopeningWithIt) {
  constexpr int32_t kPin = 0x5A17C0DE;
  {
    smart_ptr<Database> database = OpenWith(nullptr, nullptr);
    database->DropTable(database->get_Table(String(kTableName)));
    database->Encrypt(Key("data secret"));
    smart_ptr<I_Table> table = database->CreateTable(String(u"secret"), kTblPermanent, kStorage_Default, 0);
    smart_ptr<I_Field> field = table->CreateField(String(u"pin"), kTypeLong, 0, nullptr);
    field->get_Value()->put_Long(kPin);
    table->AddRecord();
    database->Close();
  }
  // The value's bytes are nowhere in the files, in either byte order.
  std::string const little{'\xDE', '\xC0', '\x17', '\x5A'};
  std::string const big{'\x5A', '\x17', '\xC0', '\xDE'};
  for (auto const& [file, bytes] : Files_()) {
    std::string_view const text(bytes.data(), bytes.size());
    EXPECT_EQ(text.find(little), std::string_view::npos) << file;
    EXPECT_EQ(text.find(big), std::string_view::npos) << file;
  }
  EXPECT_FALSE(OpenWith(nullptr, Key("data secreT")));
  smart_ptr<Database> database = OpenWith(nullptr, Key("data secret"));
  ASSERT_TRUE(database);
  smart_ptr<I_Table> table = database->get_Table(String(u"secret"));
  ASSERT_TRUE(table);
  std::optional<int32_t> pin;
  uint32_t const error = ErrorOf([&] {
    if (table->FirstRecord()) pin = table->get_Field(1)->get_Value()->get_Long();
  });
  EXPECT_EQ(error, 0u) << "the table and its fields take the database's key";
  EXPECT_EQ(pin, std::optional<int32_t>(kPin));
  table = nullptr;
  database->Close();
}

TEST(DatabaseEncryptionByteOrder, AVolumeOfTheOtherByteOrderReadsItsEncipheredSchemaBack) {
  test::TempFolder folder;
  auto make = [&folder] {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "swapped.zdb").c_str())));
    database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  };
  {
    smart_ptr<Database> database = make();
    database->Create();
    database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    database->EncryptStructure(Key("swapped"));
    database->Close();
  }
  EXPECT_FALSE(NameInClear(test::SnapshotOf(fs::path(folder.path()))));
  smart_ptr<Database> refused = make();
  EXPECT_EQ(ErrorOf([&] { refused->Open(); }), static_cast<uint32_t>(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY));
  smart_ptr<Database> database = make();
  database->UseStructureEncryptionKey(Key("swapped"));
  database->Open();
  EXPECT_TRUE(database->get_Table(String(kTableName)));
  database->Close();
}

TEST(DatabaseEncryptionRows, TheDatabaseItemsRowsOfItsEncryption) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  I_EncryptableEx const& keyed = *database;
  EXPECT_EQ(keyed.get_EncryptionAttributeRow(0), 39u);
  EXPECT_EQ(keyed.get_EncryptionAttributeRow(1), 40u);
  EXPECT_EQ(keyed.get_EncryptionAttributeRow(2), 0u);
}

// Encrypting the structure on a disk that loses every write not yet synced:
// wherever the crash falls, the database opens after it either in clear or
// only with the key, and reads its table in both.
TEST(DatabaseEncryptionCrash, AnInterruptedEncryptionLeavesTheClearOrTheEncryptedStructure) {
  test::CrashDisk disk;
  auto make = [&disk] {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, disk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("crash.zdb")));
    database->put_Mode(kDsc_Dat_Blb_Ind);
    database->put_SegmentSize(4096);
    return database;
  };
  {
    smart_ptr<Database> database = make();
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(kTableName), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"amount"), kTypeLong, 0, nullptr);
    database->Close();
  }
  disk.Restart();
  test::CrashDisk::Images const base = disk.Durable();
  test::ExpectEveryCrashLeavesOldOrNewState(
      disk, base,
      [&] {
        smart_ptr<Database> database = make();
        database->Open();
        database->EncryptStructure(Key("crash key"));
        database->Close();
      },
      [&](uint64_t crashAt) -> std::string {
        std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
        auto readable = [](Database& database) { return database.get_Table(String(kTableName)) != nullptr; };
        smart_ptr<Database> clear = make();
        if (ErrorOf([&] { clear->Open(); }) == 0) {
          bool const ok = readable(*clear);
          clear->Close();
          return ok ? "before" : where + "opens in clear without its table";
        }
        smart_ptr<Database> keyed = make();
        keyed->UseStructureEncryptionKey(Key("crash key"));
        uint32_t const error = ErrorOf([&] { keyed->Open(); });
        if (error != 0) return where + "opens neither in clear nor with the key: " + std::to_string(error);
        bool const ok = readable(*keyed);
        keyed->Close();
        return ok ? "after" : where + "opens with the key without its table";
      });
}

}  // namespace
}  // namespace tqr
