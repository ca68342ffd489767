// The plain critical-section guard: held for its scope, left once.
#include "zkernel/access/indexes/lock_scope.h"

#include <gtest/gtest.h>

#include "tests/support/free_for_another_thread.h"

namespace tqr {
namespace {

using test::FreeForAnotherThread;

TEST(CriticalSectionGuard, HoldsTheMutexForItsScope) {
  Thread_Mutex_Win mutex;
  {
    StCriticalSection guard(mutex);
    EXPECT_EQ(mutex.depth(), 1);
    EXPECT_FALSE(FreeForAnotherThread(mutex));
  }
  EXPECT_EQ(mutex.depth(), 0);
  EXPECT_TRUE(FreeForAnotherThread(mutex));
}

TEST(CriticalSectionGuard, LeaveTwiceLeavesOnce) {
  Thread_Mutex_Win mutex;
  mutex.lock();
  {
    StCriticalSection guard(mutex);
    EXPECT_EQ(mutex.depth(), 2);
    guard.Leave();
    guard.Leave();
    EXPECT_FALSE(guard.get_Owns());
    EXPECT_EQ(mutex.depth(), 1);
  }
  EXPECT_EQ(mutex.depth(), 1);
  mutex.unlock();
  EXPECT_TRUE(FreeForAnotherThread(mutex));
}

}  // namespace
}  // namespace tqr
