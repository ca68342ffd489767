// Equalities that cover every field of a compound index are one search of
// it: the AND adds the search once and switches the equalities off, and the
// records are those the condition selects record by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_explain.h"
#include "zkernel/sql/planner/compound_index_node.h"
#include "zkernel/sql/planner/planner_tables.h"

namespace tqr {
namespace {

class CompoundIndexSearch : public test::PlannerTables {
 protected:
  void SetUp() override {
    PlannerTables::SetUp();
    for (smart_ptr<I_Table> const& table : {mIndexed, mPlain}) {
      auto* stored = dynamic_cast<Table*>(table.get());
      ASSERT_NE(stored, nullptr);
      String name(u"ns_");
      name += table->get_Name();
      stored->CreateCompoundIndex(name, {table->get_Field(1).get(), table->get_Field(3).get()}, false);
    }
  }
};

TEST_F(CompoundIndexSearch, CoveringEqualitiesAreOneSearchOfTheIndex) {
  struct Case {
    char16_t const* condition;
    bool compound;
  };
  Case const cases[] = {
      {u"n = 5 AND s = 'abc'", true},
      {u"s = 'xbx' AND n = 5", true},
      {u"n = 5 AND s = 'none'", true},
      {u"n = 5 AND s = 'abc' AND d > 1", true},
      // The first equality on a field takes its part of the key.
      {u"n = 5 AND s = 'cherry' AND n = 3", true},
      // A prefix of the index, or other comparisons, are searched apart.
      {u"n = 5 AND d = 7.5", false},
      {u"n = 5 AND s > 'a'", false},
      {u"n = 5 OR s = 'abc'", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    for (smart_ptr<I_Table> const& table : {mIndexed, mPlain}) {
      smart_ptr<I_ENode> predicate = CompileOver(table, c.condition);
      WhereCondition condition(table, predicate);
      smart_ptr<Node_Explain> explain(new Node_Explain());
      EXPECT_EQ(Members(Resolve(condition, explain.get())), TrueRows(*predicate));
      std::string const shape = PlanShape(condition);
      EXPECT_EQ(shape.find("PNode_CompoundIndex_FindAsBitSet") != std::string::npos, c.compound) << shape;
      // A second run finds the same records with the search added once.
      EXPECT_EQ(Members(Resolve(condition)), TrueRows(*predicate));
      std::string const again = PlanShape(condition);
      EXPECT_EQ(again, shape);
    }
  }
}

TEST_F(CompoundIndexSearch, TheCoveredEqualitiesStaySwitchedOff) {
  smart_ptr<I_ENode> predicate = CompileOver(mIndexed, u"n = 5 AND s = 'abc'");
  WhereCondition condition(mIndexed, predicate);
  EXPECT_EQ(Members(Resolve(condition)), (std::vector<uint32_t>{8}));
  auto* all = dynamic_cast<PNode_Pred_And*>(condition.get_Plan()->get_Root());
  ASSERT_NE(all, nullptr);
  uint32_t active = 0;
  PNode_CompoundIndex* search = nullptr;
  for (uint32_t i = 1; i <= all->get_OperandCount(); ++i) {
    active += all->get_Operand(i)->get_IsActive() ? 1 : 0;
    if (auto* found = dynamic_cast<PNode_CompoundIndex*>(all->get_Operand(i))) search = found;
  }
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->get_IsActive());
  EXPECT_EQ(active, 1u);
  EXPECT_TRUE(search->get_IsIndexed());
  EXPECT_FALSE(search->get_IsUnique());
}

// A search of an index that reports itself damaged rebuilds it from the
// records and searches again: the same records come back, and the index is
// sound afterwards.
TEST_F(CompoundIndexSearch, ADamagedIndexIsRebuiltAndSearchedAgain) {
  smart_ptr<I_ENode> predicate = CompileOver(mIndexed, u"n = 5 AND s = 'abc'");
  WhereCondition condition(mIndexed, predicate);
  std::vector<uint32_t> const expected = TrueRows(*predicate);
  ASSERT_EQ(Members(Resolve(condition)), expected);
  auto* table = dynamic_cast<Table*>(mIndexed.get());
  ASSERT_NE(table, nullptr);
  auto* index = dynamic_cast<Index_Imp*>(table->get_CompoundIndex(1).get());
  ASSERT_NE(index, nullptr);
  index->put_IsValid(false);
  EXPECT_EQ(Members(Resolve(condition)), expected);
  EXPECT_TRUE(index->get_IsValid());
  EXPECT_NE(PlanShape(condition).find("PNode_CompoundIndex_FindAsBitSet"), std::string::npos)
      << "the search stays the index's";
}

}  // namespace
}  // namespace tqr
