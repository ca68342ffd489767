// Making disk locations and folders. The folder operations do not report
// failures of the file system: a folder that cannot be made simply does not
// exist afterwards.
#pragma once

#include "zshared/foundation/locations/i_location.h"

namespace tqr {

// New locations with reference count 0 (8-bit paths in the default encoding).
I_Disk_Location* CreateDiskLocation(const char16_t* path);
I_Disk_Location* CreateDiskLocation(const char* path);
I_Disk_Location* CreateRawLocation(const char16_t* path);
I_Disk_Location* CreateRawLocation(const char* path);

// Throws xOSFileError ERR_OS_FILE_NOT_FOUND with the path when the location does not exist.
void CheckLocationExists(const I_Disk_Location* location);

// The parent's child `name`, made as a folder (an existing one is fine).
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char16_t* name);
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name);
// The parent's child `name`, made as a folder when it does not exist.
smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char16_t* name);
smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char* name);
// `location` when it is empty or exists; otherwise the folder of the same
// name inside the application folder, made when missing.
smart_ptr<I_Disk_Location> PrepareAppRelativeFolderLocation(smart_ptr<I_Disk_Location> location);

}  // namespace tqr
