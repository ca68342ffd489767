// The table storage and the record buffer that fit each storage kind.
#include "zkernel/storage/table_storage/table_storage_factory.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/case_names.h"
#include "support/kernel_strings.h"
#include "support/real_table.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/tables/record.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/table_storage/indirect_storage.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

struct KindCase {
  char const* name;
  uint32_t kind;
  std::function<bool(I_Storage*)> storageIs;  // null: no storage
  std::function<bool(Record_Imp*)> recordIs;  // null: no record buffer
};

template <class T, class From>
std::function<bool(From*)> Is() {
  return [](From* object) { return dynamic_cast<T*>(object) != nullptr; };
}

class StorageKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(StorageKindTest, GivesTheStorageAndTheRecordBufferOfTheKind) {
  KindCase const& row = GetParam();
  test::RealTable host(test::RealTable::kNoDatabase);
  Table* table = &host.table();
  smart_ptr<I_Storage> storage = MakeTableStorage(table, row.kind, kTblPermanent, kStorage_RAM);
  if (row.storageIs) {
    ASSERT_TRUE(storage);
    EXPECT_TRUE(row.storageIs(storage.get()));
    EXPECT_NE(storage->QueryInterface(2053), nullptr);
  } else {
    EXPECT_FALSE(storage);
  }
  smart_ptr<Record_Imp> record = MakeRecord(row.kind, table);
  if (row.recordIs) {
    ASSERT_TRUE(record);
    EXPECT_TRUE(row.recordIs(record.get()));
    EXPECT_EQ(record->get_Table(), static_cast<I_Table*>(table));
    EXPECT_EQ(record->get_FieldCount(), 0);
  } else {
    EXPECT_FALSE(record);
  }
  // A table made of the kind is built of the same parts; no table is made
  // of a kind without any.
  if (!row.storageIs && !row.recordIs) {
    EXPECT_THROW(smart_ptr<Table>(new Table(nullptr, String(u"k"), 4, row.kind)), xTableError);
    return;
  }
  smart_ptr<Table> made(new Table(nullptr, String(u"k"), 4, row.kind));
  EXPECT_EQ(made->get_TableStorage() != nullptr, row.storageIs != nullptr);
  if (row.storageIs) {
    EXPECT_TRUE(row.storageIs(made->get_TableStorage().get()));
  }
  ASSERT_TRUE(made->get_Record());
  EXPECT_TRUE(row.recordIs(made->get_Record()));
  EXPECT_EQ(made->get_Record()->get_Table(), static_cast<I_Table*>(made.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StorageKindTest,
    ::testing::Values(
        KindCase{"none", 0, nullptr, nullptr},
        KindCase{"separate", 1, Is<TableStorage_Separate, I_Storage>(), Is<Record_Separate, Record_Imp>()},
        KindCase{"solid", 2, Is<TableStorage_Solid, I_Storage>(), Is<Record_Solid, Record_Imp>()},
        KindCase{"bit set", 3, Is<TableStorage_BitSet, I_Storage>(), Is<Record_Separate, Record_Imp>()},
        KindCase{"array set", 4, Is<TableStorage_ArraySet, I_Storage>(), Is<Record_Separate, Record_Imp>()},
        KindCase{"join has a record but no storage", 5, nullptr, Is<Record_Join, Record_Imp>()},
        KindCase{"beyond the kinds", 6, nullptr, nullptr},
        KindCase{"highest value", 0xFFFFFFFFu, nullptr, nullptr}),
    [](::testing::TestParamInfo<KindCase> const& row) { return test::CaseName(row.index, row.param.name); });

// A table of the database, made as the database makes it but not yet
// created: its storage is the one the table's kind and database give.
class SeparateStorageSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "db.zdb").c_str())));
    mDatabase->put_SegmentSize(4096);
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase->get_IsOpen()) mDatabase->Close();
  }
  Table& MakeTable() {
    auto* database = dynamic_cast<I_DatabaseEx*>(mDatabase.get());
    mTable = smart_ptr<Table>(new Table(database, String(u"t"), 7, kTableStorage_Separate));
    return *mTable;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
};

TEST_F(SeparateStorageSetUpTest, OnAnOpenDatabaseTheBitmapIsMadeAtOnce) {
  mDatabase->Create();
  Table& table = MakeTable();
  smart_ptr<I_Storage> storage = table.get_TableStorage();
  ASSERT_TRUE(dynamic_cast<TableStorage_Separate*>(storage.get()));
  EXPECT_NO_THROW(storage->get_IsReadOnly()) << "the bitmap object exists";
  EXPECT_FALSE(storage->get_Exists()) << "its file is made by Create";
  smart_ptr<I_Field> field = table.CreateField(String(u"n"), kTypeLong, 0, nullptr);
  storage->Create();
  EXPECT_TRUE(storage->get_Exists());
  I_LogicalFile* column = dynamic_cast<Field_Imp&>(*field).get_Storage()->get_DataFile();
  ASSERT_TRUE(column);
  EXPECT_TRUE(column->get_IsOpen()) << "the columns follow the table";
  storage->Close();
}

TEST_F(SeparateStorageSetUpTest, OnAClosedDatabaseTheBitmapWaitsForTheOpen) {
  smart_ptr<I_Storage> storage = MakeTable().get_TableStorage();
  ASSERT_TRUE(dynamic_cast<TableStorage_Separate*>(storage.get()));
  EXPECT_THROW(storage->get_IsReadOnly(), xFeatureError) << "no bitmap on volumes about to be replaced";
  mDatabase->Create();
  storage->Create();
  EXPECT_TRUE(storage->get_Exists());
  storage->Close();
}

}  // namespace
}  // namespace tqr
