// The table that indirect tables stand on and derive from: its storage kinds,
// its records over the separate storage, and its destruction under the
// engine lock.
#include "zkernel/catalog/tables/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

using test::MadeField;

struct KindCase {
  std::string mName;
  uint32_t mKind;
  bool mHasStorage;
  bool mJoinRecord;
};

class TableKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TableKindTest, KindGivesItsStorageAndRecordBuffer) {
  KindCase const& c = GetParam();
  smart_ptr<Table> table(new Table(nullptr, String(u"t"), 3, c.mKind));
  EXPECT_EQ(static_cast<bool>(table->get_Storage()), c.mHasStorage);
  EXPECT_EQ(dynamic_cast<Record_Join*>(table->get_Record()) != nullptr, c.mJoinRecord);
  EXPECT_EQ(table->get_StorageKind(), c.mKind);
  EXPECT_FALSE(table->get_IsIndirect());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TableKindTest,
    ::testing::Values(KindCase{"separate", kTableStorage_Separate, true, false},
                      KindCase{"solid", kTableStorage_Solid, true, false},
                      KindCase{"bit set", kTableStorage_BitSet, true, false},
                      KindCase{"array set", kTableStorage_ArraySet, true, false},
                      KindCase{"join has no storage yet", kTableStorage_Join, false, true}),
    [](::testing::TestParamInfo<KindCase> const& row) { return test::CaseName(row.index, row.param.mName); });

TEST(TableTest, UnknownStorageKindIsRefused) {
  EXPECT_THROW(Table(nullptr, String(u"t"), 3, 0), xTableError);
  EXPECT_THROW(Table(nullptr, String(u"t"), 3, 6), xTableError);
}

// Notes whether the engine lock is held while the table is destroyed.
class WatchedTable final : public Table {
 public:
  WatchedTable(std::optional<bool>* lockedAtDestruction)
      : Table(nullptr, String(u"w"), 4, kTableStorage_Separate), mLocked(lockedAtDestruction) {}
  ~WatchedTable() override { *mLocked = gIsGlobalLockTaken.Get(); }

 private:
  std::optional<bool>* mLocked;
};

TEST(TableTest, LastReleaseDestroysUnderTheEngineLockAndGivesItBack) {
  ASSERT_FALSE(gIsGlobalLockTaken.Get());
  std::optional<bool> locked;
  smart_ptr<Table> table(new WatchedTable(&locked));
  smart_ptr<Table> second = table;
  table = nullptr;
  EXPECT_FALSE(locked.has_value()) << "destroyed while referenced";
  second = nullptr;
  ASSERT_TRUE(locked.has_value());
  EXPECT_TRUE(*locked);
  EXPECT_FALSE(gIsGlobalLockTaken.Get()) << "the lock outlived the table";
}

class StoredTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table->get_TableStorage()->Create();
    field = MadeField(*table, u"f", kTypeLong, 0);
    for (int32_t v : {5, 6, 7}) {
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
      table->AddRecord();
    }
  }
  smart_ptr<Table> table{new Table(nullptr, String(u"s"), 5, kTableStorage_Separate)};
  smart_ptr<Field_Imp> field;
};

TEST_F(StoredTableTest, RecordsWalkAndLoadTheirValues) {
  EXPECT_EQ(table->get_RecordCount(), 3u);
  ASSERT_TRUE(table->FirstRecord());
  EXPECT_EQ(field->get_Value()->get_Long(), 5);
  ASSERT_TRUE(table->NextRecord());
  ASSERT_TRUE(table->NextRecord());
  EXPECT_EQ(field->get_Value()->get_Long(), 7);
  EXPECT_FALSE(table->NextRecord());
  ASSERT_TRUE(table->PrevRecord());
  EXPECT_EQ(table->get_RecID(), 2u);
  ASSERT_TRUE(table->put_RecID(1));
  EXPECT_EQ(field->get_Value()->get_Long(), 5);
  EXPECT_FALSE(table->put_RecID(4));
}

TEST_F(StoredTableTest, DeletedRecordIsReportedMissingWithItsIdAndTable) {
  table->DeleteRecord(2);
  EXPECT_EQ(table->get_RecordCount(), 2u);
  try {
    table->CheckRecordExists(2);
    FAIL() << "a deleted record exists";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(error.get_Param(1), String(u"2"));
    EXPECT_EQ(error.get_Param(2), String(u"s"));
  }
  EXPECT_THROW(table->DeleteRecord(2), xTableError);
}

TEST_F(StoredTableTest, UpdateWritesOnlyChangedFields) {
  ASSERT_TRUE(table->put_RecID(3));
  smart_ptr<I_Value> value = field->get_Value()->Clone(false);
  value->put_Long(70);
  field->put_Value(value);
  table->UpdateRecord(0);
  ASSERT_TRUE(table->put_RecID(3));
  EXPECT_EQ(field->get_Value()->get_Long(), 70);
  ASSERT_TRUE(table->put_RecID(2));
  EXPECT_EQ(field->get_Value()->get_Long(), 6);
}

TEST_F(StoredTableTest, SortWithoutOrderKeepsTheSetOrder) {
  smart_ptr<ArraySet> set(new ArraySet(0));
  for (uint32_t id : {3u, 1u}) set->Append(id);
  smart_ptr<ArraySet> sorted = table->Sort(smart_ptr<I_Set>(set.get()), nullptr, false);
  EXPECT_EQ(std::vector<uint32_t>(sorted->begin(), sorted->end()), (std::vector<uint32_t>{3, 1}));
}

TEST_F(StoredTableTest, DependentCountNeverGoesBelowZero) {
  table->RegisterDependent(false);
  EXPECT_EQ(table->get_DependentCount(), 0u);
  table->RegisterDependent(true);
  table->RegisterDependent(true);
  table->RegisterDependent(false);
  EXPECT_EQ(table->get_DependentCount(), 1u);
}

TEST_F(StoredTableTest, CompoundIndexOutsideTheListIsNone) {
  EXPECT_EQ(table->get_CompoundIndexCount(), 0u);
  EXPECT_EQ(table->get_CompoundIndex(0), nullptr);
  EXPECT_EQ(table->get_CompoundIndex(1), nullptr);
}

}  // namespace
}  // namespace tqr
