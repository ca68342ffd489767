#include "zkernel/database/database_upgrade.h"

#include <string>

#include "zkernel/header/database_header.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

EFormatStep CheckFormatVersion(uint16_t version, bool readOnly) {
  constexpr uint16_t kCurrent = DatabaseHeader::kCurrentVersion;
  if (version == kCurrent) return EFormatStep::kRead;
  if (version > kCurrent || version < kOldestConvertedFormat || readOnly)
    throw xDBError(ERR_DB_VERSION, std::to_string(version), std::to_string(kCurrent));
  return EFormatStep::kConvert;
}

}  // namespace tqr
