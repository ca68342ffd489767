// The files of a binary link: the column's items byte for byte in both byte
// orders, its growth, the index sides, which volume each file goes to, and
// the storage types that give no file.
#include "zkernel/catalog/binary_links/binary_link_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<uint32_t> Items(smart_ptr<I_Set> const& set) {
  std::vector<uint32_t> items;
  if (!set) return items;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) items.push_back(**walk);
  return items;
}

std::string Utf8(String const& text) {
  std::string out;
  for (char16_t const* c = text.c_str(); *c; ++c) out += static_cast<char>(*c);
  return out;
}

// A database storage of four files on disk, in the byte order of the case.
class BinaryLinkStorageTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mDb = std::make_unique<DbStorage>(mFolder / "links.zdb", kDsc_Dat_Blb_Ind);
    mDb->put_SegmentSize(4096);
    mDb->put_SwappedByteOrder(GetParam());
    mDb->Create();
  }
  void TearDown() override { mDb->Close(); }

  BinaryLinkFilePlace Place(int32_t id = 7) const { return {mDb.get(), kStorage_Default, id, false, false}; }

  // The file's bytes as stored.
  Bytes Stored(int32_t id, uint16_t part) {
    smart_ptr<I_File> file = MakeBinaryLinkFile(Place(id), part);
    file->Open();
    Bytes bytes(static_cast<size_t>(file->get_Length()));
    bytes.resize(file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size())));
    file->Close();
    return bytes;
  }
  // Four bytes of the number in the volume's order.
  Bytes Word(uint32_t value) const {
    Bytes bytes(4);
    for (int i = 0; i < 4; ++i) bytes[GetParam() ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  }

  test::TempFolder mFolder;
  std::unique_ptr<DbStorage> mDb;
};

TEST_P(BinaryLinkStorageTest, ColumnItemsAreStoredByteForByteInTheVolumesOrder) {
  {
    LinkColumn left(MakeBinaryLinkFile(Place(), kBinaryLinkLeftColumn));
    LinkColumn right(MakeBinaryLinkFile(Place(), kBinaryLinkRightColumn));
    left.Create();
    right.Create();
    // One-to-one pair (7, 3): left item 7 holds 3, right item 3 holds 7.
    left.Add(7, 3);
    right.Add(3, 7);
    left.Add(2, 0x01020304);
    left.Close();
    right.Close();
  }
  Bytes expectedLeft(28, 0);
  Bytes const three = Word(3);
  Bytes const big = Word(0x01020304);
  std::copy(big.begin(), big.end(), expectedLeft.begin() + 4);
  std::copy(three.begin(), three.end(), expectedLeft.begin() + 24);
  EXPECT_EQ(Stored(7, kBinaryLinkLeftColumn), expectedLeft);
  Bytes expectedRight(12, 0);
  Bytes const seven = Word(7);
  std::copy(seven.begin(), seven.end(), expectedRight.begin() + 8);
  EXPECT_EQ(Stored(7, kBinaryLinkRightColumn), expectedRight);

  LinkColumn reopened(MakeBinaryLinkFile(Place(), kBinaryLinkLeftColumn));
  reopened.Open();
  EXPECT_EQ(reopened.Item(7), 3u);
  EXPECT_EQ(reopened.Item(2), 0x01020304u);
  EXPECT_EQ(reopened.Item(1), 0u);
  EXPECT_EQ(reopened.Item(8), 0u) << "beyond the end reads as 0";
  EXPECT_EQ(reopened.MaxOwnRecID(), 7u);
  EXPECT_EQ(reopened.get_PairCount(), 2u);
  reopened.Close();
}

TEST_P(BinaryLinkStorageTest, ColumnGrowsToTheHighestLinkedRecordOnly) {
  LinkColumn column(MakeBinaryLinkFile(Place(), kBinaryLinkLeftColumn));
  column.Create();
  column.Add(2, 5);
  EXPECT_EQ(column.get_File().get_Length(), 8u);
  column.Remove(900, 0);
  EXPECT_EQ(column.get_File().get_Length(), 8u) << "clearing an absent item writes nothing";
  column.Add(1000, 9);
  EXPECT_EQ(column.get_File().get_Length(), 4000u);
  for (uint32_t x : {3u, 500u, 999u}) EXPECT_EQ(column.Item(x), 0u) << "item " << x;
  EXPECT_EQ(column.Item(1000), 9u);
  column.Remove(1000, 9);
  EXPECT_EQ(column.MaxOwnRecID(), 2u) << "the last non-zero item";
  EXPECT_EQ(Items(column.All(10)), std::vector<uint32_t>{5});
  EXPECT_EQ(Items(column.All(4)), std::vector<uint32_t>{}) << "partners beyond the other table are left out";
  EXPECT_EQ(Items(column.Owners(1000)), std::vector<uint32_t>{2});
  EXPECT_EQ(Items(column.Partners(2, 10)), std::vector<uint32_t>{5});
  EXPECT_FALSE(column.Partners(3, 10));
  EXPECT_TRUE(column.Holds(2, 5));
  EXPECT_FALSE(column.Holds(2, 0));
  column.Close();
}

TEST_P(BinaryLinkStorageTest, IndexSideKeepsEveryPartnerAcrossReopening) {
  String const name = BinaryLinkIndexName(true, 12);
  {
    LinkIndex index(MakeBinaryLinkFile(Place(), kBinaryLinkLeftIndex), name, 3);
    index.Create();
    index.Add(5, 9);
    index.Add(5, 10);
    index.Add(6, 10);
    index.Add(40, 2);
    index.Close();
  }
  LinkIndex index(MakeBinaryLinkFile(Place(), kBinaryLinkLeftIndex), name, 3);
  ASSERT_TRUE(index.get_Exists());
  index.Open();
  EXPECT_EQ(index.get_PairCount(), 4u);
  EXPECT_EQ(Items(index.Partners(5, 20)), (std::vector<uint32_t>{9, 10}));
  EXPECT_EQ(index.Count(5), 2u);
  EXPECT_EQ(index.Count(7), 0u);
  EXPECT_FALSE(index.Partners(7, 20));
  EXPECT_TRUE(index.Holds(6, 10));
  EXPECT_FALSE(index.Holds(6, 9));
  EXPECT_EQ(Items(index.All(20)), (std::vector<uint32_t>{2, 9, 10}));
  EXPECT_EQ(Items(index.Owners(100)), (std::vector<uint32_t>{5, 6, 40}));
  EXPECT_EQ(index.MaxOwnRecID(), 40u);
  index.Remove(40, 2);
  index.Remove(5, 9);
  EXPECT_EQ(index.MaxOwnRecID(), 6u);
  EXPECT_EQ(Items(index.Partners(5, 20)), std::vector<uint32_t>{10});
  index.ThrowOut();
  EXPECT_FALSE(index.get_Exists());
}

TEST_P(BinaryLinkStorageTest, EachKindOfLinkKeepsItsFilesInItsVolume) {
  struct Case {
    char const* what;
    bool system;
    bool temporary;
    uint16_t slot;
  };
  for (Case const& row : {Case{"system link", true, false, 0}, Case{"temporary link", false, true, 4},
                          Case{"ordinary link", false, false, 1}}) {
    SCOPED_TRACE(row.what);
    BinaryLinkFilePlace const place{mDb.get(), kStorage_Default, 30, row.system, row.temporary};
    smart_ptr<I_File> file = MakeBinaryLinkFile(place, kBinaryLinkRightColumn);
    ASSERT_TRUE(file);
    file->Create();
    file->Close();
    uint64_t const name = BinaryLinkFileName(30, kBinaryLinkRightColumn);
    for (uint16_t slot : {0, 1, 4}) {
      smart_ptr<I_File> there = mDb->get_Volume(slot)->CreateEmbeddedFile(name);
      EXPECT_EQ(there->get_Exists(), slot == row.slot) << "volume " << slot;
    }
    file->ThrowOut();
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BinaryLinkStorageTest, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return row.param ? std::string("Swapped") : std::string("Native");
                         });

TEST(BinaryLinkFiles, NamesCarryTheOwnerAndTheKindWord) {
  EXPECT_EQ(BinaryLinkFileName(7, kBinaryLinkLeftIndex), 0x0000000400000007ull);
  EXPECT_EQ(BinaryLinkFileName(7, kBinaryLinkRightColumn), 0x0003000400000007ull);
  EXPECT_EQ(BinaryLinkFileName(-1, kBinaryLinkRightIndex), 0x00010004FFFFFFFFull);
  EXPECT_EQ(Utf8(BinaryLinkIndexName(true, 3)), "binary_link_left_3");
  EXPECT_EQ(Utf8(BinaryLinkIndexName(false, -2)), "binary_link_right_4294967294")
      << "a temporary link's ID in its unsigned form";
}

TEST(BinaryLinkFiles, StorageTypesGiveMemoryFilesOrNone) {
  smart_ptr<I_File> memory = MakeBinaryLinkFile({nullptr, kStorage_RAM, 1, false, false}, 0);
  EXPECT_TRUE(dynamic_cast<File_RAM*>(memory.get()));
  smart_ptr<I_File> noDatabase = MakeBinaryLinkFile({nullptr, kStorage_Default, 1, false, false}, 0);
  EXPECT_TRUE(dynamic_cast<File_RAM*>(noDatabase.get())) << "a link of no database lives in memory";
  EXPECT_FALSE(MakeBinaryLinkFile({nullptr, static_cast<EStorageType>(7), 1, false, false}, 0));
  EXPECT_FALSE(MakeBinaryLinkFile({nullptr, kStorage_Disk, 1, false, false}, 0)) << "disk without a database";
}

}  // namespace
}  // namespace tqr
