#include "zshared/foundation/locations/location_factories.h"

#include <sys/stat.h>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {

namespace {

I_Disk_Location* AsDisk(const smart_ptr<I_Location>& location) {
  return location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                  : nullptr;
}

}  // namespace

I_Disk_Location* CreateDiskLocation(const char16_t* path) {
  auto* location = new Location();
  location->put_Path(path);
  return location;
}

I_Disk_Location* CreateDiskLocation(const char* path) {
  String wide(path ? path : "");
  return CreateDiskLocation(wide.c_str());
}

I_Disk_Location* CreateRawLocation(const char16_t* path) {
  return CreateDiskLocation(path);
}

I_Disk_Location* CreateRawLocation(const char* path) {
  return CreateDiskLocation(path);
}

void CheckLocationExists(const I_Disk_Location* location) {
  if (location->get_Exists()) return;
  throw xOSFileError(ERR_OS_FILE_NOT_FOUND, location->get_Path().c_str());
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char16_t* name) {
  smart_ptr<I_Location> child = parent->get_ChildLocation(name);
  if (child) ::mkdir(NativePath(child->get_Path()).c_str(), 0777);
  return child;
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name) {
  String wide(name ? name : "");
  return CreateFolder(parent, wide.c_str());
}

smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char16_t* name) {
  smart_ptr<I_Location> child = parent->get_ChildLocation(name);
  I_Disk_Location* disk = AsDisk(child);
  if (disk && !disk->get_Exists()) child = CreateFolder(parent, name);
  return child;
}

smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char* name) {
  String wide(name ? name : "");
  return PrepareFolder(parent, wide.c_str());
}

smart_ptr<I_Disk_Location> PrepareAppRelativeFolderLocation(smart_ptr<I_Disk_Location> location) {
  if (!location || location->get_Exists()) return location;
  String name = location->get_FileName();
  name += u'\\';
  smart_ptr<I_Location> app(I_Disk_Location::GetAppLocation().get());
  smart_ptr<I_Location> folder = CreateFolder(app, name.c_str());
  return smart_ptr<I_Disk_Location>(AsDisk(folder));
}

}  // namespace tqr
