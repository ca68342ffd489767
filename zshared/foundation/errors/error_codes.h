// The error codes by name: one enumerator of tqr::ErrorCode for every row of
// the kernel's error catalogue, named as the catalogue names it
// (ERR_OK, ERR_VALUE_INVALID, ...). Throwers and catchers write these names,
// never the bare numbers; the list they come from is error_code_list.h.
#pragma once

#include <cstdint>

namespace tqr {

enum ErrorCode : uint32_t {
#define TQR_ERROR_CODE(name, code) name = code,
#include "zshared/foundation/errors/error_code_list.h"
#undef TQR_ERROR_CODE
};

// Plainer names for two rows of the SQL catalogue, which the reference
// constraints throw: an ObjectPtr column whose target cannot be used (0x55501),
// and a key-field list that names no column (0x55504).
inline constexpr ErrorCode ERR_OBJECTPTR_BAD_TARGET = static_cast<ErrorCode>(0x55501);
inline constexpr ErrorCode ERR_RDBLINK_BAD_KEY_FIELDS = static_cast<ErrorCode>(0x55504);

}  // namespace tqr
