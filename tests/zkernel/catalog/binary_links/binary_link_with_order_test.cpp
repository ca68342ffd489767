// Ordered binary links: the partners of a record on the ordered side come
// back in the order given, the other side follows the list, a refused list
// changes nothing, and a list taken under a change journal is undone by it.
#include "zkernel/catalog/binary_links/binary_link_with_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_tables_fixture.h"
#include "support/error_of.h"
#include "support/named_schema_objects.h"
#include "zkernel/catalog/schema/schema_in_memory.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace binary_link_with_order_test {
namespace {

using test::ErrorOf;
using test::Items;
using test::kMany;
using test::kOne;
using test::ListOf;

I_Link2_WithOrder* Ordered(Binary_Link_Imp& link) {
  return static_cast<I_Link2_WithOrder*>(link.QueryInterface(kIID_Link2_WithOrder));
}

std::string ParamOf(xException const& error, int param) {
  return error.get_Param(param).getBufferUtf8();
}

class OrderedLinkTest : public test::LinkTablesTest {};

TEST_F(OrderedLinkTest, EachCardinalityHasItsOrderedClassAndSide) {
  struct Case {
    char const* name;
    uint16_t left;
    uint16_t right;
    bool leftOrdered;
  };
  for (Case const& c : {Case{"one-to-many", kOne, kMany, true}, Case{"many-to-one", kMany, kOne, false},
                        Case{"many-to-many", kMany, kMany, true}}) {
    SCOPED_TRACE(c.name);
    Binary_Link_Imp& link = Make(c.left, c.right, true);
    ASSERT_TRUE(Ordered(link));
    EXPECT_EQ(link.get_Kind(), kLink_BinaryLink) << "an ordered link reports the plain kind";
    EXPECT_EQ(link.QueryInterface(kIID_Link), static_cast<void*>(static_cast<I_Link*>(&link)));
    auto* left = dynamic_cast<LinkIndex*>(link.get_LeftStorage());
    auto* right = dynamic_cast<LinkIndex*>(link.get_RightStorage());
    EXPECT_EQ(left && left->get_IsOrdered(), c.leftOrdered);
    EXPECT_EQ(right && right->get_IsOrdered(), !c.leftOrdered);
    EXPECT_FALSE(Ordered(Make(c.left, c.right, false))) << "the plain class has no ordered face";
  }
  EXPECT_EQ(ErrorOf([&] { MakeBinaryLinkObject(Settings(kOne, kOne, true)); }),
            ERR_LINK_WITH_ORDER_CANNOT_BE_11);
}

TEST_F(OrderedLinkTest, OneToManyKeepsTheGivenOrderAndFillsTheColumn) {
  Binary_Link_Imp& link = Make(kOne, kMany, true);
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({12, 10, 11}).get());
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{12, 10, 11}));
  for (uint32_t right : {10u, 11u, 12u}) {
    SCOPED_TRACE(right);
    EXPECT_EQ(Items(link.FindLinkedFromManyTo1(right)), (std::vector<uint32_t>{4}));
  }
  // A new list replaces the old one; partners it leaves out are free again.
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({9, 7}).get());
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{9, 7}));
  EXPECT_TRUE(Items(link.FindLinkedFromManyTo1(10)).empty());
  EXPECT_EQ(link.get_Count(), 2u);
  EXPECT_TRUE(link.DiagnoseToStream(nullptr, kVerbose_Normal)) << "both sides describe the same pairs";
  // The order is stored, not only held.
  link.Close();
  link.Open();
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{9, 7}));
}

TEST_F(OrderedLinkTest, ManyToOneOrdersTheLeftRecordsOfARightRecord) {
  Binary_Link_Imp& link = Make(kMany, kOne, true);
  Ordered(link)->LinkRecords_RecToOrderedSet(2, ListOf({8, 3, 5}).get());
  EXPECT_EQ(Items(link.FindLinkedFromManyTo1(2)), (std::vector<uint32_t>{8, 3, 5}));
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(3)), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(link.get_IsLinked({5, 2}));
}

TEST_F(OrderedLinkTest, AListNamingALinkedRecordChangesNothing) {
  Binary_Link_Imp& link = Make(kOne, kMany, true);
  link.LinkRecords({3, 12});
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({10, 11}).get());
  for (std::vector<uint32_t> const& list : {std::vector<uint32_t>{12}, std::vector<uint32_t>{9, 12},
                                            std::vector<uint32_t>{10} /* linked to x already */}) {
    SCOPED_TRACE(list.size());
    try {
      Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf(list).get());
      ADD_FAILURE() << "the list was taken";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_LINK_POWER_VIOLATION);
      EXPECT_EQ(ParamOf(error, 1), test::Utf8(link.get_LinkName()));
      EXPECT_EQ(ParamOf(error, 2), std::to_string(list.back()));
    }
    EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{10, 11}));
    EXPECT_TRUE(Items(link.FindLinkedFromManyTo1(9)).empty());
    EXPECT_EQ(Items(link.FindLinkedFromManyTo1(12)), (std::vector<uint32_t>{3}));
  }
}

TEST_F(OrderedLinkTest, AJournalPutsTheOldListAndPairsBack) {
  Binary_Link_Imp& link = Make(kOne, kMany, true);
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({12, 10, 11}).get());
  ChangeJournal journal;
  {
    struct Current {
      explicit Current(ChangeJournal* journal) { ChangeJournal::put_Current(journal); }
      ~Current() { ChangeJournal::put_Current(nullptr); }
      Current(Current const&) = delete;
      Current& operator=(Current const&) = delete;
    } const current(&journal);
    Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({9, 7}).get());
    link.LinkRecords({3, 12});
  }
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{9, 7}));
  EXPECT_FALSE(journal.UndoAll());
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{12, 10, 11}));
  EXPECT_TRUE(Items(link.FindLinkedFrom1ToMany(3)).empty());
  for (uint32_t right : {7u, 9u}) EXPECT_TRUE(Items(link.FindLinkedFromManyTo1(right)).empty()) << right;
  for (uint32_t right : {10u, 11u, 12u}) {
    SCOPED_TRACE(right);
    EXPECT_EQ(Items(link.FindLinkedFromManyTo1(right)), (std::vector<uint32_t>{4}));
  }
  EXPECT_TRUE(link.DiagnoseToStream(nullptr, kVerbose_Normal)) << "both sides describe the same pairs";
}

TEST_F(OrderedLinkTest, ManyToManyMovesTheRightIndexWithTheList) {
  Binary_Link_Imp& link = Make(kMany, kMany, true);
  link.LinkRecords({4, 10});
  link.LinkRecords({4, 11});
  link.LinkRecords({5, 10});
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({11, 12}).get());
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(Items(link.FindLinkedFromManyTo1(11)), (std::vector<uint32_t>{4}));
  EXPECT_EQ(Items(link.FindLinkedFromManyTo1(12)), (std::vector<uint32_t>{4}));
  EXPECT_EQ(Items(link.FindLinkedFromManyTo1(10)), (std::vector<uint32_t>{5})) << "(10, 4) is gone";
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({12, 11, 12}).get());
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{12, 11})) << "a repeat counts once";
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({}).get());
  EXPECT_TRUE(Items(link.FindLinkedFrom1ToMany(4)).empty());
  EXPECT_TRUE(Items(link.FindLinkedFromManyTo1(11)).empty());
  EXPECT_TRUE(link.DiagnoseToStream(nullptr, kVerbose_Normal));
}

// The operation locks and checks before it writes anything.
TEST_F(OrderedLinkTest, RefusalsComeBeforeAnyWrite) {
  Binary_Link_Imp& link = Make(kOne, kMany, true);
  Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({10}).get());
  struct Case {
    char const* name;
    uint32_t x;
    std::vector<uint32_t> list;
    uint32_t code;
  };
  for (Case const& c : {Case{"no such left record", 40, {11}, ERR_TABLE_RECORD_NOT_FOUND},
                        Case{"no such right record", 4, {11, 40}, ERR_TABLE_RECORD_NOT_FOUND},
                        Case{"record 0 in the list", 4, {0}, ERR_TABLE_RECORD_NOT_FOUND}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { Ordered(link)->LinkRecords_RecToOrderedSet(c.x, ListOf(c.list).get()); }),
              c.code);
    EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{10}));
    EXPECT_TRUE(Items(link.FindLinkedFromManyTo1(11)).empty());
  }
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { Ordered(link)->LinkRecords_RecToOrderedSet(4, ListOf({11}).get()); }),
            ERR_DB_READ_ONLY);
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(Items(link.FindLinkedFrom1ToMany(4)), (std::vector<uint32_t>{10}));
}

// The stored kind makes the ordered class again, so that its ordered index
// is never read as a plain one.
TEST_F(OrderedLinkTest, TheDefinitionNamesTheOrderedKind) {
  smart_ptr<Schema_InMemory> schema(new Schema_InMemory());
  for (bool ordered : {true, false}) {
    SCOPED_TRACE(ordered);
    Binary_Link_Imp& link = Make(kOne, kMany, ordered);
    link.put_SchemaContainer(smart_ptr<I_Schema>(schema.get()));
    link.SaveToSchema(0, 0);
    EXPECT_EQ(schema->ReadInt(link, kLinkAttr_LinkType),
              ordered ? kLink_BinaryWithOrderLink : kLink_BinaryLink);
    EXPECT_EQ(link.get_Kind(), kLink_BinaryLink);
  }
}

}  // namespace
}  // namespace binary_link_with_order_test
}  // namespace tqr
