#include "zkernel/maintenance/backup/database_backup_volumes.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/i_location.h"

namespace tqr {
namespace {

// A shared hold on a volume's main lock. The thread that holds the lock
// exclusively only raises its depth; the lock allows that. The open
// database keeps the volume alive, so no reference is taken.
class MainLockHold final : public VolumeHold {
 public:
  MainLockHold(VolumeOnFile& volume, smart_ptr<I_Disk_Location> location)
      : mVolume(volume), mLocation(std::move(location)) {
    mVolume.MainLock().lock_shared();
  }
  ~MainLockHold() override { mVolume.MainLock().unlock_shared(); }
  MainLockHold(MainLockHold const&) = delete;
  MainLockHold& operator=(MainLockHold const&) = delete;

  I_File* get_File() const override { return mVolume.get_File(); }
  smart_ptr<I_Disk_Location> get_Location() const override { return mLocation; }

 private:
  VolumeOnFile& mVolume;
  smart_ptr<I_Disk_Location> mLocation;
};

class DatabaseBackupVolumes final : public I_BackupVolumes {
 public:
  explicit DatabaseBackupVolumes(I_DatabaseEx& database) : mDatabase(database) {}

  void Flush() override { mDatabase.Flush(); }

  DbMode get_Mode() const override { return Storage().get_Mode(); }

  std::unique_ptr<VolumeHold> HoldVolumeShared(uint16_t index) override {
    DbStorage& storage = Storage();
    VolumeOnFile* const volume = storage.get_IsInMemory() ? nullptr : storage.get_Volume(index);
    smart_ptr<I_Location> const location = volume ? volume->get_Location() : smart_ptr<I_Location>();
    auto* const disk =
        location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                 : nullptr;
    if (!disk || !volume->get_File()) throw xInternalError(ERR_INTERNAL_ERROR);
    return std::make_unique<MainLockHold>(*volume, smart_ptr<I_Disk_Location>(disk));
  }

 private:
  DbStorage& Storage() const {
    DbStorage* const storage = mDatabase.get_Storage();
    if (!storage || !storage->get_IsOpen()) throw xInternalError(ERR_INTERNAL_ERROR);
    return *storage;
  }

  I_DatabaseEx& mDatabase;
};

}  // namespace

std::unique_ptr<I_BackupVolumes> MakeDatabaseBackupVolumes(I_DatabaseEx& database) {
  return std::make_unique<DatabaseBackupVolumes>(database);
}

}  // namespace tqr
