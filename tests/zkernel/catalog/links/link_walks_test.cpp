// Walks over a link whose two sides are one table: ancestors, descendants
// and brothers by level, the forms over sets and with levels, and walks
// over pairs that run in a circle, which must end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/test_link.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace link_walks_test {
namespace {

using test::ErrorOf;

using test::TestLink;
using Ids = std::vector<uint32_t>;

// Null row sets are told apart from empty ones.
std::string Text(smart_ptr<I_RowSet> const& set) {
  if (!set) return "null";
  std::string text;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem())
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return "{" + text + "}";
}

smart_ptr<I_RowSet> SetOf(Ids const& ids) {
  smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
  for (uint32_t id : ids) set->Append(id);
  return MakeNewRowSet(set);
}

// A family tree: 1 has 2 and 3; 2 has 4 and 5; 3 has 6; 4 has 7; 6 has 8.
struct Family {
  Family() {
    table->get_TableStorage()->Create();
    for (LinkPair pair : {LinkPair{1, 2}, LinkPair{1, 3}, LinkPair{2, 4}, LinkPair{2, 5}, LinkPair{3, 6},
                          LinkPair{4, 7}, LinkPair{6, 8}})
      link->LinkRecords(pair);
  }
  smart_ptr<Table> table{new Table(nullptr, String(u"People"), 1, kTableStorage_Separate)};
  smart_ptr<TestLink> link{new TestLink(nullptr, 1, u"Parent", table.get(), table.get())};
};

struct WalkCase {
  char const* what;
  char walk;  // 'a' ancestors, 'd' descendants, 'b' brothers
  uint32_t recID;
  uint32_t level;
  bool onlyThatLevel;
  bool includeStart;
  char const* expected;
};

smart_ptr<I_RowSet> RunWalk(I_Link2& link, WalkCase const& c) {
  switch (c.walk) {
    case 'a':
      return link.FindAncestors(c.recID, c.level, c.onlyThatLevel, c.includeStart);
    case 'd':
      return link.FindDescendants(c.recID, c.level, c.onlyThatLevel, c.includeStart);
    default:
      return link.FindBrothers(c.recID, c.level, c.onlyThatLevel, c.includeStart);
  }
}

TEST(RecursiveLinkWalks, FamilyTree) {
  Family family;
  std::vector<WalkCase> const cases = {
      {"parents", 'a', 7, 1, false, false, "{4}"},
      {"all ancestors nearest first", 'a', 7, kAllLevels, false, false, "{4,2,1}"},
      {"the root above", 'a', 7, kAllLevels, true, false, "{1}"},
      {"grandparents only", 'a', 7, 2, true, false, "{2}"},
      {"five generations up do not exist", 'a', 7, 5, true, false, "null"},
      {"no ancestors of the root", 'a', 1, kAllLevels, false, false, "null"},
      {"level 0 with the start", 'a', 7, 0, false, true, "{7}"},
      {"children", 'd', 2, 1, false, false, "{4,5}"},
      {"all descendants", 'd', 1, kAllLevels, false, false, "{2,3,4,5,6,7,8}"},
      {"grandchildren only", 'd', 1, 2, true, false, "{4,5,6}"},
      {"the leaves below", 'd', 3, kAllLevels, true, false, "{8}"},
      {"descendants with the start", 'd', 4, kAllLevels, false, true, "{4,7}"},
      {"level 0", 'd', 4, 0, true, true, "{4}"},
      {"siblings without the start", 'b', 4, 1, false, false, "{5}"},
      {"an only child has none", 'b', 7, 1, false, false, "null"},
      {"the root with the start", 'b', 1, 1, false, true, "{1}"},
      {"first cousins only", 'b', 4, 2, true, false, "{6}"},
      {"siblings and cousins", 'b', 4, 2, false, false, "{5,6}"},
      {"second cousins only", 'b', 7, 3, true, false, "{8}"},
      {"everyone of the generation", 'b', 7, kAllLevels, false, false, "{8}"},
      {"cousins of every degree", 'b', 5, kAllLevels, true, false, "{6}"},
      {"no common ancestor that far", 'b', 4, 3, true, false, "null"},
  };
  for (WalkCase const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(RunWalk(*family.link, c)), c.expected);
  }
}

TEST(RecursiveLinkWalks, SetFormsUniteTheRecordForms) {
  Family family;
  I_Link2& link = *family.link;
  EXPECT_EQ(Text(link.FindDescendants(SetOf({2, 3}), 1, false, false)), "{4,5,6}");
  EXPECT_EQ(Text(link.FindAncestors(SetOf({7, 8}), 1, false, false)), "{4,6}");
  EXPECT_EQ(Text(link.FindBrothers(SetOf({4, 6}), 1, false, false)), "{5}");
  EXPECT_EQ(Text(link.FindAncestors(smart_ptr<I_RowSet>(), 1, false, false)), "null");
}

TEST(RecursiveLinkWalks, DirectionsOfARecursiveLink) {
  Family family;
  I_Table* people = family.table.get();
  EXPECT_EQ(Text(family.link->FindLinked(2, people, people, kFromParentToChild)), "{4,5}");
  EXPECT_EQ(Text(family.link->FindLinked(2, people, people, kFromChildToParent)), "{1}");
  EXPECT_EQ(family.link->CountLinked(2, people, people, kFromChildToParent), 1u);
  EXPECT_TRUE(family.link->get_IsRecursive());
}

TEST(RecursiveLinkWalks, OnlyARecursiveLinkAndItsTableAreWalked) {
  Family family;
  smart_ptr<Table> other(new Table(nullptr, String(u"Other"), 2, kTableStorage_Separate));
  smart_ptr<TestLink> between(new TestLink(nullptr, 2, u"Between", family.table.get(), other.get()));
  I_LinkEx& twoTables = *between;
  I_LinkEx& recursive = *family.link;
  EXPECT_EQ(ErrorOf([&] { twoTables.FindDescendants(1u, other.get(), 1, false, false); }),
            ERR_LINK_MUST_BE_RECURSIVE);
  EXPECT_EQ(ErrorOf([&] { between->FindAncestors(1u, 1, false, false); }), ERR_LINK_MUST_BE_RECURSIVE);
  EXPECT_EQ(ErrorOf([&] { recursive.FindBrothers(4u, other.get(), 1, false, false); }),
            ERR_LINK_MUST_BE_RECURSIVE);
  EXPECT_EQ(Text(recursive.FindBrothers(4u, family.table.get(), 1, false, false)), "{5}");
}

TEST(RecursiveLinkWalks, WalksWithLevelsReportEachRecordWithItsGeneration) {
  Family family;
  smart_ptr<I_RowSet> pairs;
  ArraySet starts(0);
  family.link->FindDescendantsWithLevels(2, kAllLevels, false, true, pairs, &starts);
  EXPECT_EQ(Text(pairs), "{2,2,1,4,1,5,2,7}");
  EXPECT_EQ(starts.get_Count(), 4u);
  smart_ptr<I_RowSet> up;
  family.link->FindAncestorsWithLevels(7, 2, true, false, up, nullptr);
  EXPECT_EQ(Text(up), "{2,2}");
}

TEST(RecursiveLinkWalks, BrothersWithLevelsGoByDegree) {
  Family family;
  smart_ptr<I_RowSet> all;
  family.link->FindBrothersWithLevels(4, kAllLevels, false, false, all, nullptr);
  EXPECT_EQ(Text(all), "{1,5,2,6}");
  smart_ptr<I_RowSet> cousins;
  family.link->FindBrothersWithLevels(4, 2, true, true, cousins, nullptr);
  EXPECT_EQ(Text(cousins), "{4,4,2,6}");
  smart_ptr<I_RowSet> none;
  family.link->FindBrothersWithLevels(1, kAllLevels, false, false, none, nullptr);
  EXPECT_EQ(Text(none), "null");
}

TEST(RecursiveLinkWalks, ARecordReachedAtTwoDepthsCountsInBothGenerations) {
  // 1 has 2 and 3; 2 has 3 as well.
  smart_ptr<Table> table(new Table(nullptr, String(u"Shared"), 1, kTableStorage_Separate));
  smart_ptr<TestLink> link(new TestLink(nullptr, 1, u"Has", table.get(), table.get()));
  for (LinkPair pair : {LinkPair{1, 2}, LinkPair{1, 3}, LinkPair{2, 3}}) link->LinkRecords(pair);
  std::vector<WalkCase> const cases = {
      {"grandchildren", 'd', 1, 2, true, false, "{3}"},
      {"the last generation", 'd', 1, kAllLevels, true, false, "{3}"},
      {"all descendants once", 'd', 1, kAllLevels, false, false, "{2,3}"},
      {"all ancestors once", 'a', 3, kAllLevels, false, false, "{1,2}"},
      {"the root", 'a', 3, kAllLevels, true, false, "{1}"},
  };
  for (WalkCase const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(RunWalk(*link, c)), c.expected);
  }
}

// Pairs that run in a circle: 1 -> 2 -> 3 -> 1, with 3 -> 4 hanging off it
// and 5 -> 1 leading in.
struct Circle {
  Circle() {
    table->get_TableStorage()->Create();
    for (LinkPair pair : {LinkPair{1, 2}, LinkPair{2, 3}, LinkPair{3, 1}, LinkPair{3, 4}, LinkPair{5, 1}})
      link->LinkRecords(pair);
  }
  smart_ptr<Table> table{new Table(nullptr, String(u"Ring"), 1, kTableStorage_Separate)};
  smart_ptr<TestLink> link{new TestLink(nullptr, 1, u"Next", table.get(), table.get())};
};

TEST(RecursiveLinkWalks, UnlimitedWalksOverACircleEnd) {
  Circle circle;
  std::vector<WalkCase> const cases = {
      {"all descendants", 'd', 1, kAllLevels, false, false, "{1,2,3,4}"},
      {"the leaves below", 'd', 1, kAllLevels, true, false, "{4}"},
      {"all ancestors", 'a', 1, kAllLevels, false, false, "{3,5,2,1}"},
      {"the roots above", 'a', 2, kAllLevels, true, false, "{5}"},
      {"three generations down", 'd', 1, 3, true, false, "{1,4}"},
  };
  for (WalkCase const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(RunWalk(*circle.link, c)), c.expected);
  }
  // A circle has no top: what brothers it gives is of no account, as long
  // as the walk ends and leaves the start out.
  for (bool onlyThatLevel : {false, true}) {
    SCOPED_TRACE(onlyThatLevel);
    smart_ptr<I_RowSet> brothers = circle.link->FindBrothers(2, kAllLevels, onlyThatLevel, false);
    EXPECT_FALSE(brothers && brothers->Include(2)) << Text(brothers);
  }
  smart_ptr<I_RowSet> brothers;
  circle.link->FindBrothersWithLevels(2, kAllLevels, false, false, brothers, nullptr);
  EXPECT_FALSE(brothers && brothers->Include(2)) << Text(brothers);
  smart_ptr<I_RowSet> pairs;
  circle.link->FindDescendantsWithLevels(1, kAllLevels, false, false, pairs, nullptr);
  EXPECT_EQ(Text(pairs), "{1,2,2,3,3,1,3,4}");
  EXPECT_EQ(Text(circle.link->FindDescendants(SetOf({1, 2}), kAllLevels, true, false)), "{4}");
}

}  // namespace
}  // namespace link_walks_test
}  // namespace tqr
