// The indirect table over a stored table in memory: rows mapped to base
// record ids, reads and changes passed through, and the rows shaped by
// sorting, DISTINCT, LIMIT and OFFSET and filters; then the rows of a join.
#include "zkernel/catalog/tables/table_indirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace table_indirect_test {
namespace {

using test::MadeField;
using Rows = std::vector<uint32_t>;

// A stored table of two Long columns, "a" (nullable) and "b".
struct Base {
  smart_ptr<Table> table{new Table(nullptr, String(u"base"), 7, kTableStorage_Separate)};
  smart_ptr<Field_Imp> a;
  smart_ptr<Field_Imp> b;

  Base() {
    table->get_TableStorage()->Create();
    a = MadeField(*table, u"a", kTypeLong, kFieldFlagNullable);
    b = MadeField(*table, u"b", kTypeLong, 0);
  }
  uint32_t Add(std::optional<int32_t> va, int32_t vb) {
    if (va)
      a->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(*va);
    else
      a->SetCurrentNull();
    b->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(vb);
    return table->AddRecord();
  }
  std::optional<int32_t> A(uint32_t recID) {
    smart_ptr<I_Value> value = a->get_Value()->Clone(false);
    a->ReadValueInto(recID, *value);
    return value->get_IsNull() ? std::nullopt : std::optional<int32_t>(value->get_Long());
  }
  int32_t B(uint32_t recID) {
    smart_ptr<I_Value> value = b->get_Value()->Clone(false);
    b->ReadValueInto(recID, *value);
    return value->get_Long();
  }
};

smart_ptr<Table_Indirect> MakeView(smart_ptr<Table> base, Rows const& rows) {
  smart_ptr<Table_Indirect> view(new Table_Indirect(base, String(u"v"), -1, kTableStorage_ArraySet));
  view->AddAllBaseFields();
  smart_ptr<ArraySet> items(new ArraySet(0));
  for (uint32_t id : rows) items->Append(id);
  smart_ptr<I_Storage> storage = view->get_Storage();
  dynamic_cast<TableStorage_ArraySet&>(*storage).put_SelectionArray(items);
  return view;
}

int32_t Column(Table& view, uint16_t position) {
  return view.get_Field(position)->get_Value()->get_Long();
}

smart_ptr<SortOrder> OrderBy(Table& view, std::vector<std::pair<uint16_t, bool>> const& items) {
  smart_ptr<SortOrder> order = makeNewSortOrder();
  for (auto const& [position, ascending] : items) {
    SortItem item;
    item.mpField = view.get_FieldPtr(position);
    item.mFieldIndex = position;
    item.mAscending = ascending;
    order->AddSortItem(item);
  }
  return order;
}

class IndirectTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 1; i <= 9; ++i) base.Add(i * 10, i);
    view = MakeView(base.table, {7, 3, 9});
  }
  Base base;
  smart_ptr<Table_Indirect> view;
};

TEST_F(IndirectTableTest, RowsMapToBaseRecordIds) {
  EXPECT_EQ(view->get_RecordCount(), 3u);
  EXPECT_EQ(view->get_PhysicalRecordCount(), 9u);
  EXPECT_EQ(view->get_Name(), String(u"base"));
  EXPECT_TRUE(view->get_IsIndirect());
  EXPECT_EQ(base.table->get_DependentCount(), 1u);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(view->get_RecID(), 7u);
  EXPECT_EQ(Column(*view, 1), 70);
  ASSERT_TRUE(view->put_RecID(2));
  EXPECT_EQ(view->get_RecID(), 3u);
  EXPECT_EQ(Column(*view, 2), 3);
  EXPECT_FALSE(view->put_RecID(4));
  ASSERT_TRUE(view->NextRecord());
  EXPECT_EQ(view->get_RecID(), 9u);
  EXPECT_FALSE(view->NextRecord());
  // Past the end the view stays on its last row, and steps back from it.
  EXPECT_EQ(view->get_RecID(), 9u);
  EXPECT_FALSE(view->NextRecord());
  ASSERT_TRUE(view->PrevRecord());
  EXPECT_EQ(view->get_RecID(), 3u);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_FALSE(view->PrevRecord());
  EXPECT_FALSE(view->put_RecID(0));
  EXPECT_EQ(view->get_RecID(), 0u);
}

TEST_F(IndirectTableTest, ReleasingTheViewUnregistersItFromTheBase) {
  view = nullptr;
  EXPECT_EQ(base.table->get_DependentCount(), 0u);
}

TEST_F(IndirectTableTest, RowWhoseBaseRecordWentFailsToLoad) {
  base.table->DeleteRecord(3);
  try {
    view->put_RecID(2);
    FAIL() << "a row without its base record loaded";
  } catch (xTableError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_TABLE_RECORD_NOT_FOUND);
  }
}

TEST_F(IndirectTableTest, ViewHoldingTheLastReferenceToItsBaseGoesCleanly) {
  smart_ptr<Table> only(new Table(nullptr, String(u"only"), 11, kTableStorage_Separate));
  only->get_TableStorage()->Create();
  smart_ptr<Field_Imp> field = MadeField(*only, u"x", kTypeLong, 0);
  only->AddRecord();
  smart_ptr<Table_Indirect> lone = MakeView(only, {1});
  field = nullptr;
  only = nullptr;
  ASSERT_TRUE(lone->FirstRecord());
  EXPECT_EQ(lone->get_Field(1)->get_Value()->get_Long(), 0);
  lone = nullptr;
}

TEST_F(IndirectTableTest, DroppingAColumnDropsTheBaseColumnOfThatName) {
  view->DropField(view->get_Field(2));
  EXPECT_EQ(view->get_FieldCount(), 1u);
  EXPECT_EQ(base.table->get_FieldCount(), 1u);
  EXPECT_EQ(base.table->get_Field(1)->get_Name(), String(u"a"));
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(Column(*view, 1), 70);
}

struct DeleteCase {
  std::string mName;
  uint32_t mCurrent;     // row made current first
  uint32_t mDeleted;     // row given to DeleteRecord (0: the current one)
  uint32_t mGone;        // base record id that must be deleted
  Rows mRows;            // rows left
  uint32_t mNowCurrent;  // base record id current afterwards, 0 none
};

class IndirectDeleteTest : public IndirectTableTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(IndirectDeleteTest, DeletesTheGivenRowAndKeepsTheRightOneCurrent) {
  DeleteCase const& c = GetParam();
  ASSERT_TRUE(view->put_RecID(c.mCurrent));
  view->DeleteRecord(c.mDeleted);
  EXPECT_FALSE(base.table->get_RecordExists(c.mGone));
  EXPECT_EQ(base.table->get_RecordCount(), 8u);
  EXPECT_EQ(view->get_Rows(), c.mRows);
  EXPECT_EQ(view->get_RecID(), c.mNowCurrent);
  if (c.mNowCurrent != 0) {
    EXPECT_EQ(Column(*view, 2), static_cast<int32_t>(c.mNowCurrent));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IndirectDeleteTest,
                         ::testing::Values(DeleteCase{"current middle row: next current", 2, 0, 3, {7, 9}, 9},
                                           DeleteCase{"current last row: none current", 3, 0, 9, {7, 3}, 0},
                                           DeleteCase{"current row given by number", 1, 1, 7, {3, 9}, 3},
                                           DeleteCase{"row after the current one", 1, 3, 9, {7, 3}, 7},
                                           DeleteCase{"row before the current one", 3, 1, 7, {3, 9}, 9},
                                           DeleteCase{
                                               "middle row while the first is current", 1, 2, 3, {7, 9}, 7}),
                         [](::testing::TestParamInfo<DeleteCase> const& row) {
                           return test::CaseName(row.index, row.param.mName);
                         });

TEST_F(IndirectTableTest, DeletingARowPastTheEndReportsNoRecord) {
  view->FirstRecord();
  EXPECT_THROW(view->DeleteRecord(4), xTableError);
  EXPECT_EQ(base.table->get_RecordCount(), 9u);
  EXPECT_EQ(view->get_Rows(), (Rows{7, 3, 9}));
}

TEST_F(IndirectTableTest, AddRecordAppendsTheNewBaseRecordAsLastRow) {
  view->SetBlank(kValueAccess_ForAdd);
  view->get_Field(1)->get_Value()->put_Long(123);
  view->get_Field(2)->get_Value()->put_Long(45);
  view->get_Field(1)->put_IsDirty(true);
  uint32_t const recID = view->AddRecord();
  EXPECT_EQ(recID, 10u);
  EXPECT_EQ(view->get_Rows(), (Rows{7, 3, 9, 10}));
  EXPECT_EQ(view->get_RecID(), 10u);
  EXPECT_EQ(base.A(10), 123);
  EXPECT_EQ(base.B(10), 45);
  EXPECT_FALSE(view->get_Field(1)->get_IsDirty());
}

TEST_F(IndirectTableTest, UpdateRecordWritesChangedColumnsIntoTheBase) {
  ASSERT_TRUE(view->put_RecID(2));
  smart_ptr<I_Value> value = view->get_Field(2)->get_Value()->Clone(false);
  value->put_Long(-5);
  view->get_Field(2)->put_Value(value);
  view->UpdateRecord(0);
  EXPECT_EQ(base.B(3), -5);
  EXPECT_EQ(base.B(7), 7) << "another row changed";
  EXPECT_EQ(base.A(3), 30) << "an unchanged column was written";
  EXPECT_FALSE(view->get_Field(2)->get_IsDirty());
}

TEST_F(IndirectTableTest, UpdateAllRecordsWritesTheChangedColumnIntoTheRowsGiven) {
  smart_ptr<I_Value> value = view->get_Field(2)->get_Value()->Clone(false);
  value->put_Long(-1);
  view->get_Field(2)->put_Value(value);
  smart_ptr<ArraySet> rows(new ArraySet(0));
  rows->Append(3);
  rows->Append(1);
  view->UpdateAllRecords(smart_ptr<I_Set>(rows.get()));
  EXPECT_EQ(base.B(9), -1);
  EXPECT_EQ(base.B(7), -1);
  EXPECT_EQ(base.B(3), 3) << "a row not given changed";
  EXPECT_EQ(base.A(9), 90) << "an unchanged column was written";
  value->put_Long(-2);
  view->get_Field(2)->put_Value(value);
  view->UpdateAllRecords(nullptr);
  for (uint32_t recID : {7u, 3u, 9u}) EXPECT_EQ(base.B(recID), -2) << "record " << recID;
  EXPECT_EQ(base.B(5), 5) << "a base record outside the rows changed";
}

TEST_F(IndirectTableTest, DeleteAllRecordsOfSomeRowsKeepsTheOthersInOrder) {
  ASSERT_TRUE(view->put_RecID(3));
  smart_ptr<ArraySet> rows(new ArraySet(0));
  rows->Append(1);
  view->DeleteAllRecords(smart_ptr<I_Set>(rows.get()));
  EXPECT_FALSE(base.table->get_RecordExists(7));
  EXPECT_EQ(view->get_Rows(), (Rows{3, 9}));
  EXPECT_EQ(view->get_RecID(), 9u);
  view->DeleteAllRecords(nullptr);
  EXPECT_EQ(view->get_RecordCount(), 0u);
  EXPECT_EQ(base.table->get_RecordCount(), 6u);
}

TEST_F(IndirectTableTest, TruncateIsRefused) {
  try {
    view->Truncate();
    FAIL() << "truncate ran";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_Param(1), String(u"Truncate for indirect table"));
  }
  EXPECT_EQ(base.table->get_RecordCount(), 9u);
}

TEST_F(IndirectTableTest, AliasIsKeptAndTheStoredTableIgnoresIt) {
  view->put_Label(String(u"x"));
  base.table->put_Label(String(u"y"));
  EXPECT_EQ(view->get_Label(), String(u"x"));
  EXPECT_TRUE(base.table->get_Label().isEmpty());
}

// A stored table that notes the record locks asked of it.
class LockingBase final : public Table {
 public:
  LockingBase() : Table(nullptr, String(u"l"), 8, kTableStorage_Separate) { get_TableStorage()->Create(); }
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind, uint32_t owner) override {
    mOwner = owner;
    mLocked.clear();
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    for (bool more = walk && walk->First(); more; more = walk->Next()) mLocked.push_back(**walk);
    return nullptr;
  }
  bool UnlockRecord(uint32_t recID, uint32_t owner) override {
    mUnlocked.emplace_back(recID, owner);
    return true;
  }
  uint32_t mOwner = 0;
  Rows mLocked;
  std::vector<std::pair<uint32_t, uint32_t>> mUnlocked;
};

TEST(IndirectLockTest, LocksGoToTheBaseRecordsOfTheRows) {
  smart_ptr<LockingBase> base(new LockingBase());
  for (int i = 0; i < 4; ++i) base->AddRecord();
  smart_ptr<Table_Indirect> view = MakeView(smart_ptr<Table>(base.get()), {4, 2});
  EXPECT_EQ(view->LockRecords(nullptr, kLockWrite, 11), nullptr);
  EXPECT_EQ(base->mLocked, (Rows{4, 2}));
  EXPECT_EQ(base->mOwner, 11u);
  ASSERT_TRUE(view->FirstRecord());
  base->DeleteRecord(4);
  view->RemoveCurrentRow(11);
  ASSERT_EQ(base->mUnlocked.size(), 1u);
  EXPECT_EQ(base->mUnlocked[0], (std::pair<uint32_t, uint32_t>{4, 11}));
  EXPECT_EQ(view->get_Rows(), (Rows{2}));
  EXPECT_EQ(view->get_RecID(), 2u);
}

TEST(IndirectTemporaryBaseTest, ReleasingATemporaryBaseDropsItFromTheOpenDatabase) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"mem.zdb")));
  database->Create();
  smart_ptr<Table> temporary(new Table(database.get(), String(u"tmp"), -9, kTableStorage_Separate));
  database->AddTable(smart_ptr<I_Table>(temporary.get()), false);
  smart_ptr<Table_Indirect> view(
      new Table_Indirect(temporary, String(u"v"), database->GetNextTableID(true), kTableStorage_ArraySet));
  ASSERT_EQ(temporary->get_DependentCount(), 1u);
  uint32_t const tables = database->get_TableCount();
  view->ReleaseTemporaryBase();
  EXPECT_EQ(database->get_TableCount(), tables - 1);
  EXPECT_EQ(temporary->get_DependentCount(), 0u);
  EXPECT_FALSE(view->get_BaseTable());
  EXPECT_TRUE(view->get_Name().isEmpty());
  EXPECT_EQ(view->get_PhysicalRecordCount(), 0u);
  EXPECT_FALSE(view->get_IsTemporary());
}

TEST(IndirectTemporaryBaseTest, StoredBaseStaysWithItsDatabase) {
  smart_ptr<Database> database(new Database(kStorage_RAM, false));
  database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"mem.zdb")));
  database->Create();
  smart_ptr<Table> stored(new Table(database.get(), String(u"kept"), 12, kTableStorage_Separate));
  database->AddTable(smart_ptr<I_Table>(stored.get()), false);
  smart_ptr<Table_Indirect> view(new Table_Indirect(stored, String(u"v"), -1, kTableStorage_ArraySet));
  uint32_t const tables = database->get_TableCount();
  view->ReleaseTemporaryBase();
  EXPECT_EQ(database->get_TableCount(), tables);
  EXPECT_EQ(view->get_BaseTable(), stored);
}

// ---- row shaping over base records (a, b):
// 1 (3, 1), 2 (1, 2), 3 (2, 3), 4 (1, 2), 5 (NULL, 5), 6 (3, 1), 7 (1, 9)

struct ShapeCase {
  std::string mName;
  std::vector<std::pair<uint16_t, bool>> mOrder;  // empty: none
  bool mDistinct;
  std::vector<std::pair<uint16_t, bool>> mStoredOrder;  // the statement's ORDER BY
  std::optional<std::pair<uint32_t, uint32_t>> mLimit;  // limit, offset
  Rows mRows;
};

class IndirectRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base.Add(3, 1);
    base.Add(1, 2);
    base.Add(2, 3);
    base.Add(1, 2);
    base.Add(std::nullopt, 5);
    base.Add(3, 1);
    base.Add(1, 9);
    view = MakeView(base.table, {1, 2, 3, 4, 5, 6, 7});
  }
  Base base;
  smart_ptr<Table_Indirect> view;
};

class IndirectShapeTest : public IndirectRowsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(IndirectShapeTest, RowsFollowTheShaping) {
  ShapeCase const& c = GetParam();
  if (!c.mOrder.empty() || !c.mDistinct)
    view->Sort(nullptr, c.mOrder.empty() ? nullptr : OrderBy(*view, c.mOrder), false);
  if (c.mDistinct) {
    view->put_Distinct(true);
    if (!c.mStoredOrder.empty()) view->put_SortOrder(OrderBy(*view, c.mStoredOrder));
    view->RemoveDuplicates();
  }
  if (c.mLimit) view->ApplyLimit(c.mLimit->first, c.mLimit->second);
  EXPECT_EQ(view->get_Rows(), c.mRows);
  EXPECT_EQ(base.table->get_RecordCount(), 7u) << "shaping changed the base";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IndirectShapeTest,
    ::testing::Values(
        ShapeCase{"no order sorts by every column", {}, false, {}, {}, {5, 2, 4, 7, 3, 1, 6}},
        ShapeCase{"a ascending keeps ties in row order", {{1, true}}, false, {}, {}, {5, 2, 4, 7, 3, 1, 6}},
        ShapeCase{"a descending puts NULL last", {{1, false}}, false, {}, {}, {1, 6, 3, 2, 4, 7, 5}},
        ShapeCase{"b descending then a", {{2, false}, {1, true}}, false, {}, {}, {7, 5, 3, 2, 4, 1, 6}},
        ShapeCase{"distinct over all columns", {}, true, {}, {}, {5, 2, 7, 3, 1}},
        ShapeCase{"distinct with the stored order b desc", {}, true, {{2, false}}, {}, {7, 5, 3, 2, 1}},
        ShapeCase{"distinct with two stored levels", {}, true, {{1, false}, {2, false}}, {}, {1, 3, 7, 2, 5}},
        ShapeCase{"limit 2 offset 1", {{2, true}}, false, {}, std::pair{2u, 1u}, {6, 2}},
        ShapeCase{"limit 10 changes nothing", {}, false, {}, std::pair{10u, 0u}, {5, 2, 4, 7, 3, 1, 6}},
        ShapeCase{"limit 0 keeps no row", {}, false, {}, std::pair{0u, 0u}, {}},
        ShapeCase{"offset past the end keeps no row", {}, false, {}, std::pair{5u, 7u}, {}},
        ShapeCase{"distinct then limit", {}, true, {}, std::pair{2u, 2u}, {7, 3}}),
    [](::testing::TestParamInfo<ShapeCase> const& row) {
      return test::CaseName(row.index, row.param.mName);
    });

TEST_F(IndirectRowsTest, AnOrderWithoutItemsSortsByEveryColumnAsNoOrderDoes) {
  view->Sort(nullptr, makeNewSortOrder(), false);
  EXPECT_EQ(view->get_Rows(), (Rows{5, 2, 4, 7, 3, 1, 6}));
}

TEST_F(IndirectRowsTest, LimitMakesTheFirstKeptRowCurrent) {
  view->ApplyLimit(2, 1);
  EXPECT_EQ(view->get_Rows(), (Rows{2, 3}));
  EXPECT_EQ(view->get_RecID(), 2u);
}

TEST_F(IndirectRowsTest, DistinctMarksRowsSortedByTheStoredOrder) {
  view->put_Distinct(true);
  view->put_SortOrder(OrderBy(*view, {{2, true}}));
  view->RemoveDuplicates();
  EXPECT_TRUE(view->get_DuplicatesRemoved());
}

TEST_F(IndirectRowsTest, StoredOrderNamingNoColumnKeepsItsFirstItemsAndClaimsNoOrder) {
  smart_ptr<SortOrder> order = OrderBy(*view, {{2, false}});
  SortItem bad;
  bad.mFieldIndex = 9;
  order->AddSortItem(bad);
  view->put_Distinct(true);
  view->put_SortOrder(order);
  view->RemoveDuplicates();
  EXPECT_FALSE(view->get_DuplicatesRemoved());
  EXPECT_EQ(view->get_Rows(), (Rows{7, 5, 3, 2, 1}));
}

TEST_F(IndirectRowsTest, WithoutTheDistinctFlagNothingIsRemoved) {
  view->RemoveDuplicates();
  EXPECT_EQ(view->get_RecordCount(), 7u);
}

// A column no sorter can read.
class UnsortableColumn final : public UnknownImpl<I_Field> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Field::kInterfaceId, FaceOffset<I_Field>(this)}, {0, 0}};
    return kTable;
  }
  uint32_t get_Type() const override { return kTypeLong; }
  smart_ptr<I_Value> get_Value() const override { return nullptr; }
  String const& get_Name() const override { return mName; }
  bool get_Nullable() const override { return true; }
  bool get_IsMethod() const override { return false; }
  uint32_t get_MaxLength() const override { return 0; }
  bool get_Identity() const override { return false; }
  smart_ptr<I_PropertyContainer> get_Properties() const override { return nullptr; }
  bool get_IsNull() const override { return true; }
  void put_Value(smart_ptr<I_Value>) override {}

 private:
  String mName{u"u"};
};

TEST_F(IndirectRowsTest, DistinctThatCannotSortALaterLevelFailsAndKeepsEveryRow) {
  view->RegisterField(smart_ptr<I_Field>(new UnsortableColumn()));
  view->put_Distinct(true);
  view->put_SortOrder(OrderBy(*view, {{1, true}}));
  EXPECT_THROW(view->RemoveDuplicates(), xException);
  EXPECT_EQ(view->get_Rows(), (Rows{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(view->get_DuplicatesRemoved());
}

// An integer expression over a base record: the function given, NULL where
// it answers nothing.
class TestNode final : public ENode {
 public:
  using Function = std::function<std::optional<int64_t>(uint32_t record)>;
  explicit TestNode(Function function, int32_t stability = kStability_PerRecord)
      : ENode(kENode_Function), mFunction(std::move(function)), mStability(stability) {}
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new TestNode(*this)); }
  ENodeType get_NodeType() const override { return kENode_Function; }
  ResultType get_ResultType() const override { return mResult; }
  int32_t get_SpecialKind() const override { return kSpecial_None; }
  smart_ptr<I_Type> get_UserType() const override { return nullptr; }
  uint32_t get_ValueType() const override { return kTypeLLong; }
  uint32_t get_ElementValueType() const override { return 0; }
  uint32_t get_ElementCount() const override { return 0; }
  int32_t get_Stability() const override { return mStability; }
  bool get_IsNull() const override { return mIsNull; }
  JoinIndex get_JoinIndex() const override { return mJoin; }
  int32_t get_Long(uint32_t record) override { return static_cast<int32_t>(get_LLong(record)); }
  int64_t get_LLong(uint32_t record) override {
    std::optional<int64_t> const answer = mFunction(record);
    mIsNull = !answer;
    return answer.value_or(0);
  }
  double get_Double(uint32_t record) override { return static_cast<double>(get_LLong(record)); }
  char16_t* CopyString(uint32_t, char16_t*, int32_t) override { return nullptr; }
  String get_String(uint32_t record, int32_t) override {
    String text;
    int64_t const value = get_LLong(record);
    return mIsNull ? String() : text.setULLong(static_cast<uint64_t>(value));
  }
  smart_ptr<I_Value> get_Array(uint32_t) override { return nullptr; }
  smart_ptr<I_Value> get_Variant(uint32_t) override { return nullptr; }
  void LoadValue(uint32_t) override {}
  int32_t get_StringKind() override { return kStringKind_Fixed; }
  int32_t get_MaxStringLength(uint32_t) override { return mMaxLength; }
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>*) override {
    if (!mStorageType) return StorageValueTypeOf(*this, length);
    if (length) *length = static_cast<uint32_t>(mMaxLength);
    return *mStorageType;
  }
  // The expression reads the records of `mReads` with the same ids as the
  // rows it is asked for, and locks them with them.
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override {
    if (mLockFails) throw xTableError(ERR_TABLE_ERROR, "the expression cannot reach its records");
    return mReads ? mReads->LockRecords(set.get(), kind, owner) : nullptr;
  }
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override {
    return !mReads || mReads->UnlockRecords(set.get(), owner);
  }

  ResultType mResult = kResult_INT;
  Table* mReads = nullptr;
  bool mLockFails = false;
  std::optional<uint32_t> mStorageType;  // none: as the result type says
  int32_t mMaxLength = 0;
  JoinIndex mJoin;

 private:
  Function mFunction;
  int32_t mStability;
  bool mIsNull = false;
};

// A resolver that selects the base records whose "a" is above a bound.
class AboveResolver final : public I_FilterResolver {
 public:
  explicit AboveResolver(Base* base) : mBase(base) {}
  smart_ptr<I_Set> Resolve(I_ENode*, void* context) override {
    int32_t const bound = *static_cast<int32_t*>(context);
    smart_ptr<BitSet> found(new BitSet(mBase->table->get_PhysicalRecordCount()));
    for (uint32_t r = 1; r <= mBase->table->get_PhysicalRecordCount(); ++r)
      if (mBase->A(r).value_or(-1000) > bound) found->Append(r);
    return smart_ptr<I_Set>(found.get());
  }

 private:
  Base* mBase;
};

TEST_F(IndirectRowsTest, FilterOverAnIndirectTableKeepsTheInnerOrder) {
  view->Sort(nullptr, OrderBy(*view, {{2, false}}), false);
  smart_ptr<Table_Indirect> outer(
      new Table_Indirect(smart_ptr<Table>(view.get()), String(u"o"), -2, kTableStorage_ArraySet));
  outer->AddAllBaseFields();
  outer->put_FilterResolverFactory(
      [this](Table&, I_ENode*) { return std::make_unique<AboveResolver>(&base); });
  int32_t bound = 1;
  smart_ptr<I_ENode> condition(new TestNode([](uint32_t) { return 1; }));
  outer->put_Filter(condition, &bound);
  EXPECT_EQ(outer->get_Rows(), (Rows{3, 1, 6}));
  outer->put_Filter(nullptr, nullptr);
  EXPECT_EQ(outer->get_Rows(), view->get_Rows());
  outer->put_Filter(nullptr, nullptr, true);
  EXPECT_EQ(outer->get_RecordCount(), 0u);
  ASSERT_TRUE(outer->put_RecID(0) == false);
}

TEST_F(IndirectRowsTest, FilterOverAStoredTableSelectsInRecordOrder) {
  view->put_FilterResolverFactory(
      [this](Table&, I_ENode*) { return std::make_unique<AboveResolver>(&base); });
  int32_t bound = 2;
  smart_ptr<I_ENode> condition(new TestNode([](uint32_t) { return 1; }));
  view->put_Filter(condition, &bound);
  EXPECT_EQ(view->get_Rows(), (Rows{1, 6}));
  view->put_Filter(nullptr, nullptr);
  EXPECT_EQ(view->get_Rows(), (Rows{1, 2, 3, 4, 5, 6, 7}));
}

// The rows the filter found are walked to their end while the base keeps
// its records; a walk after the base lost them all ends instead of reading
// records that are gone.
TEST_F(IndirectRowsTest, AWalkOverFoundRowsEndsOnceTheBaseLostItsRecords) {
  view->put_Filter(nullptr, nullptr);
  Rows walked;
  for (bool more = view->FirstRecord(); more; more = view->NextRecord()) walked.push_back(view->get_RecID());
  EXPECT_EQ(walked, (Rows{1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(view->FirstRecord());
  base.table->Truncate();
  EXPECT_FALSE(view->NextRecord());
}

TEST_F(IndirectRowsTest, FilterWithoutAPlannerAsksTheConditionOfEveryBaseRecord) {
  base.table->DeleteRecord(4);
  view->put_Filter(nullptr, nullptr);
  // a = 1 or NULL: records 2, 5 (NULL a answers NULL), 7.
  smart_ptr<I_ENode> condition(new TestNode([this](uint32_t record) -> std::optional<int64_t> {
    std::optional<int32_t> const a = base.A(record);
    if (!a) return std::nullopt;
    return *a == 1 ? 1 : 0;
  }));
  view->put_Filter(condition, nullptr);
  EXPECT_EQ(view->get_Rows(), (Rows{2, 7}));
  EXPECT_EQ(view->get_Filter(), condition);
}

// ---- shaping against a model: the values of the rows kept, in their order

struct ModelCase {
  std::string mName;
  uint32_t mSeed;
  uint32_t mLimit;
  uint32_t mOffset;
};

class IndirectModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(IndirectModelTest, DistinctSortedAndCutRowsMatchTheModel) {
  ModelCase const& c = GetParam();
  Base base;
  std::mt19937 random(c.mSeed);
  using Row = std::pair<std::optional<int32_t>, int32_t>;
  std::vector<Row> model;
  for (int i = 0; i < 60; ++i) {
    uint32_t const pick = random() % 5;
    Row const row{pick == 4 ? std::nullopt : std::optional<int32_t>(static_cast<int32_t>(pick)),
                  static_cast<int32_t>(random() % 4)};
    base.Add(row.first, row.second);
    model.push_back(row);
  }
  Rows all;
  for (uint32_t r = 1; r <= 60; ++r) all.push_back(r);
  smart_ptr<Table_Indirect> view = MakeView(base.table, all);
  view->put_Distinct(true);
  view->put_SortOrder(OrderBy(*view, {{2, false}}));
  view->RemoveDuplicates();
  view->ApplyLimit(c.mLimit, c.mOffset);

  // b descending, then a ascending with NULL first; one row per pair.
  std::sort(model.begin(), model.end(), [](Row const& x, Row const& y) {
    if (x.second != y.second) return x.second > y.second;
    return x.first < y.first;
  });
  model.erase(std::unique(model.begin(), model.end()), model.end());
  size_t const first = std::min<size_t>(c.mOffset, model.size());
  size_t const last = std::min<size_t>(first + c.mLimit, model.size());
  std::vector<Row> const expected(model.begin() + static_cast<std::ptrdiff_t>(first),
                                  model.begin() + static_cast<std::ptrdiff_t>(last));
  std::vector<Row> got;
  for (uint32_t recID : view->get_Rows()) got.emplace_back(base.A(recID), base.B(recID));
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndirectModelTest,
                         ::testing::Values(ModelCase{"seed 1 all rows", 1, 100, 0},
                                           ModelCase{"seed 2 first five", 2, 5, 0},
                                           ModelCase{"seed 3 middle", 3, 4, 6},
                                           ModelCase{"seed 4 tail past the end", 4, 10, 15},
                                           ModelCase{"seed 5 nothing left", 5, 3, 40}),
                         [](::testing::TestParamInfo<ModelCase> const& row) {
                           return test::CaseName(row.index, row.param.mName);
                         });

// ---- calculated columns

TEST_F(IndirectRowsTest, ExpressionColumnComputesForEachRowAndSorts) {
  smart_ptr<I_ENode> doubled(new TestNode([this](uint32_t record) -> std::optional<int64_t> {
    std::optional<int32_t> const a = base.A(record);
    if (!a) return std::nullopt;
    return int64_t{*a} * 2 - base.B(record);
  }));
  smart_ptr<I_Field> column = view->AddExpressionColumn(doubled, String(u"e"));
  ASSERT_TRUE(column);
  EXPECT_EQ(column->get_Type(), kTypeLLong);
  EXPECT_TRUE(column->get_Nullable());
  EXPECT_EQ(view->get_FieldCount(), 3u);
  ASSERT_TRUE(view->put_RecID(3));  // (2, 3)
  EXPECT_EQ(column->get_Value()->get_LLong(), 1);
  ASSERT_TRUE(view->put_RecID(5));  // (NULL, 5)
  EXPECT_TRUE(column->get_IsNull());
  // e: 1 -> 5, 2 -> 0, 3 -> 1, 4 -> 0, 5 NULL, 6 -> 5, 7 -> -7
  view->Sort(nullptr, OrderBy(*view, {{3, false}}), false);
  // Equal values descending come in descending record-id order.
  EXPECT_EQ(view->get_Rows(), (Rows{6, 1, 3, 4, 2, 7, 5}));
  EXPECT_EQ(base.table->get_FieldCount(), 2u) << "the base got a column";
}

TEST_F(IndirectRowsTest, ExpressionColumnWithATakenNameIsRefused) {
  smart_ptr<I_ENode> node(new TestNode([](uint32_t) { return 1; }));
  try {
    view->AddExpressionColumn(node, String(u"A"));
    FAIL() << "a second column a, in other letter case";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FIELD_NAME_NOT_UNIQUE);
  }
  EXPECT_EQ(view->get_FieldCount(), 2u);
  EXPECT_TRUE(view->get_CalculatedFields().empty());
}

TEST_F(IndirectRowsTest, AddedRecordComputesItsCalculatedColumns) {
  smart_ptr<I_ENode> node(
      new TestNode([this](uint32_t record) { return std::optional<int64_t>(base.B(record) + 100); }));
  smart_ptr<I_Field> column = view->AddExpressionColumn(node, String(u"e"));
  view->SetBlank(kValueAccess_ForAdd);
  view->get_Field(2)->get_Value()->put_Long(4);
  view->AddRecord();
  EXPECT_EQ(column->get_Value()->get_LLong(), 104);
}

// Two connections lock the rows of one indirect table: the locks go to the
// base records of the rows and to the records a calculated column reads.
class IndirectSetLockTest : public IndirectRowsTest {
 protected:
  static constexpr uint32_t kFirst = 601;
  static constexpr uint32_t kSecond = 602;

  void SetUp() override {
    IndirectRowsTest::SetUp();
    for (int32_t i = 1; i <= 7; ++i) read.Add(i, i);
    node = smart_ptr<TestNode>(new TestNode([](uint32_t record) { return std::optional<int64_t>(record); }));
    node->mReads = read.table.get();
    ASSERT_TRUE(view->AddExpressionColumn(smart_ptr<I_ENode>(node.get()), String(u"e")));
    smart_ptr<ArraySet> rows(new ArraySet(0));
    for (uint32_t id : {4u, 2u, 6u}) rows->Append(id);
    smart_ptr<I_Storage> storage = view->get_Storage();
    dynamic_cast<TableStorage_ArraySet&>(*storage).put_SelectionArray(rows);
  }
  void TearDown() override {
    for (uint32_t owner : {kFirst, kSecond}) ReleaseOwnerSlot(owner);
  }
  static smart_ptr<I_Set> SetOf(Rows const& ids) {
    smart_ptr<ArraySet> set(new ArraySet(0));
    for (uint32_t id : ids) set->Append(id);
    return smart_ptr<I_Set>(set.get());
  }
  // The lock kind of every record of a table, from record 1.
  static Rows Kinds(Table& table) {
    Rows kinds;
    for (uint32_t r = 1; r <= table.get_PhysicalRecordCount(); ++r)
      kinds.push_back(table.get_RecordLockKind(r));
    return kinds;
  }

  Base read;
  smart_ptr<TestNode> node;
};

TEST_F(IndirectSetLockTest, LockingEveryRowLocksTheBaseAndTheColumnsRecords) {
  EXPECT_EQ(view->LockRecords(nullptr, kLockWrite, kFirst), nullptr);
  Rows const held = {0, 2, 0, 2, 0, 2, 0};
  EXPECT_EQ(Kinds(*base.table), held);
  EXPECT_EQ(Kinds(*read.table), held);
  // The other connection is kept out of every one of them.
  std::unique_ptr<LockConflict> conflict = view->LockRecords(SetOf({2}).get(), kLockRead, kSecond);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_FALSE(view->UnlockRecords(nullptr, kSecond));
  EXPECT_EQ(Kinds(*base.table), held);
  EXPECT_TRUE(view->UnlockRecords(nullptr, kFirst));
  EXPECT_FALSE(base.table->get_HasRecordLocks());
  EXPECT_FALSE(read.table->get_HasRecordLocks());
  // The indirect table keeps no lock file: the locks were the base's.
  EXPECT_FALSE(view->get_HasRecordLocks());
}

TEST_F(IndirectSetLockTest, ABaseRecordHeldByAnotherGivesBackTheColumnsLocks) {
  ASSERT_EQ(base.table->LockRecord(2, kLockWrite, kSecond), nullptr);
  std::unique_ptr<LockConflict> conflict = view->LockRecords(nullptr, kLockWrite, kFirst);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->mTable, static_cast<void const*>(static_cast<I_Table const*>(base.table.get())));
  EXPECT_EQ(conflict->mRecord, 2u);
  EXPECT_EQ(Kinds(*base.table), (Rows{0, 2, 0, 0, 0, 0, 0})) << "record 4 was not given back";
  EXPECT_FALSE(read.table->get_HasRecordLocks()) << "the column's records stayed locked";
}

TEST_F(IndirectSetLockTest, AColumnsRecordHeldByAnotherLocksNoBaseRecord) {
  ASSERT_EQ(read.table->LockRecord(6, kLockWrite, kSecond), nullptr);
  std::unique_ptr<LockConflict> conflict = view->LockRecords(SetOf({4, 6}).get(), kLockRead, kFirst);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->mTable, static_cast<void const*>(static_cast<I_Table const*>(read.table.get())));
  EXPECT_EQ(conflict->mRecord, 6u);
  EXPECT_FALSE(base.table->get_HasRecordLocks());
  EXPECT_EQ(Kinds(*read.table), (Rows{0, 0, 0, 0, 0, 2, 0}));
}

TEST_F(IndirectSetLockTest, AColumnThatFailsGivesBackTheLocksTakenBeforeIt) {
  smart_ptr<TestNode> failing(new TestNode([](uint32_t) { return std::optional<int64_t>(0); }));
  failing->mLockFails = true;
  ASSERT_TRUE(view->AddExpressionColumn(smart_ptr<I_ENode>(failing.get()), String(u"f")));
  EXPECT_THROW(view->LockRecords(nullptr, kLockWrite, kFirst), xTableError);
  EXPECT_FALSE(read.table->get_HasRecordLocks()) << "the first column's records stayed locked";
  EXPECT_FALSE(base.table->get_HasRecordLocks());
}

TEST_F(IndirectSetLockTest, ReleasingGoesOnPastAColumnThatReleasesNothing) {
  ASSERT_EQ(view->LockRecords(SetOf({4}).get(), kLockWrite, kFirst), nullptr);
  // The column's record was released by other means meanwhile.
  ASSERT_TRUE(read.table->UnlockRecord(4, kFirst));
  EXPECT_FALSE(view->UnlockRecords(SetOf({4}).get(), kFirst));
  EXPECT_FALSE(base.table->get_HasRecordLocks()) << "the base record stayed locked";
  EXPECT_EQ(base.table->LockRecord(4, kLockWrite, kSecond), nullptr);
}

struct ColumnTypeCase {
  std::string mName;
  uint32_t mStorageType;
  int32_t mMaxLength;
  uint32_t mColumnType;  // 0: no column
};

class ExpressionColumnTypeTest : public IndirectRowsTest,
                                 public ::testing::WithParamInterface<ColumnTypeCase> {};

TEST_P(ExpressionColumnTypeTest, StorageTypeGivesTheColumnType) {
  ColumnTypeCase const& c = GetParam();
  smart_ptr<TestNode> node(new TestNode([](uint32_t) { return 7; }));
  node->mStorageType = c.mStorageType;
  node->mMaxLength = c.mMaxLength;
  smart_ptr<I_Field> column = view->AddExpressionColumn(smart_ptr<I_ENode>(node.get()), String(u"e"));
  if (c.mColumnType == 0) {
    EXPECT_FALSE(column);
    EXPECT_EQ(view->get_FieldCount(), 2u);
    return;
  }
  ASSERT_TRUE(column);
  EXPECT_EQ(column->get_Type(), c.mColumnType);
  if (c.mMaxLength > 0) {
    EXPECT_EQ(column->get_MaxLength(), static_cast<uint32_t>(c.mMaxLength));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, ExpressionColumnTypeTest,
    ::testing::Values(ColumnTypeCase{"record id becomes ULong", kTypeRecID, 0, kTypeULong},
                      ColumnTypeCase{"object pointer becomes ULong", kTypeObjectPtr, 0, kTypeULong},
                      ColumnTypeCase{"object id becomes LLong", kTypeOID, 0, kTypeLLong},
                      ColumnTypeCase{"Enum16 becomes UShort", kTypeEnum16, 0, kTypeUShort},
                      ColumnTypeCase{"String keeps its length", kTypeString, 12, kTypeString},
                      ColumnTypeCase{"VarChar keeps its length", kTypeVarChar, 30, kTypeVarChar},
                      ColumnTypeCase{"Double unchanged", kTypeDouble, 0, kTypeDouble},
                      ColumnTypeCase{"no storage type adds nothing", 0, 0, 0}),
    [](::testing::TestParamInfo<ColumnTypeCase> const& row) {
      return test::CaseName(row.index, row.param.mName);
    });

// ---- join rows: the base join table holds rows of (left, right) record ids
// and one column, the left table's "a".

// A join table that notes the rows it is asked to delete.
class RecordingJoin final : public Table {
 public:
  RecordingJoin() : Table(nullptr, String(u"j"), -3, kTableStorage_Join) {}
  using Table::DeleteRecord;
  void DeleteRecord(uint32_t row) override { mDeleted.push_back(row); }
  std::vector<uint32_t> mDeleted;
};

class IndirectJoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t v : {30, 10, 20}) left.Add(v, 0);
    join = smart_ptr<RecordingJoin>(new RecordingJoin());
    smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(2));
    // Rows 1..4: (1, 5), (2, 6), (3, 0), (2, 7)
    for (auto [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}, {2, 6}, {3, 0}, {2, 7}})
      rows->AppendPair(l, r);
    join->put_Storage(smart_ptr<I_Storage>(rows.get()));
    smart_ptr<I_Field> column = CreateProxyField(left.a.get(), join.get());
    static_cast<I_FieldEx*>(column->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(1);
    view = smart_ptr<Table_Indirect>(
        new Table_Indirect(smart_ptr<Table>(join.get()), String(u"v"), -4, kTableStorage_Join));
    view->AddAllBaseFields();
  }
  Base left;
  smart_ptr<RecordingJoin> join;
  smart_ptr<Table_Indirect> view;
};

TEST_F(IndirectJoinTest, RowsReadTheJoinedRecords) {
  EXPECT_TRUE(view->get_IsJoin());
  EXPECT_EQ(view->get_RecordCount(), 4u);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(view->get_RecID(), 1u);
  EXPECT_EQ(Column(*view, 1), 30);
  EXPECT_EQ(view->get_JoinRecID(2), 5u);
  EXPECT_EQ(view->get_NextJoinRecID(1), 2u);
  EXPECT_EQ(view->get_PrevJoinRecID(1), 0u);
  EXPECT_EQ(view->AddRecord(), 0u);
  EXPECT_EQ(view->get_RecordCount(), 4u);
}

TEST_F(IndirectJoinTest, SortMakesAnOrderMapThatNavigationFollows) {
  view->Sort(nullptr, OrderBy(*view, {{1, true}}), false);
  ASSERT_TRUE(view->get_OrderMap());
  EXPECT_EQ(view->get_Rows(), (Rows{2, 4, 3, 1}));
  ASSERT_TRUE(view->LastRecord());
  EXPECT_EQ(view->get_RecID(), 1u);
  EXPECT_FALSE(view->NextRecord());
  EXPECT_EQ(view->get_CurrentRow(), 4u) << "the map position left the last row";
  EXPECT_EQ(view->get_PrevJoinRecID(1), 3u);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_FALSE(view->PrevRecord());
  EXPECT_EQ(view->get_NextJoinRecID(2), 7u);
}

TEST_F(IndirectJoinTest, LimitOverAnOrderMapCutsTheJoinRows) {
  view->Sort(nullptr, OrderBy(*view, {{1, false}}), false);
  view->ApplyLimit(2, 1);
  EXPECT_FALSE(view->get_OrderMap());
  EXPECT_EQ(view->get_RecordCount(), 2u);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(view->get_JoinRecID(1), 3u);
  ASSERT_TRUE(view->NextRecord());
  EXPECT_EQ(view->get_JoinRecID(1), 2u);
  smart_ptr<I_Storage> handed = join->get_Storage();
  EXPECT_EQ(dynamic_cast<TableStorage_Join_Array&>(*handed).get_RecordCount(), 2u);
}

TEST_F(IndirectJoinTest, DistinctOverJoinRowsComparesTheJoinedValues) {
  view->put_Distinct(true);
  view->RemoveDuplicates();
  EXPECT_EQ(view->get_Rows(), (Rows{2, 3, 1}));
}

TEST_F(IndirectJoinTest, RowWithoutARecordOfTheJoinedTableReadsNull) {
  smart_ptr<I_Field> right = CreateProxyField(left.a.get(), join.get());
  static_cast<I_FieldEx*>(right->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(2);
  smart_ptr<Table_Indirect> wide(
      new Table_Indirect(smart_ptr<Table>(join.get()), String(u"w"), -5, kTableStorage_Join));
  wide->AddAllBaseFields();
  ASSERT_TRUE(wide->put_RecID(3));
  EXPECT_TRUE(wide->get_Field(2)->get_IsNull());
}

TEST_F(IndirectJoinTest, DeletingASortedRowWritesTheOrderIntoTheJoinRows) {
  view->Sort(nullptr, OrderBy(*view, {{1, true}}), false);  // rows 2, 4, 3, 1
  ASSERT_TRUE(view->put_RecID(2));
  EXPECT_EQ(view->get_RecID(), 4u);
  view->DeleteRecord(0);
  EXPECT_EQ(join->mDeleted, (std::vector<uint32_t>{4}));
  EXPECT_FALSE(view->get_OrderMap());
  EXPECT_EQ(view->get_RecordCount(), 3u);
  EXPECT_EQ(view->get_JoinRecID(1), 3u) << "the row after the deleted one is current";
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(view->get_JoinRecID(2), 6u);
  ASSERT_TRUE(view->LastRecord());
  EXPECT_EQ(view->get_JoinRecID(2), 5u);
}

TEST_F(IndirectJoinTest, DeletingAnotherSortedRowKeepsTheCurrentRow) {
  view->Sort(nullptr, OrderBy(*view, {{1, true}}), false);  // rows 2, 4, 3, 1
  ASSERT_TRUE(view->put_RecID(3));
  view->DeleteRecord(1);
  EXPECT_EQ(join->mDeleted, (std::vector<uint32_t>{2}));
  EXPECT_EQ(view->get_JoinRecID(1), 3u);
  EXPECT_EQ(view->get_JoinRecID(2), 0u);
}

// A row without a record of a joined table reads that table's BLOB column
// as NULL; the joined table's record of the row's number keeps its value.
TEST(IndirectJoinLargeValueTest, AnOuterRowLeavesTheJoinedTablesValuesAlone) {
  Base left;
  for (int32_t v : {30, 10, 20}) left.Add(v, 0);
  smart_ptr<Table> right(new Table(nullptr, String(u"right"), 8, kTableStorage_Separate));
  right->get_TableStorage()->Create();
  smart_ptr<I_Field> blob = right->CreateField(String(u"b"), kTypeBLOB, kFieldFlagNullable, nullptr);
  auto& data = dynamic_cast<I_FldBlob&>(*blob);
  for (std::string const text : {"one", "two", "three"}) {
    right->SetBlank(kValueAccess_ForAdd);
    data.WriteData(text.data(), static_cast<uint32_t>(text.size()));
    right->AddRecord();
  }
  auto stored = [&](uint32_t recID) {
    EXPECT_TRUE(right->put_RecID(recID));
    std::string bytes(data.get_DataSize(), '\0');
    bytes.resize(data.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
  };
  smart_ptr<Table_Join> join(new Table_Join(nullptr, String(u"j"), -9));
  smart_ptr<TableStorage_Join_Array> rows = join->MakeJoinStorage({left.table, right});
  // Rows 1..3: (1, 3), (2, 0), (3, 1).
  for (auto [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 0}, {3, 1}})
    rows->AppendPair(l, r);
  smart_ptr<I_Field> column = CreateProxyField(blob.get(), join.get());
  static_cast<I_FieldEx*>(column->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(2);
  smart_ptr<Table_Indirect> view(
      new Table_Indirect(smart_ptr<Table>(join.get()), String(u"v"), -5, kTableStorage_Join));
  view->AddAllBaseFields();
  ASSERT_TRUE(view->put_RecID(2));
  EXPECT_TRUE(view->get_Field(1)->get_IsNull());
  ASSERT_TRUE(view->put_RecID(1));
  EXPECT_EQ(dynamic_cast<I_FldBlob&>(*view->get_Field(1)).get_DataSize(), 5u)
      << "row 1 reads right's record 3";
  EXPECT_EQ(stored(1), "one");
  EXPECT_EQ(stored(2), "two") << "the outer row 2 emptied right's record 2";
  EXPECT_EQ(stored(3), "three");
}

}  // namespace
}  // namespace table_indirect_test
}  // namespace tqr
