// The one place where a stored path (backslash separators) becomes a path of
// the operating system (UTF-8, forward slashes), and back.
#pragma once

#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {

std::string NativePath(const String& path);
String StoredPath(const std::string& nativePath);

}  // namespace tqr
