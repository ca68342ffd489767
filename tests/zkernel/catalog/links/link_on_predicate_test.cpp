// The link on a predicate: records linked where the predicate holds or is
// NULL, nothing stored and nothing changed pair by pair, and its making
// through the link factory.
#include "zkernel/catalog/links/link_on_predicate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/tables/table.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

std::string Text(smart_ptr<I_RowSet> const& set) {
  if (!set) return "null";
  std::string text;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem())
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return "{" + text + "}";
}

// A table with one nullable Long column, made by the table.
struct Column {
  explicit Column(char16_t const* name, int32_t id) : table(new Table(nullptr, String(name), id, 1)) {
    table->get_TableStorage()->Create();
    field = smart_ptr<Field_Imp>(dynamic_cast<Field_Imp*>(
        table->CreateField(String(u"v"), kTypeLong, kFieldFlagNullable, nullptr).get()));
  }
  uint32_t Add(std::optional<int32_t> value) {
    if (value)
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(*value);
    else
      field->SetCurrentNull();
    return table->AddRecord();
  }
  std::optional<int32_t> At(uint32_t recID) const {
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    field->ReadValueInto(recID, *value);
    return value->get_IsNull() ? std::nullopt : std::optional<int32_t>(value->get_Long());
  }

  smart_ptr<Table> table;
  smart_ptr<Field_Imp> field;
};

// Orders 1..3 hold 10, 20, NULL; lines 1..4 hold 20, 10, NULL, 20. The
// predicate is order.v = line.v, NULL when either is NULL.
struct OrdersAndLines {
  OrdersAndLines() {
    for (auto value : {std::optional<int32_t>(10), std::optional<int32_t>(20), std::optional<int32_t>()})
      orders.Add(value);
    for (auto value : {std::optional<int32_t>(20), std::optional<int32_t>(10), std::optional<int32_t>(),
                       std::optional<int32_t>(20)})
      lines.Add(value);
  }
  smart_ptr<I_LinkPredicate> Equal() {
    return smart_ptr<I_LinkPredicate>(new LinkPredicateFunction(
        orders.table.get(), lines.table.get(), [this](LinkPair const& pair) -> std::optional<bool> {
          ++evaluations;
          std::optional<int32_t> left = orders.At(pair[0]);
          std::optional<int32_t> right = lines.At(pair[1]);
          if (!left || !right) return std::nullopt;
          return *left == *right;
        }));
  }
  smart_ptr<Link_On_Predicate> MakeLink() {
    return smart_ptr<Link_On_Predicate>(new Link_On_Predicate(
        nullptr, 1, String(u"Matches"), Equal(), kOnDelete_Restrict, kOnUpdate_Restrict, false, false));
  }

  Column orders{u"Orders", 1};
  Column lines{u"Lines", 2};
  int evaluations = 0;
};

TEST(LinkOnPredicate, FindsTheRecordsForWhichThePredicateHoldsOrIsNull) {
  OrdersAndLines data;
  smart_ptr<Link_On_Predicate> link = data.MakeLink();
  I_Table* orders = data.orders.table.get();
  I_Table* lines = data.lines.table.get();
  EXPECT_EQ(Text(link->FindLinked(1, orders, lines, kFromParentToChild)), "{2,3}");
  EXPECT_EQ(Text(link->FindLinked(2, orders, lines, kFromParentToChild)), "{1,3,4}");
  EXPECT_EQ(Text(link->FindLinked(3, orders, lines, kFromParentToChild)), "{1,2,3,4}")
      << "NULL links every line";
  EXPECT_EQ(Text(link->FindLinked(4, lines, orders, kFromParentToChild)), "{2,3}");
  EXPECT_EQ(data.evaluations, 4 * 3 + 3);
  EXPECT_EQ(Text(link->FindLinked(0, orders, lines, kFromParentToChild)), "null");
  EXPECT_EQ(data.evaluations, 15) << "record 0 evaluates nothing";
}

TEST(LinkOnPredicate, AnswersNoMatchWithNull) {
  OrdersAndLines data;
  smart_ptr<I_LinkPredicate> never(
      new LinkPredicateFunction(data.orders.table.get(), data.lines.table.get(),
                                [](LinkPair const&) { return std::optional<bool>(false); }));
  smart_ptr<Link_On_Predicate> link(new Link_On_Predicate(
      nullptr, 1, String(u"Never"), never, kOnDelete_Restrict, kOnUpdate_Restrict, false, false));
  EXPECT_EQ(Text(link->FindLinkedFrom1ToMany(1)), "null");
  EXPECT_EQ(Text(link->FindLinkedFromManyTo1(1)), "null");
}

TEST(LinkOnPredicate, StoresNothingAndChangesNothing) {
  OrdersAndLines data;
  smart_ptr<Link_On_Predicate> link = data.MakeLink();
  I_Table* orders = data.orders.table.get();
  I_Table* lines = data.lines.table.get();
  EXPECT_EQ(link->get_Kind(), kLink_PredicateLink);
  EXPECT_EQ(link->CountLinked(1, orders, lines, kFromParentToChild), 0u)
      << "even where FindLinked finds records";
  EXPECT_EQ(Text(link->FindAllLinked(orders, lines, kFromParentToChild)), "null");
  link->LinkRecords({1, 1});
  link->UnlinkRecords(LinkPair{1, 2});
  link->LinkRecords2(1, 1);
  EXPECT_EQ(link->get_Count(), 0u);
  EXPECT_FALSE(link->get_IsLinked({1, 2}));
  EXPECT_EQ(Text(link->FindLinked(1, orders, lines, kFromParentToChild)), "{2,3}");
  for (I_Table* table : {orders, lines})
    for (uint32_t recID : {0u, 1u, 2u}) {
      SCOPED_TRACE(recID);
      EXPECT_FALSE(link->IsDeletionAllowedFor(table, recID, kFromParentToChild));
      EXPECT_FALSE(link->IsUpdateAllowedFor(table, recID, kFromChildToParent));
    }
  EXPECT_FALSE(link->get_Owner());
  EXPECT_EQ(link->get_Table(1).get(), orders);
  EXPECT_EQ(link->get_Table(2).get(), lines);
  EXPECT_FALSE(link->get_Table(3));
  EXPECT_EQ(link->get_MaxLeftRecID(), 0xFFFFFFFFu);
}

TEST(LinkOnPredicate, DescribesItselfAndAnswersItsFaces) {
  OrdersAndLines data;
  smart_ptr<Link_On_Predicate> link = data.MakeLink();
  EXPECT_EQ(std::string(link->get_ConsumerName().getBufferUtf8()), "link on predicate 'Matches'");
  I_Link* face = static_cast<I_Link*>(link.get());
  for (uint32_t id : {uint32_t(kIID_Link), uint32_t(kIID_Link2), uint32_t(kIID_Consumer),
                      uint32_t(kIID_ForeignPlugin), I_Storage::kInterfaceId, kIID_I_SchemaStorable}) {
    SCOPED_TRACE(id);
    EXPECT_NE(face->QueryInterface(id), nullptr);
  }
  EXPECT_EQ(face->QueryInterface(kIID_LinkOnValues), nullptr);
  EXPECT_EQ(static_cast<void*>(link->get_ForeignPlugin().get()), face->QueryInterface(kIID_ForeignPlugin))
      << "the link's attachment area is its own part";
  String report;
  smart_ptr<String_Stream> stream(new String_Stream(report));
  EXPECT_TRUE(link->DiagnoseToStream(stream.get(), kVerbose_Normal));
  EXPECT_NE(std::string(report.getBufferUtf8()).find("Link: Matches"), std::string::npos);
}

TEST(LinkOnPredicate, TheFactoryMakesItAndEntersItInBothTables) {
  OrdersAndLines data;
  smart_ptr<I_Link> made = MakeLinkOnPredicate(nullptr, data.Equal(), 4, String(u"Made"));
  ASSERT_TRUE(made);
  I_LinkEx* kernel = LinkExOf(made.get());
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->get_Kind(), kLink_PredicateLink);
  EXPECT_EQ(kernel->get_ID(), 4);
  EXPECT_FALSE(kernel->get_IsTemporary());
  EXPECT_EQ(data.orders.table->get_Link(String(u"made")).get(), made.get());
  EXPECT_EQ(data.lines.table->get_Link(1u).get(), made.get());
  EXPECT_EQ(Text(kernel->FindLinked(2, data.orders.table.get(), data.lines.table.get(), kFromParentToChild)),
            "{1,3,4}");
  // Listed in both tables, the link refuses none of their record changes,
  // though it answers "no" itself.
  EXPECT_FALSE(kernel->IsDeletionAllowedFor(data.orders.table.get(), 1, kFromParentToChild));
  EXPECT_EQ(data.lines.Add(30), 5u);
  ASSERT_TRUE(data.orders.table->put_RecID(1));
  data.orders.field->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(20);
  data.orders.table->UpdateRecord();
  EXPECT_EQ(data.orders.At(1), 20);
  data.orders.table->DeleteRecord(2);
  data.lines.table->DeleteRecord(1);
  EXPECT_EQ(data.orders.table->get_RecordCount(), 2u);
  EXPECT_EQ(data.lines.table->get_RecordCount(), 4u);
  // The tables let go of the link before they go.
  data.orders.table->RemoveLink(made.get());
  data.lines.table->RemoveLink(made.get());

  smart_ptr<I_Unknown> notAPredicate(new ForeignPlugin());
  EXPECT_THROW(MakeLinkOnPredicate(nullptr, notAPredicate, 5, String(u"Bad")), xInternalError);
  EXPECT_THROW(MakeLinkOnPredicate(nullptr, data.Equal(), 6, String(u"-bad")), xLinkError);
}

}  // namespace
}  // namespace tqr
