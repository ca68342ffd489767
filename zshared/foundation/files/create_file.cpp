#include "zshared/foundation/files/create_file.h"

#include "zshared/foundation/files/file_win.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {

I_File* CreateFile(smart_ptr<I_Location> location) {
  auto* file = new FileWin();
  file->put_Location(location);
  return file;
}

I_File* CreateFile(const char* path) {
  return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(path)));
}

I_File* CreateFile(const char16_t* path) {
  return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(path)));
}

}  // namespace tqr
