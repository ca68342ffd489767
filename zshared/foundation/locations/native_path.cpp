#include "zshared/foundation/locations/native_path.h"

#include <algorithm>

namespace tqr {

std::string NativePath(const String& path) {
  if (path.isEmpty()) return std::string();
  std::string native(path.getBufferUtf8());
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

String StoredPath(const std::string& nativePath) {
  String path(nativePath.c_str(), static_cast<int>(nativePath.size()), "UTF-8");
  return path;
}

}  // namespace tqr
