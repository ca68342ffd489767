// The planner's kept class casts answer as dynamic_cast does, for targets at
// an offset inside their object, for classes that are no target, and for more
// classes than a thread keeps, whatever order they come in.
#include "zkernel/sql/planner/node_class_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tqr {
namespace node_class_cast_test {
namespace {

struct Source {
  virtual ~Source() = default;
  int mSourceMark = 1;
};
struct Filler {
  virtual ~Filler() = default;
  char mBytes[24] = {};
};
struct Target : Source {
  int mTargetMark = 2;
};
// The target's part starts behind another base: its offset is not zero.
struct Behind : Filler, Target {};
struct Further : Behind {};
struct Plain : Source {};
struct OtherPlain : Filler, Source {};
template <int N>
struct Numbered : Target {};

TEST(NodeClassCast, AnswersAsDynamicCastForEveryClassInAnyOrder) {
  std::vector<std::unique_ptr<Source>> objects;
  objects.push_back(std::make_unique<Target>());
  objects.push_back(std::make_unique<Behind>());
  objects.push_back(std::make_unique<Further>());
  objects.push_back(std::make_unique<Plain>());
  objects.push_back(std::make_unique<OtherPlain>());
  objects.push_back(std::make_unique<Numbered<1>>());
  objects.push_back(std::make_unique<Numbered<2>>());
  objects.push_back(std::make_unique<Behind>());
  // Forwards, backwards and again: the classes outnumber what a thread keeps.
  std::vector<size_t> order;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < objects.size(); ++i) order.push_back(round == 1 ? objects.size() - 1 - i : i);
  for (size_t i : order) {
    SCOPED_TRACE("object " + std::to_string(i));
    Source* object = objects[i].get();
    Target* expected = dynamic_cast<Target*>(object);
    EXPECT_EQ(CastByClass<Target>(object), expected);
    if (expected) {
      EXPECT_EQ(CastByClass<Target>(object)->mTargetMark, 2);
    }
  }
  EXPECT_EQ(CastByClass<Target>(static_cast<Source*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace node_class_cast_test
}  // namespace tqr
