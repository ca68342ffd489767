// Copying a link's pairs into two links through a middle table: every
// refusal comes before the first middle record, in a fixed order, and the
// two targets may come in either order.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/test_link.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::TestLink;

smart_ptr<Table> MakeTable(char16_t const* name, int32_t id, uint32_t records) {
  smart_ptr<Table> table(new Table(nullptr, String(name), id, kTableStorage_Separate));
  table->get_TableStorage()->Create();
  for (uint32_t i = 0; i < records; ++i) table->AddRecord();
  return table;
}

std::vector<uint32_t> Ids(smart_ptr<I_RowSet> const& set) {
  std::vector<uint32_t> ids;
  if (!set) return ids;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (bool more = walk->First(); more; more = walk->Next()) ids.push_back(**walk);
  return ids;
}

// Orders 1..3 and lines 1..3 joined by the source link; the middle table
// and an unrelated one start empty.
struct Tables {
  smart_ptr<Table> orders = MakeTable(u"Orders", 1, 3);
  smart_ptr<Table> lines = MakeTable(u"Lines", 2, 3);
  smart_ptr<Table> middle = MakeTable(u"Middle", 3, 0);
  smart_ptr<Table> other = MakeTable(u"Other", 4, 0);
  smart_ptr<TestLink> source{new TestLink(nullptr, 1, u"OrderLines", orders.get(), lines.get())};

  Tables() {
    source->LinkRecords({1, 2});
    source->LinkRecords({1, 3});
    source->LinkRecords({3, 3});
  }
  smart_ptr<TestLink> Link(char16_t const* name, Table* from, Table* to) {
    return smart_ptr<TestLink>(new TestLink(nullptr, 9, name, from, to));
  }
};

TEST(LinkCopyTo, RefusalsComeInOrderBeforeAnythingChanges) {
  // The targets a case passes, given the tables and the two sound targets.
  using Pick = std::function<std::pair<I_Link*, I_Link*>(Tables&, TestLink & first, TestLink & second,
                                                         smart_ptr<TestLink> & extra)>;
  struct Case {
    char const* name;
    Pick pick;
    uint32_t error;
  };
  Case const cases[] = {
      {"one link twice",
       [](Tables&, TestLink& a, TestLink&, auto&) { return std::pair<I_Link*, I_Link*>(&a, &a); },
       ERR_LINK_CONVERT},
      {"the source as a target",
       [](Tables& t, TestLink& a, TestLink&, auto&) {
         return std::pair<I_Link*, I_Link*>(&a, t.source.get());
       },
       ERR_LINK_CONVERT},
      {"targets meeting in two tables",
       [](Tables& t, TestLink& a, TestLink&, smart_ptr<TestLink>& extra) {
         extra = t.Link(u"FromLines", t.lines.get(), t.other.get());
         return std::pair<I_Link*, I_Link*>(&a, extra.get());
       },
       ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED},
      {"a target from a table of neither side",
       [](Tables& t, TestLink& a, TestLink&, smart_ptr<TestLink>& extra) {
         extra = t.Link(u"FromOther", t.other.get(), t.middle.get());
         return std::pair<I_Link*, I_Link*>(&a, extra.get());
       },
       ERR_LINK_CONVERT_DIFFERENT_TABLES},
      {"both targets from one side",
       [](Tables& t, TestLink& a, TestLink&, smart_ptr<TestLink>& extra) {
         extra = t.Link(u"AlsoOrders", t.orders.get(), t.middle.get());
         return std::pair<I_Link*, I_Link*>(&a, extra.get());
       },
       ERR_LINK_CONVERT_DIFFERENT_TABLES},
      {"a target that links already",
       [](Tables&, TestLink& a, TestLink& b, auto&) {
         b.LinkRecords({1, 1});
         return std::pair<I_Link*, I_Link*>(&a, &b);
       },
       ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Tables t;
    smart_ptr<TestLink> first = t.Link(u"ToMiddle", t.orders.get(), t.middle.get());
    smart_ptr<TestLink> second = t.Link(u"FromLines", t.lines.get(), t.middle.get());
    smart_ptr<TestLink> extra;
    // A pair, not a structured binding: a lambda may not capture one.
    std::pair<I_Link*, I_Link*> const links = c.pick(t, *first, *second, extra);
    EXPECT_EQ(ErrorOf([&] { t.source->CopyLinksTo(links.first, links.second); }), c.error);
    EXPECT_EQ(t.middle->get_RecordCount(), 0u) << "no middle record before a refusal";
  }
}

// Each pair of the source becomes a middle record linked from both of its
// records, whichever order the targets come in.
TEST(LinkCopyTo, EachPairGoesThroughAMiddleRecordInEitherTargetOrder) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "lines' target first" : "orders' target first");
    Tables t;
    smart_ptr<TestLink> toMiddle = t.Link(u"ToMiddle", t.orders.get(), t.middle.get());
    smart_ptr<TestLink> fromLines = t.Link(u"FromLines", t.lines.get(), t.middle.get());
    if (swapped)
      t.source->CopyLinksTo(fromLines.get(), toMiddle.get());
    else
      t.source->CopyLinksTo(toMiddle.get(), fromLines.get());
    ASSERT_EQ(t.middle->get_RecordCount(), 3u);
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t m = 1; m <= 3; ++m) {
      std::vector<uint32_t> const order = Ids(toMiddle->FindLinkedFromManyTo1(m));
      std::vector<uint32_t> const line = Ids(fromLines->FindLinkedFromManyTo1(m));
      ASSERT_EQ(order.size(), 1u);
      ASSERT_EQ(line.size(), 1u);
      pairs.emplace(order[0], line[0]);
    }
    EXPECT_EQ(pairs, (std::set<std::pair<uint32_t, uint32_t>>{{1, 2}, {1, 3}, {3, 3}}));
  }
}

}  // namespace
}  // namespace tqr
