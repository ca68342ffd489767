// The kernel's run stamp: a process-wide change counter from which user
// types draw a new stamp whenever their definition changes.
#pragma once

#include <cstdint>

namespace tqr {

// The next stamp: 1 on the first call, wrapping to 0 after 4294967295.
uint32_t GetRunTimeStamp();

}  // namespace tqr
