#include "zkernel/maintenance/backup/database_backuper.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/maintenance/backup/database_backup_volumes.h"
#include "zkernel/storage/header/version_probes.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

constexpr uint32_t kCopyBufferSize = 100000;
// Backups that may share one second before the folder names run out.
constexpr int kMaxBackupsPerSecond = 1000;

// The description path with the extension of its file name replaced.
String SiblingPath(String const& descriptionPath, char16_t const* extension) {
  std::u16string path(descriptionPath.c_str(), static_cast<size_t>(descriptionPath.length()));
  size_t const nameStart =
      path.find_last_of(u"/\\") == std::u16string::npos ? 0 : path.find_last_of(u"/\\") + 1;
  size_t const dot = path.find_last_of(u'.');
  if (dot != std::u16string::npos && dot >= nameStart) path.erase(dot);
  path += extension;
  return String(path.c_str(), static_cast<int>(path.size()));
}

smart_ptr<I_File> OpenForCopy(smart_ptr<I_Disk_Location> const& location) {
  if (!location->get_Exists()) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, location->get_Path().c_str());
  smart_ptr<I_File> file(CreateFile(smart_ptr<I_Location>(location)));
  file->put_IsReadOnly(true);
  file->Open();
  return file;
}

void CopyFile(I_File* source, String const& sourcePath, I_File* destination, String const& destinationPath) {
  std::vector<char> buffer(kCopyBufferSize, 0);
  uint64_t const length = source->get_Size();
  for (uint64_t offset = 0; offset < length;) {
    uint32_t const count = static_cast<uint32_t>(std::min<uint64_t>(length - offset, kCopyBufferSize));
    if (source->Read(buffer.data(), offset, count) != count)
      throw xOSFileError(ERR_OS_FILE_EOF, sourcePath.c_str());
    if (destination->Write(buffer.data(), offset, count) != count)
      throw xOSFileError(ERR_OS_FILE, destinationPath.c_str());
    offset += count;
  }
}

}  // namespace

std::vector<uint16_t> BackedUpVolumesOfMode(int32_t mode) {
  switch (mode) {
    case kDscDatBlbInd:
    case kDscDatBlb_Ind:
      return {0};
    case kDsc_DatBlbInd:
    case kDsc_DatBlb_Ind:
      return {0, 1};
    case kDscDat_Blb_Ind:
    case kDscDatInd_Blb:
      return {0, 2};
    case kDsc_Dat_Blb_Ind:
    case kDsc_DatInd_Blb:
      return {0, 1, 2};
    default:
      throw xInternalError(ERR_INTERNAL_ERROR, u"Unknown database mode");
  }
}

smart_ptr<I_Location> CreateBackupLocation(smart_ptr<I_Location> const& root) {
  std::time_t const now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64] = {};
  std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d%c%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, '_', local.tm_hour, local.tm_min, local.tm_sec);
  for (int number = 1; number <= kMaxBackupsPerSecond; ++number) {
    char name[80] = {};
    if (number == 1)
      std::snprintf(name, sizeof name, "%s/", stamp);
    else
      std::snprintf(name, sizeof name, "%s_%d/", stamp, number);
    smart_ptr<I_Location> folder = root->get_ChildLocation(name);
    // Making the folder is the claim on its name: two backups never share one.
    if (::mkdir(NativePath(folder->get_Path()).c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) throw xOSFileError(ERR_CREATE_FOLDER, folder->get_Path().c_str());
  }
  throw xOSFileError(ERR_CREATE_FOLDER, root->get_Path().c_str());
}

DatabaseBackuper::DatabaseBackuper(I_Database* database, String path)
    : mDatabase(database), mPath(std::move(path)), mWasOpen(database->get_IsOpen()) {}

DatabaseBackuper::DatabaseBackuper(I_Database* database, smart_ptr<I_Location> root)
    : mDatabase(database), mWasOpen(database->get_IsOpen()), mBackupRoot(std::move(root)) {}

DatabaseBackuper::~DatabaseBackuper() {
  for (Slot& slot : mSlots) {
    if (!slot.mFile) continue;
    try {
      slot.mFile->Close();
    } catch (xException const&) {
      // The copies are made or the backup has failed already; a file opened
      // only for reading loses nothing when closing it fails.
    }
  }
  for (int i = 2; i >= 0; --i) mSlots[i].mHold.reset();
}

void DatabaseBackuper::Execute() {
  if (!mBackupRoot) PrepareBackupLocation_();
  // The copy of an open database makes its files, which takes the engine
  // lock, while it holds the volumes: the engine lock comes first, as
  // everywhere in the kernel, or a writer holding it would wait for the
  // volumes while the copy waits for it.
  std::optional<StGlobalEngineLock> engine;
  if (mWasOpen) engine.emplace();
  if (mWasOpen) Volumes_().Flush();
  PrepareBackupedFiles_();
  mBackupFolder = CreateBackupLocation(mBackupRoot);
  CopyFiles_();
}

void DatabaseBackuper::PrepareBackupLocation_() {
  if (mPath.isEmpty()) {
    mBackupRoot = PrepareFolder(mDatabase->get_Location()->get_ParentDirectory(), "Backup/");
    return;
  }
  smart_ptr<I_Disk_Location> root(CreateDiskLocation(mPath.c_str()));
  if (!root || !root->get_Exists()) throw xOSFileError(ERR_OS_FILE_NOT_FOUND, mPath.c_str());
  mBackupRoot = smart_ptr<I_Location>(root);
}

void DatabaseBackuper::PrepareBackupedFiles_() {
  if (mWasOpen)
    PrepareBackupedFiles_OpenedDbCase();
  else
    PrepareBackupedFiles_ClosedDbCase();
}

I_BackupVolumes& DatabaseBackuper::Volumes_() {
  if (mVolumes) return *mVolumes;
  mVolumes = dynamic_cast<I_BackupVolumes*>(mDatabase);
  if (!mVolumes) {
    auto* const database = dynamic_cast<I_DatabaseEx*>(mDatabase);
    if (!database) throw xInternalError(ERR_INTERNAL_ERROR);
    mStorageVolumes = MakeDatabaseBackupVolumes(*database);
    mVolumes = mStorageVolumes.get();
  }
  return *mVolumes;
}

void DatabaseBackuper::PrepareBackupedFiles_OpenedDbCase() {
  I_BackupVolumes& volumes = Volumes_();
  for (uint16_t index : BackedUpVolumesOfMode(volumes.get_Mode())) {
    Slot& slot = mSlots[index];
    slot.mHold = volumes.HoldVolumeShared(index);
    slot.mSource = slot.mHold->get_Location();
  }
}

void DatabaseBackuper::PrepareBackupedFiles_ClosedDbCase() {
  smart_ptr<I_Location> description = mDatabase->get_Location();
  String const descriptionPath = description->get_Path();
  // The files a closed database keeps are the ones its open would use.
  std::vector<uint16_t> const volumes = BackedUpVolumesOfMode(OpenedMode(GetDatabaseMode(description)));
  char16_t const* const extensions[3] = {nullptr, u".dat", u".blb"};
  for (uint16_t index : volumes) {
    Slot& slot = mSlots[index];
    slot.mSource = smart_ptr<I_Disk_Location>(CreateDiskLocation(
        index == 0 ? descriptionPath.c_str() : SiblingPath(descriptionPath, extensions[index]).c_str()));
    slot.mFile = OpenForCopy(slot.mSource);
  }
}

void DatabaseBackuper::CopyFiles_() {
  for (Slot& slot : mSlots) {
    I_File* const source = slot.mFile ? slot.mFile.get() : slot.mHold ? slot.mHold->get_File() : nullptr;
    if (!source) continue;
    smart_ptr<I_Location> target = mBackupFolder->get_ChildLocation(slot.mSource->get_FileName());
    smart_ptr<I_File> copy(CreateFile(target));
    copy->Create();
    CopyFile(source, slot.mSource->get_Path(), copy.get(), target->get_Path());
    copy->Close();
  }
}

}  // namespace tqr
