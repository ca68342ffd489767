// Embedded files and the file table: records, lengths, deletion and reuse
// of records, names, the agreement of the file table with the map, and the
// writes a file's bytes take in the volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "support/warnings_collector.h"
#include "zkernel/storage/volumes/file_embedded.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr {
namespace embedded_file_test {
namespace {

constexpr uint32_t kSegment = 4096;

class EmbeddedFileTest : public ::testing::Test {
 protected:
  EmbeddedFileTest() {
    test::UseKernelStrings();
    mVolume = smart_ptr<VolumeOnFile>(new VolumeOnFile(0, mRaw));
    mVolume->put_SegmentSize(kSegment);
    mVolume->Create();
  }

  smart_ptr<I_File> Make(uint64_t name) {
    smart_ptr<I_File> file = mVolume->CreateEmbeddedFile(name);
    file->Create();
    return file;
  }
  static I_File_Embedded& Embedded(smart_ptr<I_File> const& file) {
    return *static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kInterfaceId));
  }
  void Reopen() {
    mVolume->Close();
    mVolume = smart_ptr<VolumeOnFile>(new VolumeOnFile(0, mRaw));
    mVolume->Open();
  }

  smart_ptr<I_File> mRaw{new File_RAM()};
  smart_ptr<VolumeOnFile> mVolume;
};

TEST_F(EmbeddedFileTest, FirstFileTakesRecordOneAndSegmentThree) {
  EXPECT_EQ(mVolume->Table().get_RecordCount(), 1u);
  smart_ptr<I_File> file = Make(MakeInternalName(5, 6, 7));
  EXPECT_EQ(Embedded(file).get_RecordIndex(), 1);
  EXPECT_EQ(Embedded(file).get_Record().mRootSegment, 3u);
  EXPECT_EQ(Embedded(file).get_Record().mSegmentCount, 1u);
  EXPECT_EQ(file->get_Length(), 0u);
  EXPECT_EQ(mVolume->Header().mFileCount, 2u);
}

TEST_F(EmbeddedFileTest, WritingPastTheLastSegmentAddsAZeroedOne) {
  smart_ptr<I_File> file = Make(1);
  uint8_t const one = 0x5A;
  file->Write(&one, kSegment, 1);
  EXPECT_EQ(Embedded(file).get_Record().mSegmentCount, 2u);
  EXPECT_EQ(file->get_Length(), kSegment + 1u);
  std::vector<uint8_t> bytes(kSegment + 1);
  file->Read(bytes.data(), 0, kSegment + 1);
  EXPECT_EQ(bytes.back(), one);
  bytes.pop_back();
  EXPECT_EQ(bytes, std::vector<uint8_t>(kSegment, 0));
}

TEST_F(EmbeddedFileTest, LengthDecidesTheSegmentCount) {
  smart_ptr<I_File> file = Make(1);
  file->put_Length(2 * kSegment + 1, true);
  EXPECT_EQ(Embedded(file).get_Record().mSegmentCount, 3u);
  file->put_Length(0, true);
  EXPECT_EQ(Embedded(file).get_Record().mSegmentCount, 1u);
}

TEST_F(EmbeddedFileTest, GrowingAgainReadsZerosWhereOldBytesWere) {
  smart_ptr<I_File> file = Make(1);
  std::vector<uint8_t> const full(100, 0x77);
  file->Write(full.data(), 0, 100);
  file->put_Length(10, true);
  file->put_Length(100, true);
  std::vector<uint8_t> bytes(90);
  file->Read(bytes.data(), 10, 90);
  EXPECT_EQ(bytes, std::vector<uint8_t>(90, 0));
}

TEST_F(EmbeddedFileTest, DeletedRecordsShortenTheTableOrAreReused) {
  smart_ptr<I_File> a = Make(1), b = Make(2), c = Make(3);
  c->Close();
  c->ThrowOut();
  EXPECT_EQ(mVolume->Table().get_RecordCount(), 3u) << "the last record goes";
  a->Close();
  a->ThrowOut();
  EXPECT_EQ(mVolume->Table().get_RecordCount(), 3u) << "a middle record stays, zeroed";
  EXPECT_EQ(mVolume->Header().mFileCount, 2u);
  b->Close();
  Reopen();
  smart_ptr<I_File> d = Make(4);
  EXPECT_EQ(Embedded(d).get_RecordIndex(), 1);
}

TEST_F(EmbeddedFileTest, MissingFileFailsUnlessAllowed) {
  smart_ptr<I_File> missing = mVolume->CreateEmbeddedFile(42);
  try {
    missing->Open();
    FAIL() << "a missing file opened";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_EMBFILE_NOT_FOUND);
  }
  EXPECT_FALSE(missing->get_IsOpen());
  mVolume->put_AllowMissingFiles(true);
  missing->Open();
  EXPECT_TRUE(missing->get_IsOpen());
  EXPECT_EQ(missing->get_Length(), 0u);
}

TEST_F(EmbeddedFileTest, ReadingEndsAtTheLength) {
  smart_ptr<I_File> file = Make(1);
  std::vector<uint8_t> bytes(10, 1);
  file->Write(bytes.data(), 0, 10);
  EXPECT_EQ(file->Read(bytes.data(), 0, 10), 10u);
  try {
    file->Read(bytes.data(), 1, 10);
    FAIL() << "read past the end";
  } catch (xInternalError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_INTERNAL_EMBFILE_EOF);
  }
}

TEST_F(EmbeddedFileTest, RenamingToATakenNameChangesNothing) {
  smart_ptr<I_File> a = Make(1), b = Make(2);
  a->Close();
  EXPECT_FALSE(Embedded(a).put_InternalName(2));
  EXPECT_EQ(Embedded(a).get_InternalName(), 1u);
  EXPECT_TRUE(Embedded(a).put_InternalName(3));
  Reopen();
  smart_ptr<I_File> renamed = mVolume->CreateEmbeddedFile(3);
  EXPECT_TRUE(renamed->get_Exists());
  EXPECT_FALSE(mVolume->CreateEmbeddedFile(1)->get_Exists());
}

TEST_F(EmbeddedFileTest, FailedFreeingStopsThereAndTheFileShrinksAllTheSame) {
  smart_ptr<I_File> file = Make(1);
  file->put_Length(4 * kSegment, true);
  I_File_Embedded& embedded = Embedded(file);
  // The node of logical segment 1 is wiped: freeing 4 (a red leaf) works,
  // freeing 3 needs its sibling 1 and fails.
  uint32_t const first = mVolume->Map().Search(embedded, 1, true);
  uint32_t const third = mVolume->Map().Search(embedded, 3, true);
  uint32_t const fourth = mVolume->Map().Search(embedded, 4, true);
  mVolume->Map().Save(first, MapNode{});
  embedded.put_SearchCache(0, 0);
  test::WarningsCollector warnings;
  EXPECT_NO_THROW(file->put_Length(1, true));
  ASSERT_EQ(warnings.Entries().size(), 1u);
  EXPECT_NE(warnings.Entries()[0].find("Exception caught during VolumeOnFile::DeallocateSegments()"),
            std::string::npos)
      << warnings.Entries()[0];
  EXPECT_TRUE(mVolume->Map().Load(fourth).IsFree());
  EXPECT_FALSE(mVolume->Map().Load(third).IsFree()) << "no key is tried after the failure";
  EXPECT_EQ(embedded.get_Record().mSegmentCount, 3u);
  EXPECT_EQ(file->get_Length(), 1u);
  FileRecord stored;
  mVolume->Table().FindRecordByName(1, stored);
  EXPECT_EQ(stored.mSegmentCount, 3u) << "the table holds what the map holds";
  EXPECT_EQ(stored.mLength, 1u);
}

// A file in memory that counts the writes it is given.
class CountedRam final : public File_RAM {
 public:
  uint32_t mWrites = 0;

 protected:
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override {
    ++mWrites;
    return File_RAM::DoWrite(buffer, position, count);
  }
};

TEST(EmbeddedFileWrites, SegmentsThatAreNeighboursInTheVolumeTakeOneWrite) {
  test::UseKernelStrings();
  smart_ptr<CountedRam> raw(new CountedRam);
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, smart_ptr<I_File>(raw.get())));
  volume->put_SegmentSize(kSegment);
  volume->Create();
  // The file's first three segments lie together in the volume, its fourth
  // behind the other file's.
  smart_ptr<I_File> file = volume->CreateEmbeddedFile(1);
  file->Create();
  file->put_Length(3 * kSegment, true);
  smart_ptr<I_File> other = volume->CreateEmbeddedFile(2);
  other->Create();
  other->put_Length(kSegment, true);
  file->put_Length(4 * kSegment, true);
  std::vector<uint8_t> expected(4 * kSegment, 0);
  struct Case {
    uint64_t from;
    uint32_t count;
    uint32_t writes;
  };
  Case const cases[] = {
      {0, 3 * kSegment, 1},        {100, 2 * kSegment, 1},
      {0, 4 * kSegment, 2},        {2 * kSegment + 5, 2 * kSegment - 5, 2},
      {3 * kSegment, kSegment, 1}, {kSegment - 1, 2, 1},
  };
  uint8_t mark = 0;
  for (Case const& c : cases) {
    ++mark;
    std::vector<uint8_t> bytes(c.count);
    for (uint32_t i = 0; i < c.count; ++i) bytes[i] = static_cast<uint8_t>(mark * 31 + i % 251);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<ptrdiff_t>(c.from));
    uint32_t const before = raw->mWrites;
    file->Write(bytes.data(), c.from, c.count);
    std::string const label = "from " + std::to_string(c.from) + ", " + std::to_string(c.count) + " bytes";
    EXPECT_EQ(raw->mWrites - before, c.writes) << label;
    std::vector<uint8_t> read(4 * kSegment);
    ASSERT_EQ(file->Read(read.data(), 0, 4 * kSegment), 4 * kSegment) << label;
    EXPECT_TRUE(read == expected) << label;
    std::vector<uint8_t> untouched(kSegment);
    ASSERT_EQ(other->Read(untouched.data(), 0, kSegment), kSegment) << label;
    EXPECT_TRUE(untouched == std::vector<uint8_t>(kSegment, 0)) << label;
  }
  EXPECT_EQ(file->get_Length(), 4 * kSegment);
}

}  // namespace
}  // namespace embedded_file_test
}  // namespace tqr
