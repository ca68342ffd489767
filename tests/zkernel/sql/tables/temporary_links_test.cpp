// A temporary link on a condition between two tables of a statement: it
// links the pairs for which the condition is true, and only those, in both
// directions and through the kernel join; it is named "_LNK_" and digits
// clear of every table and link of the database, and neither the tables
// nor the database keep it, so nothing of it is left once it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/named_schema_objects.h"
#include "tests/zkernel/sql/sessions/session_fixture.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/joins/join_driver.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/node_join_spec.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::test {
namespace temporary_links_test {
namespace {

using Row = std::vector<uint32_t>;

//   a (k, v): 1 (1, 5)  2 (2, 5)  3 (NULL, 1)  4 (3, 9)
//   b (k, w): 1 (1, 6)  2 (1, 4)  3 (2, 7)     4 (NULL, 9)
// a.k = b.k AND a.v < b.w holds for (1, 1) and (2, 3) alone; the NULL keys
// make it unknown.
class TemporaryPredicateLink : public SqlSessionTest {
 protected:
  void SetUp() override {
    mSql->SqlExecute(String(u"CREATE TABLE a (k LONG, v LONG)"));
    mSql->SqlExecute(String(u"CREATE TABLE b (k LONG, w LONG)"));
    mSql->SqlExecute(String(u"INSERT INTO a VALUES (1, 5), (2, 5), (NULL, 1), (3, 9)"));
    mSql->SqlExecute(String(u"INSERT INTO b VALUES (1, 6), (1, 4), (2, 7), (NULL, 9)"));
    mEnvironment = std::make_unique<zsql::SqlEnvironment>(Sql(), String(), nullptr, nullptr);
    for (char16_t const* name : {u"a", u"b"})
      mEnvironment->get_Tables().AddItem(
          smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(Kernel().FindTable(String(name))))));
  }

  smart_ptr<I_ENode> Condition(char16_t const* text) const {
    SetCurrentDb(&Kernel());
    smart_ptr<I_ENode> node = ParseExpressionText(&Kernel(), String(text));
    if (smart_ptr<I_ENode> bound = node->Preprocess(mEnvironment.get())) node = std::move(bound);
    return node;
  }
  smart_ptr<I_Link> MakeLink(char16_t const* text) const {
    return zsql::CreateTempPredicateLink(*mEnvironment, 1, 2, Condition(text));
  }
  I_TableEx* TableAt(uint32_t position) const {
    return dynamic_cast<I_TableEx*>(mEnvironment->get_Tables().get_ItemAt(position)->get_Table().get());
  }
  static std::vector<uint32_t> RecordsOf(smart_ptr<I_RowSet> const& rows) {
    std::vector<uint32_t> records;
    smart_ptr<I_Set> set = rows ? rows->get_Set() : nullptr;
    for (uint32_t i = 1; set && i <= set->get_Count(); ++i) records.push_back((*set)(i));
    return records;
  }
  std::vector<Row> Joined(smart_ptr<I_Link> const& link, EJoinType type) const {
    JoinOperand first(mEnvironment->get_Tables().get_ItemAt(1), TableAt(1)->SelectAllRecords());
    JoinOperand second(mEnvironment->get_Tables().get_ItemAt(2), TableAt(2)->SelectAllRecords());
    smart_ptr<Table_Join> join =
        Join(JoinPair(std::move(first), std::move(second), link, type, kFromParentToChild), false, {},
             nullptr, nullptr);
    std::vector<Row> rows;
    for (uint32_t r = 1; join && r <= join->get_RecordCount(); ++r) rows.push_back(join->RowRecIDs(r));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  uint32_t LinkCount() const { return TableAt(1)->get_LinkCount() + TableAt(2)->get_LinkCount(); }

  std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
};

TEST_F(TemporaryPredicateLink, LinksThePairsTheConditionHoldsForEitherWay) {
  smart_ptr<I_Link> link = MakeLink(u"a.k = b.k AND a.v < b.w");
  ASSERT_TRUE(link);
  auto* two = static_cast<I_Link2*>(link->QueryInterface(kIID_Link2));
  ASSERT_NE(two, nullptr);
  std::vector<std::vector<uint32_t>> const fromA = {{1}, {3}, {}, {}};
  for (uint32_t r = 1; r <= 4; ++r) {
    SCOPED_TRACE("a record " + std::to_string(r));
    EXPECT_EQ(RecordsOf(two->FindLinkedFrom1ToMany(r)), fromA[r - 1]);
  }
  std::vector<std::vector<uint32_t>> const fromB = {{1}, {}, {2}, {}};
  for (uint32_t r = 1; r <= 4; ++r) {
    SCOPED_TRACE("b record " + std::to_string(r));
    EXPECT_EQ(RecordsOf(two->FindLinkedFromManyTo1(r)), fromB[r - 1]);
  }
}

TEST_F(TemporaryPredicateLink, JoinsAsTheKernelJoinsAnyLink) {
  smart_ptr<I_Link> link = MakeLink(u"a.k = b.k AND a.v < b.w");
  struct Case {
    char const* name;
    EJoinType type;
    std::vector<Row> rows;  // (a record, b record), 0 for none
  };
  Case const cases[] = {
      {"inner", kJoin_Inner, {{1, 1}, {2, 3}}},
      {"left", kJoin_LeftOuter, {{1, 1}, {2, 3}, {3, 0}, {4, 0}}},
      {"right", kJoin_RightOuter, {{0, 2}, {0, 4}, {1, 1}, {2, 3}}},
      {"full", kJoin_FullOuter, {{0, 2}, {0, 4}, {1, 1}, {2, 3}, {3, 0}, {4, 0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Joined(link, c.type), c.rows);
  }
}

// The name is "_LNK_" and the id's digits, the digits again while a table
// or a link has it; the tables and the database never list the link.
TEST_F(TemporaryPredicateLink, IsNamedClearOfTablesAndLinksAndListedNowhere) {
  uint32_t const links = LinkCount();
  uint32_t const databaseLinks = Kernel().get_LinkCount();
  String firstName;
  {
    smart_ptr<I_Link> first = MakeLink(u"a.k = b.k");
    firstName = LinkExOf(first.get())->get_LinkName();
  }
  std::string const text = Utf8(firstName);
  ASSERT_EQ(text.rfind("_LNK_", 0), 0u) << text;
  std::string const next = std::to_string(std::stoi(text.substr(5)) + 1);
  mSql->SqlExecute(String(("CREATE TABLE _LNK_" + next + " (x LONG)").c_str()));
  smart_ptr<I_Link> second = MakeLink(u"a.k = b.k");
  String const secondName = LinkExOf(second.get())->get_LinkName();
  EXPECT_EQ(Utf8(secondName), "_LNK_" + next + next);
  EXPECT_EQ(LinkCount(), links);
  EXPECT_EQ(Kernel().get_LinkCount(), databaseLinks);
  EXPECT_FALSE(Kernel().get_Link(secondName));
  second = nullptr;
  EXPECT_FALSE(Kernel().get_Link(firstName));
  EXPECT_EQ(Kernel().get_LinkCount(), databaseLinks);
}

// Positions that name no two tables of the statement are refused.
TEST_F(TemporaryPredicateLink, RefusesPositionsOutsideTheStatementsTables) {
  for (auto [left, right] : {std::pair<uint32_t, uint32_t>{0, 2}, {1, 1}, {1, 3}}) {
    SCOPED_TRACE(std::to_string(left) + ", " + std::to_string(right));
    EXPECT_THROW(zsql::CreateTempPredicateLink(*mEnvironment, left, right, Condition(u"a.k = b.k")),
                 xException);
  }
}

}  // namespace
}  // namespace temporary_links_test
}  // namespace tqr::test
