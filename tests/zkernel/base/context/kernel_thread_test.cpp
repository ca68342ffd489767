// Kernel modes with a global value and a copy per kernel thread, and the
// per-thread hooks that make a thread a kernel thread, end it, and bring a
// pool worker's modes up to date before each job.
#include "zkernel/base/context/kernel_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/gtls_var.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/threads/thread_init.h"
#include "zshared/foundation/threads/thread_pool.h"

namespace tqr {
namespace {

// The kernel start has installed the per-thread hooks; each test puts the
// global modes back afterwards.
class KernelThreadHooks : public ::testing::Test {
 protected:
  void TearDown() override {
    gWarningsMode.Set(0);
    gTunesMode.Set(0);
    gReportsMode.Set(0);
  }
};

TEST(GTLSVar, OutsideKernelThreadsEveryoneSharesTheGlobalValue) {
  GTLS_Var mode(3);
  EXPECT_EQ(mode.Get(), 3);
  std::thread([&] { mode = 7; }).join();
  EXPECT_EQ(mode.Get(), 7);
  EXPECT_EQ(mode.get_Global(), 7);
  EXPECT_FALSE(mode.get_HasThreadCopy());
}

TEST(GTLSVar, AKernelThreadWorksOnItsOwnCopy) {
  GTLS_Var mode(3);
  std::thread([&] {
    gIsThisZKernelThread.Set(true);
    EXPECT_EQ(mode.Get(), 0) << "no copy yet";
    mode = 9;
    EXPECT_EQ(mode.Get(), 9);
    mode.CopyGlobalToThread();
    EXPECT_EQ(mode.Get(), 3);
    mode.FreeThreadCopy();
    EXPECT_EQ(mode.Get(), 0);
    gIsThisZKernelThread.Set(false);
  }).join();
  EXPECT_EQ(mode.Get(), 3);
}

TEST_F(KernelThreadHooks, AThreadStartTakesTunesAndReportsButNotWarnings) {
  gWarningsMode.Set(1);
  gTunesMode.Set(2);
  gReportsMode.Set(3);
  std::thread([] {
    ZarquineThreadInit();
    EXPECT_TRUE(gIsThisZKernelThread.Get());
    EXPECT_EQ(gWarningsMode.Get(), 0);
    EXPECT_EQ(gTunesMode.Get(), 2);
    EXPECT_EQ(gReportsMode.Get(), 3);
    gTunesMode.Set(5);
    EXPECT_EQ(gTunesMode.Get(), 5);
    GetClientContext()->ConnectionId = 8;

    ZarquineThreadShutDown();
    EXPECT_FALSE(gIsThisZKernelThread.Get());
    EXPECT_FALSE(gTunesMode.get_HasThreadCopy());
    EXPECT_FALSE(gReportsMode.get_HasThreadCopy());
    EXPECT_EQ(GetClientContext()->ConnectionId, 0u) << "the context was destroyed and made anew";
  }).join();
  EXPECT_EQ(gTunesMode.Get(), 2) << "the thread changed only its own copy";
}

TEST_F(KernelThreadHooks, APoolJobStartsWithTheGlobalModes) {
  gTunesMode.Set(2);
  ThreadPool pool(1);
  pool.push([] {
        ZarquineThreadInit();
        gTunesMode.Set(6);
        gReportsMode.Set(6);
      })
      .get();
  EXPECT_EQ(gTunesMode.Get(), 2);
  gReportsMode.Set(4);
  auto seen =
      pool.push([] { return std::pair<uint16_t, uint16_t>(gTunesMode.Get(), gReportsMode.Get()); }).get();
  EXPECT_EQ(seen.first, 2);
  EXPECT_EQ(seen.second, 4);
  pool.push([] { ZarquineThreadShutDown(); }).get();
}

}  // namespace
}  // namespace tqr
