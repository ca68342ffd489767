// What an open database lends its backup: its storage's mode and its volumes
// on disk files, each held shared for the copy. Writers of a held volume
// wait until the hold is released; readers go on.
#pragma once

#include <memory>

#include "zkernel/maintenance/backup/database_backuper.h"

namespace tqr {

class I_DatabaseEx;

// The volumes of `database`, which must outlive the result and stay open
// while it is used.
std::unique_ptr<I_BackupVolumes> MakeDatabaseBackupVolumes(I_DatabaseEx& database);

}  // namespace tqr
