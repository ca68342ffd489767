// Test support: the test program starts the kernel before its first test and
// stops it after its last, as every program that runs the kernel does; the
// start installs the foundation hooks, the error-message formatter and the
// ICU defaults. Strings work before the start: the kernel library installs
// them when it loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "zkernel/startup/kernel_start.h"

namespace tqr::test {

inline constexpr uint32_t kTestCacheSize = 4 * 1024 * 1024;

class KernelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ZarquineInit_imp(kTestCacheSize, nullptr, nullptr, nullptr); }
  void TearDown() override {
    ZarquineShutDown();
    // The stop takes the strings away; what the program destroys after its
    // tests still needs them.
    ZarquineInit_imp(0, nullptr, nullptr, nullptr);
  }
};

inline ::testing::Environment* const kKernelEnvironment =
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

}  // namespace tqr::test
