#include "zshared/quon/core/small_vector.h"

#include <gtest/gtest.h>

#include <vector>

#include "zshared/quon/core/handles.h"

using namespace quon;
using namespace quon::internal;

TEST(SmallVector, HandlesKeepOrderAndCountsThroughEveryGrowth) {
  std::vector<Any> originals;
  for (int i = 0; i < 5000; ++i) originals.emplace_back(0.5 + i);
  {
    small_vector<Any, 6> items;
    for (Any const& a : originals) items.push_back(a);
    items.reserve(20000);  // a heap block grown again, not by a push
    ASSERT_EQ(items.size(), originals.size());
    for (unsigned i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(items[i].same_object(originals[i]));
      EXPECT_EQ(originals[i].get()->strong_count(), 2);
    }
  }
  for (Any const& a : originals) EXPECT_EQ(a.get()->strong_count(), 1);
}

TEST(SmallVector, PushOfAnItemOfTheVectorItselfSurvivesTheGrowth) {
  small_vector<Any, 6> items;
  items.push_back(Any(1.5));
  for (int i = 1; i < 100; ++i) items.push_back(items[0]);
  EXPECT_EQ(items.size(), 100u);
  EXPECT_EQ(items[0].get()->strong_count(), 100);
  EXPECT_TRUE(items[99].same_object(items[0]));
}
