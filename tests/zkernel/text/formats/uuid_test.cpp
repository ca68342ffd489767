#include "zkernel/text/formats/uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "support/kernel_environment.h"

namespace tqr {
namespace {

std::string Text(String const& s) {
  return s.getBufferUtf8();
}

TEST(UUID, TextsHaveTheTimeBasedShape) {
  UUID uuid;
  EXPECT_EQ(UUID::get_Length(), 36u);
  for (int i = 0; i < 50; ++i) {
    std::string const text = Text(uuid.get_String());
    ASSERT_EQ(text.size(), 36u) << text;
    for (size_t p = 0; p < text.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23)
        EXPECT_EQ(text[p], '-') << text;
      else
        EXPECT_TRUE((text[p] >= '0' && text[p] <= '9') || (text[p] >= 'a' && text[p] <= 'f')) << text;
    }
    EXPECT_EQ(text[14], '1') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
  }
}

TEST(UUID, TwoInARowDifferAndShareTheNode) {
  UUID a, b;
  std::string const first = Text(a.get_String());
  std::string const second = Text(b.get_String());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(24), second.substr(24));
  // The object keeps its last text.
  EXPECT_EQ(Text(a.get_String()).size(), 36u);
}

TEST(UUID, NeverTheSameTwiceFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kEach = 5000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      UUID uuid;
      made[t].reserve(kEach);
      for (int i = 0; i < kEach; ++i) made[t].push_back(Text(uuid.get_String()));
    });
  for (auto& thread : threads) thread.join();
  std::unordered_set<std::string> all;
  for (auto const& texts : made)
    for (auto const& text : texts) EXPECT_TRUE(all.insert(text).second) << "repeated " << text;
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace tqr
