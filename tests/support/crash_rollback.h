// Plays the journal of a crashed CrashDisk back onto its one volume file, as
// opening a database after a crash does, so that a crash sweep can then check
// what the volume holds.
#pragma once

#include <cstdint>
#include <string>

#include "support/crash_disk.h"
#include "zkernel/storage/journal/rollback_journal.h"

namespace tqr::test {

struct CrashRollback {
  // Empty when the journal was played back or had nothing to play back;
  // otherwise what was wrong with it.
  std::string mProblem;
  // Whether the journal held records that were played back, so that the
  // volume was rewritten (a header that still says active may count records
  // that a shortened file no longer holds).
  bool mRolledBack = false;
};

// Reads "journal" and writes "volume" of the disk. With `onlyVolumeOne` a
// record of any other volume is a problem.
inline CrashRollback RollBackCrashJournal(CrashDisk& disk, bool swapped, bool onlyVolumeOne = false) {
  CrashRollback result;
  RollbackJournal journal(smart_ptr<I_File>(new CrashFile(disk, "journal")), "journal", swapped);
  if (!journal.OpenForRollback()) {
    if (journal.get_HeaderDamaged()) result.mProblem = "journal header damaged";
    return result;
  }
  if (journal.get_HasContent()) {
    CrashFile volume(disk, "volume");
    volume.Open();
    for (JournalRecord const* record = journal.ReadNextRecord(); record; record = journal.ReadNextRecord()) {
      result.mRolledBack = true;
      if (onlyVolumeOne && record->mVolume != 1) {
        result.mProblem = "journal names volume " + std::to_string(record->mVolume);
        return result;
      }
      if (record->mKind == JournalRecord::kPageImage)
        volume.Write(record->mData, record->mVolumeOffset, kJournalPageSize);
      else
        volume.put_Length(record->mVolumeOffset, true);
    }
    // A journal caught before its sync may end at a record whose image did
    // not reach the disk, or reach it whole: no page such a record protects
    // was written yet, so the rollback ends there, as the database's does,
    // and the check of the volume decides.
    volume.Flush();
    volume.Close();
  }
  journal.Close();
  return result;
}

}  // namespace tqr::test
