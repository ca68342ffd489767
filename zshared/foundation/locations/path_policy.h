// Where paths named by callers may lead. A program that serves other people
// (the server) names the folders those callers may read and write; every
// operation that takes a file path from a caller (BLOB data to and from a
// file, diagnose reports, dumps, clones) asks CheckCallerPath before touching
// the file system. With no folder set, as in a local program, every path is
// allowed: the caller already owns the process.
#pragma once

#include <string>
#include <vector>

#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Replaces the allowed folders (native paths). An empty list lifts the limit.
// Folders are resolved once here, so a link swapped in later cannot widen them.
void SetAllowedCallerFolders(const std::vector<std::string>& folders);
std::vector<std::string> GetAllowedCallerFolders();

// Throws ERR_INVALID_PATH naming the path when a limit is set and the path,
// with its links and ".." resolved, lies outside every allowed folder.
void CheckCallerPath(const String& storedPath);
void CheckCallerPath(const I_Location* location);

}  // namespace tqr
