// The mapping of a draw in [0, 1) onto an integer range: the lowest draw
// gives the lower bound, the generator's highest the upper one, and no draw
// lands outside.
#include "zkernel/sql/functions/random/random_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tqr {
namespace random_numbers_test {
namespace {

// The largest value the generator returns: (modulus - 1) / modulus.
constexpr double kHighestDraw = 1073741822.0 / 1073741823.0;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(PlaceInRange, TheLowestAndHighestDrawsReachTheBounds) {
  struct Case {
    char const* name;
    double draw;
    int64_t lo;
    int64_t hi;
    int64_t expected;
  };
  Case const cases[] = {
      {"lowest draw, three days", 0.0, 739341, 739343, 739341},
      {"highest draw, three days", kHighestDraw, 739341, 739343, 739343},
      {"a draw just below a third", 0.3333, 739341, 739343, 739341},
      {"a draw at a third", 1.0 / 3.0 + 1e-9, 739341, 739343, 739342},
      {"one value", kHighestDraw, 5, 5, 5},
      {"negative bounds", kHighestDraw, -10, -8, -8},
      {"the letters", kHighestDraw, 0, 25, 25},
      {"lowest draw, whole range", 0.0, kMin, kMax, kMin},
      {"highest draw, a hundred thousand values", kHighestDraw, 1, 100000, 100000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceInRange(c.draw, c.lo, c.hi), c.expected);
  }
}

TEST(DrawInRange, EveryDrawStaysWithinTheBounds) {
  for (int draw = 0; draw < 200; ++draw) {
    int64_t const small = DrawInRange(-1, 1);
    ASSERT_GE(small, -1);
    ASSERT_LE(small, 1);
    int64_t const one = DrawInRange(kMax, kMax);
    ASSERT_EQ(one, kMax);
  }
}

}  // namespace
}  // namespace random_numbers_test
}  // namespace tqr
