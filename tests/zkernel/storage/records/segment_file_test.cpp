// Segment files: header and chain bytes, chains of many segments, reuse of
// deleted segments in order, serial transfers, length changes, and failed
// writes that must leave the old chain alone.
#include "zkernel/storage/records/segment_file.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "record_files_fixture.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::Word;

constexpr uint32_t kSize = 256;
constexpr uint32_t kPayload = kSize - 36;

std::vector<char> Pattern(uint32_t length, char seed) {
  std::vector<char> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i % 97);
  return bytes;
}

class SegmentFileTest : public ::testing::TestWithParam<bool> {
 protected:
  SegmentFileTest() : mVolume(GetParam()), mFile(new SegmentFile(mVolume.File(), kSize, "test field")) {
    mFile->Create();
  }

  uint32_t Write(std::vector<char> const& bytes, uint32_t first = 0) {
    return mFile->WriteRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), first);
  }
  std::vector<char> Read(uint32_t first, uint32_t length) {
    std::vector<char> bytes(length);
    mFile->ReadRecord(bytes.data(), length, first);
    return bytes;
  }
  std::vector<uint8_t> Raw(uint64_t offset, uint32_t count) {
    mFile->Flush();
    return mVolume.Bytes(offset, count);
  }
  std::vector<uint32_t> Deleted() {
    std::vector<uint32_t> members;
    smart_ptr<BitSet> set = mFile->get_DeletedSegments();
    for (uint32_t n = 1; n <= mFile->get_SegmentCount(); ++n)
      if (set->Include(n)) members.push_back(n);
    return members;
  }

  test::SwappedVolume mVolume;
  smart_ptr<SegmentFile> mFile;
};

TEST_P(SegmentFileTest, NewFileIsTheHeaderOnly) {
  EXPECT_EQ(mVolume.File()->get_Length(), 1024u);
  EXPECT_EQ(Raw(0, 4), Word(kSize, GetParam()));
  EXPECT_EQ(Raw(4, 4), Word(0, GetParam()));
  EXPECT_TRUE(mFile->get_IsEmpty());
  EXPECT_EQ(mFile->get_SegmentCount(), 0u);
}

TEST_P(SegmentFileTest, ChainHeadersAreStoredWordByWord) {
  uint32_t const first = Write(Pattern(kPayload + 5, 'a'));
  ASSERT_EQ(first, 1u);
  bool const swapped = GetParam();
  std::vector<uint8_t> expected;
  for (uint32_t word : {2u, 0u, 1u, 1u, kPayload, kPayload + 5, kPayload + 5, 0u, 2u}) {
    std::vector<uint8_t> const bytes = Word(word, swapped);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(Raw(1024, 36), expected);
  expected.clear();
  for (uint32_t word : {0u, 1u, 1u, 2u, 5u, 0u, 0u, 0u, 0u}) {
    std::vector<uint8_t> const bytes = Word(word, swapped);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(Raw(1024 + kSize, 36), expected);
  // Payload bytes are never swapped; the rest of the last payload is zero.
  EXPECT_EQ(Raw(1024 + kSize + 36, 2),
            (std::vector<uint8_t>{'a' + kPayload % 97, 'a' + (kPayload + 1) % 97}));
  EXPECT_EQ(Raw(1024 + kSize + 36 + 5, 1), std::vector<uint8_t>{0});
  mFile->put_OwnerFlag(2, 1);
  EXPECT_EQ(Raw(1024 + 28, 4), Word(0x10000, swapped));
  EXPECT_TRUE(mFile->get_OwnerFlag(2));
}

struct SizeCase {
  char const* name;
  uint32_t length;
  uint32_t segments;
};

class SegmentCountTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SegmentCountTest, RecordTakesWholeSegments) {
  test::SwappedVolume volume(false);
  smart_ptr<SegmentFile> file(new SegmentFile(volume.File(), kSize, "count"));
  file->Create();
  std::vector<char> const bytes = Pattern(GetParam().length, 'k');
  uint32_t const first = file->WriteRecord(bytes.data(), GetParam().length, 0);
  EXPECT_EQ(file->get_SegmentCount(), GetParam().segments);
  std::vector<char> back(GetParam().length);
  file->ReadRecord(back.data(), GetParam().length, first);
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(file->Diagnose(nullptr, 0, {first}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, SegmentCountTest,
                         ::testing::Values(SizeCase{"Empty", 0, 1}, SizeCase{"OnePayload", kPayload, 1},
                                           SizeCase{"OneByteMore", kPayload + 1, 2},
                                           SizeCase{"ManySegments", kPayload * 300 + 7, 301}),
                         [](::testing::TestParamInfo<SizeCase> const& row) {
                           return std::string(row.param.name);
                         });

TEST_P(SegmentFileTest, ShorterRewriteKeepsTheFirstSegmentAndFreesTheTail) {
  uint32_t const first = Write(Pattern(kPayload * 3, 'x'));
  uint32_t const other = Write(Pattern(10, 'o'));
  EXPECT_EQ(Write(Pattern(kPayload - 1, 'y'), first), first);
  EXPECT_EQ(Deleted(), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Read(first, kPayload - 1), Pattern(kPayload - 1, 'y'));
  EXPECT_EQ(Read(other, 10), Pattern(10, 'o'));
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {first, other}));
  EXPECT_EQ(ErrorOf([&] { Read(first, kPayload + 1); }), ERR_INTERNAL_EMBFILE_EOF);
}

TEST_P(SegmentFileTest, FreedSegmentsAreReusedInTheOrderTheyWereFreed) {
  uint32_t const three = Write(Pattern(kPayload * 3, 'a'));
  uint32_t const two = Write(Pattern(kPayload * 2, 'b'));
  uint32_t const keep = Write(Pattern(1, 'c'));
  mFile->DeleteRecord(three);
  mFile->DeleteRecord(two);
  uint32_t const reused = Write(Pattern(kPayload * 5, 'd'));
  EXPECT_EQ(reused, 1u);
  smart_ptr<BitSet> chain = mFile->get_ChainSegments({reused});
  for (uint32_t n = 1; n <= 5; ++n) EXPECT_TRUE(chain->Include(n)) << "segment " << n;
  EXPECT_EQ(mFile->get_SegmentCount(), 6u);
  EXPECT_EQ(Read(reused, kPayload * 5), Pattern(kPayload * 5, 'd'));
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {reused, keep}));
}

TEST_P(SegmentFileTest, DeletedTailIsCutOff) {
  uint32_t const keep = Write(Pattern(5, 'k'));
  uint32_t const gone = Write(Pattern(kPayload * 4, 'g'));
  uint32_t const middle = Write(Pattern(5, 'm'));
  mFile->DeleteRecord(middle);
  mFile->DeleteRecord(gone);
  mFile->TruncateDeletedTail();
  EXPECT_EQ(mVolume.File()->get_Length(), 1024u + kSize);
  EXPECT_TRUE(Deleted().empty());
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {keep}));
  mFile->DeleteRecord(keep);
  mFile->TruncateDeletedTail();
  EXPECT_EQ(mVolume.File()->get_Length(), 1024u);
}

TEST_P(SegmentFileTest, SerialTransfersContinueThroughTheCursor) {
  std::vector<char> const whole = Pattern(kPayload * 40 + 3, 's');
  SegmentFile::Cursor cursor;
  uint32_t position = 0;
  for (uint32_t piece : {1u, kPayload - 1, kPayload + 5, 1000u, static_cast<uint32_t>(whole.size())}) {
    uint32_t const length = std::min<uint32_t>(piece, static_cast<uint32_t>(whole.size()) - position);
    if (length == 0) break;
    mFile->WriteRecord_SerialAccess(whole.data() + position, length, position, cursor);
    position += length;
    ASSERT_EQ(cursor.mCount, position);
  }
  uint32_t const first = mFile->get_FirstSegmentOf(cursor.mSegment);
  EXPECT_EQ(mFile->get_RecordLength(first), whole.size());
  EXPECT_EQ(Read(first, static_cast<uint32_t>(whole.size())), whole);
  SegmentFile::Cursor reader{first, 0};
  std::vector<char> back(whole.size());
  for (uint32_t done = 0; done < whole.size();) {
    uint32_t const length = std::min<uint32_t>(333, static_cast<uint32_t>(whole.size()) - done);
    mFile->ReadRecord_SerialAccess(back.data() + done, length, done, reader);
    done += length;
  }
  EXPECT_EQ(back, whole);
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {first}));
  EXPECT_EQ(ErrorOf([&] {
              SegmentFile::Cursor past{first, 0};
              mFile->WriteRecord_SerialAccess(whole.data(), 1, static_cast<uint32_t>(whole.size()) + 1, past);
            }),
            ERR_INTERNAL_EMBFILE_EOF);
}

TEST_P(SegmentFileTest, LongerLengthInTheSameSegmentsReadsAsZeros) {
  uint32_t const first = Write(Pattern(100, 'q'));
  Write(Pattern(10, 'r'), first);  // the segment still counts 100 bytes in use
  mFile->put_RecordLength(first, 60);
  std::vector<char> expected = Pattern(10, 'r');
  expected.resize(60, 0);
  EXPECT_EQ(Read(first, 60), expected);
  mFile->put_RecordLength(first, kPayload);
  expected.resize(kPayload, 0);
  EXPECT_EQ(Read(first, kPayload), expected);
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {first}));
}

TEST_P(SegmentFileTest, LengthChangesAcrossSegments) {
  uint32_t const first = Write(Pattern(30, 'l'));
  mFile->put_RecordLength(first, kPayload * 3 + 1);
  std::vector<char> expected = Pattern(30, 'l');
  expected.resize(kPayload * 3 + 1, 0);
  EXPECT_EQ(Read(first, kPayload * 3 + 1), expected);
  EXPECT_EQ(mFile->get_SegmentCount(), 4u);
  mFile->put_RecordLength(first, 20);
  EXPECT_EQ(Deleted(), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(Read(first, 20), Pattern(20, 'l'));
  EXPECT_TRUE(mFile->Diagnose(nullptr, 0, {first}));
}

INSTANTIATE_TEST_SUITE_P(Orders, SegmentFileTest, ::testing::Values(false, true), test::OrderName);

// A memory file whose nth write from arming fails once.
class FailingFile : public File_RAM {
 public:
  void FailAt(int32_t n) { mCountdown = n; }
  bool Failed() const { return mFailed; }

 protected:
  uint32_t DoWrite(void const* buffer, uint64_t position, uint32_t count) override {
    if (mCountdown > 0 && --mCountdown == 0) {
      mFailed = true;
      throw xOSFileError(ERR_OS_FILE, u"failing");
    }
    return File_RAM::DoWrite(buffer, position, count);
  }

 private:
  int32_t mCountdown = 0;
  bool mFailed = false;
};

TEST(SegmentFileFailureTest, FailedRewriteGivesBackOnlyWhatItTook) {
  test::UseKernelStrings();
  bool succeeded = false;
  for (int32_t failAt = 1; !succeeded && failAt < 200; ++failAt) {
    smart_ptr<FailingFile> raw(new FailingFile());
    smart_ptr<SegmentFile> file(new SegmentFile(smart_ptr<I_File>(raw.get()), kSize, "failing"));
    file->Create();
    std::vector<char> const old = Pattern(100, 'o');
    std::vector<char> const neighbour = Pattern(kPayload * 2, 'n');
    uint32_t const first = file->WriteRecord(old.data(), 100, 0);
    uint32_t const other = file->WriteRecord(neighbour.data(), kPayload * 2, 0);
    file->DeleteRecord(file->WriteRecord(old.data(), 1, 0));  // one free segment to take first
    std::vector<char> const grown = Pattern(kPayload * 4, 'g');
    raw->FailAt(failAt);
    uint32_t const code = ErrorOf([&] { file->WriteRecord(grown.data(), kPayload * 4, first); });
    raw->FailAt(0);
    if (!raw->Failed()) {
      succeeded = true;
      continue;
    }
    ASSERT_EQ(code, ERR_OS_FILE) << "write " << failAt;
    smart_ptr<BitSet> deleted = file->get_DeletedSegments();
    EXPECT_FALSE(deleted->Include(first)) << "write " << failAt;
    for (uint32_t n = other; n < other + 2; ++n) EXPECT_FALSE(deleted->Include(n)) << "write " << failAt;
    EXPECT_EQ(file->get_RecordLength(first), 100u) << "write " << failAt;
    EXPECT_TRUE(file->Diagnose(nullptr, 0, {first, other})) << "write " << failAt;
    std::vector<char> back(kPayload * 2);
    file->ReadRecord(back.data(), kPayload * 2, other);
    EXPECT_EQ(back, neighbour) << "write " << failAt;
  }
  EXPECT_TRUE(succeeded);
}

TEST(SegmentFileFailureTest, FailedSerialAppendGivesBackOnlyWhatItTook) {
  test::UseKernelStrings();
  bool succeeded = false;
  for (int32_t failAt = 1; !succeeded && failAt < 200; ++failAt) {
    smart_ptr<FailingFile> raw(new FailingFile());
    smart_ptr<SegmentFile> file(new SegmentFile(smart_ptr<I_File>(raw.get()), kSize, "failing"));
    file->Create();
    std::vector<char> const old = Pattern(kPayload, 'o');
    uint32_t const first = file->WriteRecord(old.data(), kPayload, 0);
    std::vector<char> const tail = Pattern(kPayload * 3, 't');
    SegmentFile::Cursor cursor{first, 0};
    raw->FailAt(failAt);
    uint32_t const code =
        ErrorOf([&] { file->WriteRecord_SerialAccess(tail.data(), kPayload * 3, kPayload, cursor); });
    raw->FailAt(0);
    if (!raw->Failed()) {
      succeeded = true;
      continue;
    }
    ASSERT_EQ(code, ERR_OS_FILE) << "write " << failAt;
    EXPECT_FALSE(file->get_DeletedSegments()->Include(first)) << "write " << failAt;
    EXPECT_EQ(file->get_RecordLength(first), kPayload) << "write " << failAt;
    std::vector<char> back(kPayload);
    file->ReadRecord(back.data(), kPayload, first);
    EXPECT_EQ(back, old) << "write " << failAt;
    EXPECT_TRUE(file->Diagnose(nullptr, 0, {first})) << "write " << failAt;
  }
  EXPECT_TRUE(succeeded);
}

TEST(SegmentFileDamageTest, LoopedChainIsRefused) {
  test::SwappedVolume volume(false);
  smart_ptr<SegmentFile> file(new SegmentFile(volume.File(), kSize, "looped"));
  file->Create();
  std::vector<char> const bytes = Pattern(kPayload * 2, 'z');
  uint32_t const first = file->WriteRecord(bytes.data(), kPayload * 2, 0);
  SegmentFile::Segment second = file->ReadSegmentHeader(2);
  second.mNextSegment = first;
  second.mBytesInSegment = 0;
  file->WriteSegmentHeader(second);
  std::vector<char> back(kPayload * 3);
  EXPECT_EQ(ErrorOf([&] { file->ReadRecord(back.data(), kPayload * 3, first); }), ERR_INTERNAL_EMBFILE_EOF);
  EXPECT_EQ(ErrorOf([&] { file->ReadSegmentHeader(3); }), ERR_INTERNAL_WRONG_SEGMENT);
  EXPECT_FALSE(file->Diagnose(nullptr, 0, {first}));
}

// A chain's fault is reported on a line that walks the chain up to the
// segment at fault.
TEST(SegmentFileDamageTest, ChainFaultNamesTheChainUpToIt) {
  test::SwappedVolume volume(false);
  smart_ptr<SegmentFile> file(new SegmentFile(volume.File(), kSize, "numbered"));
  file->Create();
  std::vector<char> const bytes = Pattern(kPayload * 3, 'n');
  uint32_t const first = file->WriteRecord(bytes.data(), kPayload * 3, 0);
  SegmentFile::Segment third = file->ReadSegmentHeader(first + 2);
  third.mPartNumber = 9;
  file->WriteSegmentHeader(third);
  String text;
  smart_ptr<I_OStream> stream(new String_Stream(text));
  EXPECT_FALSE(file->Diagnose(stream.get(), 4, {first}));
  std::string const report = text.getBufferUtf8();
  std::string const chain = std::to_string(first) + "(1)," + std::to_string(first + 1) + "(2)," +
                            std::to_string(first + 2) + "(9).";
  EXPECT_NE(report.find("\t\t\t\t\tSegmentChain: " + chain + "  Data segment: " + std::to_string(first + 2) +
                        " has wrong mPartNumber must be 3 in fact 9\n"),
            std::string::npos)
      << report;
}

// Freeing trusts two words of a chain: whether its first segment starts a
// record, and which segment ends it. Damage to either must stop the free and
// leave the deleted list as it was.
TEST(SegmentFileDamageTest, DamagedChainIsNotFreed) {
  // Each case sets one word of the record's first segment.
  struct Case {
    char const* name;
    uint32_t SegmentFile::Segment::*word;
    uint32_t value;
  };
  using Segment = SegmentFile::Segment;
  Case const cases[] = {
      {"last segment zero", &Segment::mLastSegment, 0},
      {"last segment beyond the file", &Segment::mLastSegment, 99},
      {"last segment of another chain", &Segment::mLastSegment, 4},
      {"last segment not last", &Segment::mLastSegment, 1},
      {"first segment inside a chain", &Segment::mPrevSegment, 3},
  };
  for (Case const& row : cases) {
    test::SwappedVolume volume(false);
    smart_ptr<SegmentFile> file(new SegmentFile(volume.File(), kSize, "damaged"));
    file->Create();
    std::vector<char> const bytes = Pattern(kPayload * 2, 'd');
    uint32_t const first = file->WriteRecord(bytes.data(), kPayload * 2, 0);
    file->WriteRecord(bytes.data(), kPayload * 2, 0);
    Segment head = file->ReadSegmentHeader(first);
    head.*row.word = row.value;
    file->WriteSegmentHeader(head);
    EXPECT_EQ(ErrorOf([&] { file->DeleteRecord(first); }), ERR_INTERNAL_WRONG_SEGMENT) << row.name;
    EXPECT_EQ(file->get_DeletedHead(), 0u) << row.name;
  }
}

TEST(SegmentFileDamageTest, SecondDeleteOfARecordIsRefused) {
  test::SwappedVolume volume(false);
  smart_ptr<SegmentFile> file(new SegmentFile(volume.File(), kSize, "twice"));
  file->Create();
  std::vector<char> const bytes = Pattern(kPayload * 2, 't');
  uint32_t const a = file->WriteRecord(bytes.data(), kPayload * 2, 0);
  uint32_t const b = file->WriteRecord(bytes.data(), kPayload * 2, 0);
  uint32_t const c = file->WriteRecord(bytes.data(), kPayload, 0);
  file->DeleteRecord(a);
  file->DeleteRecord(b);
  // a heads the deleted list; b sits inside it.
  for (uint32_t stale : {a, b}) {
    EXPECT_EQ(ErrorOf([&] { file->DeleteRecord(stale); }), ERR_INTERNAL_WRONG_SEGMENT) << "segment " << stale;
  }
  EXPECT_TRUE(file->Diagnose(nullptr, 0, {c}));
  // The four freed segments come back once each.
  std::vector<uint32_t> reused;
  for (int i = 0; i < 4; ++i) reused.push_back(file->WriteRecord(bytes.data(), 1, 0));
  EXPECT_EQ(reused, (std::vector<uint32_t>{a, a + 1, b, b + 1}));
}

}  // namespace
}  // namespace tqr
