// The fuzz entries run without a kernel start, so they install the kernel's
// string functions themselves, once per process.
#pragma once

#include "zkernel/strings/init_backpointers.h"

namespace tqr::fuzz {

inline void UseKernelStringsOnce() {
  static bool const installed = [] {
    InitBackpointers();
    return true;
  }();
  (void)installed;
}

}  // namespace tqr::fuzz
