// The table storage and the record buffer that fit each storage kind.
#include "zkernel/storage/table_storage_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/case_names.h"
#include "support/kernel_strings.h"
#include "support/table_stand_in.h"
#include "support/temp_folder.h"
#include "zkernel/storage/indirect_storage.h"
#include "zkernel/storage/table_storage.h"
#include "zkernel/tables/record.h"
#include "zkernel/volumes/db_storage.h"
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
  smart_ptr<test::TableStandIn> table(new test::TableStandIn(3, nullptr, 0));
  smart_ptr<I_Storage> storage = MakeTableStorage(table.get(), row.kind, kTblPermanent, kStorage_RAM);
  if (row.storageIs) {
    ASSERT_TRUE(storage);
    EXPECT_TRUE(row.storageIs(storage.get()));
    EXPECT_NE(storage->QueryInterface(2053), nullptr);
  } else {
    EXPECT_FALSE(storage);
  }
  smart_ptr<Record_Imp> record = MakeRecord(row.kind, table.get());
  if (row.recordIs) {
    ASSERT_TRUE(record);
    EXPECT_TRUE(row.recordIs(record.get()));
    EXPECT_EQ(record->get_Table(), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(record->get_FieldCount(), 0);
  } else {
    EXPECT_FALSE(record);
  }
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

class SeparateStorageSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseKernelStrings();
    mDb = std::make_unique<DbStorage>(mFolder / "db.zdb", kDsc_Dat_Blb_Ind);
    mDb->put_SegmentSize(4096);
    mTable = smart_ptr<test::TableStandIn>(new test::TableStandIn(7, mDb.get(), 1));
  }
  void TearDown() override {
    if (mDb->get_IsOpen()) mDb->Close();
  }

  test::TempFolder mFolder;
  std::unique_ptr<DbStorage> mDb;
  smart_ptr<test::TableStandIn> mTable;
};

TEST_F(SeparateStorageSetUpTest, OnAnOpenDatabaseTheBitmapIsMadeAtOnce) {
  mDb->Create();
  smart_ptr<I_Storage> storage =
      MakeTableStorage(mTable.get(), kTableStorage_Separate, kTblPermanent, kStorage_Default);
  ASSERT_TRUE(storage);
  EXPECT_NO_THROW(storage->get_IsReadOnly()) << "the bitmap object exists";
  EXPECT_FALSE(storage->get_Exists()) << "its file is made by Create";
  storage->Create();
  EXPECT_TRUE(storage->get_Exists());
  EXPECT_TRUE(mTable->Column(1).mCreated) << "the columns follow the table";
  storage->Close();
}

TEST_F(SeparateStorageSetUpTest, OnAClosedDatabaseTheBitmapWaitsForTheOpen) {
  smart_ptr<I_Storage> storage =
      MakeTableStorage(mTable.get(), kTableStorage_Separate, kTblPermanent, kStorage_Default);
  ASSERT_TRUE(storage);
  EXPECT_THROW(storage->get_IsReadOnly(), xFeatureError) << "no bitmap on volumes about to be replaced";
  mDb->Create();
  storage->Create();
  EXPECT_TRUE(storage->get_Exists());
  storage->Close();
}

}  // namespace
}  // namespace tqr
