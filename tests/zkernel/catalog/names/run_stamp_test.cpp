#include "zkernel/catalog/user_types/run_stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace tqr {
namespace {

TEST(RunStamp, EveryCallFromAnyThreadGetsTheNextStamp) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 5000;
  std::vector<std::vector<uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kCalls; ++i) drawn[t].push_back(GetRunTimeStamp());
    });
  for (auto& thread : threads) thread.join();
  std::vector<uint32_t> all;
  for (auto const& d : drawn) {
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    all.insert(all.end(), d.begin(), d.end());
  }
  std::sort(all.begin(), all.end());
  // No stamp twice and none skipped.
  EXPECT_EQ(all.back() - all.front(), static_cast<uint32_t>(all.size() - 1));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(GetRunTimeStamp(), all.back() + 1);
}

}  // namespace
}  // namespace tqr
