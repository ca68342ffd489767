// Transient compound indexes (the indexes of a join's temporary links) whose
// files reached the disk before the process crashed: no schema names those
// files, so the table gives their space back when it makes its first
// transient index after the open, and keeps the files its own indexes use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/kernel_environment.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tables/table_indexes.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

class TransientIndexCrash : public ::testing::TestWithParam<DbMode> {
 protected:
  smart_ptr<Database> MakeDatabase() { return test::MakeCrashDatabase(mDisk, "joins.zdb", GetParam()); }

  static Table& Pairs(Database& database) { return test::NativeTable(database.get_Table(String(u"pairs"))); }

  static smart_ptr<I_Index> MakeTransient(Table& table) {
    return table.CreateTransientCompoundIndex(String(), {table.get_Field(1).get(), table.get_Field(2).get()});
  }

  // Whether the index volume holds the table's compound index file of that number.
  static bool IndexFileExists(Database& database, uint16_t number) {
    VolumeOnFile* volume = database.get_Storage()->get_Volume(3, true);
    return volume &&
           volume
               ->CreateEmbeddedFile(TableFileName(Pairs(database).get_TableID(), kFileCompoundIndex, number))
               ->get_Exists();
  }

  void SetUp() override {
    smart_ptr<Database> database = MakeDatabase();
    database->Create();
    smart_ptr<I_Table> pairs = database->CreateTable(String(u"pairs"), kTblPermanent, kStorage_Default, 0);
    pairs->CreateField(String(u"a"), kTypeLong, 0, nullptr);
    pairs->CreateField(String(u"b"), kTypeLong, 0, nullptr);
    Table& table = test::NativeTable(pairs);
    for (int32_t n = 1; n <= 40; ++n) {
      table.SetBlank(kValueAccess_ForAdd);
      test::FieldEx(*table.get_Field(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n % 5);
      test::FieldEx(*table.get_Field(2)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(n);
      table.AddRecord();
    }
    table.CreateCompoundIndex(String(u"by_b_a"), {table.get_Field(2).get(), table.get_Field(1).get()}, false);
    pairs = nullptr;
    test::CloseAndKeepBase(*database, mDisk);
  }

  test::CrashDisk mDisk;
};

TEST_P(TransientIndexCrash, LeftoverFilesGoWithTheFirstTransientIndexAfterTheOpen) {
  test::CrashDisk::Images crashed;
  {
    // Two links' indexes are on the disk when the process dies; the drops
    // and the close that follow here never reach it.
    smart_ptr<Database> database = MakeDatabase();
    database->Open();
    smart_ptr<I_Index> first = MakeTransient(Pairs(*database));
    smart_ptr<I_Index> second = MakeTransient(Pairs(*database));
    database->Flush();
    crashed = mDisk.Durable();
    Pairs(*database).DropCompoundIndex(first.get());
    Pairs(*database).DropCompoundIndex(second.get());
    first = second = nullptr;
    database->Close();
  }
  mDisk.Load(crashed);

  smart_ptr<Database> database = MakeDatabase();
  database->Open();
  ASSERT_TRUE(IndexFileExists(*database, 0xFFFF) && IndexFileExists(*database, 0xFFFE))
      << "the crash left both indexes' files";
  ASSERT_EQ(Pairs(*database).get_CompoundIndexCount(), 1u);

  // One link at a time takes only the highest number again.
  smart_ptr<I_Index> index = MakeTransient(Pairs(*database));
  EXPECT_EQ(index->get_KeyCount(), 40u) << "the new index is filled from the records";
  Pairs(*database).DropCompoundIndex(index.get());
  index = nullptr;
  database->Flush();
  EXPECT_FALSE(IndexFileExists(*database, 0xFFFF));
  EXPECT_FALSE(IndexFileExists(*database, 0xFFFE)) << "the leftover no later index takes is given back";
  EXPECT_TRUE(IndexFileExists(*database, 1)) << "the table's own index keeps its file";
  EXPECT_EQ(Pairs(*database).get_CompoundIndex(1)->get_KeyCount(), 40u);
  EXPECT_TRUE(database->get_Storage()->Diagnose(nullptr, kVerbose_None));
  database->Close();

  database = MakeDatabase();
  database->Open();
  EXPECT_EQ(Pairs(*database).get_CompoundIndex(1)->get_KeyCount(), 40u) << "after the open again";
  database->Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, TransientIndexCrash, ::testing::Values(kDscDatBlbInd, kDsc_Dat_Blb_Ind),
                         [](::testing::TestParamInfo<DbMode> const& row) {
                           return "Mode" + std::to_string(static_cast<int>(row.param));
                         });

}  // namespace
}  // namespace tqr
