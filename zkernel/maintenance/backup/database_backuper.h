// Copies the files of one native database, open or closed, into a folder of
// its own under a backup folder: the description volume and, as the
// database's mode puts them in files of their own, the data and BLOB volumes.
// The index volume is never copied; it is rebuilt from the data.
//
// Which volumes a mode keeps in files of their own (0 description, 1 data,
// 2 BLOBs): modes 1 and 5 volume 0 only; 2 and 3 volumes 0 and 1; 6 and 7
// volumes 0 and 2; 4 and 8 all three. A closed database's mode is read from
// its header; every file the mode asks for must exist. A backup is a plain
// byte copy, streamed through one buffer per file, and every count read and
// written is checked.
//
// While an open database is copied its copied volumes are held shared: their
// writers wait until the backuper is destroyed, readers go on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/foundation/enums/enum_types.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// A volume of an open database held shared for the copy; releasing it lets
// the volume's writers go on.
class VolumeHold {
 public:
  virtual ~VolumeHold() = default;
  virtual I_File* get_File() const = 0;
  virtual smart_ptr<I_Disk_Location> get_Location() const = 0;
};

// What an open database lends its backup. A database object may implement it
// beside I_Database; the kernel's own database lends it through its storage.
class I_BackupVolumes {
 public:
  virtual ~I_BackupVolumes() = default;
  // Writes the storage and resets the journal.
  virtual void Flush() = 0;
  virtual DbMode get_Mode() const = 0;
  // Volume `index` (0, 1 or 2) held shared. Throws xInternalError when the
  // volume is not on a disk file.
  virtual std::unique_ptr<VolumeHold> HoldVolumeShared(uint16_t index) = 0;
};

// The volumes that a mode keeps in files of their own, among 0, 1 and 2.
// Throws xInternalError for a mode outside 1 to 8.
std::vector<uint16_t> BackedUpVolumesOfMode(int32_t mode);

// A new folder under root named by the local time, "YYYYMMDD_HHMMSS", with
// "_2", "_3" ... added when a backup took that name already.
smart_ptr<I_Location> CreateBackupLocation(smart_ptr<I_Location> const& root);

class DatabaseBackuper {
 public:
  // An empty path backs up into "Backup/" beside the description file.
  DatabaseBackuper(I_Database* database, String path);
  DatabaseBackuper(I_Database* database, smart_ptr<I_Location> root);
  // Closes the files it opened, then releases the holds in the order BLOB,
  // data, description.
  ~DatabaseBackuper();
  DatabaseBackuper(DatabaseBackuper const&) = delete;
  DatabaseBackuper& operator=(DatabaseBackuper const&) = delete;

  void Execute();
  // The folder that received the copies; null before Execute.
  smart_ptr<I_Location> get_BackupFolder() const { return mBackupFolder; }

 private:
  struct Slot {
    smart_ptr<I_Disk_Location> mSource;
    smart_ptr<I_File> mFile;            // closed database: opened here
    std::unique_ptr<VolumeHold> mHold;  // open database
  };

  void PrepareBackupLocation_();
  void PrepareBackupedFiles_();
  void PrepareBackupedFiles_OpenedDbCase();
  void PrepareBackupedFiles_ClosedDbCase();
  void CopyFiles_();
  // The open database's volumes: its own face, or its storage's.
  I_BackupVolumes& Volumes_();

  I_Database* mDatabase;
  String mPath;
  bool mWasOpen;
  smart_ptr<I_Location> mBackupRoot;
  smart_ptr<I_Location> mBackupFolder;
  std::unique_ptr<I_BackupVolumes> mStorageVolumes;
  I_BackupVolumes* mVolumes = nullptr;
  Slot mSlots[3];  // description, data, BLOB
};

}  // namespace tqr
