// The cache's map of a file's pages against a plain ordered map: entries
// put, replaced and removed in many orders must be found exactly as the
// model has them, also after removals moved entries back across the end of
// the table.
#include "zkernel/storage/cache/page_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace tqr {
namespace {

// Stand-ins: the map only keeps and compares the pointers.
PageHeader* Page(uintptr_t n) {
  return reinterpret_cast<PageHeader*>((n + 1) * 64);
}

void ExpectSame(PageMap const& map, std::map<uint64_t, PageHeader*> const& model, uint64_t lastOffset) {
  ASSERT_EQ(map.get_Count(), model.size());
  EXPECT_EQ(map.get_IsEmpty(), model.empty());
  for (uint64_t offset = 0; offset <= lastOffset; offset += 4096) {
    auto it = model.find(offset);
    ASSERT_EQ(map.Find(offset), it == model.end() ? nullptr : it->second) << "offset " << offset;
  }
  std::map<uint64_t, PageHeader*> visited;
  map.ForEach([&](uint64_t offset, PageHeader* page) { EXPECT_TRUE(visited.emplace(offset, page).second); });
  EXPECT_EQ(visited, model);
}

TEST(PageMapTest, AgreesWithAnOrderedMap) {
  struct Case {
    char const* name;
    uint64_t pages;  // offsets are 0, 4096, ... below pages * 4096
    uint32_t steps;
    uint32_t removeOdds;  // of 10 steps, how many remove
  };
  for (Case const c : {Case{"few pages, crowded table", 24, 4000, 5},
                       Case{"many pages, growing", 3000, 20000, 3}, Case{"mostly removals", 200, 6000, 7}}) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(7);
    PageMap map;
    std::map<uint64_t, PageHeader*> model;
    for (uint32_t step = 0; step < c.steps; ++step) {
      uint64_t const offset = (random() % c.pages) * 4096;
      PageHeader* page = Page(random() % 5);
      if (random() % 10 < c.removeOdds) {
        auto it = model.find(offset);
        bool const named = it != model.end() && it->second == page;
        ASSERT_EQ(map.Remove(offset, page), named) << "step " << step;
        if (named) model.erase(it);
      } else {
        map.Put(offset, page);
        model[offset] = page;
      }
      if (step % 997 == 0) ExpectSame(map, model, c.pages * 4096);
    }
    ExpectSame(map, model, c.pages * 4096);
  }
}

TEST(PageMapTest, RemovalKeepsEveryOtherEntryReachable) {
  // Every page of a full table in turn, each time from a fresh map: the
  // entries moved back into the gap must still be found.
  for (uint64_t removed = 0; removed < 8; ++removed) {
    SCOPED_TRACE(removed);
    PageMap map;
    std::map<uint64_t, PageHeader*> model;
    for (uint64_t n = 0; n < 8; ++n) {
      map.Put(n * 4096, Page(n));
      model[n * 4096] = Page(n);
    }
    EXPECT_FALSE(map.Remove(removed * 4096, Page(removed + 1))) << "another page at that offset";
    EXPECT_TRUE(map.Remove(removed * 4096, Page(removed)));
    EXPECT_FALSE(map.Remove(removed * 4096, Page(removed))) << "removed twice";
    model.erase(removed * 4096);
    ExpectSame(map, model, 8 * 4096);
  }
}

TEST(PageMapTest, ClearEmptiesAndTheMapFillsAgain) {
  PageMap map;
  for (uint64_t n = 0; n < 100; ++n) map.Put(n * 4096, Page(n));
  map.Clear();
  ExpectSame(map, {}, 100 * 4096);
  EXPECT_FALSE(map.Remove(0, Page(0)));
  map.Put(4096, Page(1));
  ExpectSame(map, {{4096, Page(1)}}, 100 * 4096);
}

}  // namespace
}  // namespace tqr
