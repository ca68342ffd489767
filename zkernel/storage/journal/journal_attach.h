// Ties a database's rollback journal to its storage: starting and ending a
// journaling run, rolling the volumes back at open, and routing the page
// cache's old page contents to the right volume.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/storage/journal/rollback_journal.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class DbStorage;

// A new journal for the storage, its run begun and attached to the journaled
// volumes; null for a storage in memory, a read-only one, or when the run
// could not start (logged). A journal file held read-only elsewhere raises
// ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS.
smart_ptr<RollbackJournal> OpenJournal(DbStorage& storage);

// As OpenJournal, for volumes that were read until now: an interrupted
// change left in the journal meanwhile fails it (ERR_OS_FILE_READ_ONLY, or
// ERR_OS_FILE_BUSY while another process still writes it).
smart_ptr<RollbackJournal> OpenJournalAfterReading(DbStorage& storage);

// As OpenJournal, but a run that cannot start fails with the journal's own
// error, and the volumes stay without a journal.
smart_ptr<RollbackJournal> BeginJournal(DbStorage& storage);

// As OpenJournal, after rolling the volumes back from a journal left by an
// interrupted run. `rolledBack` tells whether pages were written back. A
// journal that cannot be rolled back (damaged before its first valid
// record, or a failed write-back) raises an error and stays on disk, so the
// database is not opened over it.
smart_ptr<RollbackJournal> OpenJournalWithRollback(DbStorage& storage, bool& rolledBack);

// Begins the journal's run and attaches it to volumes 0 to 3. On failure
// the journal becomes null; only ERR_DATABASE_JOURNAL_NOT_EXCLUSIVE_ACCESS passes.
void AttachJournal(smart_ptr<RollbackJournal>& journal, DbStorage& storage);

// Writes back every valid record up to the first bad one, syncs the volumes
// and returns whether anything was written back. Throws when the journal
// holds records that cannot be applied, and, before anything is written,
// when a record names a volume the database lacks or a page past its volume.
bool RollbackFromJournal(RollbackJournal& journal, DbStorage& storage);

// Takes back in process every change since the journal was last emptied,
// once the storage's lasting volumes are closed with nothing more written
// (VolumeOnFile::CloseUnwritten): their files open again, take back their
// pages, are synced and closed, and the journal file is deleted - the state
// the next open's rollback would give after a crash. When that fails the
// journal file stays for the next open to play back and the error passes.
// Either way the journal is detached and becomes null.
void RollBackClosedVolumes(smart_ptr<RollbackJournal>& journal, DbStorage& storage);

// Before the volumes are opened: writes the records of a journal with
// content straight into the volume files `fileOf` gives by volume index
// (null for a file that does not exist), truncations last, syncs them and
// leaves the journal as it is for the open's own rollback. For volumes a
// rollback stopped half way left unreadable. Answers whether it wrote.
bool PlayBackIntoFiles(DbStorage& storage, std::function<smart_ptr<I_File>(uint16_t index)> const& fileOf);

// Ends the run, detaches the journal and deletes its file.
void CloseJournal(smart_ptr<RollbackJournal>& journal, DbStorage& storage);

}  // namespace tqr
