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

}  // namespace tqr
