// What an open makes of the format version in the database header (the
// 16-bit field at byte 6 of the header, whose layout is stated in
// zkernel/header/database_header.h).
//
// The current version is 800. A newer file is never opened. An older file is
// converted once, by the open that meets it, and only by an open that may
// write: a read-only open would read it in the wrong layout. Of the older
// formats this kernel converts those from 768 on, whose data layout is the
// current one (what changed since is the full-text layout, and this kernel
// keeps no full-text indexes); an older file also needs its segment chains
// and field columns rewritten, which no conversion here does, so it is
// refused before anything changes.
#pragma once

#include <cstdint>

namespace tqr {

inline constexpr uint16_t kOldestConvertedFormat = 768;

enum class EFormatStep : uint8_t {
  // The current layout: the schema is read as it stands.
  kRead,
  // An older layout this kernel converts: read, then brought up to date.
  kConvert,
};

// Throws xDBError ERR_DB_VERSION ("Database version is "%S". But the current
// version is "%S".") for a version newer than the current one, for one older
// than kOldestConvertedFormat and for any older one when `readOnly`.
EFormatStep CheckFormatVersion(uint16_t version, bool readOnly);

}  // namespace tqr
