#include "zshared/foundation/locations/location.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "zshared/foundation/locations/native_path.h"

namespace tqr {

namespace {

constexpr char16_t kSep = u'\\';

bool EndsWithSeparator(const String& path) {
  int n = path.length();
  return n > 0 && (path.charAt(n - 1) == kSep || path.charAt(n - 1) == u'/');
}

bool IsFolderOnDisk(const String& path) {
  struct stat st;
  return !path.isEmpty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::mutex gAppLocationLock;
smart_ptr<I_Disk_Location> gAppLocation;

}  // namespace

Location::Location(const String* path) {
  if (path) put_Path(*path);
}

Location::Location(const char16_t* path) {
  if (path) put_Path(path);
}

Location::Location(const Location& other)
    : UnknownImpl(), mPath(other.mPath), mFileName(other.mFileName), mFolderState(kUndecided) {}

Location& Location::operator=(const Location& other) {
  mPath = other.mPath;
  mFileName = other.mFileName;
  return *this;
}

const INTERFACE_ITEM* Location::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {
      {I_Disk_Location::kInterfaceId, 0}, {I_Location::kInterfaceId, 0}, {0, 0}};
  return table;
}

smart_ptr<I_Location> Location::Clone() const {
  return smart_ptr<I_Location>(new Location(*this));
}

const String& Location::get_Path() const {
  return mPath ? *mPath : String::sEmpty();
}

void Location::put_Path(const String& path) {
  mFileName = String();
  String stored = path;
  if (stored.length() > 1) {
    for (int i = 0; i < stored.length(); ++i)
      if (stored.charAt(i) == u'/') stored.setCharAt(i, kSep);
  }
  mPath = stored;
  if (get_IsDirectory() && !EndsWithSeparator(*mPath)) *mPath += kSep;
}

void Location::put_Path(const char16_t* path) {
  put_Path(String(path ? path : u""));
}

smart_ptr<I_Location> Location::get_ChildLocation(const String& name) const {
  return get_ChildLocation(name.c_str());
}

smart_ptr<I_Location> Location::get_ChildLocation(const char16_t* name) const {
  if (!mPath) {
    // A derived kind may produce its path on demand.
    get_Path();
    if (!mPath) return smart_ptr<I_Location>();
  }
  String path = *mPath;
  if (!path.isEmpty() && !EndsWithSeparator(path)) path += kSep;
  path += name ? name : u"";
  smart_ptr<I_Location> child = Clone();
  child->put_Path(path);
  return child;
}

smart_ptr<I_Location> Location::get_ChildLocation(const char* name) const {
  return get_ChildLocation(String(name ? name : ""));
}

smart_ptr<I_Location> Location::get_ParentDirectory() const {
  smart_ptr<I_Location> parent = Clone();
  String path = get_Path();
  if (path.length() > 0 && path.charAt(path.length() - 1) == kSep) path.truncate(path.length() - 1);
  int last = path.reverseFind(kSep);
  parent->put_Path(last < 0 ? String() : path.left(last + 1));
  if (auto* disk = static_cast<I_Disk_Location*>(parent->QueryInterface(I_Disk_Location::kInterfaceId)))
    disk->put_IsDirectory(true);
  return parent;
}

const String& Location::get_FileName() const {
  if (mFileName.isEmpty() && mPath) {
    int last = mPath->reverseFind(kSep);
    mFileName = last < 0 ? *mPath : mPath->mid(last + 1, mPath->length() - last - 1);
  }
  return mFileName;
}

bool Location::get_IsDirectory() const {
  if (mFolderState == kFolder) return true;
  if (mFolderState == kNotFolder) return false;
  return mPath && IsFolderOnDisk(*mPath);
}

void Location::put_IsDirectory(bool isDirectory) {
  mFolderState = isDirectory ? kFolder : kNotFolder;
  if (!mPath || mPath->isEmpty()) return;
  bool ends = mPath->charAt(mPath->length() - 1) == kSep;
  if (isDirectory && !ends) *mPath += kSep;
  if (!isDirectory && ends) mPath->truncate(mPath->length() - 1);
  mFileName = String();
}

bool Location::get_Exists() const {
  struct stat st;
  return mPath && !mPath->isEmpty() && ::stat(NativePath(*mPath).c_str(), &st) == 0;
}

smart_ptr<I_Disk_Location> Location::MakeNewAppLocation() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  std::string folder = error ? std::filesystem::current_path().string() : program.parent_path().string();
  String path = StoredPath(folder);
  smart_ptr<I_Disk_Location> location(new Location(&path));
  std::lock_guard<std::mutex> guard(gAppLocationLock);
  gAppLocation = location;
  return location;
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetAppLocation() {
  {
    std::lock_guard<std::mutex> guard(gAppLocationLock);
    if (gAppLocation) return gAppLocation;
  }
  return Location::MakeNewAppLocation();
}

void I_Disk_Location::SetAppLocation(smart_ptr<I_Disk_Location> location) {
  std::lock_guard<std::mutex> guard(gAppLocationLock);
  gAppLocation = location;
}

smart_ptr<I_Disk_Location> I_Disk_Location::GetTempDir() {
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error) folder = "/tmp";
  if (folder.empty() || folder.back() != '/') folder += '/';
  String path = StoredPath(folder);
  return smart_ptr<I_Disk_Location>(new Location(&path));
}

// The file is created exclusively under a name nobody can predict, so two
// callers (or an attacker in a shared temporary folder) never get the same one.
smart_ptr<I_Disk_Location> I_Disk_Location::GetTempFile(const String& prefix) {
  std::string name = NativePath(GetTempDir()->get_Path());
  std::string safePrefix = prefix.isEmpty() ? std::string() : std::string(prefix.getBufferUtf8());
  for (char& c : safePrefix)
    if (c == '/' || c == '\\') c = '_';
  name += safePrefix + "XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) return smart_ptr<I_Disk_Location>();
  ::close(fd);
  String path = StoredPath(buffer.data());
  return smart_ptr<I_Disk_Location>(new Location(&path));
}

}  // namespace tqr
