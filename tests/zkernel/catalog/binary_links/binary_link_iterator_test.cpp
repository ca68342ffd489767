// The walk of a binary link's side in the record order of its table: the
// index of a side that keeps one (key: own record, record id: partner), or
// the column read as an index (record id: own record, key: partner).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link_tables_fixture.h"
#include "zkernel/access/indexes/index_iterator.h"

namespace tqr {
namespace {

using test::kMany;
using test::kOne;

// (record id, key) in walking order.
using Walk = std::vector<std::pair<uint32_t, uint32_t>>;

Walk WalkOf(smart_ptr<I_IndexIterator> const& iterator) {
  Walk walk;
  if (!iterator) return walk;
  smart_ptr<I_Value> key = iterator->get_Value();
  // Each step moves on: the walk ends after at most every entry.
  for (uint32_t recID = iterator->First(); recID != 0; recID = iterator->Next(nullptr)) {
    iterator->ReadValue(*key);
    walk.emplace_back(recID, key->get_ULong());
  }
  return walk;
}

class BinaryLinkIteratorTest : public test::LinkTablesTest {};

TEST_F(BinaryLinkIteratorTest, EachSideWalksInItsOwnRecordOrder) {
  struct Case {
    char const* name;
    uint16_t left;
    uint16_t right;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    Walk leftWalk;
    Walk rightWalk;
  };
  Case const cases[] = {
      {"one to one: two columns", kOne, kOne, {{7, 3}, {2, 5}}, {{2, 5}, {7, 3}}, {{3, 7}, {5, 2}}},
      {"one to many: index and column",
       kOne,
       kMany,
       {{7, 3}, {2, 6}, {2, 5}},
       {{5, 2}, {6, 2}, {3, 7}},
       {{3, 7}, {5, 2}, {6, 2}}},
      {"many to one: column and index",
       kMany,
       kOne,
       {{3, 7}, {6, 2}, {5, 2}},
       {{3, 7}, {5, 2}, {6, 2}},
       {{5, 2}, {6, 2}, {3, 7}}},
      {"many to many: two indexes",
       kMany,
       kMany,
       {{7, 3}, {2, 6}, {2, 5}},
       {{5, 2}, {6, 2}, {3, 7}},
       {{7, 3}, {2, 5}, {2, 6}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Binary_Link_Imp& link = Make(c.left, c.right);
    for (auto const& [l, r] : c.pairs) link.LinkRecords(LinkPair{l, r});
    EXPECT_EQ(WalkOf(link.MakeLinkIterator(mLeft.get(), 1)), c.leftWalk);
    EXPECT_EQ(WalkOf(link.MakeLinkIterator(mRight.get(), 2)), c.rightWalk);
  }
}

TEST_F(BinaryLinkIteratorTest, AColumnPassesOverUnlinkedRecordsAndOtherTablesGetNoWalk) {
  Binary_Link_Imp& link = Make(kOne, kOne);
  link.LinkRecords(LinkPair{2, 5});
  link.LinkRecords(LinkPair{9, 1});
  link.UnlinkRecords(LinkPair{9, 1});
  EXPECT_EQ(WalkOf(link.MakeLinkIterator(mLeft.get(), 1)), (Walk{{2, 5}}));
  smart_ptr<I_Table> other = mDatabase->CreateTable(String(u"other"), kTblPermanent, kStorage_Default, 0);
  EXPECT_EQ(link.MakeLinkIterator(other.get(), 1), nullptr);
  EXPECT_EQ(link.MakeLinkIterator(nullptr, 1), nullptr);
  link.Close();
  EXPECT_EQ(link.MakeLinkIterator(mLeft.get(), 1), nullptr) << "a closed link has no side to walk";
}

// The ordered side walks each record's partners in the order they were
// linked.
TEST_F(BinaryLinkIteratorTest, AnOrderedSideKeepsTheLinkingOrder) {
  Binary_Link_Imp& link = Make(kOne, kMany, true);
  for (auto const& [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{2, 6}, {2, 5}, {1, 9}})
    link.LinkRecords(LinkPair{l, r});
  EXPECT_EQ(WalkOf(link.MakeLinkIterator(mLeft.get(), 1)), (Walk{{9, 1}, {6, 2}, {5, 2}}));
  EXPECT_EQ(WalkOf(link.MakeLinkIterator(mRight.get(), 2)), (Walk{{5, 2}, {6, 2}, {9, 1}}));
}

// In a link of a table to itself the side names the half.
TEST_F(BinaryLinkIteratorTest, ARecursiveLinkWalksTheHalfItsSideNames) {
  BinaryLinkSettings settings = Settings(kOne, kMany, false);
  settings.mRight = mLeft.get();
  mLinks.push_back(MakeBinaryLinkObject(settings));
  Binary_Link_Imp& tree = *mLinks.back();
  tree.Create();
  tree.LinkRecords(LinkPair{1, 4});
  tree.LinkRecords(LinkPair{2, 3});
  EXPECT_EQ(WalkOf(tree.MakeLinkIterator(mLeft.get(), 1)), (Walk{{4, 1}, {3, 2}}));
  EXPECT_EQ(WalkOf(tree.MakeLinkIterator(mLeft.get(), 2)), (Walk{{3, 2}, {4, 1}}));
}

}  // namespace
}  // namespace tqr
