// LIMIT and OFFSET turned into a range of record positions.
#include "zkernel/catalog/tables/record_range.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tqr {
namespace {

struct RangeCase {
  char const* name;
  uint32_t count;
  uint32_t offset;
  uint64_t total;
  bool restricted;
  uint64_t first;
  uint64_t last;
};

TEST(RecordRangeTest, LimitAndOffsetGiveTheRangeTheyKeep) {
  RangeCase const cases[] = {
      {"limit past the end without offset keeps all", 10, 0, 5, false, 0, 0},
      {"limit equal to the total keeps all", 5, 0, 5, false, 0, 0},
      {"limit below the total restricts", 3, 0, 5, true, 1, 3},
      {"offset cuts the tail to the total", 10, 3, 5, true, 4, 5},
      {"limit zero keeps nothing", 0, 2, 5, true, 0, 0},
      {"limit zero without offset keeps nothing", 0, 0, 5, true, 0, 0},
      {"offset at the end keeps nothing", 4, 5, 5, true, 0, 0},
      {"offset at the last record keeps one", 4, 4, 5, true, 5, 5},
      {"empty set is never restricted", 3, 2, 0, false, 0, 0},
      {"count and offset near 2^32 do not wrap", 0xFFFFFFFFu, 0xFFFFFFFFu, 0x1FFFFFFFFull, true,
       0x100000000ull, 0x1FFFFFFFEull},
      {"a total beyond 32 bits is always restricted", 0xFFFFFFFFu, 0, 0x100000000ull, true, 1, 0xFFFFFFFFull},
  };
  for (RangeCase const& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t first = 99;
    uint64_t last = 99;
    bool restricted = !c.restricted;
    LimitToRecordRange(c.count, c.offset, c.total, first, last, restricted);
    EXPECT_EQ(restricted, c.restricted);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

}  // namespace
}  // namespace tqr
