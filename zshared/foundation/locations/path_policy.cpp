#include "zshared/foundation/locations/path_policy.h"

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/native_path.h"

namespace tqr {
namespace {

namespace fs = std::filesystem;

std::shared_mutex& PolicyLock() {
  static std::shared_mutex lock;
  return lock;
}

std::vector<fs::path>& AllowedFolders() {
  static std::vector<fs::path> folders;
  return folders;
}

// Resolves every link of the part that exists; the rest is normalised
// lexically, so a file still to be created is judged by its real folder.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return {};
  return resolved.lexically_normal();
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  auto folderPart = folder.begin();
  auto pathPart = path.begin();
  for (; folderPart != folder.end(); ++folderPart, ++pathPart) {
    // A trailing separator leaves an empty last element in the folder.
    if (folderPart->empty()) continue;
    if (pathPart == path.end() || *pathPart != *folderPart) return false;
  }
  return true;
}

}  // namespace

void SetAllowedCallerFolders(const std::vector<std::string>& folders) {
  std::vector<fs::path> resolved;
  for (const std::string& folder : folders) {
    fs::path path = Resolved(folder);
    if (path.empty()) throw xException(ERR_INVALID_PATH, folder);
    resolved.push_back(std::move(path));
  }
  std::unique_lock lock(PolicyLock());
  AllowedFolders() = std::move(resolved);
}

std::vector<std::string> GetAllowedCallerFolders() {
  std::shared_lock lock(PolicyLock());
  std::vector<std::string> folders;
  for (const fs::path& folder : AllowedFolders()) folders.push_back(folder.string());
  return folders;
}

void CheckCallerPath(const String& storedPath) {
  std::shared_lock lock(PolicyLock());
  const std::vector<fs::path>& folders = AllowedFolders();
  if (folders.empty()) return;
  const std::string native = NativePath(storedPath);
  const fs::path path = native.empty() ? fs::path() : Resolved(native);
  if (!path.empty())
    for (const fs::path& folder : folders)
      if (IsInside(path, folder)) return;
  throw xException(ERR_INVALID_PATH, native);
}

void CheckCallerPath(const I_Location* location) {
  CheckCallerPath(location ? location->get_Path() : String());
}

}  // namespace tqr
