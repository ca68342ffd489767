#include "zkernel/startup/startup_extensions.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/startup/extension_loader.h"
#include "zkernel/startup/object_system_setup.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/quon/runtime/warnings.h"

namespace tqr {
namespace {

std::mutex gUserFolderMutex;
std::filesystem::path gUserFolder;  // empty: the default

std::filesystem::path DefaultUserExtensionsFolder() {
  std::filesystem::path data;
  if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    data = xdg;
  } else if (char const* home = std::getenv("HOME"); home && *home) {
    data = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return data / "org.zarquine.zextensions";
}

void LogSkipped(std::filesystem::path const& folder) {
  std::string const path = folder.string();
  LogWarning("Extension folder skipped: it is not owned by the administrator or is writable by others",
             path.c_str());
}

// The sub-folders of a folder in listing order; none when it cannot be read.
std::vector<std::filesystem::path> SubFolders(std::filesystem::path const& folder) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) folders.push_back(it->path());
  }
  return folders;
}

}  // namespace

void ZarquineSetUserExtensionsLocation(String const& path) {
  std::lock_guard lock(gUserFolderMutex);
  gUserFolder = path.isEmpty() ? std::filesystem::path() : std::filesystem::path(path.getBufferUtf8());
}

namespace zsql {

std::filesystem::path GetKernelExtensionsFolder() {
  static std::filesystem::path const folder = [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void const*>(&GetKernelExtensionsFolder), &info) || !info.dli_fname)
      return std::filesystem::path();
    std::error_code error;
    std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return std::filesystem::path();
    return library.parent_path() / "zextensions";
  }();
  return folder;
}

std::filesystem::path GetUserExtensionsFolder() {
  std::lock_guard lock(gUserFolderMutex);
  return gUserFolder.empty() ? DefaultUserExtensionsFolder() : gUserFolder;
}

}  // namespace zsql

namespace {

bool IsAdminOwned(std::filesystem::path const& path, bool folder) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsAdminOwnedFolder(std::filesystem::path const& folder) {
  return IsAdminOwned(folder, true);
}

bool IsAdminOwnedFile(std::filesystem::path const& file) {
  return IsAdminOwned(file, false);
}

std::vector<std::filesystem::path> MakeStartupExtensionLoadList(
    std::filesystem::path const& kernelFolder, std::optional<std::filesystem::path> const& userFolder,
    bool serverMode) {
  std::vector<std::filesystem::path> list;
  bool const kernelFolderTrusted = !serverMode || IsAdminOwnedFolder(kernelFolder);
  if (!kernelFolderTrusted && std::filesystem::exists(kernelFolder)) LogSkipped(kernelFolder);
  if (kernelFolderTrusted) {
    for (std::filesystem::path const& folder : SubFolders(kernelFolder)) {
      if (serverMode && !IsAdminOwnedFolder(folder)) {
        LogSkipped(folder);
        continue;
      }
      if (folder.filename().string().find("zarquine") != std::string::npos)
        list.insert(list.begin(), folder);
      else
        list.push_back(folder);
    }
  }
  if (userFolder && !serverMode)
    for (std::filesystem::path const& folder : SubFolders(*userFolder)) list.push_back(folder);
  return list;
}

void LoadExtensionFolders(std::vector<std::filesystem::path> const& folders,
                          std::function<void(std::filesystem::path const&)> const& load) {
  for (std::filesystem::path const& folder : folders) {
    try {
      load(folder);
      RunObjectSystemInitHandlers();
    } catch (xException const& error) {
      String const text = error.get_ErrorString();
      quon::log_error(quon::String(text.view()));
      // The start empties the object system's root logger before extensions
      // load, so the kernel's own warnings log keeps the failure as well.
      std::u16string const message(text.view());
      LogWarning("Extension failed to load", message.c_str());
    }
  }
}

void LoadStartupExtensions() {
  // The dependent libraries of extensions are found through the kernel's own
  // run path ($ORIGIN/lib), fixed when it is linked, never the current folder.
  std::optional<std::filesystem::path> userFolder;
  if (!gKernelInServerMode) userFolder = zsql::GetUserExtensionsFolder();
  LoadExtensionFolders(
      MakeStartupExtensionLoadList(zsql::GetKernelExtensionsFolder(), userFolder, gKernelInServerMode),
      [](std::filesystem::path const& folder) { zsql::LoadExtension(folder.string()); });
}

}  // namespace tqr
