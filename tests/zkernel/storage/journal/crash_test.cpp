// Transactions against files that lose every write not yet synced: a crash
// after each write in turn, a reopen, and the data as it was before the
// transaction or as it is after it, with a sound segment map and header.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_sweep.h"
#include "support/error_of.h"
#include "support/kernel_strings.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

constexpr uint64_t kDataName = 0x1234;
constexpr uint64_t kOtherName = 0x5678;
constexpr uint64_t kThrownOutName = 0x9000;

struct Scenario {
  char const* mName;
  DbMode mMode;
  bool mSwapped;
  // Segments of the data file before the transaction, and the pages the
  // transaction writes (page index, fill byte); pages past the end grow it.
  uint32_t mSegmentsBefore;
  std::vector<std::pair<uint32_t, uint8_t>> mWrites;
  // Whether the transaction also creates a second file.
  bool mCreatesFile;
  // Whether the data file is written through the page cache.
  bool mCached = false;
  // The slot of the data file's volume.
  uint16_t mSlot = 1;
  // The cached pages are still dirty when the commit starts: the commit
  // journals them, syncs the journal once and then writes them.
  bool mLeftToTheCommit = false;
  // The files it makes when it makes any, named from kOtherName on.
  uint32_t mNewFiles = 1;
  // Files made before it, named from kThrownOutName on, the first with a
  // page of data, that it throws out, the last made first.
  uint32_t mThrownOut = 0;
};

void PrintTo(Scenario const& scenario, std::ostream* out) {
  *out << scenario.mName;
}

std::vector<uint8_t> Pattern(uint64_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 12));
  return bytes;
}

class CrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  CrashTest() { test::UseKernelStrings(); }

  DbStorage::FileFactory Factory() {
    return [this](std::string const& path) { return smart_ptr<I_File>(new test::CrashFile(mDisk, path)); };
  }

  std::unique_ptr<DbStorage> MakeStorage() {
    auto storage = std::make_unique<DbStorage>("crash.zdb", GetParam().mMode, DbStorage::kOnDisk, Factory(),
                                               GetParam().mCached ? &mCache : nullptr);
    storage->put_SegmentSize(4096);
    storage->put_SwappedByteOrder(GetParam().mSwapped);
    return storage;
  }

  // The committed state before the transaction.
  void Prepare() {
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Create(true);
    smart_ptr<I_File> file = storage->get_Volume(GetParam().mSlot)->CreateEmbeddedFile(kDataName);
    file->Create();
    mBefore = Pattern(uint64_t{GetParam().mSegmentsBefore} * 4096, 1);
    file->Write(mBefore.data(), 0, static_cast<uint32_t>(mBefore.size()));
    file->Close();
    for (uint32_t n = 0; n < GetParam().mThrownOut; ++n) {
      smart_ptr<I_File> doomed = storage->get_Volume(2)->CreateEmbeddedFile(kThrownOutName + n);
      doomed->Create();
      if (n == 0) doomed->Write(mBefore.data(), 0, 4096);
      doomed->Close();
    }
    storage->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
    mAfter = mBefore;
    for (auto const& [page, fill] : GetParam().mWrites) {
      if (mAfter.size() < (page + 1) * 4096u) mAfter.resize((page + 1) * 4096u, 0);
      std::fill_n(mAfter.begin() + page * 4096, 4096, fill);
    }
  }

  // The transaction; a crash inside it only loses writes, so it runs on.
  void Transaction() {
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    smart_ptr<I_File> file = storage->get_Volume(GetParam().mSlot)->CreateEmbeddedFile(kDataName);
    file->Open();
    std::vector<uint8_t> page(4096);
    smart_ptr<I_FileIterator> iterator = GetParam().mCached ? MakeNewFileIterator(1, file) : nullptr;
    for (auto const& [index, fill] : GetParam().mWrites) {
      std::fill(page.begin(), page.end(), fill);
      if (iterator) {
        iterator->put_Position(uint64_t{index} * 4096);
        iterator->Write(page.data(), 4096);
      } else {
        file->Write(page.data(), uint64_t{index} * 4096, 4096);
      }
    }
    if (iterator && !GetParam().mLeftToTheCommit) {
      iterator->Flush();
      iterator->ReleasePage();
      iterator = nullptr;
    }
    CreateOtherFile(*storage, page);
    if (GetParam().mLeftToTheCommit) {
      iterator->ReleasePage();
      storage->Flush();
      iterator = nullptr;
      file->Close();
    } else {
      file->Close();
      storage->Flush();
    }
    storage->Close();
  }

  // The files a scenario throws out, and the other files of one that makes
  // them, the first with a page of data, the others empty.
  void CreateOtherFile(DbStorage& storage, std::vector<uint8_t> const& page) {
    for (uint32_t n = GetParam().mThrownOut; n-- > 0;)
      storage.get_Volume(2)->CreateEmbeddedFile(kThrownOutName + n)->ThrowOut();
    if (!GetParam().mCreatesFile) return;
    for (uint32_t n = 0; n < GetParam().mNewFiles; ++n) {
      smart_ptr<I_File> other = storage.get_Volume(2)->CreateEmbeddedFile(kOtherName + n);
      other->Create();
      if (n == 0) other->Write(page.data(), 0, 4096);
      other->Close();
    }
  }

  // Reopens after the crash and says what state the data is in.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    if (storage->Header().get_Mode() != GetParam().mMode) return where + "database header lost its mode";
    for (VolumeOnFile* volume : storage->DistinctVolumes())
      if (volume && !volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    smart_ptr<I_File> file = storage->get_Volume(GetParam().mSlot)->CreateEmbeddedFile(kDataName);
    file->Open();
    std::vector<uint8_t> data(static_cast<size_t>(file->get_Length()));
    file->Read(data.data(), 0, static_cast<uint32_t>(data.size()));
    file->Close();
    uint32_t made = 0;
    for (uint32_t n = 0; n < GetParam().mNewFiles; ++n)
      if (storage->get_Volume(2)->CreateEmbeddedFile(kOtherName + n)->get_Exists()) ++made;
    uint32_t kept = 0;
    for (uint32_t n = 0; n < GetParam().mThrownOut; ++n)
      if (storage->get_Volume(2)->CreateEmbeddedFile(kThrownOutName + n)->get_Exists()) ++kept;
    storage->Close();
    if (made != 0 && made != GetParam().mNewFiles)
      return where + std::to_string(made) + " of the " + std::to_string(GetParam().mNewFiles) + " new files";
    if (kept != 0 && kept != GetParam().mThrownOut)
      return where + std::to_string(kept) + " of the " + std::to_string(GetParam().mThrownOut) +
             " files thrown out are still there";
    bool const otherExists = made != 0;
    bool const thrownOut = kept == 0;
    if (data == mBefore && !otherExists && (!thrownOut || GetParam().mThrownOut == 0)) return "before";
    if (!thrownOut) return where + "the files thrown out are still there with the new data";
    if (data == mAfter && (otherExists || !GetParam().mCreatesFile)) return "after";
    if (!mBetween.empty() && data == mBetween && (otherExists || !GetParam().mCreatesFile)) return "between";
    return where + "data is neither the old nor the new state (length " + std::to_string(data.size()) + ")";
  }

  // The transaction's writes, then its abandonment in place of the commit,
  // a write failing on the way at `failAt` (0 for none). Answers whether
  // the abandonment failed.
  bool Abandoned(uint64_t failAt) {
    mDisk.Load(mBase);
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    mDisk.PlanFailureAt(failAt);
    // The file stays open through the abandonment, its pages in the cache.
    smart_ptr<I_File> file = storage->get_Volume(GetParam().mSlot)->CreateEmbeddedFile(kDataName);
    test::ErrorOf([&] {
      file->Open();
      std::vector<uint8_t> page(4096);
      smart_ptr<I_FileIterator> iterator = GetParam().mCached ? MakeNewFileIterator(1, file) : nullptr;
      for (auto const& [index, fill] : GetParam().mWrites) {
        std::fill(page.begin(), page.end(), fill);
        if (iterator) {
          iterator->put_Position(uint64_t{index} * 4096);
          iterator->Write(page.data(), 4096);
          iterator->ReleasePage();
        } else {
          file->Write(page.data(), uint64_t{index} * 4096, 4096);
        }
      }
      CreateOtherFile(*storage, page);
    });
    bool const failed = test::ErrorOf([&] { storage->Abandon({}); }) != 0;
    EXPECT_FALSE(storage->get_IsOpen());
    file = nullptr;
    return failed;
  }

  // The transaction's writes straight to the data file, and the other
  // file it makes, on an open storage; answers the data file, still open.
  smart_ptr<I_File> WriteTheTransaction(DbStorage& storage) {
    smart_ptr<I_File> file = storage.get_Volume(GetParam().mSlot)->CreateEmbeddedFile(kDataName);
    file->Open();
    std::vector<uint8_t> page(4096);
    for (auto const& [index, fill] : GetParam().mWrites) {
      std::fill(page.begin(), page.end(), fill);
      file->Write(page.data(), uint64_t{index} * 4096, 4096);
    }
    CreateOtherFile(storage, page);
    return file;
  }

  // The transaction's writes and its commit, a write of the commit failing
  // at `failAt` (0 for none); after a failed commit, another page of the
  // data file is written, which journals the page it overwrites, and the
  // transaction is abandoned, or with `powerLossAfter` the power fails; the
  // write `thenFailsAfter` writes after the failed one fails too (0: none).
  // Answers the writes the commit attempted, whether it failed and whether
  // the storage then refused commits.
  struct CommitOutcome {
    uint64_t mWrites;
    bool mFailed;
    bool mRefused;
  };
  CommitOutcome CommitFailingAt(uint64_t failAt, bool powerLossAfter = false, uint64_t thenFailsAfter = 0) {
    mDisk.Load(mBase);
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    smart_ptr<I_File> file = WriteTheTransaction(*storage);
    std::vector<uint8_t> page(4096);
    mDisk.PlanFailuresAt(failAt, thenFailsAfter);
    bool const failed = test::ErrorOf([&] { storage->Flush(); }) != 0;
    uint64_t const attempts = mDisk.get_Attempts();
    mDisk.PlanFailureAt(0);
    if (!failed) {
      file->Close();
      storage->Close();
      return {attempts, false, false};
    }
    bool const refused = storage->get_RefusesCommits();
    if (powerLossAfter) {
      // Nothing written from here on reaches the disk.
      mDisk.PlanCrashAt(1);
      test::ErrorOf([&] {
        file->Close();
        storage->Close();
      });
      return {attempts, true, refused};
    }
    std::fill(page.begin(), page.end(), uint8_t{0xEE});
    file->Write(page.data(), 0, 4096);
    storage->Abandon({});
    file = nullptr;
    return {attempts, true, refused};
  }

  // The first file whose presence or bytes differ from before the
  // transaction, or "".
  std::string Difference() const { return test::FirstDifference(mBase, mDisk.LiveImages()); }

  // Runs `transaction()` once from the state before it and answers the
  // states a crash at each of its writes may leave, with `reordering` those
  // too of a disk that keeps a later unsynced write and loses an earlier one.
  test::CrashReplay ReplayOf(std::function<void()> const& transaction, bool reordering) {
    mDisk.Load(mBase);
    mDisk.PlanCrashAt(0);
    transaction();
    test::CrashReplay replay(mDisk.get_History(), reordering);
    mDisk.Restart();
    return replay;
  }
  void SweepTwoCommits(bool reordering);

  test::CrashDisk mDisk;
  Cache mCache{256 * 4096, 4096, Cache::kDataCache};
  test::CrashDisk::Images mBase;
  std::vector<uint8_t> mBefore;
  std::vector<uint8_t> mAfter;
  // The state between two commits of one transaction's sweep, or none.
  std::vector<uint8_t> mBetween;
};

TEST_P(CrashTest, EveryWriteLeavesTheOldOrTheNewState) {
  Prepare();
  test::ExpectEveryCrashLeavesOldOrNewState(
      mDisk, mBase, [this] { Transaction(); }, [this](uint64_t k) { return Check(k); });
}

// Two commits in one session, the second over the journal the first one's
// reset emptied: a crash at any write of either, each way a disk may keep the
// writes not yet synced, leaves the data as before, after the first commit
// or after the second, and never plays the first commit's records back
// over the second.
void CrashTest::SweepTwoCommits(bool reordering) {
  Prepare();
  // The second commit rewrites one page, so that its journal is shorter
  // than the first one's.
  mBetween = mAfter;
  std::fill_n(mAfter.begin(), 4096, uint8_t{0x5A});
  // The writes after which each commit is on the disk: a crash past them
  // must not lose it.
  uint64_t firstDone = 0;
  uint64_t secondDone = 0;
  auto commits = [&] {
    std::unique_ptr<DbStorage> storage = MakeStorage();
    storage->Open(true);
    smart_ptr<I_File> file = WriteTheTransaction(*storage);
    std::vector<uint8_t> page(4096);
    storage->Flush();
    firstDone = mDisk.get_WriteCount();
    std::fill(page.begin(), page.end(), uint8_t{0x5A});
    file->Write(page.data(), 0, 4096);
    storage->Flush();
    secondDone = mDisk.get_WriteCount();
    file->Close();
    storage->Close();
  };
  test::CrashReplay replay = ReplayOf(commits, reordering);
  EXPECT_EQ(Check(0), "after");
  std::vector<uint64_t> crashes(replay.get_WriteCount());
  for (uint64_t k = 1; k <= crashes.size(); ++k) crashes[k - 1] = k;
  std::set<std::string> seen;
  bool failed = false;
  test::ForEachCrashState(mDisk, replay, crashes, [&](uint64_t k, std::string const& variant) {
    if (failed) return;
    std::string const found = Check(k);
    failed = !(found == "after" || (found == "between" && k <= secondDone) ||
               (found == "before" && k <= firstDone));
    EXPECT_FALSE(failed) << "crash at write " << k << ", " << variant << ": " << found;
    seen.insert(found);
  });
  EXPECT_EQ(seen, (std::set<std::string>{"before", "between", "after"}));
}

TEST_P(CrashTest, ASecondCommitOverAnEmptiedJournalLeavesACommittedState) {
  SweepTwoCommits(false);
}

// A disk may put down the writes since a sync in any order: a header of
// the next run kept without the cut before it, or a page of a write without
// the pages before it, still leaves a committed state.
// The sweeps under a disk that reorders its unsynced writes take the
// scenarios of few files: the many-file ones write in the same order but for
// the file table, which the sweeps above cover, and take a minute each here.
class ReorderingCrashTest : public CrashTest {};

TEST_P(ReorderingCrashTest, ADiskThatReordersUnsyncedWritesLeavesTheOldOrTheNewState) {
  Prepare();
  test::CrashReplay replay = ReplayOf([this] { Transaction(); }, true);
  EXPECT_EQ(Check(0), "after");
  std::vector<uint64_t> crashes(replay.get_WriteCount());
  for (uint64_t k = 1; k <= crashes.size(); ++k) crashes[k - 1] = k;
  bool failed = false;
  test::ForEachCrashState(mDisk, replay, crashes, [&](uint64_t k, std::string const& variant) {
    if (failed) return;
    std::string const found = Check(k);
    failed = found != "before" && found != "after";
    EXPECT_FALSE(failed) << "crash at write " << k << ", " << variant << ": " << found;
  });
}

TEST_P(ReorderingCrashTest, ADiskThatReordersUnsyncedWritesLeavesACommittedStateOverTwoCommits) {
  SweepTwoCommits(true);
}

// A transaction abandoned in process leaves the files byte for byte as they
// were, whichever write of it fails; when a write of the rollback itself
// fails, the journal stays and the next open brings the old state back.
TEST_P(CrashTest, AnAbandonedTransactionLeavesTheFilesAsTheyWere) {
  Prepare();
  ASSERT_FALSE(Abandoned(0));
  EXPECT_EQ(Difference(), "");
  uint64_t const writes = mDisk.get_Attempts();
  ASSERT_GT(writes, 2u);
  uint32_t rollbacksFailed = 0;
  for (uint64_t k = 1; k <= writes; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(writes));
    if (Abandoned(k)) {
      ++rollbacksFailed;
      EXPECT_TRUE(mDisk.Exists("crash.zdb_journal")) << "the journal of a failed rollback is gone";
    } else {
      EXPECT_EQ(Difference(), "");
    }
    mDisk.PlanFailureAt(0);
    EXPECT_EQ(Check(k), "before");
  }
  EXPECT_GT(rollbacksFailed, 0u) << "some failure must have hit the rollback";
}

// A commit that fails before its journal's empty header is synced (at a
// write of the journal, of the volumes, of that header once the volumes are
// synced, or of the journal's cut behind it) is no commit: the journal still
// protects every page it wrote, also from a change made after it, so that
// the transaction abandoned then leaves the data as before. A failed sync
// of the emptied journal, the commit's last write, is no commit either: a
// power loss right after it finds the data as before.
TEST_P(CrashTest, ACommitThatFailedIsAbandonedWholeAfterALaterChange) {
  if (GetParam().mCached) GTEST_SKIP() << "the data file is written through";
  Prepare();
  CommitOutcome const without = CommitFailingAt(0);
  ASSERT_FALSE(without.mFailed);
  ASSERT_GT(without.mWrites, 2u);
  for (uint64_t k = 1; k <= without.mWrites; ++k) {
    SCOPED_TRACE("failure at write " + std::to_string(k) + " of " + std::to_string(without.mWrites));
    bool const last = k == without.mWrites;
    CommitOutcome const outcome = CommitFailingAt(k, last);
    EXPECT_TRUE(outcome.mFailed);
    EXPECT_FALSE(outcome.mRefused);
    if (last) mDisk.Restart();
    EXPECT_EQ(Check(k), "before");
  }
}

// When the cut of the emptied journal fails and so does the header that
// counts its records, written back in its place, or that header's sync, no
// header on the disk is sure: the storage refuses commits, and the
// transaction abandoned then writes that header again and leaves the data
// as before, also under the change made since.
TEST_P(CrashTest, ACommitWhoseJournalCannotBeMadeWholeAgainRefusesCommits) {
  if (GetParam().mCached) GTEST_SKIP() << "the data file is written through";
  Prepare();
  CommitOutcome const without = CommitFailingAt(0);
  ASSERT_FALSE(without.mFailed);
  uint64_t const cut = without.mWrites - 1;
  for (uint64_t later : {1u, 2u}) {
    SCOPED_TRACE("failures at the cut and " + std::to_string(later) + " writes after");
    CommitOutcome const outcome = CommitFailingAt(cut, false, later);
    EXPECT_TRUE(outcome.mFailed);
    EXPECT_TRUE(outcome.mRefused);
    EXPECT_EQ(Check(cut), "before");
  }
}

std::vector<Scenario> const kScenarios = {
    Scenario{"ThreePagesOneVolume", kDscDatBlbInd, false, 4, {{0, 0xA1}, {2, 0xA2}, {3, 0xA3}}, false},
    Scenario{"ThreePagesSwapped", kDscDatBlbInd, true, 4, {{1, 0xB1}, {3, 0xB2}, {5, 0xB3}}, false},
    Scenario{"ThreeVolumesAndANewFile", kDsc_Dat_Blb_Ind, false, 3, {{0, 0xC1}, {1, 0xC2}, {4, 0xC3}}, true},
    // 507 data segments leave the first map segment three
    // free records: the transaction needs more and grows it.
    Scenario{"GrowsTheSegmentMap",
             kDscDatBlbInd,
             false,
             507,
             {{10, 0xD1}, {507, 0xD2}, {508, 0xD3}, {509, 0xD4}, {510, 0xD5}, {511, 0xD6}},
             false},
    Scenario{
        "ThreePagesThroughTheCache", kDscDatBlbInd, false, 4, {{0, 0xE1}, {2, 0xE2}, {6, 0xE3}}, false, true},
    Scenario{"ThreeVolumesThroughTheCache",
             kDsc_Dat_Blb_Ind,
             true,
             3,
             {{0, 0xF1}, {1, 0xF2}, {4, 0xF3}},
             true,
             true},
    // The index volume of four files is journaled like the others.
    Scenario{"IndexVolumeOfFourFiles",
             kDsc_Dat_Blb_Ind,
             false,
             3,
             {{0, 0x91}, {2, 0x92}, {5, 0x93}},
             true,
             true,
             3},
    // Pages past the old end of the file among them, whose volume bytes
    // the cache never held.
    Scenario{"DirtyPagesLeftToTheCommit",
             kDscDatBlbInd,
             false,
             4,
             {{0, 0x81}, {3, 0x82}, {5, 0x83}, {6, 0x84}},
             false,
             true,
             1,
             true},
    Scenario{"DirtyPagesOfThreeVolumesLeftToTheCommit",
             kDsc_Dat_Blb_Ind,
             true,
             3,
             {{1, 0x71}, {2, 0x72}, {4, 0x73}},
             true,
             true,
             1,
             true},
    // The new files' records fill more than the file table's first
    // segment, which the table cache holds until the commit.
    Scenario{"NewFilesGrowTheFileTable",
             kDsc_Dat_Blb_Ind,
             false,
             3,
             {{0, 0x61}, {2, 0x62}},
             true,
             true,
             1,
             true,
             200},
    // The files thrown out were made before, their records more than the
    // file table's first segment holds: the table shrinks with them while
    // the header's lower file count waits for the commit's write-back.
    // Written through and in the other byte order, so that failed
    // commits sweep it too.
    Scenario{"ThrownOutFilesShrinkTheFileTable",
             kDsc_Dat_Blb_Ind,
             true,
             3,
             {{1, 0x41}, {4, 0x42}},
             false,
             false,
             1,
             false,
             1,
             200}};

std::vector<Scenario> FewFileScenarios() {
  std::vector<Scenario> few;
  for (Scenario const& scenario : kScenarios)
    if (scenario.mNewFiles < 100 && scenario.mThrownOut < 100) few.push_back(scenario);
  return few;
}

std::string ScenarioName(::testing::TestParamInfo<Scenario> const& row) {
  return row.param.mName;
}

INSTANTIATE_TEST_SUITE_P(Transactions, CrashTest, ::testing::ValuesIn(kScenarios), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Transactions, ReorderingCrashTest, ::testing::ValuesIn(FewFileScenarios()),
                         ScenarioName);

}  // namespace
}  // namespace tqr
