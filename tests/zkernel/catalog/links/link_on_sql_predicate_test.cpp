// Links on a predicate whose condition is SQL text over two tables of a
// database on disk: the text compiles into a node bound to both tables, and
// each pair of records is evaluated as a joined row, in both directions; a
// pair for which the condition is NULL is linked as a true one is. The factory makes the
// link from the compiled predicate or from the bare node, and enters it in
// both tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/catalog/links/link_on_predicate.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace link_on_sql_predicate_test {
namespace {

using test::ErrorOf;
using Row = std::vector<std::optional<int32_t>>;

std::string Text(smart_ptr<I_RowSet> const& set) {
  if (!set) return "null";
  std::string text;
  smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
  for (ID_TYPE id = walk->FirstItem(); id != 0; id = walk->NextItem())
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return "{" + text + "}";
}

// Orders (v, w): 1 (10, 1), 2 (20, 2), 3 (NULL, 3).
// Parts (v, q):  1 (20, 5), 2 (10, 1), 3 (NULL, 2), 4 (20, NULL).
class SqlLinkPredicates : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "links.zdb").c_str())));
    mDatabase->Create();
    mOrders = MakeTable(u"orders", {u"v", u"w"}, {{10, 1}, {20, 2}, {std::nullopt, 3}});
    mParts = MakeTable(u"parts", {u"v", u"q"}, {{20, 5}, {10, 1}, {std::nullopt, 2}, {20, std::nullopt}});
  }
  void TearDown() override {
    mOrders = nullptr;
    mParts = nullptr;
    mDatabase->Close();
  }

  smart_ptr<I_Table> MakeTable(char16_t const* name, std::vector<char16_t const*> const& fields,
                               std::vector<Row> const& rows) {
    smart_ptr<I_Table> table = mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
    for (char16_t const* field : fields)
      table->CreateField(String(field), kTypeLong, kFieldFlagNullable, nullptr);
    for (Row const& row : rows) {
      table->SetBlank(kValueAccess_ForAdd);
      for (uint16_t i = 0; i < row.size(); ++i) {
        auto& field = dynamic_cast<I_FieldEx&>(*table->get_Field(i + 1u));
        I_Value* value = field.get_ValueForUpdate(kValueAccess_ForAdd);
        if (row[i])
          value->put_Long(*row[i]);
        else
          value->put_IsNull(true);
      }
      table->AddRecord();
    }
    return table;
  }
  static I_TableEx& Kernel(I_Table& table) {
    return *static_cast<I_TableEx*>(table.QueryInterface(kIID_TableEx));
  }
  smart_ptr<Link_On_Predicate> Link(smart_ptr<I_LinkPredicate> predicate) {
    return smart_ptr<Link_On_Predicate>(new Link_On_Predicate(mDatabase.get(), 1, String(u"Matches"),
                                                              std::move(predicate), kOnDelete_Restrict,
                                                              kOnUpdate_Restrict, false, false));
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> mOrders;
  smart_ptr<I_Table> mParts;
};

TEST_F(SqlLinkPredicates, EachConditionLinksThePairsItHoldsFor) {
  struct Case {
    char16_t const* text;
    // The parts linked to orders 1 to 3, then the orders linked to parts 1 to 4.
    std::vector<char const*> fromOrders;
    std::vector<char const*> fromParts;
  };
  std::vector<Case> const cases = {
      // A pair for which the condition is NULL is linked as a true one is.
      {u"orders.v = parts.v", {"{2,3}", "{1,3,4}", "{1,2,3,4}"}, {"{2,3}", "{1,3}", "{1,2,3}", "{2,3}"}},
      {u"orders.v = parts.v AND parts.q > orders.w",
       {"{3}", "{1,4}", "{1,4}"},
       {"{2,3}", "null", "{1}", "{2,3}"}},
      {u"orders.v < parts.v OR parts.q = orders.w",
       {"{1,2,3,4}", "{3,4}", "{1,2,3,4}"},
       {"{1,3}", "{1,3}", "{1,2,3}", "{1,2,3}"}},
      {u"w = q", {"{2,4}", "{3,4}", "{4}"}, {"null", "{1}", "{2}", "{1,2,3}"}},
      {u"COALESCE(orders.v, 0) + 10 = COALESCE(parts.v, 10)",
       {"{1,4}", "null", "{2,3}"},
       {"{1}", "{3}", "{3}", "{1}"}},
  };
  for (Case const& one : cases) {
    SCOPED_TRACE(String(one.text).getBufferUtf8());
    smart_ptr<ENodeLinkPredicate> predicate = CompileLinkPredicate(*mOrders, *mParts, String(one.text));
    ASSERT_TRUE(predicate);
    EXPECT_EQ(predicate->get_LeftTable(), mOrders.get());
    EXPECT_EQ(predicate->get_RightTable(), mParts.get());
    smart_ptr<Link_On_Predicate> link = Link(smart_ptr<I_LinkPredicate>(predicate.get()));
    for (uint32_t order = 1; order <= 3; ++order) {
      SCOPED_TRACE("order " + std::to_string(order));
      EXPECT_EQ(Text(link->FindLinked(order, mOrders.get(), mParts.get(), kFromParentToChild)),
                one.fromOrders[order - 1]);
    }
    for (uint32_t line = 1; line <= 4; ++line) {
      SCOPED_TRACE("line " + std::to_string(line));
      EXPECT_EQ(Text(link->FindLinked(line, mParts.get(), mOrders.get(), kFromParentToChild)),
                one.fromParts[line - 1]);
    }
    EXPECT_EQ(link->CountLinked(2, mOrders.get(), mParts.get(), kFromParentToChild), 0u);
  }
}

TEST_F(SqlLinkPredicates, TheFactoryMakesTheLinkFromThePredicateOrFromTheBareNode) {
  smart_ptr<ENodeLinkPredicate> predicate =
      CompileLinkPredicate(*mOrders, *mParts, String(u"orders.v = parts.v"));
  struct Given {
    char const* what;
    smart_ptr<I_Unknown> object;
  };
  for (Given const& given :
       {Given{"predicate", smart_ptr<I_Unknown>(static_cast<I_Unknown*>(predicate.get()))},
        Given{"node", smart_ptr<I_Unknown>(static_cast<I_Unknown*>(predicate->get_Node()))}}) {
    SCOPED_TRACE(given.what);
    smart_ptr<I_Link> made = MakeLinkOnPredicate(mDatabase.get(), given.object, 7, String(u"ByValue"));
    ASSERT_TRUE(made);
    EXPECT_EQ(Kernel(*mOrders).get_Link(String(u"byvalue")).get(), made.get());
    EXPECT_EQ(Kernel(*mParts).get_Link(String(u"ByValue")).get(), made.get());
    I_LinkEx* kernel = LinkExOf(made.get());
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->get_Table(1).get(), mOrders.get());
    EXPECT_EQ(kernel->get_Table(2).get(), mParts.get());
    EXPECT_EQ(Text(kernel->FindLinked(2, mOrders.get(), mParts.get(), kFromParentToChild)), "{1,3,4}");
    EXPECT_EQ(Text(kernel->FindLinked(4, mParts.get(), mOrders.get(), kFromParentToChild)), "{2,3}");
    for (I_Table* table : {mOrders.get(), mParts.get()}) Kernel(*table).RemoveLink(made.get());
  }

  // A node that reads one table only names no pair of tables.
  smart_ptr<ENodeLinkPredicate> oneSided = CompileLinkPredicate(*mOrders, *mParts, String(u"orders.v = 1"));
  smart_ptr<I_Unknown> node(static_cast<I_Unknown*>(oneSided->get_Node()));
  EXPECT_EQ(ErrorOf([&] { MakeLinkOnPredicate(mDatabase.get(), node, 8, String(u"OneSided")); }),
            ERR_INTERNAL_INVALID_PARAMETER);
}

TEST_F(SqlLinkPredicates, OneTableLinksToItselfThroughTwoAliases) {
  // People (id, boss): 1 (1, NULL), 2 (2, 1), 3 (3, 1), 4 (4, 2).
  smart_ptr<I_Table> people =
      MakeTable(u"people", {u"id", u"boss"}, {{1, std::nullopt}, {2, 1}, {3, 1}, {4, 2}});
  smart_ptr<ENodeLinkPredicate> predicate =
      CompileLinkPredicate(*people, *people, String(u"b.id = e.boss"), String(u"b"), String(u"e"));
  smart_ptr<Link_On_Predicate> link = Link(smart_ptr<I_LinkPredicate>(predicate.get()));
  // Person 1's NULL boss makes the condition NULL, which links.
  EXPECT_EQ(Text(link->FindLinkedFrom1ToMany(1)), "{1,2,3}") << "the people whose boss is 1";
  EXPECT_EQ(Text(link->FindLinkedFrom1ToMany(3)), "{1}");
  EXPECT_EQ(Text(link->FindLinkedFromManyTo1(4)), "{2}") << "the boss of 4";
  EXPECT_EQ(Text(link->FindLinkedFromManyTo1(1)), "{1,2,3,4}") << "a NULL boss links everybody";
  // Person 1 reports to everybody, 1 included: the pairs run in circles,
  // and the unlimited walks end with each person once.
  EXPECT_EQ(Text(link->FindDescendants(4, kAllLevels, false, false)), "{1,2,3,4}");
  EXPECT_EQ(Text(link->FindAncestors(4, kAllLevels, false, false)), "{2,1,3,4}");
  EXPECT_EQ(Text(link->FindDescendants(4, 1, false, true)), "{1,4}");

  // Without two names for its sides every name would be the left side's.
  for (auto const& aliases :
       {std::pair<char16_t const*, char16_t const*>{u"", u""}, {u"b", u""}, {u"b", u"B"}}) {
    SCOPED_TRACE(String(aliases.second).getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] {
                CompileLinkPredicate(*people, *people, String(u"id = boss"), String(aliases.first),
                                     String(aliases.second));
              }),
              ERR_METHOD_WRONG_PARAM_VALUE);
  }
}

TEST_F(SqlLinkPredicates, ATextThatDoesNotCompileOrNamesNothingKnownIsRefused) {
  struct Bad {
    char16_t const* text;
    uint32_t error;
  };
  for (Bad const& bad :
       {Bad{u"orders.v =", ERR_METHOD_BAD_EXPRESSION}, Bad{u"v v", ERR_METHOD_BAD_EXPRESSION},
        Bad{u"orders.v = parts.missing", ERR_DB_IDENTIFIER_NOT_FOUND}}) {
    SCOPED_TRACE(String(bad.text).getBufferUtf8());
    EXPECT_EQ(ErrorOf([&] { CompileLinkPredicate(*mOrders, *mParts, String(bad.text)); }), bad.error);
  }
  EXPECT_NE(ErrorOf([&] { CompileLinkPredicate(*mOrders, *mParts, String(u"others.v = parts.v")); }), 0u)
      << "only the two tables are in scope";
}

}  // namespace
}  // namespace link_on_sql_predicate_test
}  // namespace tqr
