// The journal file byte for byte, its bookkeeping, and rollback from it,
// including journals cut short or damaged.
#include "zkernel/storage/journal/rollback_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/crash_disk.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/journal/journal_attach.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/crc32.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Page(uint8_t fill) {
  return Bytes(kJournalPageSize, fill);
}

JournalRecord Image(uint16_t volume, uint64_t offset, Bytes const& page) {
  JournalRecord record;
  record.mKind = JournalRecord::kPageImage;
  record.mVolume = volume;
  record.mVolumeOffset = offset;
  record.mChecksum = CRC32(page.data(), kJournalPageSize);
  record.mData = page.data();
  return record;
}

class JournalTest : public ::testing::TestWithParam<bool> {
 protected:
  JournalTest() {
    test::UseKernelStrings();
    mJournal = MakeJournal();
  }
  smart_ptr<RollbackJournal> MakeJournal() {
    return smart_ptr<RollbackJournal>(new RollbackJournal(
        smart_ptr<I_File>(new test::CrashFile(mDisk, "db.zdb_journal")), "db.zdb_journal", GetParam()));
  }
  Bytes& File() { return mDisk.Bytes("db.zdb_journal"); }
  uint64_t At(uint64_t offset) { return LoadOrdered<uint64_t>(File().data() + offset, GetParam()); }

  test::CrashDisk mDisk;
  smart_ptr<RollbackJournal> mJournal;
};

TEST_P(JournalTest, FirstRecordPlacesImageAndServicePage) {
  mJournal->Begin();
  Bytes const page = Page(0x42);
  JournalRecord record = Image(1, 0x1000, page);
  mJournal->AddPage(record);
  mJournal->FlushIfNeeded();
  EXPECT_EQ(record.mJournalOffset, 8192u);
  ASSERT_EQ(File().size(), 12288u);
  EXPECT_EQ(std::string(File().begin(), File().begin() + 7), "journal");
  EXPECT_EQ(At(7), 12288u) << "used length";
  EXPECT_EQ(At(15), 1u) << "service pages";
  EXPECT_EQ(File()[23], 1) << "active";
  EXPECT_EQ(At(24), 4096u);
  EXPECT_EQ(File()[32], 'd') << "the name in UTF-16 little-endian";
  EXPECT_EQ(File()[33], 0);
  EXPECT_EQ(At(4088), CRC32(File().data(), 4088));
  EXPECT_EQ(File()[4096], 0x73);
  // The record at 4096 + 36: kind, checksum, volume, volume offset, image offset.
  uint8_t const* slot = File().data() + 4096 + 36;
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[1], 1);
  EXPECT_EQ(LoadOrdered<uint32_t>(slot + 2, GetParam()), CRC32(page.data(), 4096));
  EXPECT_EQ(LoadOrdered<uint16_t>(slot + 6, GetParam()), 1);
  Bytes const offsetBytes(slot + 8, slot + 16);
  EXPECT_EQ(offsetBytes,
            GetParam() ? (Bytes{0, 0, 0, 0, 0, 0, 0x10, 0}) : (Bytes{0, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LoadOrdered<uint64_t>(slot + 16, GetParam()), 8192u);
  EXPECT_EQ(LoadOrdered<uint32_t>(File().data() + 4096 + 32, GetParam()),
            CRC32(File().data() + 4096 + 36, 4060));
  EXPECT_EQ(Bytes(File().begin() + 8192, File().end()), page);
}

TEST_P(JournalTest, RecordOneHundredSeventyStartsTheNextServicePage) {
  mJournal->Begin();
  Bytes const page = Page(1);
  for (uint64_t i = 0; i < 170; ++i) {
    JournalRecord record = Image(0, i * 4096, page);
    mJournal->AddPage(record);
  }
  // The 170th image comes first, then the second page behind it.
  uint64_t const second = 8192 + 170 * 4096;
  EXPECT_EQ(At(4096 + 1), second) << "next of the first";
  EXPECT_EQ(File()[second], 0x73);
  EXPECT_EQ(At(second + 9), 4096u) << "previous of the second";
  EXPECT_EQ(At(15), 2u);
  mJournal->FlushIfNeeded();
  mJournal->Close();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_TRUE(mJournal->Diagnose());
  int count = 0;
  while (mJournal->ReadNextRecord()) ++count;
  EXPECT_EQ(count, 170);
}

TEST_P(JournalTest, NeedPageKnowsWhatIsJournaled) {
  mJournal->Begin();
  Bytes const page = Page(3);
  JournalRecord image = Image(1, 0, page);
  mJournal->AddPage(image);
  EXPECT_FALSE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 0));
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 4096));
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 3, 4096)) << "the index volume is journaled";
  EXPECT_FALSE(mJournal->NeedPage(JournalRecord::kPageImage, 4, 4096)) << "the temporary volume is not";
  JournalRecord length;
  length.mKind = JournalRecord::kVolumeLength;
  length.mVolume = 1;
  length.mVolumeOffset = 65536;
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kVolumeLength, 1, 0));
  mJournal->AddPage(length);
  EXPECT_FALSE(mJournal->NeedPage(JournalRecord::kVolumeLength, 1, 0));
  EXPECT_FALSE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 65536));
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 61440));
}

TEST_P(JournalTest, FirstNeededPageFindsThePageNeedPageWants) {
  mJournal->Begin();
  Bytes const page = Page(5);
  for (uint64_t offset : {0, 4096, 12288, 16384, 57344}) {
    JournalRecord image = Image(1, offset, page);
    mJournal->AddPage(image);
  }
  mJournal->PassOverPage(3, 4096);
  JournalRecord length;
  length.mKind = JournalRecord::kVolumeLength;
  length.mVolume = 1;
  length.mVolumeOffset = 61440;
  mJournal->AddPage(length);
  // Every range of up to 20 pages over the journaled ones, the end of the
  // old length and past it, on a volume with and one without an old length
  // and on the temporary one, against the page by page answer.
  for (uint16_t volume : {1, 3, 4})
    for (uint64_t from = 0; from < 20 * 4096; from += 4096)
      for (uint64_t end = from; end <= from + 20 * 4096; end += 4096) {
        uint64_t expected = end;
        for (uint64_t at = from; at < end; at += 4096)
          if (mJournal->NeedPage(JournalRecord::kPageImage, volume, at)) {
            expected = at;
            break;
          }
        ASSERT_EQ(mJournal->FirstNeededPage(volume, from, end), expected)
            << "volume " << volume << " from " << from << " end " << end;
      }
}

TEST_P(JournalTest, NeedPageKnowsEveryPageOfALargeRunAndNoneAfterItsReset) {
  mJournal->Begin();
  // Pages of every journaled volume, on every fourth page and one page
  // after another further on: the set grows many times over.
  std::vector<std::pair<uint16_t, uint64_t>> taken;
  for (uint64_t i = 0; i < 3000; ++i) taken.emplace_back(static_cast<uint16_t>(i % 4), i / 4 * 4 * 4096);
  for (uint64_t i = 0; i < 2000; ++i) taken.emplace_back(uint16_t{1}, (uint64_t{1} << 30) + i * 4096);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first run" : "the run after a Reset");
    for (auto const& [volume, offset] : taken) mJournal->PassOverPage(volume, offset);
    for (auto const& [volume, offset] : taken)
      ASSERT_FALSE(mJournal->NeedPage(JournalRecord::kPageImage, volume, offset))
          << "volume " << volume << " offset " << offset;
    for (uint64_t i = 0; i < 3000; ++i)
      ASSERT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, static_cast<uint16_t>(i % 4),
                                     i / 4 * 4 * 4096 + 4096))
          << "page " << i;
    mJournal->Reset();
    for (auto const& [volume, offset] : taken)
      ASSERT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, volume, offset))
          << "volume " << volume << " offset " << offset << " after the Reset";
  }
  // A small run after the large ones.
  mJournal->PassOverPage(0, 0);
  EXPECT_FALSE(mJournal->NeedPage(JournalRecord::kPageImage, 0, 0));
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 0));
}

TEST_P(JournalTest, ResetLeavesOnlyTheHeader) {
  mJournal->Begin();
  Bytes const page = Page(5);
  JournalRecord record = Image(0, 0, page);
  mJournal->AddPage(record);
  mJournal->Reset();
  EXPECT_EQ(File().size(), 4096u);
  mJournal->Close();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->get_HasContent());
}

TEST_P(JournalTest, AResetOfAJournalEmptiedOnTheDiskWritesNothingAndForgetsItsPages) {
  // Begin leaves the active flag on the disk: the first Reset writes it off.
  mJournal->Begin();
  mDisk.PlanCrashAt(0);
  mJournal->Reset();
  EXPECT_GT(mDisk.get_WriteCount(), 0u) << "the Reset after Begin";
  mDisk.Restart();
  mJournal = MakeJournal();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->get_HasContent());
  mJournal->Close();
  mJournal->Begin();
  Bytes const page = Page(6);
  JournalRecord record = Image(1, 0, page);
  mJournal->AddPage(record);
  mJournal->FlushIfNeeded();
  mJournal->Reset();
  mDisk.PlanCrashAt(0);
  mJournal->PassOverPage(1, 8192);
  mJournal->Reset();
  EXPECT_EQ(mDisk.get_WriteCount(), 0u) << "a second Reset with no record between";
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 0));
  EXPECT_TRUE(mJournal->NeedPage(JournalRecord::kPageImage, 1, 8192)) << "a page passed over in the run";
  // A record after it makes the next Reset write and sync again.
  JournalRecord again = Image(1, 0, page);
  mJournal->AddPage(again);
  mJournal->FlushIfNeeded();
  mDisk.PlanCrashAt(0);
  mJournal->Reset();
  EXPECT_GT(mDisk.get_WriteCount(), 0u) << "the Reset after a record";
  mDisk.Restart();
  EXPECT_EQ(File().size(), 4096u);
  mJournal = MakeJournal();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->get_HasContent());
}

TEST_P(JournalTest, AResetThatFailedIsWrittenByTheNext) {
  mJournal->Begin();
  Bytes const page = Page(7);
  JournalRecord record = Image(1, 0, page);
  mJournal->AddPage(record);
  mJournal->FlushIfNeeded();
  mDisk.PlanFailureAt(1);
  EXPECT_THROW(mJournal->Reset(), xOSFileError);
  mDisk.PlanCrashAt(0);
  mJournal->Reset();
  EXPECT_GT(mDisk.get_WriteCount(), 0u);
  mDisk.Restart();
  EXPECT_EQ(File().size(), 4096u);
  mJournal = MakeJournal();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->get_HasContent());
}

TEST_P(JournalTest, HeaderWithoutChecksumIsAccepted) {
  mJournal->Begin();
  mJournal->Close();
  std::fill_n(File().begin() + 4088, 8, 0);
  File()[100] = 9;  // no checksum guards it
  EXPECT_TRUE(mJournal->OpenForRollback());
  mJournal->Close();
  File()[4088] = 1;
  EXPECT_FALSE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->get_HeaderDamaged()) << "a header alone protects nothing";
}

// A header caught half written (its first half new, its checksum old) in
// front of records: they are read as far as the file goes, each checked on
// its own, and the reader says the header did not check. Without its name
// the header is refused as before.
TEST_P(JournalTest, RecordsBehindAHeaderTornInHalfAreReadByTheFileLength) {
  struct Case {
    char const* name;
    // What the torn header's new half says.
    uint64_t usedLength;
    uint8_t active;
    bool nameKept;
    int readBack;
  };
  for (Case const c :
       {Case{"the reset's header", 4096, 0, true, 2}, Case{"a header counting less", 8192, 1, true, 2},
        Case{"a header without its name", 4096, 0, false, 0}}) {
    SCOPED_TRACE(c.name);
    mJournal = MakeJournal();
    mJournal->Begin();
    Bytes const first = Page(3), second = Page(4);
    JournalRecord a = Image(0, 0, first), b = Image(0, 4096, second);
    mJournal->AddPage(a);
    mJournal->AddPage(b);
    mJournal->FlushIfNeeded();
    mJournal->Close();
    StoreOrdered(File().data() + 7, c.usedLength, GetParam());
    File()[23] = c.active;
    if (!c.nameKept) File()[0] = 'J';
    ASSERT_NE(At(4088), CRC32(File().data(), 4088));
    EXPECT_EQ(mJournal->OpenForRollback(), c.nameKept);
    EXPECT_TRUE(mJournal->get_HeaderDamaged());
    int count = 0;
    for (JournalRecord const* read = mJournal->ReadNextRecord(); read; read = mJournal->ReadNextRecord()) {
      EXPECT_EQ(read->mVolumeOffset, uint64_t(count) * 4096);
      EXPECT_EQ(read->mData[0], count == 0 ? 3 : 4);
      ++count;
    }
    EXPECT_EQ(count, c.readBack);
    EXPECT_FALSE(mJournal->get_StoppedAtDamage());
    mJournal->Close();
  }
}

TEST_P(JournalTest, ReadingStopsAtTheFirstBadRecord) {
  mJournal->Begin();
  Bytes const first = Page(7), second = Page(8), third = Page(9);
  JournalRecord a = Image(0, 0, first), b = Image(0, 4096, second), c = Image(0, 8192, third);
  mJournal->AddPage(a);
  mJournal->AddPage(b);
  mJournal->AddPage(c);
  mJournal->FlushIfNeeded();
  mJournal->Close();
  // The second image is damaged: only the first record is read back.
  File()[b.mJournalOffset + 10] ^= 0xFF;
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_FALSE(mJournal->Diagnose());
  JournalRecord const* read = mJournal->ReadNextRecord();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->mVolumeOffset, 0u);
  EXPECT_EQ(mJournal->ReadNextRecord(), nullptr);
}

TEST_P(JournalTest, AServicePageTornWhileRewrittenGivesBackItsSyncedRecords) {
  // 100 records reach the disk, the pages they protect are overwritten, and
  // power goes while the service page is rewritten with 10 more: its first
  // half (with the new checksum) is down, its second half is still the old
  // one. The page no longer checks, yet its synced records must be played.
  mJournal->Begin();
  std::vector<Bytes> pages;
  for (uint8_t i = 0; i < 110; ++i) pages.push_back(Page(i + 1));
  for (uint8_t i = 0; i < 100; ++i) {
    JournalRecord record = Image(1, uint64_t{i} * 4096, pages[i]);
    mJournal->AddPage(record);
  }
  mJournal->FlushIfNeeded();
  Bytes const synced = File();
  for (uint8_t i = 100; i < 110; ++i) {
    JournalRecord record = Image(1, uint64_t{i} * 4096, pages[i]);
    mJournal->AddPage(record);
  }
  mJournal->FlushIfNeeded();
  mJournal->Close();
  uint64_t const half = kJournalPageSize + kJournalPageSize / 2;
  std::copy(synced.begin() + static_cast<std::ptrdiff_t>(half),
            synced.begin() + static_cast<std::ptrdiff_t>(2 * kJournalPageSize),
            File().begin() + static_cast<std::ptrdiff_t>(half));
  ASSERT_NE(LoadOrdered<uint32_t>(File().data() + kJournalPageSize + 32, GetParam()),
            CRC32(File().data() + kJournalPageSize + 36, kJournalPageSize - 36))
      << "the torn page does not check";
  ASSERT_TRUE(mJournal->OpenForRollback());
  for (uint64_t i = 0; i < 100; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    JournalRecord const* read = mJournal->ReadNextRecord();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mVolumeOffset, i * 4096);
    EXPECT_TRUE(std::equal(read->mData, read->mData + kJournalPageSize, pages[i].begin()));
  }
  EXPECT_EQ(mJournal->ReadNextRecord(), nullptr);
}

TEST_P(JournalTest, RecordsAddedAfterTheLastFlushAreNotReadBack) {
  // The file as a process that stopped left it, every write kept: the
  // records up to the last flush come back whole, the later ones not at all
  // (no page they protect was written yet), and nothing reads as damage.
  struct Case {
    uint64_t flushed;
    uint64_t added;
    int readBack;
  };
  for (Case const c : {Case{0, 3, 0}, Case{1, 3, 1}, Case{100, 170, 169}, Case{170, 175, 170}}) {
    SCOPED_TRACE(testing::Message() << c.flushed << " flushed of " << c.added);
    mJournal = MakeJournal();
    mJournal->Begin();
    Bytes const page = Page(2);
    for (uint64_t i = 0; i < c.added; ++i) {
      if (i == c.flushed) mJournal->FlushIfNeeded();
      JournalRecord record = Image(0, i * 4096, page);
      mJournal->AddPage(record);
    }
    mJournal->Close();
    ASSERT_TRUE(mJournal->OpenForRollback());
    EXPECT_TRUE(mJournal->Diagnose());
    int count = 0;
    for (JournalRecord const* read = mJournal->ReadNextRecord(); read; read = mJournal->ReadNextRecord()) {
      EXPECT_EQ(read->mVolumeOffset, uint64_t(count) * 4096);
      ++count;
    }
    EXPECT_EQ(count, c.readBack);
    EXPECT_FALSE(mJournal->get_StoppedAtDamage());
    mJournal->Close();
  }
}

TEST_P(JournalTest, OnlyAFlushSyncsTheJournal) {
  // The power fails before the next flush: the disk holds the journal as the
  // last flush left it, however many service pages filled since.
  mJournal->Begin();
  Bytes const page = Page(4);
  for (uint64_t i = 0; i < 400; ++i) {
    if (i == 100) mJournal->FlushIfNeeded();
    JournalRecord record = Image(0, i * 4096, page);
    mJournal->AddPage(record);
  }
  mDisk.Restart();
  mJournal = MakeJournal();
  ASSERT_TRUE(mJournal->OpenForRollback());
  EXPECT_TRUE(mJournal->Diagnose());
  int count = 0;
  while (mJournal->ReadNextRecord()) ++count;
  EXPECT_EQ(count, 100);
  EXPECT_FALSE(mJournal->get_StoppedAtDamage());
}

TEST_P(JournalTest, AnOverwriteSyncsTheJournalOnlyForAPageWhoseImageIsNotOnTheDiskYet) {
  // Page 4096 of volume 0 went out with a sync, page 8192 is held in memory
  // only: an overwrite of anything but the latter needs no sync, and after
  // the one that syncs, none does.
  mJournal->Begin();
  Bytes const page = Page(6);
  JournalRecord first = Image(0, 4096, page);
  mJournal->AddPage(first);
  mJournal->FlushIfNeeded();
  JournalRecord second = Image(0, 8192, page);
  mJournal->AddPage(second);
  mDisk.PlanCrashAt(0);
  struct Case {
    uint16_t volume;
    uint64_t offset;
    uint64_t length;
    size_t syncs;
  };
  for (Case const c :
       {Case{0, 4096, 4096, 0}, Case{1, 8192, 4096, 0}, Case{0, 12288, 8192, 0}, Case{0, 0, 4096, 0},
        Case{3, 8192, 4096, 0}, Case{0, 6000, 4000, 1}, Case{0, 8192, 4096, 1}}) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " from " << c.offset << ", " << c.length
                                    << " bytes");
    mJournal->FlushBeforeOverwrite(c.volume, c.offset, c.length);
    auto const& steps = mDisk.get_History().mSteps;
    EXPECT_EQ(static_cast<size_t>(std::count_if(steps.begin(), steps.end(),
                                                [](test::CrashDisk::Step const& step) {
                                                  return step.mKind == test::CrashDisk::Step::kSync;
                                                })),
              c.syncs);
  }
  mDisk.Restart();
  mJournal = MakeJournal();
  ASSERT_TRUE(mJournal->OpenForRollback());
  int count = 0;
  while (mJournal->ReadNextRecord()) ++count;
  EXPECT_EQ(count, 2);
}

TEST_P(JournalTest, EachRecordReadsBackItsOwnImage) {
  // Images of distinct bytes, written in runs and across service pages; a
  // flush whose write fails keeps everything for the next one.
  struct Case {
    uint64_t added;
    uint64_t flushedAt;
    bool failFirstFlush;
  };
  for (Case const c : {Case{1, 1, true}, Case{33, 20, false}, Case{200, 50, true}, Case{340, 339, false}}) {
    SCOPED_TRACE(testing::Message() << c.added << " added, flushed at " << c.flushedAt);
    mJournal = MakeJournal();
    mJournal->Begin();
    for (uint64_t i = 0; i < c.added; ++i) {
      if (i == c.flushedAt) mJournal->FlushIfNeeded();
      Bytes page = Page(static_cast<uint8_t>(i));
      page[i % kJournalPageSize] = static_cast<uint8_t>(i >> 8 | 0x80);
      JournalRecord record = Image(0, i * 4096, page);
      mJournal->AddPage(record);
    }
    if (c.failFirstFlush) {
      mDisk.PlanFailureAt(1);
      EXPECT_THROW(mJournal->FlushIfNeeded(), xOSFileError);
      mDisk.PlanFailureAt(0);
    }
    mJournal->FlushIfNeeded();
    mDisk.Restart();
    mJournal = MakeJournal();
    ASSERT_TRUE(mJournal->OpenForRollback());
    EXPECT_TRUE(mJournal->Diagnose());
    uint64_t count = 0;
    for (JournalRecord const* read = mJournal->ReadNextRecord(); read; read = mJournal->ReadNextRecord()) {
      Bytes expected = Page(static_cast<uint8_t>(count));
      expected[count % kJournalPageSize] = static_cast<uint8_t>(count >> 8 | 0x80);
      EXPECT_EQ(read->mVolumeOffset, count * 4096);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read->mData)) << "image " << count;
      ++count;
    }
    EXPECT_EQ(count, c.added);
    EXPECT_FALSE(mJournal->get_StoppedAtDamage());
    mJournal->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, JournalTest, ::testing::Values(false, true),
                         [](::testing::TestParamInfo<bool> const& row) {
                           return std::string(row.param ? "Swapped" : "Native");
                         });

// Rollback through a database's storage.
class RollbackTest : public ::testing::Test {
 protected:
  RollbackTest() { test::UseKernelStrings(); }
  std::unique_ptr<DbStorage> Storage() {
    auto storage = std::make_unique<DbStorage>(
        "db.zdb", kDscDatBlbInd, DbStorage::kOnDisk,
        [this](std::string const& path) { return smart_ptr<I_File>(new test::CrashFile(mDisk, path)); });
    storage->put_SegmentSize(4096);
    storage->put_SwappedByteOrder(mSwapped);
    return storage;
  }
  // A committed file of two pages, then a transaction that changes the
  // first page and grows the file, cut off before the commit.
  void Interrupted() {
    {
      std::unique_ptr<DbStorage> storage = Storage();
      storage->Create(true);
      smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
      file->Create();
      Bytes const old = Page(0x11);
      file->Write(old.data(), 0, 4096);
      file->Write(old.data(), 4096, 4096);
      file->Close();
      storage->Close();
    }
    mOldVolume = mDisk.Bytes("db.zdb");
    std::unique_ptr<DbStorage> storage = Storage();
    storage->Open(true);
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
    file->Open();
    Bytes const fresh = Page(0x22);
    file->Write(fresh.data(), 0, 4096);
    file->Write(fresh.data(), 4 * 4096, 4096);
    for (VolumeOnFile* volume : storage->DistinctVolumes())
      if (volume) volume->get_File()->Flush();
    // Power is lost before the commit: nothing written from here on stays.
    mDisk.PlanCrashAt(1);
    storage.reset();
    mDisk.Restart();
  }

  test::CrashDisk mDisk;
  Bytes mOldVolume;
  bool mSwapped = false;
};

TEST_F(RollbackTest, RestoresLengthAndPages) {
  Interrupted();
  ASSERT_NE(mDisk.Bytes("db.zdb"), mOldVolume);
  std::unique_ptr<DbStorage> storage = Storage();
  bool rolled = false;
  storage->Open(true, &rolled);
  EXPECT_TRUE(rolled);
  storage->Close();
  Bytes volume = mDisk.Bytes("db.zdb");
  // Only the header page may differ: closing rewrites nothing else.
  ASSERT_EQ(volume.size(), mOldVolume.size());
  EXPECT_TRUE(std::equal(volume.begin() + 4096, volume.end(), mOldVolume.begin() + 4096));
}

// A database of four files whose records, BLOBs and indexes each change and
// grow in one transaction cut off before its commit.
class FourFilesRollbackTest : public ::testing::Test {
 protected:
  static constexpr char const* kNames[] = {"db.zdb", "db.dat", "db.blb", "db.ind"};
  static constexpr uint16_t kSlots[] = {1, 2, 3};

  FourFilesRollbackTest() { test::UseKernelStrings(); }
  std::unique_ptr<DbStorage> Storage() {
    auto storage = std::make_unique<DbStorage>(
        "db.zdb", kDsc_Dat_Blb_Ind, DbStorage::kOnDisk,
        [this](std::string const& path) { return smart_ptr<I_File>(new test::CrashFile(mDisk, path)); });
    storage->put_SegmentSize(4096);
    return storage;
  }
  void Interrupted() {
    {
      std::unique_ptr<DbStorage> storage = Storage();
      storage->Create(true);
      for (uint16_t slot : kSlots) {
        smart_ptr<I_File> file = storage->get_Volume(slot)->CreateEmbeddedFile(5);
        file->Create();
        Bytes const old = Page(static_cast<uint8_t>(0x10 + slot));
        file->Write(old.data(), 0, 4096);
        file->Write(old.data(), 4096, 4096);
        file->Close();
      }
      storage->Close();
    }
    for (char const* name : kNames) mBefore.push_back(mDisk.Bytes(name));
    std::unique_ptr<DbStorage> storage = Storage();
    storage->Open(true);
    Bytes const fresh = Page(0x22);
    for (uint16_t slot : kSlots) {
      smart_ptr<I_File> file = storage->get_Volume(slot)->CreateEmbeddedFile(5);
      file->Open();
      file->Write(fresh.data(), 0, 4096);
      file->Write(fresh.data(), 4 * 4096, 4096);
      file->Close();
    }
    for (VolumeOnFile* volume : storage->DistinctVolumes())
      if (volume) volume->get_File()->Flush();
    ASSERT_NE(mDisk.Bytes("db.ind"), mBefore[3]) << "the transaction reached the index file";
    // Power is lost before the commit: nothing written from here on stays.
    mDisk.PlanCrashAt(1);
    storage.reset();
    mDisk.Restart();
  }

  test::CrashDisk mDisk;
  std::vector<Bytes> mBefore;
};

// Every file comes back, the index file too, so that indexes and records
// match again without a rebuild.
TEST_F(FourFilesRollbackTest, RestoresEveryVolume) {
  Interrupted();
  std::unique_ptr<DbStorage> storage = Storage();
  bool rolled = false;
  storage->Open(true, &rolled);
  EXPECT_TRUE(rolled);
  storage->Close();
  for (size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i]);
    Bytes const& volume = mDisk.Bytes(kNames[i]);
    // Only the header page may differ: closing rewrites nothing else.
    ASSERT_EQ(volume.size(), mBefore[i].size()) << "the volume's growth is undone";
    EXPECT_TRUE(std::equal(volume.begin() + 4096, volume.end(), mBefore[i].begin() + 4096));
  }
}

// An index file lost after the crash is made anew and empty; the journal's
// old pages for it are not written into it, which would leave a volume of
// holes, while the other files are rolled back.
TEST_F(FourFilesRollbackTest, LostIndexFileStaysEmpty) {
  Interrupted();
  mDisk.Live("db.ind") = {};
  std::unique_ptr<DbStorage> storage = Storage();
  bool rolled = false;
  storage->Open(true, &rolled);
  EXPECT_TRUE(rolled);
  VolumeOnFile* indexes = storage->get_Volume(3);
  EXPECT_TRUE(indexes->Diagnose(nullptr, kVerbose_None));
  EXPECT_FALSE(indexes->CreateEmbeddedFile(5)->get_Exists());
  smart_ptr<I_File> records = storage->get_Volume(1)->CreateEmbeddedFile(5);
  records->Open();
  Bytes first(4096);
  records->Read(first.data(), 0, 4096);
  EXPECT_EQ(first, Page(0x11));
  EXPECT_EQ(records->get_Length(), 2 * 4096u);
  records->Close();
  storage->Close();
}

TEST_F(RollbackTest, JournalCutMidRecordNeverOpensAHalfRestoredDatabase) {
  Interrupted();
  Bytes& journal = mDisk.Bytes("db.zdb_journal");
  ASSERT_GT(journal.size(), 3 * 4096u);
  journal.resize(journal.size() - 100);
  Bytes const kept = journal;
  std::unique_ptr<DbStorage> storage = Storage();
  try {
    bool rolled = false;
    storage->Open(true, &rolled);
    EXPECT_TRUE(rolled);
    EXPECT_TRUE(storage->get_Volume(0)->Diagnose(nullptr, kVerbose_None));
    smart_ptr<I_File> file = storage->get_Volume(1)->CreateEmbeddedFile(5);
    file->Open();
    Bytes first(4096);
    file->Read(first.data(), 0, 4096);
    EXPECT_EQ(first, Page(0x11)) << "the whole records before the cut are rolled back";
    file->Close();
    storage->Close();
  } catch (xException const& error) {
    // The records lost behind the cut protected pages that were written: the
    // database stays closed and the journal stays for a later try.
    EXPECT_EQ(mDisk.Bytes("db.zdb_journal"), kept) << error.what();
  }
}

TEST_F(RollbackTest, DamagedHeaderInFrontOfRecordsRefusesToOpen) {
  Interrupted();
  Bytes& journal = mDisk.Bytes("db.zdb_journal");
  journal[0] = 'X';
  Bytes const kept = journal;
  Bytes const volume = mDisk.Bytes("db.zdb");
  std::unique_ptr<DbStorage> storage = Storage();
  EXPECT_THROW(storage->Open(true), xOSFileError);
  EXPECT_EQ(mDisk.Bytes("db.zdb_journal"), kept) << "the journal stays for another try";
  EXPECT_EQ(mDisk.Bytes("db.zdb"), volume) << "nothing was written over the volume";
}

// Read only, the same journal is refused as the writable open refuses it:
// the volumes would show the change half done, and a session made writable
// would begin its journal over the records.
TEST_F(RollbackTest, DamagedHeaderInFrontOfRecordsRefusesAReadOnlyOpen) {
  Interrupted();
  Bytes& journal = mDisk.Bytes("db.zdb_journal");
  journal[0] = 'X';
  Bytes const kept = journal;
  Bytes const volume = mDisk.Bytes("db.zdb");
  std::unique_ptr<DbStorage> storage = Storage();
  storage->put_IsReadOnly(true);
  try {
    storage->Open(true);
    ADD_FAILURE() << "a read-only open read the volumes behind a damaged journal";
    storage->Close();
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_ZARQUINE_DATABASE) << error.what();
  }
  EXPECT_EQ(mDisk.Bytes("db.zdb_journal"), kept) << "the journal stays for another try";
  EXPECT_EQ(mDisk.Bytes("db.zdb"), volume) << "nothing was written over the volume";
}

// Volumes that cannot be read before their journal puts them back (a
// rollback stopped half way) are played back by a writable open only: a
// read-only one writes nothing and is refused as over any interrupted change.
TEST_F(RollbackTest, UnreadableVolumesAreNotPlayedBackByAReadOnlyOpen) {
  Interrupted();
  // Every page the journal holds is lost, as a rollback stopped before
  // writing them back would leave them (the file table and map among them).
  Bytes const journal = mDisk.Bytes("db.zdb_journal");
  Bytes& volume = mDisk.Bytes("db.zdb");
  size_t images = 0;
  for (size_t at = kJournalPageSize + 36; at + 24 <= 2 * kJournalPageSize; at += 24) {
    if (journal[at + 1] != JournalRecord::kPageImage) continue;
    uint64_t const offset = LoadOrdered<uint64_t>(journal.data() + at + 8, mSwapped);
    ASSERT_LE(offset + kJournalPageSize, volume.size());
    std::fill_n(volume.begin() + static_cast<std::ptrdiff_t>(offset), kJournalPageSize, uint8_t{0});
    ++images;
  }
  ASSERT_GT(images, 0u);
  Bytes const damaged = volume;
  std::unique_ptr<DbStorage> reader = Storage();
  reader->put_IsReadOnly(true);
  try {
    reader->Open(true);
    ADD_FAILURE() << "a read-only open read volumes its journal was to put back";
    reader->Close();
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_READ_ONLY) << error.what();
  }
  reader.reset();
  EXPECT_EQ(mDisk.Bytes("db.zdb"), damaged) << "a read-only open wrote the volume";
  EXPECT_EQ(mDisk.Bytes("db.zdb_journal"), journal) << "a read-only open wrote the journal";

  std::unique_ptr<DbStorage> writer = Storage();
  bool rolled = false;
  writer->Open(true, &rolled);
  EXPECT_TRUE(rolled);
  writer->Close();
  Bytes const restored = mDisk.Bytes("db.zdb");
  ASSERT_EQ(restored.size(), mOldVolume.size());
  EXPECT_TRUE(std::equal(restored.begin() + 4096, restored.end(), mOldVolume.begin() + 4096));
}

// A record that checks in every field a crash can leave half written, but
// names a page no volume holds: damage from outside, refused before any
// page is written.
struct RecordDamage {
  char const* mName;
  // Changes the first record (24 bytes) of a journal whose volume file is
  // `volumeLength` bytes long.
  void (*mApply)(uint8_t* record, uint64_t volumeLength, bool swapped);
};

void PrintTo(RecordDamage const& damage, std::ostream* out) {
  *out << damage.mName;
}

RecordDamage const kRecordDamages[] = {
    {"OffsetFarPastVolume",
     [](uint8_t* record, uint64_t, bool swapped) { StoreOrdered(record + 8, uint64_t{1} << 40, swapped); }},
    {"OffsetPagesPastVolume",
     [](uint8_t* record, uint64_t length, bool swapped) {
       StoreOrdered(record + 8, (length / kJournalPageSize + 16) * kJournalPageSize, swapped);
     }},
    {"OffsetAtVolumeEnd",
     [](uint8_t* record, uint64_t length, bool swapped) {
       StoreOrdered(record + 8, (length + kJournalPageSize - 1) / kJournalPageSize * kJournalPageSize,
                    swapped);
     }},
    {"UnknownVolume",
     [](uint8_t* record, uint64_t, bool swapped) { StoreOrdered(record + 6, uint16_t{9}, swapped); }},
};

class DamagedRecordTest : public RollbackTest,
                          public ::testing::WithParamInterface<std::tuple<bool, RecordDamage>> {};

TEST_P(DamagedRecordTest, RefusesToOpenAndWritesNothing) {
  auto const& [swapped, damage] = GetParam();
  mSwapped = swapped;
  Interrupted();
  Bytes const volume = mDisk.Bytes("db.zdb");
  Bytes& journal = mDisk.Bytes("db.zdb_journal");
  ASSERT_GT(journal.size(), 2u * kJournalPageSize) << "the interrupted change left records";
  uint8_t* record = journal.data() + kJournalPageSize + 36;
  ASSERT_EQ(record[1], JournalRecord::kPageImage);
  damage.mApply(record, volume.size(), swapped);
  // Sealed anew, the service page checks: only the record's own fields tell.
  StoreOrdered(journal.data() + kJournalPageSize + 32, CRC32(record, kJournalPageSize - 36), swapped);
  Bytes const kept = journal;
  std::unique_ptr<DbStorage> storage = Storage();
  try {
    storage->Open(true);
    ADD_FAILURE() << "the database opened over a damaged journal";
    storage->Close();
  } catch (xOSFileError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE_NOT_ZARQUINE_DATABASE) << error.what();
  }
  EXPECT_EQ(mDisk.Bytes("db.zdb_journal"), kept) << "the journal stays for a user to look at";
  EXPECT_EQ(mDisk.Bytes("db.zdb"), volume) << "nothing was written over the volume";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DamagedRecordTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kRecordDamages)),
                         [](auto const& row) {
                           return std::string(std::get<0>(row.param) ? "Swapped_" : "Native_") +
                                  std::get<1>(row.param).mName;
                         });

TEST_F(RollbackTest, ReadOnlyVolumeGetsNoJournal) {
  std::unique_ptr<DbStorage> storage = Storage();
  storage->Create(false);
  storage->get_Volume(0)->put_IsReadOnly(true);
  EXPECT_EQ(OpenJournal(*storage), nullptr);
  storage->get_Volume(0)->put_IsReadOnly(false);
  storage->Close();
}

TEST_F(RollbackTest, InMemoryDatabaseGetsNoJournal) {
  DbStorage storage("memory.zdb", kDscDatBlbInd, DbStorage::kInMemory);
  storage.put_SegmentSize(4096);
  storage.Create(true);
  EXPECT_FALSE(storage.get_IsJournaled());
  storage.Close();
}

}  // namespace
}  // namespace tqr
