// Test support: installs the kernel's string implementation and Unicode
// services once per test program, so zshared code that makes strings can be
// tested without starting the whole kernel.
#pragma once

#include "zkernel/strings/init_backpointers.h"

namespace tqr::test {

inline void UseKernelStrings() {
  static bool const installed = [] {
    InitBackpointers();
    return true;
  }();
  (void)installed;
}

// Installs the kernel's strings before any test of the program runs.
struct KernelStringsInstaller {
  KernelStringsInstaller() { UseKernelStrings(); }
};
inline KernelStringsInstaller const kKernelStringsInstaller;

}  // namespace tqr::test
