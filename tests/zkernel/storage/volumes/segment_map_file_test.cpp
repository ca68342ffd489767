// The segment map as a file of its own, the map written through a map cache
// (the same bytes on the disk as without one, in both orders), and the node
// objects an open embedded file keeps of its tree.
#include "zkernel/storage/volumes/segment_map_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace segment_map_file_test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSegment = 4096;

Bytes ReadAll(I_File& file, uint64_t offset, uint32_t count) {
  Bytes bytes(count);
  bytes.resize(file.Read(bytes.data(), offset, count));
  return bytes;
}

// Every text an error carries, one after another.
std::string Texts(xException const& error) {
  std::string texts = error.what();
  for (int i = 1; i <= 4; ++i)
    if (error.has_Param(i)) texts += std::string(" | ") + error.get_Param(i).getBufferUtf8();
  return texts;
}

I_File_Embedded& Embedded(smart_ptr<I_File> const& file) {
  return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
}

// The caches a volume on disk gets: with them its map is written through
// the map cache.
struct Caches {
  Cache mData{32 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTable{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMap{8 * kCachePageSize, kCachePageSize, Cache::kMapCache};
};

smart_ptr<VolumeOnFile> MakeVolume(smart_ptr<I_File> const& raw, Caches* caches) {
  test::UseKernelStrings();
  if (!caches) return smart_ptr<VolumeOnFile>(new VolumeOnFile(0, raw));
  return smart_ptr<VolumeOnFile>(new VolumeOnFile(0, raw, &caches->mData, &caches->mTable, &caches->mMap));
}

smart_ptr<VolumeOnFile> NewVolume(smart_ptr<I_File> const& raw, Caches* caches, bool swapped = false) {
  smart_ptr<VolumeOnFile> volume = MakeVolume(raw, caches);
  volume->put_SegmentSize(kSegment);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  return volume;
}

smart_ptr<I_File> NewFile(VolumeOnFile& volume, uint64_t name, uint64_t length) {
  smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
  file->Create();
  if (length) file->put_Length(length, true);
  return file;
}

// The map area as it is on the volume file.
Bytes MapOnDisk(smart_ptr<I_File> const& raw, uint32_t mapSegments = 1) {
  return ReadAll(*raw, kVolumeHeaderArea, mapSegments * kSegment);
}

// The map file.

class MapFileTest : public ::testing::Test {
 protected:
  smart_ptr<I_File> mRaw{new File_RAM()};
  smart_ptr<VolumeOnFile> mVolume = NewVolume(mRaw, nullptr);
  SegmentMapFile& mMap = mVolume->MapFile();
};

TEST_F(MapFileTest, AnswersAsTheMapAreaOfItsVolume) {
  EXPECT_TRUE(mMap.get_Exists());
  EXPECT_TRUE(mMap.get_IsOpen());
  EXPECT_FALSE(mMap.get_IsReadOnly());
  EXPECT_EQ(mMap.get_Length(), uint64_t{kSegment});
  EXPECT_EQ(mMap.get_Volume(), static_cast<I_Volume*>(mVolume.get()));
  EXPECT_EQ(mMap.get_InternalName(), 0u);
  EXPECT_EQ(mMap.get_Record().mSegmentCount, 0u);
  EXPECT_EQ(mMap.EnsureSegments(0, 1 << 20), 0u);
  EXPECT_FALSE(mMap.get_IsCached());
  EXPECT_EQ(std::string(mMap.get_Name().getBufferUtf8()), "SegmentMapFile");
  EXPECT_EQ(std::string(mMap.get_Path().getBufferUtf8()), "SegmentMapFile");
  // Byte 8 of the map is the record of segment 2, the file table's.
  EXPECT_EQ(ReadAll(mMap, 8, 8), ReadAll(*mRaw, kVolumeHeaderArea + 8, 8));
}

TEST_F(MapFileTest, ReadsStopAtTheEndOfTheMapArea) {
  EXPECT_EQ(ReadAll(mMap, kSegment - 4, 64).size(), 4u);
  EXPECT_EQ(ReadAll(mMap, kSegment, 64).size(), 0u);
}

TEST_F(MapFileTest, RefusesToBeMadeReadOnly) {
  try {
    mMap.put_IsReadOnly(true);
    FAIL() << "the map follows its volume";
  } catch (xFeatureError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_FEATURE_NOT_SUPPORTED);
    EXPECT_NE(Texts(error).find("Read-only access for segment-map"), std::string::npos) << Texts(error);
  }
}

TEST_F(MapFileTest, WritesCutAtTheEndOfTheMapArea) {
  Bytes const after = ReadAll(*mRaw, kVolumeHeaderArea + kSegment, 8);
  Bytes const ones(16, 0xEE);
  EXPECT_EQ(mMap.Write(ones.data(), kSegment - 8, 16), 8u);
  EXPECT_EQ(ReadAll(*mRaw, kVolumeHeaderArea + kSegment - 8, 8), Bytes(8, 0xEE));
  EXPECT_EQ(ReadAll(*mRaw, kVolumeHeaderArea + kSegment, 8), after);
}

TEST_F(MapFileTest, GrowsWithTheMap) {
  // 512 records fit in one map segment; a file of 600 segments needs two.
  smart_ptr<I_File> file = NewFile(*mVolume, 7, 600ull * kSegment);
  EXPECT_EQ(mVolume->Header().mMapCount, 2u);
  EXPECT_EQ(mMap.get_Length(), 2ull * kSegment);
}

// The map through a map cache.

struct Workload {
  char const* mName;
  bool mSwapped;
};

class CachedMapTest : public ::testing::TestWithParam<Workload> {
 protected:
  // Files made, grown past the first map segment, freed and compacted: the
  // volume's bytes after closing it.
  Bytes Run(Caches* caches) {
    smart_ptr<I_File> raw(new File_RAM());
    smart_ptr<VolumeOnFile> volume = NewVolume(raw, caches, GetParam().mSwapped);
    {
      smart_ptr<I_File> small = NewFile(*volume, 1, 3 * kSegment);
      smart_ptr<I_File> large = NewFile(*volume, 2, 520ull * kSegment);
      smart_ptr<I_File> third = NewFile(*volume, 3, 9 * kSegment);
      Bytes const text(5000, 0x3C);
      third->Write(text.data(), 2 * kSegment + 100, static_cast<uint32_t>(text.size()));
      large->put_Length(17 * kSegment, true);
      small->Close();
      small->ThrowOut();
      volume->Compact();
      large->Close();
      third->Close();
    }
    volume->Close();
    return ReadAll(*raw, 0, static_cast<uint32_t>(raw->get_Length()));
  }
};

TEST_P(CachedMapTest, TheVolumeHoldsTheSameBytesAsWithoutTheCache) {
  Bytes const plain = Run(nullptr);
  Caches caches;
  Bytes const cached = Run(&caches);
  ASSERT_EQ(cached.size(), plain.size());
  EXPECT_TRUE(cached == plain) << "the volumes differ";
  EXPECT_TRUE(caches.mMap.get_IsEmpty());
}

TEST_P(CachedMapTest, RecordsReachTheVolumeWhenItIsFlushed) {
  Caches caches;
  smart_ptr<I_File> raw(new File_RAM());
  smart_ptr<VolumeOnFile> volume = NewVolume(raw, &caches, GetParam().mSwapped);
  EXPECT_TRUE(volume->MapFile().get_IsCached());
  Bytes const before = MapOnDisk(raw);
  smart_ptr<I_File> file = NewFile(*volume, 9, 4 * kSegment);
  // Segments 3 to 6 joined the file: their records wait in the map cache.
  EXPECT_EQ(MapOnDisk(raw), before);
  EXPECT_GT(caches.mMap.get_DirtyPageCount(), 0u);
  volume->Flush();
  EXPECT_EQ(caches.mMap.get_DirtyPageCount(), 0u);
  Bytes const after = MapOnDisk(raw);
  for (uint32_t segment = 3; segment <= 6; ++segment)
    EXPECT_EQ(MapNode::Decode(after.data() + (segment - 1) * 8, GetParam().mSwapped).mKey, segment - 2)
        << "segment " << segment;
  file->Close();
  volume->Close();
}

TEST_P(CachedMapTest, ReopenedVolumeReadsWhatWasWrittenThroughTheCache) {
  Caches caches;
  smart_ptr<I_File> raw(new File_RAM());
  Bytes content(40 * kSegment + 33);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + i / kSegment);
  {
    smart_ptr<VolumeOnFile> volume = NewVolume(raw, &caches, GetParam().mSwapped);
    smart_ptr<I_File> file = NewFile(*volume, 4, 0);
    file->Write(content.data(), 0, static_cast<uint32_t>(content.size()));
    file->Close();
    volume->Close();
  }
  smart_ptr<VolumeOnFile> volume = MakeVolume(raw, &caches);
  volume->Open();
  EXPECT_TRUE(volume->Diagnose(nullptr, kVerbose_None));
  smart_ptr<I_File> file = volume->CreateEmbeddedFile(4);
  file->Open();
  EXPECT_EQ(ReadAll(*file, 0, static_cast<uint32_t>(content.size())), content);
  file->Close();
  volume->Close();
}

INSTANTIATE_TEST_SUITE_P(Orders, CachedMapTest,
                         ::testing::Values(Workload{"Native", false}, Workload{"Swapped", true}),
                         [](::testing::TestParamInfo<Workload> const& row) {
                           return std::string(row.param.mName);
                         });

// Node objects of open files.

class NodeObjectTest : public ::testing::Test {
 protected:
  NodeObjectTest() {
    // Segment 3 holds a file that is thrown out later, leaving a hole in
    // front of the tree under test: logical segments 1, 2, 3 in segments
    // 4, 5, 6, with 5 the black root.
    smart_ptr<I_File> first = NewFile(*mVolume, 1, 0);
    mFile = NewFile(*mVolume, 2, 3 * kSegment);
    Bytes content(3 * kSegment);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i / kSegment + 0x40);
    mFile->Write(content.data(), 0, static_cast<uint32_t>(content.size()));
    first->Close();
    first->ThrowOut();
    // Writing loaded the tree; each test starts from none loaded.
    SegmentMap_RBTree::ForgetNodes(File());
  }
  ~NodeObjectTest() override {
    mFile->Close();
    mVolume->Close();
  }
  I_File_Embedded& File() { return Embedded(mFile); }
  // Loads every node of the file's tree.
  void SearchAll() {
    for (uint32_t key = 1; key <= 3; ++key) {
      File().put_SearchCache(0, 0);
      mVolume->Map().Search(File(), key, true);
    }
  }
  static int64_t LoadedNodes() { return gKernelStatistics.Get(Kernel_Statistics::kSegmentMapRBTreeNodes); }

  smart_ptr<I_File> mRaw{new File_RAM()};
  smart_ptr<VolumeOnFile> mVolume = NewVolume(mRaw, nullptr);
  smart_ptr<I_File> mFile;
};

TEST_F(NodeObjectTest, TheRootIsLoadedOnceAndBlack) {
  SegmentMap_RBTree& map = mVolume->Map();
  RBTree_Node* root = map.LoadRoot(File());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->get_Segment(), 5u);
  EXPECT_EQ(root->get_Record().mKey, 2u);
  EXPECT_FALSE(root->get_Record().mRed);
  EXPECT_EQ(map.LoadRoot(File()), root);
  EXPECT_EQ(File().get_RootNode(), root);
}

TEST_F(NodeObjectTest, NodesAreCountedWhileTheFileKeepsThem) {
  int64_t const before = LoadedNodes();
  SearchAll();
  EXPECT_EQ(LoadedNodes(), before + 3);
  SearchAll();
  EXPECT_EQ(LoadedNodes(), before + 3) << "a second walk loads nothing";
  mFile->Close();
  EXPECT_EQ(LoadedNodes(), before);
  mFile->Open();
}

TEST_F(NodeObjectTest, LinksPastTwentyOneBitsAreRefused) {
  RBTree_Node node(mVolume->Map(), 5);
  node.Load();
  try {
    node.put_LeftLink(0x200000);
    FAIL() << "a link has 21 bits";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_EOF);
  }
  EXPECT_EQ(node.get_Record().mLeft, 4u);
}

TEST_F(NodeObjectTest, SaveChangedWritesOnlyTheMarkedSubtrees) {
  SegmentMap_RBTree& map = mVolume->Map();
  RBTree_Node* root = map.LoadRoot(File());
  RBTree_Node* left = root->get_Left(true);
  RBTree_Node* right = root->get_Right();
  ASSERT_TRUE(left && right);
  left->put_Red(false);
  right->put_Red(false);
  root->SaveChanged();
  EXPECT_FALSE(map.Load(4).mRed) << "the marked subtree was written";
  EXPECT_TRUE(map.Load(6).mRed) << "the unmarked one was not";
  EXPECT_FALSE(map.Load(5).mRed);
}

TEST_F(NodeObjectTest, AChildLinkToAFreeRecordFailsTheSearchThroughIt) {
  SegmentMap_RBTree& map = mVolume->Map();
  map.Save(6, MapNode{});
  SegmentMap_RBTree::ForgetNodes(File());
  File().put_SearchCache(0, 0);
  EXPECT_EQ(map.Search(File(), 1, true), 4u) << "the other side still answers";
  try {
    map.Search(File(), 3, false);
    FAIL() << "the link names a free record";
  } catch (xInternalError const& error) {
    EXPECT_NE(Texts(error).find("0 node found"), std::string::npos) << Texts(error);
  }
}

TEST_F(NodeObjectTest, MovedNodesOfAnOpenFileAreFollowedByItsObjects) {
  SearchAll();
  RBTree_Node* root = File().get_RootNode();
  ASSERT_NE(root, nullptr);
  RBTree_Node* left = root->LoadedLeft();
  RBTree_Node* right = root->LoadedRight();
  int64_t const loaded = LoadedNodes();
  // The hole at segment 3 takes segment 4, then 5 and 6 follow.
  mVolume->Compact();
  EXPECT_EQ(File().get_RootNode(), root);
  EXPECT_EQ(root->get_Segment(), 4u);
  EXPECT_EQ(left->get_Segment(), 3u);
  EXPECT_EQ(right->get_Segment(), 5u);
  EXPECT_EQ(root->get_Record().mLeft, 3u);
  EXPECT_EQ(root->get_Record().mRight, 5u);
  EXPECT_EQ(LoadedNodes(), loaded) << "the objects moved; none was loaded again";
  EXPECT_EQ(mVolume->Map().Load(4).mLeft, 3u);
  EXPECT_TRUE(mVolume->Map().Load(6).IsFree());
  EXPECT_TRUE(mVolume->Diagnose(nullptr, kVerbose_None));
  for (uint32_t page = 0; page < 3; ++page)
    EXPECT_EQ(ReadAll(*mFile, uint64_t{page} * kSegment + 7, 1), Bytes{static_cast<uint8_t>(0x40 + page)})
        << "page " << page;
}

TEST(NodeObjectLevelsTest, ALargeTreeKeepsObjectsOfItsUpperLevelsOnly) {
  smart_ptr<I_File> raw(new File_RAM());
  smart_ptr<VolumeOnFile> volume = NewVolume(raw, nullptr);
  smart_ptr<I_File> file = NewFile(*volume, 3, 400ull * kSegment);
  I_File_Embedded& embedded = Embedded(file);
  SegmentMap_RBTree::ForgetNodes(embedded);
  int64_t const before = gKernelStatistics.Get(Kernel_Statistics::kSegmentMapRBTreeNodes);
  // Segments 3 onward hold logical segments 1 onward, in order.
  for (uint32_t key = 1; key <= 400; ++key) {
    embedded.put_SearchCache(0, 0);
    ASSERT_EQ(volume->Map().Search(embedded, key, true), key + 2) << "key " << key;
  }
  int64_t const loaded = gKernelStatistics.Get(Kernel_Statistics::kSegmentMapRBTreeNodes) - before;
  EXPECT_GT(loaded, 0);
  EXPECT_LE(loaded, 63) << "six levels at most";
  file->Close();
  volume->Close();
}

TEST_F(NodeObjectTest, ReadersOnSeveralThreadsShareOneSetOfNodes) {
  int64_t const before = LoadedNodes();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        uint32_t const key = static_cast<uint32_t>((round + t) % 3 + 1);
        std::shared_lock lock(mVolume->SegmentLock());
        if (mVolume->Map().Search(File(), key, true) != key + 3) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(LoadedNodes(), before + 3);
}

}  // namespace
}  // namespace segment_map_file_test
}  // namespace tqr
