// A file whose segments cannot all be taken out of the segment map (a write
// that fails, a damaged tree) still shrinks or goes: the failure is logged,
// never passed, and a file left without segments has no tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "support/warnings_collector.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace segment_removal_failure_test {
namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint64_t kMarkerName = 1;
constexpr uint64_t kDataName = 99;
constexpr uint32_t kDataSegments = 60;
char const kVolumeName[] = "volume";
char const kRemovalWarning[] = "Exception caught during VolumeOnFile::DeallocateSegments()";

// Byte n of the data file.
uint8_t DataByte(uint64_t n) {
  return static_cast<uint8_t>(n * 7 + n / kSegment);
}

bool Warned(test::WarningsCollector const& warnings) {
  std::vector<std::string> const entries = warnings.Entries();
  return std::any_of(entries.begin(), entries.end(), [](std::string const& entry) {
    return entry.find(kRemovalWarning) != std::string::npos;
  });
}

// A volume on the crash disk: segment 3 holds a marker file, segments 4 to
// 63 the data file (logical segment k in segment 3 + k).
class SegmentRemovalFailureTest : public ::testing::Test {
 protected:
  SegmentRemovalFailureTest() {
    test::UseKernelStrings();
    smart_ptr<VolumeOnFile> volume = Open(true);
    smart_ptr<I_File> marker = volume->CreateEmbeddedFile(kMarkerName);
    marker->Create();
    marker->Close();
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    data->Create();
    std::vector<uint8_t> bytes(uint64_t{kDataSegments} * kSegment);
    for (size_t n = 0; n < bytes.size(); ++n) bytes[n] = DataByte(n);
    data->Write(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    data->Close();
    volume->Close();
  }

  smart_ptr<VolumeOnFile> Open(bool create) {
    smart_ptr<VolumeOnFile> volume(
        new VolumeOnFile(0, smart_ptr<I_File>(new test::CrashFile(mDisk, kVolumeName))));
    if (create) {
      volume->put_SegmentSize(kSegment);
      volume->Create();
    } else {
      volume->Open();
    }
    return volume;
  }

  // Frees the node record of `segment` behind the volume's back, so that
  // its parent's link names a free segment.
  void FreeNodeOnDisk(uint32_t segment) {
    std::vector<uint8_t>& bytes = mDisk.Bytes(kVolumeName);
    std::fill_n(bytes.begin() + 4096 + (segment - 1) * 8, 8, uint8_t{0});
  }

  // The volume opens again, its marker file too, and a new file takes
  // segments and keeps what it is given.
  void ExpectVolumeGoesOn() {
    smart_ptr<VolumeOnFile> volume = Open(false);
    smart_ptr<I_File> marker = volume->CreateEmbeddedFile(kMarkerName);
    EXPECT_NO_THROW(marker->Open());
    smart_ptr<I_File> fresh = volume->CreateEmbeddedFile(500);
    fresh->Create();
    std::vector<uint8_t> const written(3 * kSegment, 0x5A);
    fresh->Write(written.data(), 0, static_cast<uint32_t>(written.size()));
    std::vector<uint8_t> read(written.size());
    fresh->Read(read.data(), 0, static_cast<uint32_t>(read.size()));
    EXPECT_EQ(read, written);
    fresh->Close();
    marker->Close();
    volume->Close();
  }

  test::CrashDisk mDisk;
};

TEST_F(SegmentRemovalFailureTest, AFileWhoseTreeIsDamagedIsDeleted) {
  FreeNodeOnDisk(3 + kDataSegments);
  test::WarningsCollector warnings;
  {
    smart_ptr<VolumeOnFile> volume = Open(false);
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    EXPECT_EQ(test::ErrorOf([&] { data->Open(); }), uint32_t{ERR_INTERNAL_SEGMENTMAP_CORRUPTED})
        << "a damaged file is not read";
    EXPECT_NO_THROW(data->ThrowOut());
    EXPECT_FALSE(volume->CreateEmbeddedFile(kDataName)->get_Exists());
    volume->Close();
  }
  EXPECT_TRUE(Warned(warnings));
  ExpectVolumeGoesOn();
}

TEST_F(SegmentRemovalFailureTest, OpeningAFileWhoseTreeLinksAFreeSegmentNamesTheDamage) {
  FreeNodeOnDisk(3 + kDataSegments);
  smart_ptr<VolumeOnFile> volume = Open(false);
  try {
    volume->CreateEmbeddedFile(kDataName)->Open();
    FAIL() << "the damage went unnoticed";
  } catch (xException const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_INTERNAL_SEGMENTMAP_CORRUPTED});
    EXPECT_TRUE(error.get_Param(1).startsWith(String(u"FILE: "))) << "the place in the code comes first";
    EXPECT_EQ(error.get_Param(2), String(u"Embedded file's tree corrupted: 0 node found"))
        << error.get_Param(2).getBufferUtf8();
  }
  volume->Close();
}

TEST_F(SegmentRemovalFailureTest, AFailedWriteWhileDeletingLeavesNoFileBehind) {
  test::WarningsCollector warnings;
  {
    smart_ptr<VolumeOnFile> volume = Open(false);
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    // The segments go first: the first write is the map's.
    mDisk.PlanFailureAt(1);
    EXPECT_NO_THROW(data->ThrowOut());
    EXPECT_GE(mDisk.get_Attempts(), 1u) << "the planned failure was met";
    EXPECT_FALSE(volume->CreateEmbeddedFile(kDataName)->get_Exists());
    volume->Close();
  }
  EXPECT_TRUE(Warned(warnings));
  ExpectVolumeGoesOn();
}

TEST_F(SegmentRemovalFailureTest, AFailedWriteWhileShrinkingLeavesTheFileReadable) {
  constexpr uint32_t kKept = 10;
  test::WarningsCollector warnings;
  {
    smart_ptr<VolumeOnFile> volume = Open(false);
    smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
    data->Open();
    mDisk.PlanFailureAt(1);
    EXPECT_NO_THROW(data->put_Length(uint64_t{kKept} * kSegment, true));
    EXPECT_EQ(data->get_Length(), uint64_t{kKept} * kSegment);
    data->Close();
    volume->Close();
  }
  EXPECT_TRUE(Warned(warnings));
  smart_ptr<VolumeOnFile> volume = Open(false);
  smart_ptr<I_File> data = volume->CreateEmbeddedFile(kDataName);
  data->Open();
  ASSERT_EQ(data->get_Length(), uint64_t{kKept} * kSegment);
  std::vector<uint8_t> read(uint64_t{kKept} * kSegment);
  data->Read(read.data(), 0, static_cast<uint32_t>(read.size()));
  size_t wrong = 0;
  for (size_t n = 0; n < read.size(); ++n) wrong += read[n] != DataByte(n) ? 1 : 0;
  EXPECT_EQ(wrong, 0u) << "the kept segments lost bytes";
  data->Close();
  volume->Close();
}

}  // namespace
}  // namespace segment_removal_failure_test
}  // namespace tqr
