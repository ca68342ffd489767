// The extensions that the kernel start loads once per process: every
// sub-folder of the kernel's extensions folder ("zextensions" beside the
// kernel library), those whose names contain "zarquine" first (the last found
// first), then every sub-folder of the user's extensions folder.
//
// A server must not run code that its users can plant: in server mode only
// the kernel's folder is read, and a folder (the extensions folder itself or
// one of its sub-folders) is taken only when it belongs to the administrator
// (root) or to the server's own user and nobody else may write it. Skipped
// folders are written to the warnings log.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// Sets the user's extensions folder; an empty text returns to the default,
// "<XDG data folder>/org.zarquine.zextensions".
void ZarquineSetUserExtensionsLocation(String const& path);

namespace zsql {
// "zextensions" in the folder of the kernel library's file.
std::filesystem::path GetKernelExtensionsFolder();
std::filesystem::path GetUserExtensionsFolder();
}  // namespace zsql

// True when the folder belongs to root or to this process's user and neither
// its group nor others may write it.
bool IsAdminOwnedFolder(std::filesystem::path const& folder);
// The same for a regular file (links followed).
bool IsAdminOwnedFile(std::filesystem::path const& file);

// The folders to load in order. Without a user folder only the kernel's is
// listed; with `serverMode` folders that are not admin-owned are left out.
std::vector<std::filesystem::path> MakeStartupExtensionLoadList(
    std::filesystem::path const& kernelFolder, std::optional<std::filesystem::path> const& userFolder,
    bool serverMode);

// Loads the folders in order with `load`, running the object system's init
// handlers after each; a kernel exception from either is logged through the
// object system's error log with its message, and the next folder is taken.
void LoadExtensionFolders(std::vector<std::filesystem::path> const& folders,
                          std::function<void(std::filesystem::path const&)> const& load);

// Loads the folders of the load list with zsql::LoadExtension (see
// extension_loader.h for the extension a folder stands for).
void LoadStartupExtensions();

}  // namespace tqr
