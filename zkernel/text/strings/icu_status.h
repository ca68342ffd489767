// Runs one ICU call that reports through a UErrorCode and hands the code on
// to a caller's status word (which may be null), as the kernel's interfaces
// report ICU errors.
#pragma once

#include <unicode/utypes.h>

#include <cstdint>

namespace tqr {

template <class Call>
auto WithIcuStatus(int32_t* status, Call call) {
  UErrorCode code = U_ZERO_ERROR;
  auto result = call(&code);
  if (status) *status = code;
  return result;
}

}  // namespace tqr
