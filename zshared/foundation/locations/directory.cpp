#include "zshared/foundation/locations/directory.h"

#include <dirent.h>

#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {

Directory::Directory(smart_ptr<I_Disk_Location> folder) : mFolder(folder) {}

Directory::Directory(const Directory& other)
    : mFolder(other.mFolder), mSearch(other.mSearch), mStarted(other.mStarted) {
  const_cast<Directory&>(other).mSearch = nullptr;
  const_cast<Directory&>(other).mStarted = 0;
}

Directory& Directory::operator=(const Directory& other) {
  if (this == &other) return *this;
  StopIteration();
  mFolder = other.mFolder;
  mSearch = other.mSearch;
  mStarted = other.mStarted;
  const_cast<Directory&>(other).mSearch = nullptr;
  const_cast<Directory&>(other).mStarted = 0;
  return *this;
}

Directory::~Directory() {
  StopIteration();
}

void Directory::StopIteration() {
  if (mSearch) ::closedir(static_cast<DIR*>(mSearch));
  mSearch = nullptr;
  mStarted = 0;
}

smart_ptr<I_Disk_Location> Directory::NextItem() {
  if (!mStarted) {
    StopIteration();
    if (!mFolder) return smart_ptr<I_Disk_Location>();
    DIR* dir = ::opendir(NativePath(mFolder->get_Path()).c_str());
    if (!dir) return smart_ptr<I_Disk_Location>();
    mSearch = dir;
    mStarted = 1;
  }
  dirent* entry = ::readdir(static_cast<DIR*>(mSearch));
  if (!entry) {
    StopIteration();
    return smart_ptr<I_Disk_Location>();
  }
  String path = mFolder->get_Path();
  int n = path.length();
  if (n == 0 || path.charAt(n - 1) != u'\\') path += u'\\';
  path += StoredPath(entry->d_name);
  return smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str()));
}

}  // namespace tqr
