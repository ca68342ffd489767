// The plans the resolver builds: field searches only for field, operator,
// constant; a scan for everything else; constant conditions decided at once.
#include "zkernel/sql/planner/where_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/planner_tables.h"
#include "zkernel/storage/table_storage/indirect_storage.h"

namespace tqr {
namespace {

class WhereResolverTest : public test::PlannerTables {
 protected:
  // The plan of the condition over the indexed table as built, before any
  // run; with `found`, the condition is resolved and its records given.
  std::string ShapeOf(char16_t const* text, std::vector<uint32_t>* found = nullptr) {
    WhereCondition condition(mIndexed, CompileOver(mIndexed, text));
    if (found)
      *found = Members(Resolve(condition));
    else
      condition.BuildPlan();
    return PlanShape(condition);
  }
};

TEST_F(WhereResolverTest, FieldSearchesOnlyForAFieldOperatorAndAConstant) {
  struct Case {
    char16_t const* condition;
    char const* plan;
  };
  Case const cases[] = {
      {u"n = 5", "PNode_Field_Value"},
      {u"5 = n", "PNode_Scan"},
      {u"n <> 5", "PNode_Field_NotValue"},
      {u"n > 5", "PNode_Field_Range"},
      {u"n = d", "PNode_Scan"},
      {u"n + 0 = 5", "PNode_Scan"},
      {u"n >= 5 AND n < 10", "PNode_Pred_And PNode_Field_Range PNode_Field_Range"},
      {u"n BETWEEN 1 AND 9", "PNode_Field_Range"},
      {u"n NOT BETWEEN 1 AND 9", "PNode_Not"},
      {u"n BETWEEN 1 AND d", "PNode_Scan"},
      {u"n IN (1, 2)", "PNode_Field_AV"},
      {u"n NOT IN (1, 2)", "PNode_Not"},
      {u"n IN (1, 2, d)", "PNode_Scan"},
      {u"n IS NULL", "PNode_Field_IsNull"},
      {u"n IS NOT NULL", "PNode_Field_IsNull"},
      {u"s LIKE 'a%'", "PNode_Field_Like"},
      {u"s NOT LIKE 'a%'", "PNode_Not"},
      {u"s LIKE s", "PNode_Scan"},
      {u"left(s, 3) = 'abc'", "PNode_Field_Left"},
      {u"right(s, 2) = 'na'", "PNode_Field_Right"},
      {u"left(s, 2) = 'abc'", "PNode_Select_None"},
      {u"left(n, 3) = 'abc'", "PNode_Scan"},
      {u"locate('b', s) <> 0", "PNode_Field_Contains"},
      {u"locate('b', s) > 0", "PNode_Field_Contains"},
      {u"locate('b', s) > 1", "PNode_Scan"},
      {u"NOT (n + 0 = 5)", "PNode_Not"},
      {u"n = 5 OR s LIKE 'a%'", "PNode_Pred_Or PNode_Field_Value PNode_Field_Like"},
      // Constants that the field would read otherwise than the comparison.
      {u"n = 5.5", "PNode_Scan"},
      {u"n < 5000000000", "PNode_Scan"},
      {u"s = 'a very long text beyond twenty units'", "PNode_Scan"},
      {u"s = 'abc'", "PNode_Field_Value"},
      {u"d > 5", "PNode_Field_Range"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    EXPECT_EQ(ShapeOf(c.condition), c.plan);
  }
}

TEST_F(WhereResolverTest, AnOrGathersTheComparisonsOfOneFieldIntoOneSearch) {
  struct Case {
    char16_t const* condition;
    char const* plan;
  };
  Case const cases[] = {
      {u"n = 1 OR n = 2 OR n = 3", "PNode_Field_AV"},
      {u"n = 1 OR n > 10", "PNode_Field_AVR"},
      {u"n < 5 OR n > 10", "PNode_Field_AR"},
      {u"n < 5 OR n > 10 OR n = 7 OR n = 8", "PNode_Field_AVR"},
      {u"n = 1 OR s LIKE 'a%'", "PNode_Pred_Or PNode_Field_Value PNode_Field_Like"},
      // Each field's search stands where its first operand stood.
      {u"n = 1 OR d = 2 OR n = 3", "PNode_Pred_Or PNode_Field_AV PNode_Field_Value"},
      {u"s LIKE 'a%' OR n = 1 OR d < 0 OR n > 7",
       "PNode_Pred_Or PNode_Field_Like PNode_Field_AVR PNode_Field_Range"},
      // Planned alone: <>, a constant on the left, an expression.
      {u"n = 1 OR n <> 3", "PNode_Pred_Or PNode_Field_Value PNode_Field_NotValue"},
      {u"5 = n OR n = 6", "PNode_Pred_Or PNode_Scan PNode_Field_Value"},
      {u"n + 0 = 1 OR n = 2 OR n = 3", "PNode_Pred_Or PNode_Scan PNode_Field_AV"},
      // An OR inside an operand gathers apart from the outer one.
      {u"(n = 1 AND (d = 2 OR d = 3)) OR n = 4",
       "PNode_Pred_Or PNode_Pred_And PNode_Field_Value PNode_Field_AV PNode_Field_Value"},
      {u"(n = 1 AND d = 2) OR (n = 3 AND d = 4)",
       "PNode_Pred_Or PNode_Pred_And PNode_Field_Value PNode_Field_Value PNode_Pred_And PNode_Field_Value "
       "PNode_Field_Value"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    EXPECT_EQ(ShapeOf(c.condition), c.plan);
  }
}

TEST_F(WhereResolverTest, AConstantConditionAnswersWithoutReadingTheTable) {
  std::vector<uint32_t> found;
  EXPECT_EQ(ShapeOf(u"1 = 1", &found), "PNode_Select_All");
  EXPECT_EQ(found.size(), test::kPlannerRows);
  EXPECT_EQ(ShapeOf(u"1 = 0", &found), "PNode_Select_None");
  EXPECT_TRUE(found.empty());
}

TEST_F(WhereResolverTest, LikePassesItsEscapeCharacter) {
  struct Case {
    char16_t const* condition;
    char16_t escape;
  };
  Case const cases[] = {{u"s LIKE 'a!%b' ESCAPE '!'", u'!'}, {u"s LIKE 'a%'", u'\\'}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    WhereCondition condition(mIndexed, CompileOver(mIndexed, c.condition));
    condition.BuildPlan();
    auto* like = dynamic_cast<PNode_Field_Like*>(condition.get_Plan()->get_Root());
    ASSERT_NE(like, nullptr) << PlanShape(condition);
    EXPECT_EQ(like->get_Escape(), c.escape);
  }
}

TEST_F(WhereResolverTest, TheTextSearchesFindTheirRecords) {
  struct Case {
    char16_t const* condition;
    std::vector<uint32_t> expected;
  };
  Case const cases[] = {
      {u"locate('b', s) <> 0", {3, 4, 7, 8, 12}},
      {u"locate('B', s) > 0", {2, 9}},
      {u"left(s, 2) = 'ab'", {8}},
      {u"right(s, 1) = 'c'", {8}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    for (smart_ptr<I_Table> const& table : {mIndexed, mPlain}) {
      WhereCondition condition(table, CompileOver(table, c.condition));
      EXPECT_EQ(Members(Resolve(condition)), c.expected) << PlanShape(condition);
    }
  }
}

TEST_F(WhereResolverTest, AConditionWithoutPredicateOrWithoutTableFindsNothing) {
  WhereCondition empty(mIndexed, nullptr);
  EXPECT_EQ(Resolve(empty), nullptr);
  EXPECT_EQ(empty.get_Plan(), nullptr) << "nothing is built";
  WhereCondition tableless(nullptr, CompileOver(mIndexed, u"n = 5"));
  EXPECT_EQ(Resolve(tableless), nullptr);
}

TEST_F(WhereResolverTest, APlanIsBuiltOnceAndKept) {
  WhereCondition condition(mIndexed, CompileOver(mIndexed, u"n = 5"));
  EXPECT_EQ(Members(Resolve(condition)), (std::vector<uint32_t>{5, 8, 12}));
  PlanContext* plan = condition.get_Plan();
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->get_Table(), mIndexed.get());
  EXPECT_EQ(Members(Resolve(condition)), (std::vector<uint32_t>{5, 8, 12}));
  EXPECT_EQ(condition.get_Plan(), plan) << "the second resolution reuses the plan";
  WhereCondition moved(std::move(condition));
  EXPECT_EQ(moved.get_Plan(), plan) << "a moved condition keeps its plan";
  EXPECT_EQ(Members(Resolve(moved)), (std::vector<uint32_t>{5, 8, 12}));
}

// A table seen through a list of another table's records answers every
// condition by a scan of its own rows, even one an index of the base serves.
TEST_F(WhereResolverTest, ATableSeenThroughRecordIdsScansEveryCondition) {
  smart_ptr<Table> base(dynamic_cast<Table*>(mIndexed.get()));
  ASSERT_TRUE(base);
  smart_ptr<Table_Indirect> view(new Table_Indirect(base, String(u"v"), -1, kTableStorage_ArraySet));
  view->AddAllBaseFields();
  smart_ptr<ArraySet> rows(new ArraySet(0));
  for (uint32_t id : {5u, 6u, 8u, 4u}) rows->Append(id);
  smart_ptr<I_Storage> storage = view->get_Storage();
  dynamic_cast<TableStorage_ArraySet&>(*storage).put_SelectionArray(rows);
  smart_ptr<I_Table> seen(view.get());
  struct Case {
    char16_t const* condition;
    std::vector<uint32_t> expected;  // the view's records, named by the base's ids
  };
  Case const cases[] = {{u"n = 5", {5, 8}}, {u"n IS NULL", {4}}, {u"NOT (n = 5)", {6}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    WhereCondition condition(seen, CompileOver(seen, c.condition));
    EXPECT_EQ(Members(Resolve(condition)), c.expected);
    EXPECT_EQ(PlanShape(condition), "PNode_Scan");
  }
  mTable = mIndexed;
}

}  // namespace
}  // namespace tqr
