#include <gtest/gtest.h>

#include "zshared/quon/definitions/definition_support.h"

using namespace quon;
using namespace quon::testing;

TEST(Prototypes, ACycleThroughSeveralObjectsIsRefused) {
  Any a = list_of({}), b = list_of({}), c = list_of({});
  EXPECT_TRUE(a.get()->set_prototype(Any(b)));
  EXPECT_TRUE(b.get()->set_prototype(Any(c)));
  EXPECT_FALSE(c.get()->set_prototype(Any(a)));
  EXPECT_FALSE(a.get()->set_prototype(Any(a)));
  EXPECT_TRUE(c.get()->prototype().empty());
  EXPECT_TRUE(a.get()->prototype().same_object(b));
  // The chain may be rebuilt once it no longer leads back.
  EXPECT_TRUE(b.get()->set_prototype(Any()));
  EXPECT_TRUE(c.get()->set_prototype(Any(a)));
  EXPECT_TRUE(c.get()->set_prototype(Any()));
  EXPECT_TRUE(a.get()->set_prototype(Any()));
}
