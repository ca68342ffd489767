#include "zkernel/storage/journal/journal_attach.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_win.h"

namespace tqr {
namespace {

void Warn(char const* title, std::string const& text) {
  if (gWarningsMode.Get() != 0) LogWarning(title, text.c_str());
}

// Every lasting volume is journaled, the index volume too: an index page
// left as the change wrote it would not match the records rolled back
// beside it. Where the mode keeps several parts in one file, that volume is
// journaled once.
void SetJournal(DbStorage& storage, RollbackJournal* journal) {
  for (uint16_t slot = 0; slot < kJournaledVolumes; ++slot)
    if (VolumeOnFile* volume = storage.get_Volume(slot)) volume->put_Journal(journal);
}

smart_ptr<RollbackJournal> MakeJournal(DbStorage& storage) {
  VolumeOnFile* first = storage.get_Volume(0);
  DbStorage* owner = &storage;
  return smart_ptr<RollbackJournal>(
      new RollbackJournal(storage.MakeFile(storage.JournalPath()), storage.JournalName(),
                          first && first->get_NeedByteSwap(), [owner](uint16_t index) {
                            if (index >= kJournaledVolumes) return false;
                            for (uint16_t slot = 0; slot < kJournaledVolumes; ++slot)
                              if (VolumeOnFile* volume = owner->get_Volume(slot))
                                if (volume->get_Index() == index) return true;
                            return false;
                          }));
}

// Without volumes: a storage on disk whose journal may be written.
bool MayJournalFiles(DbStorage& storage) {
  return !storage.get_IsInMemory();
}

bool MayJournal(DbStorage& storage) {
  VolumeOnFile* first = storage.get_Volume(0);
  return !storage.get_IsInMemory() && first && !first->get_IsReadOnly();
}

// A read-only open cannot put back the pages an interrupted change left in
// the journal, and reading the volumes as they are would show that change
// half done: such a database opens only once it has been opened writable.
// Records in a journal another process writes are its change under way,
// not an interrupted one: the database is in use. The journal is only read,
// so that a writer beginning meanwhile finds it free.
void RefusePendingRollback(DbStorage& storage) {
  if (storage.get_IsInMemory() || !storage.get_Volume(0)) return;
  smart_ptr<RollbackJournal> journal = MakeJournal(storage);
  I_File* const file = journal->get_File();
  if (!file->get_Exists()) return;
  file->put_IsReadOnly(true);
  bool pending = false;
  bool damaged = false;
  try {
    bool const opened = journal->OpenForRollback(true);
    pending = opened && journal->get_HasContent() && journal->ReadNextRecord();
    // A header that does not check in front of records refuses the open as
    // it refuses a writable one: the records it hides may protect written
    // pages. One torn while written is read on, and the writable open
    // undoes its change.
    damaged = !opened && journal->get_HeaderDamaged();
  } catch (xException const&) {
    // A journal that cannot be read may hold records all the same.
    pending = true;
  }
  journal->Close();
  if (!pending && !damaged) return;
  if (auto const* disk = dynamic_cast<FileWin const*>(file); disk && disk->get_IsHeldForWriting())
    throw xOSFileError(ERR_OS_FILE_BUSY, storage.JournalPath().c_str());
  if (damaged)
    throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, storage.JournalPath().c_str(),
                       "rollback journal header is damaged");
  throw xOSFileError(ERR_OS_FILE_READ_ONLY, storage.JournalPath().c_str(),
                     "an interrupted change waits in the rollback journal; open the database writable once "
                     "to undo it");
}

// Reads the records a rollback would apply, writing nothing, and answers
// whether each names a page of a volume of the database (with
// `volumesKnown`, also whether the reading ended at a record of a volume the
// database lacks). `lengthOf` gives a volume file's length now, or none for
// a volume whose records are not applied. A page is journaled only while it lies before the length its
// volume had when the run began: that length is the one a length record
// keeps, and without one the volume never grew or shrank in the run (a cut
// is journaled, and synced, first). A record a crash cut short only loses
// bytes, so it never names a page further on or a volume that is not there.
bool RecordsLieInVolumes(RollbackJournal& journal, bool volumesKnown,
                         std::function<std::optional<uint64_t>(uint16_t index)> const& lengthOf) {
  std::array<uint64_t, kJournaledVolumes> end{};
  std::array<std::optional<uint64_t>, kJournaledVolumes> oldLength;
  for (JournalRecord const* record = journal.ReadNextRecord(); record; record = journal.ReadNextRecord()) {
    if (record->mKind == JournalRecord::kPageImage)
      end[record->mVolume] = std::max(end[record->mVolume], record->mVolumeOffset + 1);
    else if (!oldLength[record->mVolume])
      oldLength[record->mVolume] = record->mVolumeOffset;
  }
  bool fits = !volumesKnown || !journal.get_StoppedAtUnknownVolume();
  journal.RestartReading();
  for (uint16_t index = 0; index < kJournaledVolumes && fits; ++index) {
    if (end[index] == 0) continue;
    std::optional<uint64_t> const length = lengthOf(index);
    if (length) fits = end[index] <= oldLength[index].value_or(*length);
  }
  return fits;
}

[[noreturn]] void ThrowRecordOutsideVolumes(std::string const& path) {
  Warn("Rollback journal is damaged (restore is unavailable). ",
       path + ". A record names a page outside the database's volumes.");
  throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, path.c_str(),
                     "a record of the rollback journal names a page outside the database's volumes");
}

}  // namespace

void AttachJournal(smart_ptr<RollbackJournal>& journal, DbStorage& storage) {
  if (!journal) return;
  try {
    journal->Begin();
    SetJournal(storage, journal.get());
  } catch (xException const& error) {
    Warn("Unable to create rollback journal ",
         storage.JournalPath() + ". Error: " + std::to_string(error.get_ErrorCode()) + " " + error.what());
    journal = nullptr;
    if (error.get_ErrorCode() == ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS) throw;
  } catch (std::exception const&) {
    // Anything but the database's own errors leaves the database unjournaled.
    Warn("Unable to create rollback journal ", storage.JournalPath());
    journal = nullptr;
  }
}

smart_ptr<RollbackJournal> OpenJournal(DbStorage& storage) {
  if (!MayJournal(storage)) return nullptr;
  smart_ptr<RollbackJournal> journal = MakeJournal(storage);
  AttachJournal(journal, storage);
  return journal;
}

smart_ptr<RollbackJournal> OpenJournalAfterReading(DbStorage& storage) {
  if (!MayJournal(storage)) return nullptr;
  // Beginning cuts the journal: records an interrupted change of another
  // process left meanwhile must not go that way.
  RefusePendingRollback(storage);
  return OpenJournal(storage);
}

smart_ptr<RollbackJournal> BeginJournal(DbStorage& storage) {
  if (!MayJournal(storage)) return nullptr;
  smart_ptr<RollbackJournal> journal = MakeJournal(storage);
  journal->Begin();
  SetJournal(storage, journal.get());
  return journal;
}

bool RollbackFromJournal(RollbackJournal& journal, DbStorage& storage) {
  std::string const path = storage.JournalPath();
  if (!journal.OpenForRollback()) {
    // A header that does not check in front of records may hide pages that
    // were already overwritten: the database must not open over it.
    if (journal.get_HeaderDamaged()) {
      Warn("Rollback journal is damaged (restore is unavailable). ", path);
      throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, path.c_str(),
                         "rollback journal header is damaged");
    }
    return false;
  }
  bool rolled = false;
  bool fits = true;
  std::array<VolumeOnFile*, kJournaledVolumes> touched{};
  std::vector<std::pair<VolumeOnFile*, uint64_t>> lengths;
  auto volumeOf = [&storage](uint16_t index) -> VolumeOnFile* {
    for (uint16_t slot = 0; slot < kJournaledVolumes; ++slot)
      if (VolumeOnFile* candidate = storage.get_Volume(slot))
        if (candidate->get_Index() == index) return candidate;
    return nullptr;
  };
  try {
    if (journal.get_HasContent())
      fits = RecordsLieInVolumes(journal, true, [&](uint16_t index) -> std::optional<uint64_t> {
        VolumeOnFile* volume = volumeOf(index);
        if (!volume || storage.get_IsMadeAnew(volume)) return std::nullopt;
        return volume->get_File()->get_Length();
      });
    if (fits && journal.get_HasContent()) {
      // Records are applied up to the first one that does not check: every
      // page a later record would protect was never overwritten, because the
      // journal reaches the disk before the pages it protects.
      JournalRecord const* record = journal.ReadNextRecord();
      if (record) Warn("Rollback from journal is started. ", path);
      for (; record; record = journal.ReadNextRecord()) {
        VolumeOnFile* volume = volumeOf(record->mVolume);
        if (!volume)
          throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, path.c_str(), "journal names no volume");
        // Old pages written into an index file made anew would leave a
        // volume of holes; it stays empty, as a lost index file does.
        if (storage.get_IsMadeAnew(volume)) continue;
        touched[record->mVolume] = volume;
        rolled = true;
        if (record->mKind != JournalRecord::kPageImage) {
          lengths.emplace_back(volume, record->mVolumeOffset);
          continue;
        }
        std::lock_guard lock(volume->MainLock());
        if (volume->get_File()->Write(record->mData, record->mVolumeOffset, kJournalPageSize) !=
            kJournalPageSize)
          throw xOSFileError(ERR_OS_FILE_EOF, path.c_str());
      }
      // The volumes shrink back last: a rollback stopped half way then leaves
      // every volume at least as long as its header, old or new, says, so
      // that the next open reads the headers and plays the journal back.
      for (auto const& [volume, length] : lengths) {
        std::lock_guard lock(volume->MainLock());
        volume->get_File()->put_Length(length, true);
      }
      if (journal.get_StoppedAtDamage())
        Warn("Rollback journal is damaged (restore is unavailable). ",
             path + ". The rollback stopped at the first record that does not check.");
      // The volumes reach the disk before the journal may be begun anew.
      for (VolumeOnFile* volume : touched)
        if (volume) volume->get_File()->Flush();
      if (rolled) Warn("Rollback from journal is finished. ", path);
    }
  } catch (xException const& error) {
    Warn("Rollback from journal is FAILED. ",
         path + ". Error: " + std::to_string(error.get_ErrorCode()) + ", " + error.what());
    journal.Close();
    throw;
  }
  journal.Close();
  if (!fits) ThrowRecordOutsideVolumes(path);
  return rolled;
}

smart_ptr<RollbackJournal> OpenJournalWithRollback(DbStorage& storage, bool& rolledBack) {
  if (!MayJournal(storage)) {
    RefusePendingRollback(storage);
    return nullptr;
  }
  smart_ptr<RollbackJournal> journal = MakeJournal(storage);
  rolledBack = RollbackFromJournal(*journal, storage);
  // The temporary volume is made anew at every open and never journaled:
  // its pages may still sit in the cache, so it is not read back.
  if (rolledBack)
    for (VolumeOnFile* volume : storage.LastingVolumes())
      if (volume && volume->get_IsOpen()) volume->Reload();
  // A journal that ended at a damaged record, or was read past a header that
  // did not check, may have lost records that protected written pages: the
  // database opens only when it checks whole.
  if (rolledBack && (journal->get_StoppedAtDamage() || journal->get_HeaderDamaged()))
    for (VolumeOnFile* volume : storage.DistinctVolumes())
      if (volume && volume->get_Index() < kJournaledVolumes && !volume->Diagnose(nullptr, kVerbose_None))
        throw xOSFileError(
            ERR_OS_FILE_NOT_ZARQUINE_DATABASE, storage.JournalPath().c_str(),
            "the rollback journal is damaged and the database does not check after the rollback");
  AttachJournal(journal, storage);
  return journal;
}

void RollBackClosedVolumes(smart_ptr<RollbackJournal>& journal, DbStorage& storage) {
  if (!journal) return;
  SetJournal(storage, nullptr);
  smart_ptr<RollbackJournal> const held = std::move(journal);
  journal = nullptr;
  // Records still in memory protect no page on the disk: the journal
  // reaches the disk before every page it protects. Only the header that a
  // failed commit could not put back over its records is written first.
  if (held->get_EmptiedInDoubt()) {
    try {
      held->FlushIfNeeded();
    } catch (...) {
      // The journal stays for the next open, which plays back what the disk holds.
      held->Close();
      throw;
    }
  }
  held->Close();
  std::vector<I_File*> opened;
  auto closeFiles = [&opened] {
    for (I_File* file : opened) file->Close();
    opened.clear();
  };
  try {
    for (VolumeOnFile* volume : storage.LastingVolumes()) {
      if (!volume || storage.get_IsMadeAnew(volume)) continue;
      I_File* file = volume->get_File();
      if (file->get_IsOpen()) continue;
      file->Open();
      opened.push_back(file);
    }
    RollbackFromJournal(*held, storage);
    closeFiles();
  } catch (...) {
    // Closing writes nothing; the journal is left as it is on the disk.
    closeFiles();
    held->Close();
    throw;
  }
  held->ThrowOut();
}

bool PlayBackIntoFiles(DbStorage& storage, std::function<smart_ptr<I_File>(uint16_t index)> const& fileOf) {
  if (!MayJournalFiles(storage)) return false;
  // A reader writes nothing: the change waits for a writable open.
  if (!MayJournal(storage)) {
    RefusePendingRollback(storage);
    return false;
  }
  smart_ptr<RollbackJournal> journal = MakeJournal(storage);
  if (!journal->OpenForRollback() || !journal->get_HasContent()) {
    journal->Close();
    return false;
  }
  std::array<smart_ptr<I_File>, kJournaledVolumes> files;
  std::array<bool, kJournaledVolumes> missing{};
  std::vector<std::pair<I_File*, uint64_t>> lengths;
  bool wrote = false;
  auto closeAll = [&files] {
    for (smart_ptr<I_File> const& file : files)
      if (file && file->get_IsOpen()) file->Close();
  };
  try {
    // Every file a record names is opened first, so that its length is known.
    // The volumes a database has are not known before its files are read.
    bool const fits = RecordsLieInVolumes(*journal, false, [&](uint16_t index) -> std::optional<uint64_t> {
      if (missing[index]) return std::nullopt;
      if (!files[index]) {
        smart_ptr<I_File> file = fileOf(index);
        // A lost index file is made anew and empty by the open.
        if (!file || !file->get_Exists()) {
          missing[index] = true;
          return std::nullopt;
        }
        file->Open();
        files[index] = file;
      }
      return files[index]->get_Length();
    });
    if (!fits) ThrowRecordOutsideVolumes(storage.JournalPath());
    for (JournalRecord const* record = journal->ReadNextRecord(); record;
         record = journal->ReadNextRecord()) {
      uint16_t const index = record->mVolume;
      if (missing[index]) continue;
      if (!files[index]) {
        smart_ptr<I_File> file = fileOf(index);
        // A lost index file is made anew and empty by the open.
        if (!file || !file->get_Exists()) {
          missing[index] = true;
          continue;
        }
        file->Open();
        files[index] = file;
      }
      if (record->mKind != JournalRecord::kPageImage) {
        lengths.emplace_back(files[index].get(), record->mVolumeOffset);
        continue;
      }
      if (files[index]->Write(record->mData, record->mVolumeOffset, kJournalPageSize) != kJournalPageSize)
        throw xOSFileError(ERR_OS_FILE_EOF, storage.JournalPath().c_str());
      wrote = true;
    }
    for (auto const& [file, length] : lengths) file->put_Length(length, true);
    for (smart_ptr<I_File> const& file : files)
      if (file) file->Flush();
  } catch (...) {
    closeAll();
    journal->Close();
    throw;
  }
  closeAll();
  journal->Close();
  return wrote || !lengths.empty();
}

void CloseJournal(smart_ptr<RollbackJournal>& journal, DbStorage& storage) {
  if (!journal) return;
  journal->Close();
  SetJournal(storage, nullptr);
  journal->ThrowOut();
  journal = nullptr;
}

}  // namespace tqr
