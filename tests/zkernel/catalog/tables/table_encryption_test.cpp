// A table's face of its key: the schema rows it stores the key's state in,
// the tables that keep their bytes clear whatever key they share, the fields
// it hands its key to, and the byte order of its database.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/encryptor.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_encryption_test {
namespace {

using test::ErrorOf;

smart_ptr<EncryptionKey> Key(std::string_view text) {
  return smart_ptr<EncryptionKey>(MakeNewEncryptionKey(reinterpret_cast<uint8_t const*>(text.data()),
                                                       static_cast<uint32_t>(text.size())));
}

I_EncryptableEx& KeyedFace(I_Unknown& object) {
  return *static_cast<I_EncryptableEx*>(object.QueryInterface(I_EncryptableEx::kInterfaceId));
}

Table& Native(smart_ptr<I_Table> const& table) {
  return dynamic_cast<Table&>(*table);
}

class TableEncryption : public ::testing::Test {
 protected:
  smart_ptr<Database> Make(bool otherByteOrder = false) {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, mDisk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("tables.zdb")));
    database->put_SegmentSize(4096);
    if (otherByteOrder) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }

  // A created database under the data key.
  smart_ptr<Database> Encrypted() {
    smart_ptr<Database> database = Make();
    database->Create();
    database->Encrypt(Key("data key"));
    return database;
  }

  test::CrashDisk mDisk;
};

TEST_F(TableEncryption, TheRowsOfATablesAndAFieldsEncryption) {
  smart_ptr<Database> database = Make();
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> field = table->CreateField(String(u"f"), kTypeLong, 0, nullptr);
  struct Case {
    char const* mName;
    I_Unknown* mObject;
    uint32_t mRows[3];
  };
  for (Case const& row : {Case{"table", table.get(), {61, 62, 0}}, Case{"field", field.get(), {91, 92, 0}}}) {
    SCOPED_TRACE(row.mName);
    for (uint32_t which = 0; which < 3; ++which)
      EXPECT_EQ(KeyedFace(*row.mObject).get_EncryptionAttributeRow(which), row.mRows[which]) << which;
  }
  table = nullptr;
  field = nullptr;
  database->Close();
}

TEST_F(TableEncryption, ATableInMemoryOrTemporaryKeepsItsBytesClearWhateverPairItIsGiven) {
  smart_ptr<Database> database = Encrypted();
  smart_ptr<I_Encryptor> encryptor(CreateEncryptor(kEncryptorBlowfish, Key("other"), I_Encryptor::kEncrypt));
  smart_ptr<I_Encryptor> decryptor(CreateEncryptor(kEncryptorBlowfish, Key("other"), I_Encryptor::kDecrypt));
  struct Case {
    char const* mName;
    ETableKind mKind;
    EStorageType mStorage;
    bool mTakesThePair;
  };
  for (Case const& row : {Case{"on disk", kTblPermanent, kStorage_Default, true},
                          Case{"in memory", kTblPermanent, kStorage_RAM, false},
                          Case{"temporary", kTblTemporary, kStorage_Default, false}}) {
    SCOPED_TRACE(row.mName);
    smart_ptr<I_Table> table = database->CreateTable(String(row.mName), row.mKind, row.mStorage, 0);
    I_EncryptableEx& keyed = KeyedFace(*table);
    smart_ptr<I_Encryptor> const shared = database->get_Encryptor(I_Encryptor::kEncrypt);
    smart_ptr<I_Encryptor> const sharedBack = database->get_Encryptor(I_Encryptor::kDecrypt);
    smart_ptr<I_Encryptor> const before = keyed.get_Encryptor(I_Encryptor::kEncrypt);
    keyed.UseEncryptors(encryptor, decryptor);
    EXPECT_EQ(keyed.get_Encryptor(I_Encryptor::kEncrypt), row.mTakesThePair ? encryptor : before)
        << "UseEncryptors";
    keyed.UseEncryptors(shared, sharedBack);
    keyed.ChangeEncryptors(encryptor, decryptor);
    EXPECT_EQ(keyed.get_Encryptor(I_Encryptor::kEncrypt), row.mTakesThePair ? encryptor : before)
        << "ChangeEncryptors";
    keyed.ChangeEncryptors(shared, sharedBack);
    database->DropTable(table);
  }
  database->Close();
}

TEST_F(TableEncryption, CreateFieldExAnswersTheNewFieldsKernelFace) {
  smart_ptr<Database> database = Make();
  database->Create();
  smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  I_FieldEx* made = Native(table).CreateFieldEx(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
  ASSERT_NE(made, nullptr);
  smart_ptr<I_Field> field = table->get_Field(uint16_t{1});
  ASSERT_TRUE(field);
  EXPECT_EQ(made, static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx)));
  EXPECT_TRUE(field->get_Indexed());
  EXPECT_EQ(ErrorOf([&] { Native(table).CreateFieldEx(String(u"n"), kTypeLong, 0, nullptr); }),
            ErrorOf([&] { table->CreateField(String(u"n"), kTypeLong, 0, nullptr); }))
      << "refused as CreateField refuses";
  field = nullptr;
  table = nullptr;
  database->Close();
}

TEST_F(TableEncryption, PassEncryptionToFieldGivesAFieldTheTablesPairUnlessItHasItsOwn) {
  smart_ptr<Database> database = Encrypted();
  smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
  smart_ptr<I_Field> field = table->CreateField(String(u"n"), kTypeLong, 0, nullptr);
  I_EncryptableEx& tableKey = KeyedFace(*table);
  I_EncryptableEx& fieldKey = KeyedFace(*field);
  // The field leaves its table's key.
  tableKey.RemoveEncryptionChild(&fieldKey);
  fieldKey.AcceptParentKey(nullptr, nullptr);
  ASSERT_FALSE(fieldKey.get_Encryptor(I_Encryptor::kEncrypt));
  ASSERT_EQ(fieldKey.get_EncryptionParent(), nullptr);

  Native(table).PassEncryptionToField(field.get());
  EXPECT_EQ(fieldKey.get_Encryptor(I_Encryptor::kEncrypt), tableKey.get_Encryptor(I_Encryptor::kEncrypt));
  EXPECT_EQ(fieldKey.get_Encryptor(I_Encryptor::kDecrypt), tableKey.get_Encryptor(I_Encryptor::kDecrypt));
  EXPECT_EQ(fieldKey.get_EncryptionParent(), &tableKey) << "registered with the table";
  size_t const children = Native(table).get_EncryptionChildCount();
  Native(table).PassEncryptionToField(field.get());
  EXPECT_EQ(Native(table).get_EncryptionChildCount(), children) << "registered once";
  Native(table).PassEncryptionToField(nullptr);
  EXPECT_EQ(Native(table).get_EncryptionChildCount(), children) << "no field: nothing";
  field = nullptr;
  table = nullptr;
  database->Close();
}

TEST_F(TableEncryption, NeedSwapFollowsTheByteOrderOfTheDatabasesVolumes) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "native byte order");
    mDisk.Load({});
    smart_ptr<Database> database = Make(other);
    database->Create();
    smart_ptr<I_Table> table = database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    EXPECT_EQ(Native(table).get_NeedSwap(), other);
    table = nullptr;
    database->Close();
  }
}

TEST_F(TableEncryption, TruncateKeepsTheCreationOptionOfEveryFieldIndex) {
  // Made in this session (option 1), then opened from the files (option 0).
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "opened" : "made");
    smart_ptr<Database> database = Make();
    if (reopened) {
      database->Open();
    } else {
      mDisk.Load({});
      database->Create();
      database->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0)
          ->CreateField(String(u"n"), kTypeLong, kFieldFlagIndexed, nullptr);
    }
    smart_ptr<I_Table> table = database->get_Table(String(u"t"));
    smart_ptr<I_Field> field = table->get_Field(uint16_t{1});
    auto index = [&] {
      return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))->get_Storage()->get_Index(true);
    };
    field->get_Value()->put_Long(7);
    table->AddRecord();
    ASSERT_TRUE(index());
    uint32_t const option = index()->get_CreationOption();
    Native(table).Truncate();
    EXPECT_EQ(Native(table).get_RecordCount(), 0u);
    ASSERT_TRUE(index());
    EXPECT_EQ(index()->get_CreationOption(), option);
    table->AddRecord();
    EXPECT_EQ(index()->get_KeyCount(), 1u) << "the index goes on";
    field = nullptr;
    table = nullptr;
    database->Close();
  }
}

}  // namespace
}  // namespace table_encryption_test
}  // namespace tqr
