// The join table: rows of source record ids read through the join record,
// changes written to the source records, record locks passed to the source
// records (and given back on a conflict), and what a join refuses.
#include "zkernel/catalog/tables/join_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::ErrorOf;
using Ids = std::vector<uint32_t>;

// A source table of one Long field that notes its updates and keeps record
// locks of its own: a record locked by one owner refuses every other owner.
class SourceTable final : public Table {
 public:
  SourceTable(char16_t const* name, int32_t id, uint16_t flags)
      : Table(nullptr, String(name), id, kTableStorage_Separate) {
    get_TableStorage()->Create();
    mField = CreateField(String(u"v"), kTypeLong, flags, nullptr);
  }
  uint32_t Add(int32_t value) {
    mField->get_Value()->put_Long(value);
    return AddRecord();
  }
  int32_t Read(uint32_t recID) {
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    static_cast<I_FieldEx*>(mField->QueryInterface(kIID_FieldEx))->ReadValueInto(recID, *value);
    return value->get_Long();
  }

  using Table::UpdateRecord;
  void UpdateRecord(uint32_t recID) override {
    mUpdated.push_back(recID);
    if (mRefuseUpdates) throw xTableError(ERR_TABLE_RECORD_LOCKED, "1", "R");
    Table::UpdateRecord(recID);
  }
  std::unique_ptr<LockConflict> LockRecord(uint32_t recID, ELockKind kind, uint32_t owner) override {
    if (mRealLocks) return Table::LockRecord(recID, kind, owner);
    auto held = mLocks.find(recID);
    if (mRefused.contains(recID) || (held != mLocks.end() && held->second.first != owner)) {
      auto conflict = std::make_unique<LockConflict>();
      conflict->mTable = this;
      conflict->mRecord = recID;
      return conflict;
    }
    mLocks[recID] = {owner, kind};
    return nullptr;
  }
  bool UnlockRecord(uint32_t recID, uint32_t owner) override {
    if (mRealLocks) return Table::UnlockRecord(recID, owner);
    auto held = mLocks.find(recID);
    if (held == mLocks.end() || held->second.first != owner) return false;
    mLocks.erase(held);
    return true;
  }
  uint32_t get_RecordLockKind(uint32_t recID) override {
    if (mRealLocks) return Table::get_RecordLockKind(recID);
    auto held = mLocks.find(recID);
    return held == mLocks.end() ? 0 : held->second.second;
  }
  Ids Locked() const {
    Ids ids;
    for (auto const& [recID, lock] : mLocks) ids.push_back(recID);
    return ids;
  }

  smart_ptr<I_Field> mField;
  Ids mUpdated;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> mLocks;
  std::set<uint32_t> mRefused;
  // The table's own lock words instead of the list above.
  bool mRealLocks = false;
  bool mRefuseUpdates = false;
};

// Sources L (indexed "v": 10, 20, 30) and R ("v": 100, 200); join rows
// 1..4: (1, 1), (2, 0), (3, 2), (3, 1); the join's fields "v" of L then of R.
class JoinTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t v : {10, 20, 30}) left->Add(v);
    for (int32_t v : {100, 200}) right->Add(v);
    rows = join->MakeJoinStorage({smart_ptr<Table>(left.get()), smart_ptr<Table>(right.get())});
    for (auto [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 0}, {3, 2}, {3, 1}})
      rows->AppendPair(l, r);
    for (auto [source, column] : {std::pair{left.get(), 1}, std::pair{right.get(), 2}}) {
      smart_ptr<I_Field> field = CreateProxyField(source->mField.get(), join.get());
      static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(column);
    }
  }
  I_Field& JoinField(uint16_t position) { return *join->get_FieldPtr(position); }
  std::vector<uint32_t> LeftIndexFind(int32_t value) {
    auto* field = static_cast<I_FieldEx*>(left->mField->QueryInterface(kIID_FieldEx));
    I_Index* index = field->get_Storage()->get_Index(true);
    smart_ptr<I_Value> key = left->mField->get_Value()->Clone(false);
    key->put_Long(value);
    smart_ptr<BitSet> found = index->FindValue(*key, left->get_PhysicalRecordCount());
    Ids ids;
    for (uint32_t n = 1; found && n <= found->get_Count(); ++n) ids.push_back(found->FindNth_1_Bit(n));
    return ids;
  }

  smart_ptr<SourceTable> left{new SourceTable(u"L", 7, kFieldFlagIndexed)};
  smart_ptr<SourceTable> right{new SourceTable(u"R", 8, kFieldFlagNullable)};
  smart_ptr<Table_Join> join{new Table_Join(nullptr, String(u"J"), -9)};
  smart_ptr<TableStorage_Join_Array> rows;
};

TEST_F(JoinTableTest, ARowReadsItsSourceRecordsAndNullWhereItHasNone) {
  EXPECT_EQ(join->get_TableKind(), kTblResultTable);
  EXPECT_EQ(join->get_StorageType(), kStorage_RAM);
  EXPECT_EQ(join->get_SourceCount(), 2u);
  EXPECT_EQ(join->get_SourceTable(2), right.get());
  EXPECT_EQ(join->get_SourceTable(3), nullptr);
  EXPECT_EQ(join->get_RecordCount(), 4u);
  ASSERT_TRUE(join->put_RecID(3));
  EXPECT_EQ(JoinField(1).get_Value()->get_Long(), 30);
  EXPECT_EQ(JoinField(2).get_Value()->get_Long(), 200);
  ASSERT_TRUE(join->put_RecID(2));
  EXPECT_EQ(JoinField(1).get_Value()->get_Long(), 20);
  EXPECT_TRUE(JoinField(2).get_IsNull());
}

TEST_F(JoinTableTest, AddingAndNewFieldsChangeNothing) {
  EXPECT_EQ(join->AddRecord(), 0u);
  EXPECT_EQ(join->get_RecordCount(), 4u);
  EXPECT_EQ(left->get_RecordCount(), 3u);
  EXPECT_EQ(right->get_RecordCount(), 2u);
  EXPECT_FALSE(join->CreateField(String(u"x"), kTypeLong, 0, nullptr));
  EXPECT_EQ(join->get_FieldCount(), 2u);
  smart_ptr<I_Field> given = join->get_Field(1);
  EXPECT_EQ(join->ConvertField(given, kTypeDouble, 0, nullptr).get(), given.get());
  EXPECT_EQ(JoinField(1).get_Type(), kTypeLong);
}

TEST_F(JoinTableTest, UpdateWritesOnlyTheSourcesTheRowHasAndKeepsTheirIndexes) {
  ASSERT_TRUE(join->put_RecID(2));  // (2, 0)
  JoinField(1).get_Value()->put_Long(25);
  JoinField(1).put_IsDirty(true);
  JoinField(2).get_Value()->put_Long(999);
  JoinField(2).put_IsDirty(true);
  join->UpdateRecord(0);
  EXPECT_EQ(left->mUpdated, Ids{2});
  EXPECT_TRUE(right->mUpdated.empty()) << "the row has no record of R";
  EXPECT_EQ(left->Read(2), 25);
  EXPECT_EQ(right->Read(1), 100);
  EXPECT_EQ(right->Read(2), 200);
  EXPECT_EQ(LeftIndexFind(25), Ids{2}) << "the source's index follows the change";
  EXPECT_TRUE(LeftIndexFind(20).empty());
  EXPECT_FALSE(JoinField(1).get_IsDirty());
}

TEST_F(JoinTableTest, UpdateOfAGivenRowWritesEachSourceRecord) {
  ASSERT_TRUE(join->put_RecID(1));
  JoinField(1).get_Value()->put_Long(11);
  JoinField(1).put_IsDirty(true);
  JoinField(2).get_Value()->put_Long(222);
  JoinField(2).put_IsDirty(true);
  join->UpdateRecord(3);  // (3, 2)
  EXPECT_EQ(left->Read(3), 11);
  EXPECT_EQ(right->Read(2), 222);
  EXPECT_EQ(left->Read(1), 10) << "the current row's records stay";
  EXPECT_EQ(right->Read(1), 100);
}

TEST_F(JoinTableTest, ASourceThatRefusesItsRecordLeavesTheSourcesBeforeItAsTheyWere) {
  right->mRefuseUpdates = true;
  ASSERT_TRUE(join->put_RecID(3));  // (3, 2)
  JoinField(1).get_Value()->put_Long(33);
  JoinField(1).put_IsDirty(true);
  JoinField(2).get_Value()->put_Long(222);
  JoinField(2).put_IsDirty(true);
  EXPECT_EQ(ErrorOf([&] { join->UpdateRecord(0); }), ERR_TABLE_RECORD_LOCKED);
  EXPECT_EQ(left->mUpdated, Ids{3}) << "the first source was written before the refusal";
  EXPECT_EQ(left->Read(3), 30);
  EXPECT_EQ(LeftIndexFind(30), Ids{3}) << "the old key is back";
  EXPECT_TRUE(LeftIndexFind(33).empty());
  EXPECT_EQ(right->Read(2), 200);
  EXPECT_EQ(ChangeJournal::Current(), nullptr);
  right->mRefuseUpdates = false;
  JoinField(2).get_Value()->put_Long(222);
  JoinField(2).put_IsDirty(true);
  join->UpdateRecord(0);
  EXPECT_EQ(right->Read(2), 222) << "a row written alone keeps its change";
  EXPECT_EQ(left->Read(3), 30);
}

TEST_F(JoinTableTest, AnIndirectViewOverTheJoinUpdatesThroughTheSources) {
  smart_ptr<Table_Indirect> view(
      new Table_Indirect(smart_ptr<Table>(join.get()), String(u"view"), -10, kTableStorage_Join));
  view->AddAllBaseFields();
  ASSERT_TRUE(view->put_RecID(3));  // (3, 2)
  view->get_Field(1)->get_Value()->put_Long(35);
  view->get_Field(1)->put_IsDirty(true);
  view->UpdateRecord(0);
  EXPECT_EQ(left->mUpdated, Ids{3}) << "the source's own update ran";
  EXPECT_EQ(left->Read(3), 35);
  EXPECT_EQ(LeftIndexFind(35), Ids{3}) << "the source's index follows the change";
  EXPECT_TRUE(LeftIndexFind(30).empty());
  EXPECT_EQ(right->Read(2), 200) << "R's column was not changed";
}

TEST_F(JoinTableTest, DeletingAllAndTruncatingAreRefused) {
  struct Case {
    char const* mName;
    std::function<void()> mAction;
    char const* mText;
  };
  for (Case const& c :
       {Case{"delete all", [this] { join->DeleteAllRecords(); }, "Delete record using join-table"},
        Case{"delete a set", [this] { join->DeleteAllRecords(smart_ptr<I_Set>(new BitSet(4))); },
             "Delete record using join-table"},
        Case{"truncate", [this] { join->Truncate(); }, "Truncate for join-table"}}) {
    SCOPED_TRACE(c.mName);
    try {
      c.mAction();
      FAIL() << "not refused";
    } catch (xFeatureError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), c.mText);
    }
    EXPECT_EQ(join->get_RecordCount(), 4u);
    EXPECT_EQ(left->get_RecordCount(), 3u);
    EXPECT_EQ(right->get_RecordCount(), 2u);
  }
}

TEST_F(JoinTableTest, SortOrdersEveryRowWhateverSetIsGiven) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (uint16_t position : {1, 2}) {
    SortItem item;
    item.mpField = join->get_FieldPtr(position);
    item.mFieldIndex = position;
    item.mAscending = false;
    order->AddSortItem(item);
  }
  smart_ptr<BitSet> one(new BitSet(4));
  one->Append(1);
  smart_ptr<ArraySet> sorted = join->Sort(smart_ptr<I_Set>(one.get()), order, false);
  ASSERT_TRUE(sorted);
  // By L descending, then R descending: (3, 2), (3, 1), (2, 0), (1, 1).
  EXPECT_EQ(Ids(sorted->begin(), sorted->end()), (Ids{3, 4, 2, 1}));
  smart_ptr<I_RowSet> none = join->SortRecords(nullptr);
  EXPECT_EQ(none->get_Count(), 4u) << "without an order every row in its own order";
}

TEST_F(JoinTableTest, RecordExistsOnlyWithEverySourceRecordOfTheRow) {
  EXPECT_EQ(ErrorOf([this] { join->CheckRecordExists(2); }), 0u);
  try {
    join->CheckRecordExists(5);
    FAIL() << "a missing row passed";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "5");
    EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "J");
  }
  right->DeleteRecord(2);
  try {
    join->CheckRecordExists(3);
    FAIL() << "a row whose source record is gone passed";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
    EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "2");
    EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "R");
  }
}

TEST_F(JoinTableTest, LockingARowLocksItsSourceRecordsOrNothing) {
  constexpr uint32_t kOwner = 5;
  EXPECT_FALSE(join->LockRecord(1, kLockWrite, kOwner));
  EXPECT_EQ(left->Locked(), Ids{1});
  EXPECT_EQ(right->Locked(), Ids{1});
  EXPECT_EQ(join->get_RecordLockKind(1), static_cast<uint32_t>(kLockWrite));
  EXPECT_EQ(join->get_RecordLockKind(9), 0u);
  EXPECT_TRUE(join->UnlockRecord(1, kOwner));
  EXPECT_TRUE(left->Locked().empty());
  EXPECT_TRUE(right->Locked().empty());

  right->mRefused.insert(2);
  std::unique_ptr<LockConflict> conflict = join->LockRecord(3, kLockWrite, kOwner);  // (3, 2)
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->mTable, right.get());
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_TRUE(left->Locked().empty()) << "the first source's lock is given back";

  EXPECT_FALSE(join->LockRecord(9, kLockWrite, kOwner)) << "a missing row locks nothing";
  EXPECT_FALSE(join->UnlockRecord(9, kOwner));
  EXPECT_FALSE(join->LockedRecords(nullptr, kLockWrite, kOwner));
}

TEST_F(JoinTableTest, AConflictOnTheThirdRowGivesBackTheLocksOfTheFirstTwo) {
  constexpr uint32_t kOwner = 5;
  right->mRefused.insert(2);  // row 3 is (3, 2)
  std::unique_ptr<LockConflict> conflict = join->LockRecords(nullptr, kLockRead, kOwner);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_TRUE(left->Locked().empty());
  EXPECT_TRUE(right->Locked().empty());

  right->mRefused.clear();
  EXPECT_FALSE(join->LockRecords(nullptr, kLockRead, kOwner));
  EXPECT_EQ(left->Locked(), (Ids{1, 2, 3}));
  EXPECT_EQ(right->Locked(), (Ids{1, 2}));
  // Row 4 holds records the rows before it locked: each is given back once.
  EXPECT_TRUE(join->UnlockRecords(nullptr, kOwner)) << "the answer is that of the last record given back";
  EXPECT_TRUE(left->Locked().empty());
  EXPECT_TRUE(right->Locked().empty());
}

TEST_F(JoinTableTest, ARefusedRequestKeepsTheExclusiveLocksTheOwnerHeldBefore) {
  constexpr uint32_t kOwner = 5;
  constexpr uint32_t kOther = 6;
  left->mRealLocks = right->mRealLocks = true;
  struct Case {
    char const* name;
    ELockKind kind;
    bool wholeSet;
  };
  for (Case const& c : {Case{"exclusive row", kLockWrite, false}, Case{"shared row", kLockRead, false},
                        Case{"exclusive set", kLockWrite, true}, Case{"shared set", kLockRead, true}}) {
    SCOPED_TRACE(c.name);
    // Held before: L's record 3 by the owner, R's record 2 by another one;
    // row 3 is (3, 2), rows 1 and 2 lock L's 1 and 2 and R's 1 anew.
    ASSERT_FALSE(left->LockRecord(3, kLockWrite, kOwner));
    ASSERT_FALSE(right->LockRecord(2, kLockWrite, kOther));
    std::unique_ptr<LockConflict> conflict =
        c.wholeSet ? join->LockRecords(nullptr, c.kind, kOwner) : join->LockRecord(3, c.kind, kOwner);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->mTable, right.get());
    EXPECT_EQ(conflict->mRecord, 2u);
    EXPECT_EQ(left->get_RecordLockKind(3), uint32_t{kLockWrite}) << "the owner's earlier lock was given back";
    EXPECT_TRUE(left->LockRecord(3, kLockWrite, kOther)) << "the earlier lock keeps others out";
    for (uint32_t record : {1u, 2u}) EXPECT_EQ(left->get_RecordLockKind(record), 0u) << record;
    EXPECT_EQ(right->get_RecordLockKind(1), 0u);
    EXPECT_TRUE(left->UnlockRecord(3, kOwner));
    EXPECT_TRUE(right->UnlockRecord(2, kOther));
    EXPECT_FALSE(left->get_HasRecordLocks());
    EXPECT_FALSE(right->get_HasRecordLocks());
  }
  for (uint32_t owner : {kOwner, kOther}) ReleaseOwnerSlot(owner);
}

TEST_F(JoinTableTest, ASourceRecordInMoreRowsThanALockCountsReadersIsLockedOnce) {
  constexpr uint32_t kOwner = 5;
  constexpr uint32_t kOther = 6;
  left->mRealLocks = right->mRealLocks = true;
  // Each record of R in more rows than its lock word counts readers, never
  // in two rows on end.
  for (uint32_t n = 0; n <= lock_word::kMaxReaders * 2; ++n) rows->AppendPair(1 + n % 3, 1 + n % 2);
  std::unique_ptr<LockConflict> conflict = join->LockRecords(nullptr, kLockRead, kOwner);
  EXPECT_FALSE(conflict) << "refused record " << conflict->mRecord;
  EXPECT_TRUE(right->LockRecord(1, kLockWrite, kOther)) << "the rows are read-locked";
  EXPECT_TRUE(join->UnlockRecords(nullptr, kOwner));
  EXPECT_FALSE(left->get_HasRecordLocks()) << "every lock taken is given back";
  EXPECT_FALSE(right->get_HasRecordLocks()) << "every lock taken is given back";
  ReleaseOwnerSlot(kOther);
}

TEST_F(JoinTableTest, LockingASetLocksOnlyItsRows) {
  constexpr uint32_t kOwner = 5;
  smart_ptr<BitSet> some(new BitSet(4));
  some->Append(2);
  some->Append(4);
  EXPECT_FALSE(join->LockRecords(some.get(), kLockWrite, kOwner));
  EXPECT_EQ(left->Locked(), (Ids{2, 3}));
  EXPECT_EQ(right->Locked(), Ids{1});
  EXPECT_TRUE(join->UnlockRecords(some.get(), kOwner));
  EXPECT_TRUE(left->Locked().empty());
  EXPECT_TRUE(right->Locked().empty());
}

TEST(JoinTableDatabaseTest, JoinStructuresMakeJoinTables) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"join.zdb")));
  database->Create();
  for (uint32_t structure : {5u, 6u}) {
    SCOPED_TRACE(structure);
    String name(u"j");
    name << structure;
    smart_ptr<I_Table> table = database->CreateTable(name, kTblPermanent, kStorage_Default, structure);
    auto* join = dynamic_cast<Table_Join*>(table.get());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->get_StorageType(), kStorage_RAM);
    EXPECT_EQ(join->get_TableKind(), kTblResultTable);
  }
  database->Close();
}

}  // namespace
}  // namespace tqr
