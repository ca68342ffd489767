// Orientation of a link's two branch tables against a named pair.
#include "zkernel/catalog/links/link_direction.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/real_table.h"

namespace tqr {
namespace {

TEST(LinkDirectionTest, BranchesAgainstThePairGiveTheDirection) {
  test::RealTable tableA(test::RealTable::kNoDatabase, u"A");
  test::RealTable tableB(test::RealTable::kNoDatabase, u"B");
  test::RealTable tableC(test::RealTable::kNoDatabase, u"C");
  I_Table const* a = tableA.get().get();
  I_Table const* b = tableB.get().get();
  I_Table const* c = tableC.get().get();
  struct Case {
    char const* name;
    I_Table const* branch1;
    I_Table const* branch2;
    I_Table const* a;
    I_Table const* b;
    uint32_t direction;
  } const cases[] = {
      {"A to B asked as (A, B)", a, b, a, b, kLinkFromAToB},
      {"A to B asked as (B, A)", a, b, b, a, kLinkFromBToA},
      {"self-link of A asked as (A, A)", a, a, a, a, kLinkToItselfAtB},
      {"self-link of A asked as (C, A)", a, a, c, a, kLinkToItselfAtB},
      {"self-link of A asked as (A, B)", a, a, a, b, kLinkNotBetween},
      {"A to B asked as (A, C)", a, b, a, c, kLinkNotBetween},
      {"A to B asked as (C, B)", a, b, c, b, kLinkNotBetween},
      {"A to B asked as (A, A)", a, b, a, a, kLinkNotBetween},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(LinkDirection(k.branch1, k.branch2, k.a, k.b), k.direction);
  }
}

}  // namespace
}  // namespace tqr
