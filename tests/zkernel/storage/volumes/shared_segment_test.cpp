// A volume whose file table gives one segment to two files is refused when
// it opens, before a write to one file can land on the other's pages; a
// sound volume of many files, their trees interleaved, opens and reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace shared_segment_test {
namespace {

constexpr uint32_t kSegment = 4096;

std::string Order(::testing::TestParamInfo<bool> const& row) {
  return row.param ? "Swapped" : "Native";
}

smart_ptr<VolumeOnFile> NewVolume(smart_ptr<I_File> const& raw, bool swapped) {
  test::UseKernelStrings();
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  volume->put_SegmentSize(kSegment);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  return volume;
}

// The byte a file's content holds at `offset`.
uint8_t ContentByte(uint64_t name, uint64_t offset) {
  return static_cast<uint8_t>(name * 31 + offset / 512);
}

void Fill(I_File& file, uint64_t name, uint64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (uint64_t at = 0; at < length; ++at) bytes[at] = ContentByte(name, at);
  file.put_Length(length, true);
  if (length) file.Write(bytes.data(), 0, static_cast<uint32_t>(length));
}

// The root segment field of file-table record `index` (the table's first
// segment is segment 2) in the volume's byte order.
uint64_t RootOffset(int index) {
  return 4096 + kSegment + uint64_t(index) * 24;
}

uint32_t ReadRoot(I_File& raw, int index, bool swapped) {
  uint8_t bytes[4] = {};
  raw.Read(bytes, RootOffset(index), 4);
  return LoadOrdered<uint32_t>(bytes, swapped);
}

void WriteRoot(I_File& raw, int index, uint32_t root, bool swapped) {
  uint8_t bytes[4];
  StoreOrdered(bytes, root, swapped);
  raw.Write(bytes, RootOffset(index), 4);
}

class SharedSegmentTest : public ::testing::TestWithParam<bool> {};

TEST_P(SharedSegmentTest, FlippedRootNamingAnotherFilesSegmentIsRefusedAtOpen) {
  bool const swapped = GetParam();
  smart_ptr<I_File> raw(new File_RAM());
  {
    // Files 1, 2 and 3 get records 1 to 3 and segments 3, 4 and 5.
    smart_ptr<VolumeOnFile> volume = NewVolume(raw, swapped);
    for (uint64_t name = 1; name <= 3; ++name) {
      smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
      file->Create();
      Fill(*file, name, 1000);
      file->Close();
    }
    volume->Close();
  }
  raw->Open();
  ASSERT_EQ(ReadRoot(*raw, 2, swapped), 4u);
  ASSERT_EQ(ReadRoot(*raw, 3, swapped), 5u);
  // One bit: file 3's root becomes segment 4, file 2's. Each tree alone is
  // sound (one node, key 1).
  WriteRoot(*raw, 3, 5u ^ 1u, swapped);
  raw->Close();

  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  try {
    volume->Open();
    FAIL() << "a volume giving segment 4 to two files opened";
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_ZARQUINE_DATABASE) << error.what();
    std::string const text = error.get_Param(2).getBufferUtf8();
    EXPECT_NE(text.find("segment 4 belongs to the files 2 and 3"), std::string::npos) << text;
  }
  EXPECT_FALSE(volume->get_IsOpen());
  // Nothing was written: the damaged record is still there to see.
  raw->Open();
  EXPECT_EQ(ReadRoot(*raw, 3, swapped), 4u);
  raw->Close();
}

TEST_P(SharedSegmentTest, ManyFilesWithInterleavedTreesOpenAndReadBack) {
  bool const swapped = GetParam();
  smart_ptr<I_File> raw(new File_RAM());
  constexpr uint64_t kFiles = 150;
  std::vector<uint64_t> lengths(kFiles + 1, 0);
  {
    smart_ptr<VolumeOnFile> volume = NewVolume(raw, swapped);
    std::vector<smart_ptr<I_File>> files(kFiles + 1);
    // Grown in turns, so that each file's segments lie between the others';
    // every third file goes and its segments go to the files grown after.
    for (uint64_t name = 1; name <= kFiles; ++name) {
      files[name] = volume->CreateEmbeddedFile(name);
      files[name]->Create();
    }
    for (uint64_t round = 1; round <= 3; ++round)
      for (uint64_t name = 1; name <= kFiles; ++name) {
        lengths[name] = round * kSegment + name % 7 * 300;
        Fill(*files[name], name, lengths[name]);
      }
    for (uint64_t name = 3; name <= kFiles; name += 3) {
      files[name]->Close();
      files[name]->ThrowOut();
      files[name] = nullptr;
      lengths[name] = 0;
    }
    for (uint64_t name = 1; name <= kFiles; name += 3) {
      lengths[name] += 2 * kSegment;
      Fill(*files[name], name, lengths[name]);
    }
    for (smart_ptr<I_File> const& file : files)
      if (file) file->Close();
    volume->Close();
  }
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, raw));
  volume->Open();
  // More segments than one map segment describes: the map grew too.
  EXPECT_GT(volume->Header().mMapCount, 1u);
  for (uint64_t name = 1; name <= kFiles; ++name) {
    if (lengths[name] == 0) continue;
    SCOPED_TRACE("file " + std::to_string(name));
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(name);
    file->Open();
    ASSERT_EQ(file->get_Length(), lengths[name]);
    std::vector<uint8_t> bytes(static_cast<size_t>(lengths[name]));
    file->Read(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    uint64_t wrong = 0;
    for (uint64_t at = 0; at < bytes.size(); ++at)
      if (bytes[at] != ContentByte(name, at)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    file->Close();
  }
  volume->Close();
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedSegmentTest, ::testing::Bool(), Order);

}  // namespace
}  // namespace shared_segment_test
}  // namespace tqr
