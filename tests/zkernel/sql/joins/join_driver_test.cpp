// The kernel join over hand-made steps: the chain is ordered so that each
// step's first operand is joined before it, a step over two joined operands
// filters, cross and outer steps shape the rows as their kind says, and the
// columns come in the caller's order whatever order the chain ran in.

#include "zkernel/sql/joins/join_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/linked_tables.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/base/context/cancellation.h"
#include "zkernel/catalog/value_links/link_on_values_2.h"
#include "zkernel/sql/joins/pair_joiner.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/extensions/engine_extensions.h"

namespace tqr::test {
namespace {

using Row = std::vector<uint32_t>;
using JoinRowList = std::vector<Row>;

//   a  id: 1, 2, 3, 4        b  (aid, w): (1, 10), (1, 20), (2, 30), (3, 99)
//   c  k: 10, 30, 40
// The links ab (a.id = b.aid) and cb (c.k = b.w).
class JoinDriver : public SqlSessionTest {
 protected:
  void SetUp() override {
    mSql->SqlExecute(String(u"CREATE TABLE a (id LONG UNIQUE INDEXED)"));
    mSql->SqlExecute(String(u"CREATE TABLE b (aid LONG INDEXED, w LONG INDEXED)"));
    mSql->SqlExecute(String(u"CREATE TABLE c (k LONG UNIQUE INDEXED)"));
    mSql->SqlExecute(String(u"INSERT INTO a VALUES (1), (2), (3), (4)"));
    mSql->SqlExecute(String(u"INSERT INTO b VALUES (1, 10), (1, 20), (2, 30), (3, 99)"));
    mSql->SqlExecute(String(u"INSERT INTO c VALUES (10), (30), (40)"));
    ab = Link(u"ab", u"a", u"id", u"b", u"aid");
    // A temporary link: w keeps values that no k holds.
    auto* c = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"c")));
    auto* b = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"b")));
    smart_ptr<Link_On_Values_2> values = MakeTemporaryLinkOnValues(
        &Kernel(), c, b, {c->get_FieldByName(String(u"k"))}, {b->get_FieldByName(String(u"w"))});
    values->Open();
    cb = smart_ptr<I_Link>(static_cast<I_Link*>(values->QueryInterface(kIID_Link)));
    for (char16_t const* name : {u"a", u"b", u"c"})
      aliases.push_back(
          smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(Kernel().FindTable(String(name))))));
  }

  smart_ptr<I_Link> Link(char16_t const* name, char16_t const* keyTable, char16_t const* key,
                         char16_t const* pointerTable, char16_t const* pointer) const {
    auto field = [&](char16_t const* table, char16_t const* column) {
      auto* t = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(table)));
      return smart_ptr<I_Unknown>(t->get_FieldByName(String(column)).get());
    };
    smart_ptr<I_PropertyContainer> onValues = Create_Link_On_Value_Properties(
        field(keyTable, key), field(pointerTable, pointer), kOnDelete_SetNull, kOnUpdate_Restrict);
    return Kernel().CreateLink(String(name), kLink_RdbLink,
                               smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(onValues.get())),
                               false, 1);
  }

  JoinOperand Operand(size_t alias) const {
    auto* table = dynamic_cast<I_TableEx*>(aliases[alias]->get_Table().get());
    return JoinOperand(aliases[alias], table->SelectAllRecords());
  }
  JoinPair Pair(size_t first, size_t second, smart_ptr<I_Link> link, EJoinType type) const {
    return JoinPair(Operand(first), Operand(second), std::move(link), type, kFromParentToChild);
  }

  // The rows of a join over the pairs, columns in the order of `order`.
  JoinRowList Rows(JoinPairs pairs, std::vector<size_t> const& order) const {
    smart_ptr<ArrayOfTableOrAlias> tables(new ArrayOfTableOrAlias());
    for (size_t i : order) tables->AddItem(aliases[i]);
    smart_ptr<Table_Join> join = Join(std::move(pairs), false, {}, tables, nullptr);
    JoinRowList rows;
    for (uint32_t r = 1; join && r <= join->get_RecordCount(); ++r) rows.push_back(join->RowRecIDs(r));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  smart_ptr<I_Link> ab, cb;
  std::vector<smart_ptr<TableOrAlias>> aliases;
};

TEST_F(JoinDriver, AStepJoinedFromItsSecondOperandRunsExchanged) {
  JoinPairs pairs;
  pairs.push_back(Pair(0, 1, ab, kJoin_Inner));
  pairs.push_back(Pair(2, 1, cb, kJoin_Inner));
  EXPECT_EQ(Rows(std::move(pairs), {0, 1, 2}), (JoinRowList{{1, 1, 1}, {2, 3, 2}}));
  JoinPairs again;
  again.push_back(Pair(0, 1, ab, kJoin_Inner));
  again.push_back(Pair(2, 1, cb, kJoin_Inner));
  EXPECT_EQ(Rows(std::move(again), {2, 0, 1}), (JoinRowList{{1, 1, 1}, {2, 2, 3}})) << "columns c, a, b";
}

TEST_F(JoinDriver, EachKindOfStepShapesTheRows) {
  struct Case {
    char const* name;
    EJoinType first, second;
    JoinRowList rows;  // columns a, b, c
  };
  Case const cases[] = {
      {"inner, inner", kJoin_Inner, kJoin_Inner, {{1, 1, 1}, {2, 3, 2}}},
      {"left, left",
       kJoin_LeftOuter,
       kJoin_LeftOuter,
       {{1, 1, 1}, {1, 2, 0}, {2, 3, 2}, {3, 4, 0}, {4, 0, 0}}},
      {"inner, right", kJoin_Inner, kJoin_RightOuter, {{0, 0, 3}, {1, 1, 1}, {2, 3, 2}}},
      {"inner, full", kJoin_Inner, kJoin_FullOuter, {{0, 0, 3}, {1, 1, 1}, {1, 2, 0}, {2, 3, 2}, {3, 4, 0}}},
      {"right, inner", kJoin_RightOuter, kJoin_Inner, {{1, 1, 1}, {2, 3, 2}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    JoinPairs pairs;
    pairs.push_back(Pair(0, 1, ab, c.first));
    pairs.push_back(Pair(1, 2, cb, c.second));
    EXPECT_EQ(Rows(std::move(pairs), {0, 1, 2}), c.rows);
  }
}

TEST_F(JoinDriver, ACrossStepPairsEveryRowWithEveryRecord) {
  JoinPairs pairs;
  pairs.push_back(Pair(0, 1, ab, kJoin_Inner));
  pairs.push_back(Pair(1, 2, nullptr, kJoin_Cross));
  JoinRowList const rows = Rows(std::move(pairs), {0, 1, 2});
  EXPECT_EQ(rows.size(), 12u) << "4 joined rows times 3 records";
  EXPECT_EQ(rows.front(), (Row{1, 1, 1}));
  EXPECT_EQ(rows.back(), (Row{3, 4, 3}));
}

TEST_F(JoinDriver, AStepOverTwoJoinedOperandsOnlyFilters) {
  JoinPairs pairs;
  pairs.push_back(Pair(0, 1, ab, kJoin_Inner));
  pairs.push_back(Pair(1, 2, nullptr, kJoin_Cross));
  pairs.push_back(Pair(2, 1, cb, kJoin_Inner));
  EXPECT_EQ(Rows(std::move(pairs), {0, 1, 2}), (JoinRowList{{1, 1, 1}, {2, 3, 2}}));
}

TEST_F(JoinDriver, AnOuterStepMatchesOnlyTheRowsItsRestrictionsAdmit) {
  smart_ptr<I_RowSet> none = dynamic_cast<I_TableEx*>(aliases[0]->get_Table().get())->SelectNoneRecords();
  // No record of a may match: every row of a and b keeps NULL for c.
  JoinPairs pairs;
  pairs.push_back(Pair(0, 1, ab, kJoin_Inner));
  pairs.push_back(Pair(1, 2, cb, kJoin_LeftOuter));
  pairs.back().mRestrictions.push_back(MatchRestriction{aliases[0], none, false});
  EXPECT_EQ(Rows(std::move(pairs), {0, 1, 2}), (JoinRowList{{1, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}}));
}

TEST_F(JoinDriver, AnOuterJoinWithoutRowsOnOneSideExtendsTheOther) {
  smart_ptr<I_RowSet> none = dynamic_cast<I_TableEx*>(aliases[1]->get_Table().get())->SelectNoneRecords();
  JoinPairs pairs;
  pairs.push_back(
      JoinPair(Operand(0), JoinOperand(aliases[1], none), ab, kJoin_LeftOuter, kFromParentToChild));
  EXPECT_EQ(Rows(std::move(pairs), {0, 1}), (JoinRowList{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  JoinPairs inner;
  inner.push_back(JoinPair(Operand(0), JoinOperand(aliases[1], none), ab, kJoin_Inner, kFromParentToChild));
  EXPECT_TRUE(Rows(std::move(inner), {0, 1}).empty());
}

// The fields of an outer join's table may read NULL; an inner join keeps
// its sources' fields as they are.
TEST_F(JoinDriver, AnOuterJoinsFieldsAreNullable) {
  mSql->SqlExecute(String(u"CREATE TABLE n (v LONG NOT NULL)"));
  mSql->SqlExecute(String(u"INSERT INTO n VALUES (2)"));
  auto* a = dynamic_cast<I_TableEx*>(aliases[0]->get_Table().get());
  auto* n = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"n")));
  aliases.push_back(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(n))));
  smart_ptr<Link_On_Values_2> values = MakeTemporaryLinkOnValues(
      &Kernel(), a, n, {a->get_FieldByName(String(u"id"))}, {n->get_FieldByName(String(u"v"))});
  values->Open();
  smart_ptr<I_Link> an(static_cast<I_Link*>(values->QueryInterface(kIID_Link)));
  for (EJoinType type : {kJoin_Inner, kJoin_LeftOuter}) {
    SCOPED_TRACE(static_cast<int>(type));
    smart_ptr<Table_Join> join = Join(Pair(0, 3, an, type), false, {}, nullptr, nullptr);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->get_RecordCount(), type == kJoin_Inner ? 1u : 4u);
    smart_ptr<I_Field> v = join->get_FieldByName(String(u"v"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_Nullable(), type != kJoin_Inner);
  }
}

// A link from a table to itself joins two aliases of it: from a record to
// the records that point at it, or with ParentDirection to the one it
// points at.
TEST_F(JoinDriver, ALinkWithinOneTableJoinsInTheDirectionAsked) {
  mSql->SqlExecute(String(u"CREATE TABLE t (id LONG, pid LONG)"));
  auto* t = dynamic_cast<I_TableEx*>(Kernel().FindTable(String(u"t")));
  smart_ptr<I_PropertyContainer> target(new PropertyContainer());
  target->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(t)))));
  target->Add(smart_ptr<I_Property>(new Prop_LinkName(String(u"up"))));
  t->CreateField(String(u"u"), kTypeObjectPtr, kFieldFlagNullable | kFieldFlagIndexed, target);
  mSql->SqlExecute(String(u"INSERT INTO t VALUES (1, NULL, NULL), (2, 1, 1), (3, 1, 1), (4, 2, 2)"));
  auto rows = [&](char16_t const* query) {
    std::vector<std::string> found;
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(query), zsql::kCursor_Server,
                                                       zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
      found.push_back(std::string(cursor->get_Field(1)->get_Value()->get_String().getBufferUtf8()) + ">" +
                      std::string(cursor->get_Field(2)->get_Value()->get_String().getBufferUtf8()));
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::string> const children{"1>2", "1>3", "2>4"};
  std::vector<std::string> const parents{"2>1", "3>1", "4>2"};
  EXPECT_EQ(rows(u"SELECT p.id, c.id FROM t p JOIN t c ON c.pid = p.id"), children);
  EXPECT_EQ(rows(u"SELECT p.id, c.id FROM t p JOIN t c ON up"), children);
  EXPECT_EQ(rows(u"SELECT p.id, c.id FROM t p JOIN t c ON up TO ChildDirection"), children);
  EXPECT_EQ(rows(u"SELECT p.id, c.id FROM t p JOIN t c ON up TO ParentDirection"), parents);
  EXPECT_EQ(rows(u"SELECT p.id, c.id FROM t p JOIN t c ON p.pid = c.id"), parents);
}

// A binary link joins the pairs it holds, whichever algorithm is asked for.
TEST_F(JoinDriver, ABinaryLinkJoinsItsPairs) {
  smart_ptr<I_Link> bl = CreateManyToManyLink(Kernel(), *aliases[0]->get_Table(), *aliases[2]->get_Table());
  // a1 - c1, a1 - c2, a3 - c2.
  for (LinkPair const& pair : {LinkPair{1, 1}, LinkPair{1, 2}, LinkPair{3, 2}})
    LinkExOf(bl.get())->LinkRecords(pair);
  for (EJoinAlgorithm algorithm : {EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kIndexMerge}) {
    SCOPED_TRACE(static_cast<int>(algorithm));
    EJoinAlgorithm const saved = gJoinAlgorithm.exchange(algorithm);
    JoinPairs inner;
    inner.push_back(Pair(0, 2, bl, kJoin_Inner));
    EXPECT_EQ(Rows(std::move(inner), {0, 2}), (JoinRowList{{1, 1}, {1, 2}, {3, 2}}));
    JoinPairs right;
    right.push_back(Pair(2, 0, bl, kJoin_LeftOuter));
    EXPECT_EQ(Rows(std::move(right), {0, 2}), (JoinRowList{{0, 3}, {1, 1}, {1, 2}, {3, 2}}));
    gJoinAlgorithm = saved;
  }
}

// Tables that a FROM list or a JOIN without ON names join on the one link
// between them; a pair the WHERE joins needs none.
TEST_F(JoinDriver, UnjoinedTablesJoinOnTheirLink) {
  auto rows = [&](char16_t const* query) {
    std::vector<std::string> found;
    smart_ptr<zsql::I_Cursor> cursor = mSql->SqlSelect(String(query), zsql::kCursor_Server,
                                                       zsql::kLock_NoLocks, zsql::kDirection_Random, nullptr);
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord()) {
      std::string row;
      for (uint16_t f = 1; f <= cursor->get_FieldCount(); ++f) {
        smart_ptr<I_Value> v = cursor->get_Field(f)->get_Value();
        row += v->get_IsNull() ? std::string("NULL") : std::string(v->get_String().getBufferUtf8());
        row += " ";
      }
      found.push_back(row);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  std::vector<std::string> const linked{"1 10 ", "1 20 ", "2 30 ", "3 99 "};
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a, b"), linked);
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM b, a"), linked);
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a JOIN b"), linked);
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a JOIN b ON ab"), linked);
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a, b, c WHERE b.w = c.k"),
            (std::vector<std::string>{"1 10 ", "2 30 "}));
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a, b WHERE a.id = b.aid"), linked);
  // The WHERE joins a and b over their link ab; d joins on its own link.
  mSql->SqlExecute(String(u"CREATE TABLE d (aid LONG INDEXED)"));
  mSql->SqlExecute(String(u"INSERT INTO d VALUES (2), (3), (3)"));
  Link(u"ad", u"a", u"id", u"d", u"aid");
  EXPECT_EQ(rows(u"SELECT a.id, b.w FROM a, b, d WHERE a.id = b.aid"),
            (std::vector<std::string>{"2 30 ", "3 99 ", "3 99 "}));
}

TEST_F(JoinDriver, ACancelledJoinStopsWhileItsRowsGrow) {
  // A cross product is cancelled within its next 1,024 rows: one step of
  // 100 × 100 rows, and a chain whose second step makes them.
  mSql->SqlExecute(String(u"CREATE TABLE e (n LONG)"));
  std::string insert = "INSERT INTO e VALUES (0)";
  for (int i = 1; i < 100; ++i) insert += ", (" + std::to_string(i) + ")";
  mSql->SqlExecute(String(insert.c_str()));
  aliases.push_back(
      smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(Kernel().FindTable(String(u"e"))))));
  aliases.push_back(
      smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(Kernel().FindTable(String(u"e"))))));
  size_t const e1 = aliases.size() - 2, e2 = aliases.size() - 1;
  struct Case {
    char const* name;
    std::vector<std::pair<size_t, size_t>> steps;
    std::vector<size_t> order;
  } const cases[] = {
      {"one step", {{e1, e2}}, {e1, e2}},
      {"a chain", {{0, 2}, {2, e1}}, {0, 2, e1}},
  };
  zsql::SetLocalSqlCancellationApp(static_cast<ESpecialApp>(2));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    JoinPairs pairs;
    for (auto const& [first, second] : c.steps) pairs.push_back(Pair(first, second, nullptr, kJoin_Cross));
    CancellationState::LocalRequest request;
    uint32_t code = 0;
    {
      StCancellationScope scope(request);
      CancellationScopeNode current(scope);
      request.RequestCancel();
      code = ErrorOf([&] { Rows(std::move(pairs), c.order); });
    }
    EXPECT_EQ(code, uint32_t{ERR_INTERRUPT_QUERY});
  }
  zsql::SetLocalSqlCancellationApp(kSpecialAppNone);
}

}  // namespace
}  // namespace tqr::test
