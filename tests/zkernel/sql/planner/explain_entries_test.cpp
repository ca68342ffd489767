// The EXPLAIN entries of a WHERE resolution: one "Table" entry for the step,
// the plan nodes' entries below it, with the texts, marks and row counts
// each node fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/sql/planner/planner_tables.h"

namespace tqr {
namespace {

class ExplainEntries : public test::PlannerTables {
 protected:
  // The resolve step's entry of the condition over the table.
  smart_ptr<Node_Explain> Explained(smart_ptr<I_Table> const& table, char16_t const* text) {
    smart_ptr<Node_Explain> parent(new Node_Explain());
    WhereCondition condition(table, CompileOver(table, text));
    Resolve(condition, parent.get());
    EXPECT_EQ(parent->get_ChildCount(), 1u);
    return smart_ptr<Node_Explain>(parent->get_Child(1));
  }
  static std::string Text(String const& text) { return text.getBufferUtf8(); }
};

TEST_F(ExplainEntries, TheResolveStepShowsTheTableAndTheRowsFound) {
  smart_ptr<Node_Explain> step = Explained(mIndexed, u"n = 5");
  EXPECT_EQ(Text(step->mKind), "Table");
  EXPECT_EQ(Text(step->mSubject), "t");
  EXPECT_EQ(Text(step->mAction), "resolve WHERE statement");
  EXPECT_TRUE(step->mHasRows);
  EXPECT_EQ(step->mRows, 3u);
  EXPECT_GE(step->mEndTime, step->mStartTime);
  EXPECT_NE(step->mStartTime, 0u);
  ASSERT_EQ(step->get_ChildCount(), 1u) << "the plan's one node";
}

TEST_F(ExplainEntries, FieldNodesNameTheirSearchAndWhetherAnIndexServed) {
  struct Case {
    char16_t const* condition;
    char const* field;
    char const* action;
    bool marksIndex;
    uint32_t rows;
  };
  Case const cases[] = {
      {u"n = 5", "n", "FindValue(5)", true, 3},
      {u"s = 'abc'", "s", "FindValue(abc)", true, 1},
      {u"n <> 5", "n", "FindNotValue", true, 7},
      {u"n > 5", "n", "FindRange (5, +inf)", true, 4},
      {u"n BETWEEN 2 AND 3", "n", "FindRange [2, 3]", true, 2},
      {u"n IN (1, 9)", "n", "FindValues", true, 2},
      {u"n IS NULL", "n", "FindNulls", false, 2},
      {u"n IS NOT NULL", "n", "FindNotNulls", false, 10},
      {u"s LIKE 'b%'", "s", "FindLike", false, 2},
      {u"left(s, 2) = 'ab'", "s", "FindStartsWith", false, 1},
      {u"right(s, 2) = 'na'", "s", "FindEndsWith", false, 2},
      {u"locate('b', s) > 0", "s", "FindContains", false, 5},
      {u"s ILIKE 'b%'", "s", "FindILike", false, 3},
      {u"s REGEX '^b'", "s", "FindRegEx", false, 2},
      {u"n < 2 OR n > 8", "n", "FindRanges", true, 3},
      {u"n = 2 OR n > 8", "n", "FindValuesAndRanges", true, 3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    for (bool indexed : {true, false}) {
      SCOPED_TRACE(indexed ? "with index" : "without index");
      smart_ptr<Node_Explain> step = Explained(indexed ? mIndexed : mPlain, c.condition);
      ASSERT_EQ(step->get_ChildCount(), 1u);
      Node_Explain const& node = *step->get_Child(1);
      EXPECT_EQ(Text(node.mKind), "Field");
      EXPECT_EQ(Text(node.mSubject), c.field);
      EXPECT_EQ(Text(node.mAction), c.action);
      EXPECT_EQ(node.mHasIndex, c.marksIndex);
      if (c.marksIndex) {
        EXPECT_EQ(node.mUsesIndex, indexed) << "USES INDEX";
      }
      EXPECT_TRUE(node.mHasRows);
      EXPECT_EQ(node.mRows, c.rows);
    }
  }
}

TEST_F(ExplainEntries, InnerNodesReportUnderTheirOwnEntries) {
  struct Case {
    char16_t const* condition;
    // kind/subject/action of each entry, depth first, children indented by
    // a blank
    std::vector<std::string> entries;
  };
  Case const cases[] = {
      {u"n + 0 = 5", {"EXPR//Scan of column"}},
      {u"NOT (n = 5)", {"Field/n/Not", " Field/n/FindValue(5)"}},
      {u"NOT (n + 0 = 5)", {"Table/t/Not", " EXPR//Scan of column"}},
      // Both operands indexed: only the indexed phase reports.
      {u"n = 5 AND d > 6",
       {"Predicate/AND/", " //AND Indexed operands", "  Field/n/FindValue(5)",
        "  Field/d/FindRange (6, +inf)"}},
      {u"n = 5 AND n + 0 > 6",
       {"Predicate/AND/", " //AND Indexed operands", "  Field/n/FindValue(5)", " //AND Non-Indexed operands",
        "  EXPR//Scan of column"}},
      {u"n = 5 OR n + 0 = 1",
       {"Predicate/OR/", " //OR Indexed operands", "  Field/n/FindValue(5)", " //OR Non-Indexed operands",
        "  EXPR//Scan of column"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    smart_ptr<Node_Explain> step = Explained(mIndexed, c.condition);
    std::vector<std::string> entries;
    auto walk = [&entries](auto& self, Node_Explain const& entry, std::string const& indent) -> void {
      entries.push_back(indent + Text(entry.mKind) + "/" + Text(entry.mSubject) + "/" + Text(entry.mAction));
      for (uint32_t i = 1; i <= entry.get_ChildCount(); ++i) self(self, *entry.get_Child(i), indent + " ");
    };
    for (uint32_t i = 1; i <= step->get_ChildCount(); ++i) walk(walk, *step->get_Child(i), "");
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(ExplainEntries, EachResolutionAddsItsOwnEntryInOrder) {
  smart_ptr<Node_Explain> parent(new Node_Explain());
  WhereCondition first(mIndexed, CompileOver(mIndexed, u"n = 5"));
  WhereCondition second(mPlain, CompileOver(mPlain, u"n = 1"));
  Resolve(first, parent.get());
  Resolve(second, parent.get());
  Resolve(first, parent.get());
  ASSERT_EQ(parent->get_ChildCount(), 3u);
  EXPECT_EQ(Text(parent->get_Child(1)->mSubject), "t");
  EXPECT_EQ(Text(parent->get_Child(2)->mSubject), "u");
  EXPECT_EQ(parent->get_Child(2)->mRows, 1u);
  Node_Explain const& again = *parent->get_Child(3);
  EXPECT_EQ(again.mRows, 3u) << "the kept plan runs again";
  ASSERT_EQ(again.get_ChildCount(), 1u);
  EXPECT_EQ(Text(again.get_Child(1)->mAction), "FindValue(5)");
}

TEST_F(ExplainEntries, ATimedEntryHasNoTextsAndNoEndUntilItsOwnerStampsOne) {
  smart_ptr<Node_Explain> parent(new Node_Explain());
  smart_ptr<Node_Explain> timed = Node_Explain::AddTimedEntry(parent.get());
  smart_ptr<Node_Explain> named = Node_Explain::AddEntry(parent.get(), String(u"Field"), String(u"n"));
  ASSERT_EQ(parent->get_ChildCount(), 2u);
  EXPECT_EQ(parent->get_Child(1), timed.get());
  EXPECT_EQ(parent->get_Child(2), named.get());
  EXPECT_TRUE(timed->mKind.isEmpty());
  EXPECT_TRUE(timed->mSubject.isEmpty());
  EXPECT_NE(timed->mStartTime, 0u);
  EXPECT_EQ(timed->mEndTime, 0u);
  EXPECT_EQ(Node_Explain::AddTimedEntry(nullptr), nullptr);
}

}  // namespace
}  // namespace tqr
