// Tables that show records of other tables: a list of record ids, a bit set
// of them, and the rows of a join.
#include "zkernel/storage/table_storage/indirect_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/kernel_strings.h"
#include "support/real_table.h"
#include "support/set_members.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace {

using Ids = std::vector<uint32_t>;
using test::Members;

smart_ptr<ArraySet> List(Ids const& ids) {
  smart_ptr<ArraySet> list(new ArraySet(0));
  for (uint32_t id : ids) list->Append(id);
  return list;
}

smart_ptr<BitSet> Bits(uint32_t max, Ids const& ids) {
  smart_ptr<BitSet> bits(new BitSet(max));
  for (uint32_t id : ids) bits->Append(id);
  return bits;
}

TEST(ArraySetStorageTest, ABitSetSelectionListsIdsInAscendingOrder) {
  test::UseKernelStrings();
  smart_ptr<TableStorage_ArraySet> storage(new TableStorage_ArraySet(nullptr));
  EXPECT_FALSE(storage->get_Exists());
  storage->put_Selection(smart_ptr<I_Set>(Bits(20, {17, 4, 9})));
  EXPECT_TRUE(storage->get_Exists());
  EXPECT_EQ(storage->get_Position(), 1u);
  EXPECT_EQ(Members(*storage->get_Records()), (Ids{4, 9, 17}));
  EXPECT_EQ(storage->get_RecordCount(), 3u);
  EXPECT_TRUE(storage->get_RecordExists(9));
  EXPECT_FALSE(storage->get_RecordExists(5));
}

TEST(ArraySetStorageTest, PositionsWalkTheListAndStopAtItsEnds) {
  smart_ptr<TableStorage_ArraySet> storage(new TableStorage_ArraySet(nullptr));
  storage->put_Selection(smart_ptr<I_Set>(List({30, 10, 20})));
  EXPECT_EQ(storage->FirstRecordID(), 30u);
  EXPECT_EQ(storage->PrevRecordID(), 0u);
  EXPECT_EQ(storage->NextRecordID(), 10u);
  EXPECT_EQ(storage->NextRecordID(), 20u);
  EXPECT_EQ(storage->NextRecordID(), 0u);
  EXPECT_EQ(storage->get_Position(), 3u) << "the last position stays current";
  EXPECT_EQ(storage->GoToRecordID(4), 0u);
  EXPECT_EQ(storage->GoToRecordID(2), 10u);
  EXPECT_EQ(storage->get_RecIDAt(1), 30u);
  EXPECT_EQ(storage->DeleteRecordID(3), 2u) << "deleting the last position steps back";
  EXPECT_EQ(storage->LastRecordID(), 10u);
}

TEST(ArraySetStorageTest, KeepRangeAndPhysicalCountCutTheList) {
  smart_ptr<TableStorage_ArraySet> storage(new TableStorage_ArraySet(nullptr));
  storage->put_SelectionArray(List({5, 6, 7, 8, 9}));
  storage->KeepRange(2, 4);
  EXPECT_EQ(Members(*storage->get_Records()), (Ids{6, 7, 8}));
  storage->put_PhysicalRecordCount(2);
  EXPECT_EQ(Members(*storage->get_Records()), (Ids{6, 7}));
  storage->KeepRange(0, 9);
  EXPECT_EQ(storage->get_RecordCount(), 0u);
  storage->AddRecordID(42);
  EXPECT_EQ(storage->get_Position(), 1u);
  EXPECT_EQ(storage->get_Size(), 4u);
}

TEST(ArraySetStorageTest, OnlyIndexFilesAreMadeAndInMemory) {
  smart_ptr<TableStorage_ArraySet> storage(new TableStorage_ArraySet(nullptr));
  for (uint16_t kind : {5, 6}) EXPECT_TRUE(dynamic_cast<File_RAM*>(storage->MakeFile(kind).get())) << kind;
  for (uint16_t kind : {3, 7, 10}) EXPECT_FALSE(storage->MakeFile(kind)) << kind;
  EXPECT_THROW(storage->put_IsReadOnly(true), xFeatureError);
  EXPECT_FALSE(storage->get_IsReadOnly()) << "no database, nothing read-only";
}

TEST(BitSetStorageTest, RecordsAreBitsWithoutACursor) {
  smart_ptr<TableStorage_BitSet> storage(new TableStorage_BitSet(nullptr));
  EXPECT_FALSE(storage->get_RecordExists(1));
  storage->put_Selection(smart_ptr<I_Set>(Bits(16, {2, 8, 15})));
  EXPECT_EQ(storage->get_RecordCount(), 3u);
  EXPECT_EQ(storage->FirstRecordID(), 0u);
  EXPECT_EQ(storage->GoToRecordID(2), 0u);
  EXPECT_TRUE(storage->get_RecordExists(15));
  EXPECT_FALSE(storage->get_RecordExists(17)) << "past the bit set";
  storage->put_Selection(smart_ptr<I_Set>(List({1})));
  EXPECT_EQ(storage->get_RecordCount(), 3u) << "a list does not replace the bits";
  storage->put_PhysicalRecordCount(8);
  EXPECT_EQ(Members(*storage->get_Records()), (Ids{2, 8}));
  EXPECT_EQ(storage->DeleteRecordID(2), 2u);
  storage->AddRecordID(40);
  smart_ptr<BitSet> copy = storage->get_Records();
  copy->Remove(40);
  EXPECT_TRUE(storage->get_RecordExists(40)) << "get_Records hands out a copy";
}

// A table that walks a bit set keeps the position itself: the members are
// reached by position, rank and neighbour without a cursor in the storage.
TEST(BitSetStorageTest, MembersAreReachedInAscendingOrder) {
  smart_ptr<TableStorage_BitSet> storage(new TableStorage_BitSet(nullptr));
  EXPECT_EQ(storage->get_RecIDAt(1), 0u) << "no bit set yet";
  EXPECT_EQ(storage->get_NextRecID(0), 0u);
  EXPECT_TRUE(Members(*storage->get_RecIDs()).empty());
  // Members across several 32-bit words, the last one at the set's end.
  storage->put_SelectionBits(Bits(70, {3, 31, 32, 33, 64, 70}));
  Ids const members = {3, 31, 32, 33, 64, 70};
  EXPECT_EQ(Members(*storage->get_RecIDs()), members);
  for (uint32_t p = 1; p <= members.size(); ++p) {
    SCOPED_TRACE(p);
    uint32_t const id = members[p - 1];
    EXPECT_EQ(storage->get_RecIDAt(p), id);
    EXPECT_EQ(storage->get_PositionOf(id), p);
    EXPECT_EQ(storage->get_NextRecID(id), p < members.size() ? members[p] : 0u);
    EXPECT_EQ(storage->get_PrevRecID(id), p > 1 ? members[p - 2] : 0u);
  }
  EXPECT_EQ(storage->get_RecIDAt(0), 0u);
  EXPECT_EQ(storage->get_RecIDAt(7), 0u);
  EXPECT_EQ(storage->get_PositionOf(4), 0u) << "not a member";
  EXPECT_EQ(storage->get_PositionOf(71), 0u) << "past the set";
  EXPECT_EQ(storage->get_NextRecID(4), 31u) << "from an id that is no member";
  EXPECT_EQ(storage->get_PrevRecID(1000), 70u) << "from past the set";
  EXPECT_EQ(storage->get_NextRecID(0), 3u);
}

// Nothing of an indirect storage lives in files: the life-cycle operations
// leave its records as they are, until the storage goes.
TEST(IndirectStorageLifeTest, CreateOpenCloseKeepTheRecords) {
  smart_ptr<TableStorage_BitSet> bits(new TableStorage_BitSet(nullptr));
  smart_ptr<TableStorage_ArraySet> list(new TableStorage_ArraySet(nullptr));
  EXPECT_FALSE(bits->get_Exists());
  EXPECT_FALSE(list->get_IsOpen());
  bits->put_SelectionBits(Bits(9, {2, 9}));
  list->put_SelectionArray(List({9, 2}));
  for (I_Storage* storage : {static_cast<I_Storage*>(bits.get()), static_cast<I_Storage*>(list.get())}) {
    storage->Create();
    storage->Close();
    storage->Open();
    storage->Flush();
    storage->ThrowOut();
  }
  EXPECT_TRUE(bits->get_IsOpen());
  EXPECT_EQ(Members(*bits->get_Records()), (Ids{2, 9}));
  EXPECT_TRUE(list->get_IsOpen());
  EXPECT_EQ(Members(*list->get_Records()), (Ids{9, 2}));
}

// A source table of a join with `records` records.
struct Joined {
  explicit Joined(uint32_t records) { table.AddBlankRecords(records); }
  test::RealTable table{test::RealTable::kNoDatabase};
  JoinSource source{smart_ptr<Table>(&table.table())};
};

// Three rows over two tables of 3 and 30 records: (1,10) (2,20) (3,30).
smart_ptr<TableStorage_Join_Array> Join(Joined const& left, Joined const& right) {
  smart_ptr<TableStorage_Join_Array> join(new TableStorage_Join_Array(2));
  join->AddTable(&left.source);
  join->AddTable(&right.source);
  for (uint32_t i = 1; i <= 3; ++i) join->AppendPair(i, i * 10);
  return join;
}

Ids Column(TableStorage_Join_Array const& join, uint32_t column) {
  Ids ids;
  for (uint32_t row = 0; row < join.get_RecordCount(); ++row) ids.push_back(join.get_RowItem(row, column));
  return ids;
}

TEST(JoinStorageTest, RowsAreNIdsEach) {
  Joined left(3), right(30);
  smart_ptr<TableStorage_Join_Array> join = Join(left, right);
  EXPECT_EQ(join->get_RecordCount(), 3u);
  EXPECT_EQ(join->get_Size(), 24u);
  EXPECT_EQ(join->get_TablePosition(&right.source), 2u);
  EXPECT_EQ(join->get_TablePosition(nullptr), 0u);
  EXPECT_EQ(join->get_CurrentRecIDs(), (Ids{0, 0}));
  EXPECT_EQ(join->LastRecordID(), 3u);
  uint32_t row[2];
  join->ReadRow(row);
  EXPECT_EQ((Ids{row[0], row[1]}), (Ids{3, 30}));
  EXPECT_EQ(join->NextRecordID(), 0u);
  EXPECT_EQ(join->PrevRecordID(), 2u);
  uint32_t const replaced[2] = {7, 70};
  join->put_Row(2, replaced);
  EXPECT_EQ(Column(*join, 1), (Ids{10, 70, 30}));
  EXPECT_TRUE(join->get_RecordExists(3));
  EXPECT_FALSE(join->get_RecordExists(4));
}

TEST(JoinStorageTest, DeletingTheLastRowAnswersTheNewLastRow) {
  Joined left(3), right(30);
  smart_ptr<TableStorage_Join_Array> join = Join(left, right);
  EXPECT_EQ(join->DeleteRecordID(3), 2u);
  EXPECT_EQ(join->DeleteRecordID(1), 1u);
  EXPECT_EQ(Column(*join, 0), (Ids{2}));
}

TEST(JoinStorageTest, SelectionsSortingAndRanges) {
  Joined left(3), right(30);
  smart_ptr<TableStorage_Join_Array> join = Join(left, right);
  join->SortRows(*List({3, 1, 2}));
  EXPECT_EQ(Column(*join, 0), (Ids{3, 1, 2}));
  join->put_SelectionArray(List({3, 1}));
  EXPECT_EQ(Column(*join, 1), (Ids{20, 30}));
  join->put_SelectionBits(Bits(2, {2}));
  EXPECT_EQ(Column(*join, 0), (Ids{3})) << "row 2 of (2,20) (3,30)";
  join->KeepRange(0, 5);
  EXPECT_EQ(join->get_RecordCount(), 0u);
  EXPECT_TRUE(join->get_Exists()) << "a join without rows answers that it exists";
}

TEST(JoinStorageTest, ColumnsMapToTheJoinedTables) {
  Joined left(3), right(30);
  smart_ptr<TableStorage_Join_Array> join = Join(left, right);
  EXPECT_EQ(Members(*join->get_TableRecords(2)), (Ids{10, 20, 30}));
  EXPECT_EQ(Members(*join->MapRowsToTable(1, *List({3, 1}))), (Ids{1, 3}));
  EXPECT_EQ(Members(*join->ColumnOfRows(2, *List({3, 1}))), (Ids{30, 10}));
  EXPECT_FALSE(join->get_TableRecords(3));
  EXPECT_EQ(Members(*join->get_Records()), (Ids{1, 2, 3}));
  EXPECT_TRUE(dynamic_cast<File_RAM*>(join->MakeFile(5).get()));
  EXPECT_FALSE(join->MakeFile(6));
  EXPECT_THROW(join->put_IsReadOnly(false), xFeatureError);
}

}  // namespace
}  // namespace tqr
