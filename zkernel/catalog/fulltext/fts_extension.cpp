#include "zkernel/catalog/fulltext/fts_extension.h"

#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Made on first use; released when the process ends.
smart_ptr<I_FtsExtension>& Installed() {
  static smart_ptr<I_FtsExtension> extension;
  return extension;
}

}  // namespace

void SetFtsExtension(smart_ptr<I_FtsExtension> extension) {
  Installed() = std::move(extension);
}

smart_ptr<I_FtsExtension> GetFtsExtension() {
  return Installed();
}

I_FtsExtension& RequireFtsExtension() {
  smart_ptr<I_FtsExtension> const& extension = Installed();
  if (!extension) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "FTS operation without a loaded extension");
  return *extension;
}

}  // namespace tqr
