// The rank map of a field of a table stored on disk lives in a file of the
// table beside the field's index: sorts through it match a model order, a
// change of the index makes it be rebuilt, a map left by an earlier session
// is not trusted, and the file goes with the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/crash_database.h"
#include "support/crash_disk.h"
#include "support/kernel_environment.h"
#include "zkernel/access/columns/fld_storage.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/sorting/sort_map.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/field_sort_source.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/databases/encryption_key.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/sorting/sort_order.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {
namespace stored_sort_map_test {
namespace {

using Cell = std::optional<int32_t>;

class StoredSortMapTest : public ::testing::Test {
 protected:
  smart_ptr<Database> Make() {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    test::UseCrashFiles(*database, mDisk);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("sorted.zdb")));
    database->put_SegmentSize(4096);
    return database;
  }
  // Table t: a (indexed, nullable, every sixth NULL) and b, values with ties.
  void CreateFilled(uint32_t records) {
    mDatabase = Make();
    mDatabase->Create();
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"a"), kTypeLong, kFieldFlagIndexed | kFieldFlagNullable, nullptr);
    table->CreateField(String(u"b"), kTypeLong, 0, nullptr);
    Take();
    std::mt19937 random(records);
    std::uniform_int_distribution<int32_t> draw(-20, 20);
    for (uint32_t r = 1; r <= records; ++r) {
      Cell const a = r % 6 == 0 ? Cell() : Cell(draw(random));
      int32_t const b = draw(random);
      if (a)
        A().get_Value(kValueAccess_ForAdd)->put_Long(*a);
      else
        A().get_Value(kValueAccess_ForAdd)->put_IsNull(true);
      B().get_Value(kValueAccess_ForAdd)->put_Long(b);
      ASSERT_EQ(mTable->AddRecord(), r);
      mRows.push_back({a, Cell(b)});
    }
  }
  void Take() {
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(mDatabase->get_Table(String(u"t")).get()));
    ASSERT_TRUE(mTable);
  }
  void Reopen() {
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
    Take();
  }
  void TearDown() override {
    mTable = nullptr;
    if (mDatabase) mDatabase->Close();
  }
  Field_Imp& A() { return dynamic_cast<Field_Imp&>(*mTable->get_Field(uint16_t{1})); }
  Field_Imp& B() { return dynamic_cast<Field_Imp&>(*mTable->get_Field(uint16_t{2})); }
  Index_Imp* IndexOfA() { return dynamic_cast<Index_Imp*>(A().get_Storage()->get_Index(false)); }
  // Whether the volume holds the rank-map file of field a.
  bool MapFileExists() {
    auto* storage = dynamic_cast<TableStorage_Imp*>(mTable->get_TableStorage().get());
    smart_ptr<I_File> file = storage->MakeFile(kFileSortMap, A().get_ID(), kStorage_Default, true, false);
    return file && file->get_Exists();
  }
  // Sorts all records by (a ascending, b descending) and checks the order.
  void ExpectSortedByAThenB() {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (auto [field, ascending] : {std::pair<uint16_t, bool>{1, true}, {2, false}}) {
      SortItem item;
      item.mpField = mTable->get_FieldPtr(field);
      item.mAscending = ascending;
      order->AddSortItem(item);
    }
    smart_ptr<ArraySet> sorted = mTable->Sort(nullptr, order, false);
    ASSERT_TRUE(sorted);
    std::vector<uint32_t> const got(sorted->begin(), sorted->end());
    ASSERT_EQ(got.size(), mRows.size());
    auto compare = [&](uint32_t x, uint32_t y) {
      Cell const& ax = mRows[x - 1][0];
      Cell const& ay = mRows[y - 1][0];
      if (ax != ay) return !ax || (ay && *ax < *ay) ? -1 : 1;
      int32_t const bx = *mRows[x - 1][1], by = *mRows[y - 1][1];
      return bx == by ? 0 : (bx > by ? -1 : 1);
    };
    for (size_t i = 1; i < got.size(); ++i)
      ASSERT_LE(compare(got[i - 1], got[i]), 0) << "records " << got[i - 1] << ", " << got[i];
  }

  test::CrashDisk mDisk;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
  std::vector<std::vector<Cell>> mRows;
};

TEST_F(StoredSortMapTest, ARankMapInAFileOrdersTheRecordsAndIsRebuiltAfterAChange) {
  CreateFilled(300);
  EXPECT_FALSE(MapFileExists());
  ExpectSortedByAThenB();
  ASSERT_TRUE(IndexOfA());
  smart_ptr<I_SM> map = IndexOfA()->get_SortMap();
  ASSERT_TRUE(map) << "the index keeps its rank map";
  EXPECT_TRUE(dynamic_cast<SM_OnFile_4*>(map.get())) << "a Long field's ranks are 4 bytes wide, in a file";
  EXPECT_TRUE(MapFileExists());
  EXPECT_EQ(map->get_Count(), 300u);
  EXPECT_EQ(map->get_Key(6), 0u) << "a NULL record ranks below every value";

  // A changed value moves the index: the old ranks are not used again.
  ASSERT_TRUE(mTable->put_RecID(5));
  A().get_Value(kValueAccess_ForUpdate)->put_Long(-1000);
  mTable->UpdateRecord(5);
  mRows[4][0] = -1000;
  ExpectSortedByAThenB();
  smart_ptr<I_SM> again = IndexOfA()->get_SortMap();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_Key(5), 1u) << "the smallest value ranks first";
}

TEST_F(StoredSortMapTest, AMapOfAnEarlierSessionIsRebuilt) {
  CreateFilled(200);
  ExpectSortedByAThenB();
  ASSERT_TRUE(MapFileExists());
  // Changed while the map is not looking: another session's work.
  ASSERT_TRUE(mTable->put_RecID(7));
  A().get_Value(kValueAccess_ForUpdate)->put_Long(5000);
  mTable->UpdateRecord(7);
  mRows[6][0] = 5000;
  Reopen();
  ExpectSortedByAThenB();
  smart_ptr<I_SM> map = IndexOfA()->get_SortMap();
  ASSERT_TRUE(map);
  uint32_t top = 0;
  for (uint32_t r = 1; r <= 200; ++r) top = std::max(top, map->get_Key(r));
  EXPECT_EQ(map->get_Key(7), top) << "the largest value ranks last";
}

TEST_F(StoredSortMapTest, TheFileGoesWithTheIndex) {
  for (bool const earlierSession : {false, true}) {
    SCOPED_TRACE(earlierSession ? "a file left by an earlier session" : "the index's own map");
    mRows.clear();
    mDisk.Load({});
    CreateFilled(120);
    ExpectSortedByAThenB();
    ASSERT_TRUE(MapFileExists());
    if (earlierSession) Reopen();
    A().put_Indexed(false);
    EXPECT_FALSE(MapFileExists());
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = nullptr;
  }
}

// A compound index over (a, b) of a table on disk: a sort by a and b goes
// through the index's rank map, which lives in a file beside the index.
class StoredCompoundSortMapTest : public StoredSortMapTest {
 protected:
  void CreateWithIndex(uint32_t records, bool encrypted = false) {
    mDatabase = Make();
    mDatabase->Create();
    if (encrypted) {
      std::string_view const key = "map key";
      mDatabase->Encrypt(smart_ptr<EncryptionKey>(MakeNewEncryptionKey(
          reinterpret_cast<uint8_t const*>(key.data()), static_cast<uint32_t>(key.size()))));
    }
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(u"t"), kTblPermanent, kStorage_Default, 0);
    table->CreateField(String(u"a"), kTypeLong, 0, nullptr);
    table->CreateField(String(u"b"), kTypeLong, 0, nullptr);
    Take();
    std::mt19937 random(records);
    std::uniform_int_distribution<int32_t> draw(-5, 5);
    for (uint32_t r = 1; r <= records; ++r) {
      int32_t const a = draw(random), b = draw(random);
      A().get_Value(kValueAccess_ForAdd)->put_Long(a);
      B().get_Value(kValueAccess_ForAdd)->put_Long(b);
      ASSERT_EQ(mTable->AddRecord(), r);
      mRows.push_back({Cell(a), Cell(b)});
    }
    mTable->CreateCompoundIndex(String(u"ab"), {&A(), &B()}, false);
  }
  Index_Imp& Compound() {
    auto* index = dynamic_cast<Index_Imp*>(mTable->get_CompoundIndex(1).get());
    EXPECT_TRUE(index);
    return *index;
  }
  smart_ptr<I_File> MapFile() {
    auto* storage = dynamic_cast<TableStorage_Imp*>(mTable->get_TableStorage().get());
    uint16_t const number = CompoundSortMapNumber(*mTable, Compound());
    return number == 0 ? nullptr : storage->MakeFile(kFileSortMap, number, kStorage_Default, true, false);
  }
  void ExpectSortedByAThenBAscending() {
    smart_ptr<SortOrder> order = makeNewSortOrder();
    for (uint16_t field : {uint16_t{1}, uint16_t{2}}) {
      SortItem item;
      item.mpField = mTable->get_FieldPtr(field);
      item.mAscending = true;
      order->AddSortItem(item);
    }
    smart_ptr<ArraySet> sorted = mTable->Sort(nullptr, order, false);
    ASSERT_TRUE(sorted);
    std::vector<uint32_t> const got(sorted->begin(), sorted->end());
    ASSERT_EQ(got.size(), mRows.size());
    for (size_t i = 1; i < got.size(); ++i) {
      std::vector<Cell> const& x = mRows[got[i - 1] - 1];
      std::vector<Cell> const& y = mRows[got[i] - 1];
      ASSERT_LE(std::make_pair(*x[0], *x[1]), std::make_pair(*y[0], *y[1]))
          << "records " << got[i - 1] << ", " << got[i];
    }
  }
};

TEST_F(StoredCompoundSortMapTest, TheIndexsRankMapLivesInAFileBesideIt) {
  CreateWithIndex(250);
  smart_ptr<I_File> file = MapFile();
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->get_Exists());
  ExpectSortedByAThenBAscending();
  smart_ptr<I_SM> map = Compound().get_SortMap();
  ASSERT_TRUE(map) << "the sort went through the compound index";
  EXPECT_TRUE(dynamic_cast<SM_OnFile_4*>(map.get()));
  EXPECT_EQ(map->get_Count(), 250u);
  EXPECT_TRUE(MapFile()->get_Exists());
  // Equal keys share a rank, and ranks follow the key order.
  for (uint32_t x = 1; x <= 250; x += 7)
    for (uint32_t y = 2; y <= 250; y += 11) {
      auto const kx = std::make_pair(*mRows[x - 1][0], *mRows[x - 1][1]);
      auto const ky = std::make_pair(*mRows[y - 1][0], *mRows[y - 1][1]);
      ASSERT_EQ(kx < ky, map->get_Key(x) < map->get_Key(y)) << "records " << x << ", " << y;
      ASSERT_EQ(kx == ky, map->get_Key(x) == map->get_Key(y)) << "records " << x << ", " << y;
    }
}

// The ranks tell the order of the keys: they are kept under the fields'
// cipher, as the field maps are.
TEST_F(StoredCompoundSortMapTest, TheFileOfAnEncryptedTableIsUnderItsCipher) {
  CreateWithIndex(90, true);
  ASSERT_TRUE(A().get_IsEncrypted());
  ExpectSortedByAThenBAscending();
  ASSERT_TRUE(dynamic_cast<SM_OnFile_4*>(Compound().get_SortMap().get()));
  smart_ptr<TableSortSources> sources(new TableSortSources(smart_ptr<I_TableEx>(mTable.get())));
  smart_ptr<I_SortSource> source = sources->CompoundIndexSource(1);
  ASSERT_TRUE(source);
  smart_ptr<I_LogicalFile> file = source->MakeSortMapFile();
  ASSERT_TRUE(file);
  smart_ptr<I_File> stored = file->get_FileStorage();
  auto* embedded = static_cast<I_File_Embedded*>(stored->QueryInterface(I_File_Embedded::kInterfaceId));
  ASSERT_TRUE(embedded);
  EXPECT_TRUE(embedded->get_UserFlag());
  EXPECT_TRUE(embedded->get_Encryptor(I_Encryptor::kEncrypt));
  EXPECT_EQ(embedded->get_Encryptor(I_Encryptor::kEncrypt), A().get_Encryptor(I_Encryptor::kEncrypt));
}

TEST_F(StoredCompoundSortMapTest, RanksLeftByAnEarlierSessionAreNotTrusted) {
  CreateWithIndex(180);
  ExpectSortedByAThenBAscending();
  ASSERT_TRUE(MapFile()->get_Exists());
  Reopen();
  {
    // Ranks that no longer tell the order: every record the same.
    smart_ptr<LogicalFile_Imp> stale(new LogicalFile_Imp(MapFile(), 1));
    stale->Open();
    for (uint32_t r = 1; r <= 180; ++r) stale->Write_ulong(4ull * (r - 1), 1);
    stale->Flush();
    stale->Close();
  }
  ExpectSortedByAThenBAscending();
  smart_ptr<I_SM> map = Compound().get_SortMap();
  ASSERT_TRUE(map);
  uint32_t low = 0xFFFFFFFFu, high = 0;
  for (uint32_t r = 1; r <= 180; ++r) {
    low = std::min(low, map->get_Key(r));
    high = std::max(high, map->get_Key(r));
  }
  EXPECT_EQ(low, 1u);
  EXPECT_GT(high, 1u) << "the stale ranks were used";
}

TEST_F(StoredCompoundSortMapTest, TheFileGoesWithTheIndex) {
  for (bool const earlierSession : {false, true}) {
    SCOPED_TRACE(earlierSession ? "a file left by an earlier session" : "the index's own map");
    mRows.clear();
    mDisk.Load({});
    CreateWithIndex(60);
    ExpectSortedByAThenBAscending();
    smart_ptr<I_File> file = MapFile();
    ASSERT_TRUE(file && file->get_Exists());
    if (earlierSession) {
      Reopen();
      file = MapFile();
      ASSERT_TRUE(file && file->get_Exists());
      ASSERT_FALSE(Compound().get_SortMap()) << "a map is made only by a sort";
    }
    mTable->DropCompoundIndex(&Compound());
    EXPECT_EQ(mTable->get_CompoundIndexCount(), 0u);
    EXPECT_FALSE(file->get_Exists());
    mTable = nullptr;
    mDatabase->Close();
    mDatabase = nullptr;
  }
}

TEST_F(StoredCompoundSortMapTest, ANumberTakenElsewhereKeepsTheMapInMemory) {
  CreateWithIndex(40);
  uint16_t const number = CompoundSortMapNumber(*mTable, Compound());
  ASSERT_GE(number, 0x8000);
  // Another compound index whose identifier agrees in the low 15 bits would
  // share the file: neither of them may have it then.
  smart_ptr<Index_Imp> twin = CreateCompoundIndex({&A(), &B()}, smart_ptr<I_File>(new File_RAM()),
                                                  String(u"twin"), false, Compound().get_ID() + 0x8000);
  mTable->AddCompoundIndex(smart_ptr<I_Index>(static_cast<I_Index*>(twin.get())));
  EXPECT_EQ(CompoundSortMapNumber(*mTable, Compound()), 0);
  EXPECT_EQ(CompoundSortMapNumber(*mTable, *twin), 0);
  mTable->RemoveCompoundIndex(twin.get());
  EXPECT_EQ(CompoundSortMapNumber(*mTable, Compound()), number);

  // A field numbered so (after some 32768 fields) would share it too.
  while (mTable->MakeFieldID() + 1 != number) {
  }
  mTable->CreateField(String(u"c"), kTypeLong, 0, nullptr);
  ASSERT_TRUE(mTable->FindFieldByID(number));
  EXPECT_EQ(CompoundSortMapNumber(*mTable, Compound()), 0);
  ExpectSortedByAThenBAscending();
  smart_ptr<I_SM> map = Compound().get_SortMap();
  ASSERT_TRUE(map);
  EXPECT_TRUE(dynamic_cast<SM_OnArray_T<uint32_t>*>(map.get())) << "the map went to a file";
}

}  // namespace
}  // namespace stored_sort_map_test
}  // namespace tqr
