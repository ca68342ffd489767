#include "zkernel/text/strings/init_backpointers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/kernel_environment.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

TEST(InitBackpointers, AHookChangedByAnyoneIsPutBack) {
  InitBackpointers();
  auto const installed = pzu_strlen;
  pzu_strlen = nullptr;
  InitBackpointers();
  EXPECT_EQ(pzu_strlen, installed);
  EXPECT_NE(String::sFactory, nullptr);
}

// Tasks of an earlier call free their last strings after their waiter has
// gone on, so the hooks are read on other threads while a later start
// installs them again. Under ThreadSanitizer this reports a race when the
// installation writes hooks that already hold their values.
TEST(InitBackpointers, InstallingAgainDoesNotDisturbThreadsReadingTheHooks) {
  InitBackpointers();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      String const text(u"reader");
      EXPECT_EQ(pzu_strlen(u"abc"), 3);
    }
  });
  for (int i = 0; i < 200; ++i) InitBackpointers();
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace tqr
