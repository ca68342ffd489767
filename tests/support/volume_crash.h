// Test support: one data file in a journaled volume on a CrashDisk, the
// file's bytes before and after a transaction, and the check a crash sweep
// makes after each crash: the journal rolled back, a sound segment map, and
// the file as it was or as the transaction left it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/crash_disk.h"
#include "support/crash_rollback.h"
#include "zkernel/storage/cache/cache.h"
#include "zkernel/storage/journal/rollback_journal.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::test {

// A volume opened with a transaction's journal (the disk's "journal")
// begun and handed to it. The journal comes first: it outlives the volume,
// as the storage's does, also when a crash unwinds the run.
struct JournaledVolume {
  smart_ptr<RollbackJournal> journal;
  smart_ptr<VolumeOnFile> volume;
};

inline JournaledVolume OpenJournaled(CrashDisk& disk, smart_ptr<VolumeOnFile> volume, bool swapped) {
  JournaledVolume run{
      new RollbackJournal(smart_ptr<I_File>(new CrashFile(disk, "journal")), "journal", swapped),
      std::move(volume)};
  run.volume->Open();
  run.journal->Begin();
  run.volume->put_Journal(run.journal.get());
  return run;
}

// The commit: the volume on the disk, then the journal emptied and thrown
// out; the volume is closed.
inline void CommitAndClose(RollbackJournal& journal, VolumeOnFile& volume) {
  volume.Flush();
  journal.Reset();
  journal.Close();
  volume.put_Journal(nullptr);
  journal.ThrowOut();
  volume.Close();
}

class VolumeCrash {
 public:
  // `mapCachePages`: the map cache's pages; one makes it write a changed map
  // page back whenever another one is needed.
  VolumeCrash(uint64_t dataName, uint32_t segment, bool swapped, uint32_t mapCachePages = 9)
      : mDataName(dataName),
        mSegment(segment),
        mSwapped(swapped),
        mMapCache((mapCachePages - 1) * kCachePageSize, kCachePageSize, Cache::kMapCache) {}

  smart_ptr<VolumeOnFile> MakeVolume() {
    smart_ptr<I_File> file(new CrashFile(mDisk, "volume"));
    smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, file, &mDataCache, &mTableCache, &mMapCache));
    volume->put_SegmentSize(mSegment);
    volume->put_SwappedByteOrder(mSwapped);
    return volume;
  }

  // A volume whose data file holds `before`, kept as the state every crash
  // of the sweep starts from.
  void WriteBase(std::vector<uint8_t> before) {
    mBefore = std::move(before);
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Create();
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(mDataName);
    file->Create();
    file->Write(mBefore.data(), 0, static_cast<uint32_t>(mBefore.size()));
    file->Close();
    volume->Close();
    mDisk.Restart();
    mBase = mDisk.Durable();
    mAfter = mBefore;
  }

  // The volume opened with a journal begun; the journal outlives the
  // volume, as the storage's does.
  struct Run {
    smart_ptr<RollbackJournal> journal;
    smart_ptr<VolumeOnFile> volume;
    smart_ptr<I_File> file;
  };
  Run Begin() {
    Run run;
    JournaledVolume opened = OpenJournaled(mDisk, MakeVolume(), mSwapped);
    run.journal = opened.journal;
    run.volume = opened.volume;
    run.file = run.volume->CreateEmbeddedFile(mDataName);
    return run;
  }

  // The commit: the volume on the disk, then the journal emptied.
  static void Commit(Run& run) { CommitAndClose(*run.journal, *run.volume); }

  // "before", "after", or what is wrong after the crash at that write.
  std::string Check(uint64_t crashAt) {
    std::string const where = "crash at write " + std::to_string(crashAt) + ": ";
    try {
      return CheckVolume(where);
    } catch (xException const& error) {
      return where + "does not read back: " + error.what() + " (" + std::to_string(error.get_ErrorCode()) +
             ")";
    }
  }

 private:
  std::string CheckVolume(std::string const& where) {
    std::string const problem = RollBackCrashJournal(mDisk, mSwapped, true).mProblem;
    if (!problem.empty()) return where + problem;
    smart_ptr<VolumeOnFile> volume = MakeVolume();
    volume->Open();
    if (!volume->Diagnose(nullptr, kVerbose_None)) return where + "segment map check failed";
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(mDataName);
    file->Open();
    std::vector<uint8_t> data(static_cast<size_t>(file->get_Length()));
    file->Read(data.data(), 0, static_cast<uint32_t>(data.size()));
    file->Close();
    volume->Close();
    if (data == mBefore) return "before";
    if (data == mAfter) return "after";
    return where + "data is neither the old nor the new state (length " + std::to_string(data.size()) + ")";
  }

 public:
  CrashDisk mDisk;
  CrashDisk::Images mBase;
  std::vector<uint8_t> mBefore;
  std::vector<uint8_t> mAfter;

 private:
  uint64_t mDataName;
  uint32_t mSegment;
  bool mSwapped;
  Cache mDataCache{64 * kCachePageSize, kCachePageSize, Cache::kDataCache};
  Cache mTableCache{4 * kCachePageSize, kCachePageSize, Cache::kTableCache};
  Cache mMapCache;
};

}  // namespace tqr::test
