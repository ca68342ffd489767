// Conditions on a field of the table a path leads to: the other table is
// searched, and its records map back to the records that reach them.
// Children without a target read NULL there, so they satisfy neither the
// condition nor its negation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/linked_tables.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/plan_context.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/enode_pred.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

class PointedFields : public test::LinkedTablesTest {
 protected:
  smart_ptr<I_ENode> Compile(char16_t const* text) {
    std::vector<I_Goods*> goods;
    return CompileTableExpression(*children, goods, String(text));
  }
  static std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
    std::vector<uint32_t> members;
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
      members.push_back(record);
    return members;
  }
  static std::vector<uint32_t> TrueChildren(I_ENode& condition) {
    std::vector<uint32_t> rows;
    for (uint32_t record = 1; record <= 4; ++record)
      if (TruthOf(condition, record) == kTruth_True) rows.push_back(record);
    return rows;
  }
};

TEST_F(PointedFields, APathConditionFindsTheRecordsThatReachItsTargets) {
  struct Case {
    char16_t const* condition;
    bool pointed;  // planned as a search of the other table
    std::vector<uint32_t> expected;
  };
  Case const cases[] = {
      {u"ptr->name = 'ann'", true, {1}},
      {u"ptr->id = 2", true, {3}},
      {u"ptr->price > 5", true, {4}},
      {u"ptr->price BETWEEN 2 AND 11", true, {1, 4}},
      {u"ptr->id IN (1, 3)", true, {1, 4}},
      {u"ptr->id NOT IN (1, 3)", true, {3}},
      {u"ptr->name LIKE 'a%'", true, {1}},
      {u"ptr->name <> 'ann'", true, {4}},
      {u"fk->name = 'cy'", true, {4}},
      {u"bl->name = 'ann'", true, {1}},
      // A child without a target reads NULL too: no search of the other
      // table finds it.
      {u"ptr->name IS NULL", false, {2, 3}},
      {u"NOT (ptr->name = 'ann')", false, {4}},
      {u"ptr->price > 5 OR label = 'b'", false, {2, 4}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    smart_ptr<I_ENode> scanned = Compile(c.condition);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(TrueChildren(*scanned), c.expected) << "evaluated child by child";
    WhereCondition condition(children, Compile(c.condition));
    smart_ptr<I_RowSet> found;
    ResolveWhere(condition, found, nullptr);
    EXPECT_EQ(Members(found), c.expected);
    EXPECT_EQ(dynamic_cast<PNode_Field_Point*>(condition.get_Plan()->get_Root()) != nullptr, c.pointed);
  }
}

TEST_F(PointedFields, TheTargetsAreSearchedWholeAndThenKeptToTheSelection) {
  WhereCondition condition(children, Compile(u"ptr->price > 1"));
  condition.BuildPlan();
  PNode* root = condition.get_Plan()->get_Root();
  ASSERT_NE(dynamic_cast<PNode_Field_Point*>(root), nullptr);
  smart_ptr<I_Set> some(new BitSet(4));
  some->Append(2);
  some->Append(4);
  smart_ptr<I_RowSet> selection = MakeNewRowSet(some);
  smart_ptr<Node_Explain> parent(new Node_Explain());
  EXPECT_EQ(Members(root->Find(selection.get(), parent.get())), (std::vector<uint32_t>{4}));
  ASSERT_EQ(parent->get_ChildCount(), 1u);
  Node_Explain const& entry = *parent->get_Child(1);
  EXPECT_EQ(std::string(entry.mKind.getBufferUtf8()), "Field");
  EXPECT_EQ(std::string(entry.mSubject.getBufferUtf8()), "price");
  EXPECT_EQ(std::string(entry.mAction.getBufferUtf8()), "FindRanges");
  EXPECT_EQ(entry.get_ChildCount(), 0u) << "the other table's search adds no entry";
}

}  // namespace
}  // namespace tqr
