// Volumes byte for byte in both orders, segment allocation, growth of the
// segment map, truncation and compaction, over files kept in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "support/temp_folder.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace volume_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(I_File& file, uint64_t offset, uint32_t count) {
  Bytes bytes(count);
  bytes.resize(file.Read(bytes.data(), offset, count));
  return bytes;
}

smart_ptr<VolumeOnFile> NewVolume(bool swapped, uint32_t segmentSize, smart_ptr<I_File> file = nullptr) {
  test::UseKernelStrings();
  if (!file) file = smart_ptr<I_File>(new File_RAM());
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, file));
  volume->put_SegmentSize(segmentSize);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  return volume;
}

smart_ptr<VolumeOnFile> Reopen(smart_ptr<VolumeOnFile>& volume) {
  smart_ptr<I_File> file(volume->get_File());
  volume->Close();
  volume = nullptr;
  smart_ptr<VolumeOnFile> again(new VolumeOnFile(0, file));
  again->Open();
  return again;
}

smart_ptr<I_File> NewFile(VolumeOnFile& volume, uint64_t name, uint64_t length = 0) {
  smart_ptr<I_File> file = volume.CreateEmbeddedFile(name);
  file->Create();
  if (length) file->put_Length(length, true);
  return file;
}

I_File_Embedded& Embedded(smart_ptr<I_File> const& file) {
  return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
}

class VolumeOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(VolumeOrderTest, NewVolumeBytes) {
  bool const swapped = GetParam();
  smart_ptr<VolumeOnFile> volume = NewVolume(swapped, 32768);
  I_File& file = *volume->get_File();
  EXPECT_EQ(file.get_Length(), 69632u);
  Bytes const header = swapped ? Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2}
                               : Bytes{0, 0, 0, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(ReadAll(file, 0, 20), header);
  // Segment 2 (the file table) is the only node of the map: key 1, red, no children.
  Bytes const node = swapped ? Bytes{0x80, 0, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}
                             : Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0x80};
  EXPECT_EQ(ReadAll(file, 4104, 8), node);
  Bytes map = ReadAll(file, 4096, 32768);
  std::fill_n(map.begin() + 8, 8, 0);
  EXPECT_EQ(map, Bytes(32768, 0));
  // The file table: one record, its own.
  Bytes const record = swapped
                           ? Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 1, 0, 0}
                           : Bytes{2, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(ReadAll(file, 4096 + 32768, 24), record);
  EXPECT_EQ(volume->get_NeedByteSwap(), swapped);
  smart_ptr<VolumeOnFile> again = Reopen(volume);
  EXPECT_EQ(again->get_NeedByteSwap(), swapped);
  EXPECT_EQ(again->get_SegmentSize(), 32768u);
}

TEST_P(VolumeOrderTest, TreeOfThreeSegments) {
  bool const swapped = GetParam();
  smart_ptr<VolumeOnFile> volume = NewVolume(swapped, 4096);
  smart_ptr<I_File> first = NewFile(*volume, 10);   // segment 3
  smart_ptr<I_File> second = NewFile(*volume, 11);  // segment 4
  smart_ptr<I_File> third = NewFile(*volume, 12, 3 * 4096);
  // Logical segments 1, 2, 3 in segments 5, 6, 7: 6 is the black root.
  EXPECT_EQ(Embedded(third).get_Record().mRootSegment, 6u);
  I_File& file = *volume->get_File();
  auto node = [&](uint32_t segment) {
    return MapNode::Decode(ReadAll(file, 4096 + (segment - 1) * 8, 8).data(), swapped);
  };
  EXPECT_EQ(node(6).mKey, 2u);
  EXPECT_FALSE(node(6).mRed);
  EXPECT_EQ(node(6).mLeft, 5u);
  EXPECT_EQ(node(6).mRight, 7u);
  EXPECT_TRUE(node(5).mRed);
  EXPECT_TRUE(node(7).mRed);
  EXPECT_EQ(node(5).mKey, 1u);
  EXPECT_EQ(node(7).mKey, 3u);
}

TEST_P(VolumeOrderTest, TreeOfTwoSegmentsKeepsItsFirstAsTheBlackRoot) {
  bool const swapped = GetParam();
  smart_ptr<VolumeOnFile> volume = NewVolume(swapped, 4096);
  // Logical segments 1 and 2 in segments 3 and 4: the stored root is red
  // while it is alone, and is taken as black when the second one joins.
  smart_ptr<I_File> file = NewFile(*volume, 10, 2 * 4096);
  EXPECT_EQ(Embedded(file).get_Record().mRootSegment, 3u);
  I_File& raw = *volume->get_File();
  auto node = [&](uint32_t segment) {
    return MapNode::Decode(ReadAll(raw, 4096 + (segment - 1) * 8, 8).data(), swapped);
  };
  EXPECT_EQ(node(3).mKey, 1u);
  EXPECT_FALSE(node(3).mRed);
  EXPECT_EQ(node(3).mLeft, kNoSegment);
  EXPECT_EQ(node(3).mRight, 4u);
  EXPECT_EQ(node(4).mKey, 2u);
  EXPECT_TRUE(node(4).mRed);
}

TEST_P(VolumeOrderTest, ContentSurvivesReopenAndCompaction) {
  smart_ptr<VolumeOnFile> volume = NewVolume(GetParam(), 4096);
  Bytes content(5 * 4096 + 17);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 31 + 7);
  {
    smart_ptr<I_File> hole = NewFile(*volume, 20, 4 * 4096);
    smart_ptr<I_File> kept = NewFile(*volume, 21);
    kept->Write(content.data(), 0, static_cast<uint32_t>(content.size()));
    kept->Close();
    hole->Close();
    hole->ThrowOut();
  }
  uint64_t const before = volume->get_File()->get_Length();
  volume->Compact();
  EXPECT_LT(volume->get_File()->get_Length(), before);
  smart_ptr<VolumeOnFile> again = Reopen(volume);
  EXPECT_TRUE(again->Diagnose(nullptr, kVerbose_None));
  smart_ptr<I_File> kept = again->CreateEmbeddedFile(21);
  kept->Open();
  EXPECT_EQ(ReadAll(*kept, 0, static_cast<uint32_t>(content.size())), content);
}

INSTANTIATE_TEST_SUITE_P(Orders, VolumeOrderTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

TEST(VolumeTest, BeginOfSegment) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 32768);
  EXPECT_EQ(volume->BeginOfSegment(1), 4096u);
  EXPECT_EQ(volume->BeginOfSegment(2), 4096u + 32768u);
  try {
    volume->BeginOfSegment(0);
    FAIL() << "segment 0 has no offset";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_ERROR);
  }
}

TEST(VolumeTest, OpenTwiceAndCloseTwiceFail) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 4096);
  try {
    volume->Open();
    FAIL() << "an open volume opened again";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_OPEN);
  }
  volume->Close();
  try {
    volume->Close();
    FAIL() << "a closed volume closed again";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_OPEN);
  }
}

TEST(VolumeTest, GrowingTheMapMovesTheSegmentBehindIt) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 4096);
  // Segments 3 to 512 fill the first map segment.
  smart_ptr<I_File> file = NewFile(*volume, 7, 510 * 4096);
  EXPECT_EQ(volume->Header().mMapCount, 1u);
  file->put_Length(511 * 4096, true);
  EXPECT_EQ(volume->Header().mMapCount, 2u);
  EXPECT_EQ(volume->Header().mTableSegment, 513u);
  EXPECT_EQ(volume->Map().Search(Embedded(file), 511, true), 514u);
  I_File& raw = *volume->get_File();
  EXPECT_EQ(ReadAll(raw, 8, 4), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(ReadAll(raw, 16, 4), (Bytes{1, 0x02, 0, 0}));
  file->Close();
  smart_ptr<VolumeOnFile> again = Reopen(volume);
  EXPECT_TRUE(again->Diagnose(nullptr, kVerbose_None));
}

TEST(VolumeTest, FreeingTheLastSegmentsShortensTheVolume) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 4096);
  smart_ptr<I_File> first = NewFile(*volume, 1, 3 * 4096);   // segments 3 to 5
  smart_ptr<I_File> second = NewFile(*volume, 2, 2 * 4096);  // segments 6 and 7
  uint64_t const full = volume->get_File()->get_Length();
  first->put_Length(4096, true);
  EXPECT_EQ(volume->get_File()->get_Length(), full) << "free segments before a used one stay";
  second->put_Length(1, true);
  EXPECT_EQ(volume->get_File()->get_Length(), full - 4096);
}

TEST(VolumeTest, ZeroNewSegmentsDecidesWhatANewSegmentHolds) {
  for (bool zero : {true, false}) {
    smart_ptr<VolumeOnFile> volume = NewVolume(false, 4096);
    smart_ptr<I_File> filler = NewFile(*volume, 1, 2 * 4096);
    smart_ptr<I_File> tail = NewFile(*volume, 2);
    Bytes const ones(4096, 0xEE);
    filler->Write(ones.data(), 4096, 4096);
    filler->put_Length(4096, true);  // segment 4 is free again, its bytes left
    volume->put_ZeroNewSegments(zero);
    smart_ptr<I_File> reused = NewFile(*volume, 3);
    uint32_t const segment = Embedded(reused).get_Record().mRootSegment;
    ASSERT_EQ(segment, 4u);
    Bytes const inside = ReadAll(*volume->get_File(), volume->BeginOfSegment(segment), 4096);
    EXPECT_EQ(inside, zero ? Bytes(4096, 0) : ones) << (zero ? "zeroed" : "kept");
  }
}

TEST(VolumeTest, ReadOnlyVolumeWritesNoHeader) {
  test::TempFolder folder;
  std::string const path = folder / "read_only.dat";
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 4096, smart_ptr<I_File>(CreateFile(path.c_str())));
  volume->get_File()->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
  volume->Close();
  Bytes const before = test::ReadBytes(path);
  smart_ptr<VolumeOnFile> again(new VolumeOnFile(0, smart_ptr<I_File>(CreateFile(path.c_str()))));
  again->put_IsReadOnly(true);
  again->Open();
  EXPECT_TRUE(again->get_IsReadOnly());
  again->put_SegmentSize(8192);
  again->WriteHeader();
  again->Close();
  EXPECT_EQ(test::ReadBytes(path), before);
}

TEST(VolumeTest, SegmentSizeThatIsNoPageMultipleStillOpens) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 6000);
  smart_ptr<VolumeOnFile> again = Reopen(volume);
  EXPECT_EQ(again->get_SegmentSize(), 6000u);
}

// Files leave the volume's list in any order; the rest keep the order they
// were made in, the file table first, through the list's closing of holes.
TEST(VolumeTest, OpenFilesKeepTheirOrderWhileOthersGo) {
  smart_ptr<VolumeOnFile> volume = NewVolume(false, 32768);
  std::vector<smart_ptr<I_File>> files;
  for (uint64_t name = 1; name <= 12; ++name) files.push_back(NewFile(*volume, name));
  auto listed = [&volume] {
    std::vector<uint64_t> names;
    for (smart_ptr<File_Embedded_OnFile> const& file : volume->OpenFiles())
      if (file.get() != &volume->Table()) names.push_back(file->get_InternalName());
    return names;
  };
  auto drop = [&files](std::vector<uint64_t> const& names) {
    for (uint64_t name : names) files[name - 1] = nullptr;
  };
  EXPECT_EQ(volume->OpenFiles().front().get(), &volume->Table());
  drop({7, 2, 11});
  EXPECT_EQ(listed(), (std::vector<uint64_t>{1, 3, 4, 5, 6, 8, 9, 10, 12}));
  // Past half the list, so the holes close and the files move up.
  drop({12, 1, 9, 5});
  EXPECT_EQ(listed(), (std::vector<uint64_t>{3, 4, 6, 8, 10}));
  files.push_back(NewFile(*volume, 13));
  drop({6, 13, 3});
  EXPECT_EQ(listed(), (std::vector<uint64_t>{4, 8, 10}));
  smart_ptr<VolumeOnFile> again = Reopen(volume);
  EXPECT_TRUE(again->get_IsOpen());
}

}  // namespace
}  // namespace volume_test
}  // namespace tqr
