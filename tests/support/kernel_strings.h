// Test support for the foundation's own tests, which must not start the
// kernel (they test the hooks and the pool the start would fill): only the
// kernel's strings, which the kernel library installs when it loads. The zero
// start below asks the kernel for nothing else and keeps the program linked
// with it.
#pragma once

#include "zkernel/startup/kernel_start.h"

namespace tqr::test {

inline uint32_t const kKernelLoaded = ZarquineInit_imp(0, nullptr, nullptr, nullptr);

// For tests that make strings from their own static objects' initialisers.
inline void UseKernelStrings() {
  (void)kKernelLoaded;
}

}  // namespace tqr::test
