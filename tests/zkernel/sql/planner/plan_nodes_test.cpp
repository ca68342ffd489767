// What the plan nodes answer and how they combine: NOT, the selection
// rules, record ids, empty ranges, the wrong-type error of the text
// searches, AND and OR running their operands over as few records as they
// can, scans merged by an OR, and the printed plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/planner/field_nodes.h"
#include "zkernel/sql/planner/planner_tables.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/test_predicates.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

class PlanNodes : public test::PlannerTables {
 protected:
  static smart_ptr<I_RowSet> RowsOf(std::vector<uint32_t> const& ids) {
    smart_ptr<I_Set> set(new BitSet(test::kPlannerRows));
    for (uint32_t id : ids) set->Append(id);
    return MakeNewRowSet(set);
  }
  I_FieldEx* FieldNamed(smart_ptr<I_Table> const& table, char16_t const* name) {
    auto* kernel = static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx));
    return Ex(smart_ptr<I_Field>(kernel->FindField(String(name))));
  }
  // `first` AND / OR a predicate whose truth the test sets and whose
  // evaluations it counts.
  smart_ptr<I_ENode> Joined(bool conjunction, char16_t const* first,
                            smart_ptr<test::FixedPred> const& counted) {
    smart_ptr<ArrayOfENodes> operands(new ArrayOfENodes());
    operands->AddItem(CompileOver(mIndexed, first));
    operands->AddItem(smart_ptr<I_ENode>(counted.get()));
    if (conjunction) return smart_ptr<I_ENode>(new ENode_Pred_And(std::move(operands)));
    return smart_ptr<I_ENode>(new ENode_Pred_Or(std::move(operands)));
  }
};

TEST_F(PlanNodes, NotKeepsOnlyRecordsOfItsSelectionForWhichTheOperandIsFalse) {
  struct Case {
    char16_t const* condition;
    std::vector<uint32_t> selection;
    std::vector<uint32_t> expected;
  };
  Case const cases[] = {
      // Row 4 holds NULL in n: neither n = 5 nor its negation holds there.
      {u"NOT (n = 5)", {1, 2, 4, 5}, {1, 2}},
      {u"NOT (n + 0 = 5)", {1, 2, 4, 5}, {1, 2}},
      // An operand that finds nothing: every record of the selection whose
      // field is not NULL.
      {u"NOT (n = 4)", {3, 4, 11, 12}, {3, 12}},
      {u"NOT (n + 0 = 4)", {3, 4, 11, 12}, {3, 12}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.condition).getBufferUtf8());
    for (smart_ptr<I_Table> const& table : {mIndexed, mPlain}) {
      WhereCondition condition(table, CompileOver(table, c.condition));
      condition.BuildPlan();
      PNode* root = condition.get_Plan()->get_Root();
      ASSERT_NE(dynamic_cast<PNode_Not*>(root), nullptr) << PlanShape(condition);
      smart_ptr<I_RowSet> selection = RowsOf(c.selection);
      EXPECT_EQ(Members(root->Find(selection.get(), nullptr)), c.expected);
      EXPECT_EQ(Members(selection), c.selection) << "the selection is left as it was";
    }
  }
}

TEST_F(PlanNodes, SelectAllAnswersACopyOfTheSelection) {
  PlanContext context(mIndexed.get());
  PNode_Select_All all(&context);
  smart_ptr<I_RowSet> selection = RowsOf({2, 3});
  smart_ptr<I_RowSet> found = all.Find(selection.get(), nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found.get(), selection.get());
  found->Remove(2);
  EXPECT_EQ(Members(selection), (std::vector<uint32_t>{2, 3})) << "changing the answer leaves the selection";
  EXPECT_EQ(Members(all.Find(nullptr, nullptr)).size(), test::kPlannerRows)
      << "without selection: every record";
  PNode_Select_None none(&context);
  smart_ptr<Node_Explain> parent(new Node_Explain());
  EXPECT_EQ(none.Find(selection.get(), parent.get()), nullptr);
  EXPECT_EQ(parent->get_ChildCount(), 0u) << "Select_None adds no entry";
}

TEST_F(PlanNodes, RecordIdsAreTakenFromTheListWithoutAskingAField) {
  I_FieldEx* recId = FieldNamed(mIndexed, u"RecID");
  ASSERT_NE(recId, nullptr);
  PlanContext context(mIndexed.get());
  auto ids = [](std::vector<int64_t> const& numbers) {
    PlanValues values;
    for (int64_t number : numbers) {
      values.push_back(ENode_Long(number).get_Value());
    }
    return values;
  };
  struct Case {
    char const* what;
    bool negation;
    std::vector<uint32_t> selection;  // empty: none
    std::vector<uint32_t> expected;
  };
  std::vector<uint32_t> const allButTwoAndFive = {1, 3, 4, 6, 7, 8, 9, 10, 11, 12};
  Case const cases[] = {
      {"IN", false, {}, {2, 5}},
      {"NOT IN", true, {}, allButTwoAndFive},
      {"IN within a selection", false, {1, 2, 3}, {2}},
      {"NOT IN within a selection", true, {1, 2, 3}, {1, 3}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    PNode_RecIDField_In node(&context, smart_ptr<I_FieldEx>(recId), ids({2, 5, 99}), c.negation);
    smart_ptr<I_RowSet> selection = c.selection.empty() ? nullptr : RowsOf(c.selection);
    smart_ptr<Node_Explain> parent(new Node_Explain());
    EXPECT_EQ(Members(node.Find(selection.get(), parent.get())), c.expected);
    ASSERT_EQ(parent->get_ChildCount(), 1u);
    EXPECT_EQ(parent->get_Child(1)->mAction, String(u"RecID IN (...)"));
  }
}

TEST_F(PlanNodes, TextSearchesOnAFieldWithoutTextFailWithTheWrongTypeError) {
  PlanContext context(mIndexed.get());
  I_FieldEx* n = FieldNamed(mIndexed, u"n");
  smart_ptr<I_Value> prefix = ENode_Str(String(u"ab")).get_Value();
  PNode_Field_Left node(&context, smart_ptr<I_FieldEx>(n), prefix);
  smart_ptr<Node_Explain> parent(new Node_Explain());
  try {
    node.Find(nullptr, parent.get());
    FAIL() << "no error";
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), 0x8050Au);
    std::string const message = error.get_ErrorString().getBufferUtf8();
    EXPECT_NE(message.find("\"n\""), std::string::npos) << message;
  }
  ASSERT_EQ(parent->get_ChildCount(), 1u);
  EXPECT_EQ(parent->get_Child(1)->mKind, String(u"Field"));
  EXPECT_FALSE(parent->get_Child(1)->mHasRows) << "the entry stays as far as it was filled";
}

TEST_F(PlanNodes, AnAndRunsItsIndexedOperandsFirstAndStopsAtAnEmptyResult) {
  struct Case {
    char16_t const* first;
    int evaluations;
    std::vector<uint32_t> expected;
  };
  Case const cases[] = {
      {u"n = 4", 0, {}},          // the index finds nothing: the other operand never runs
      {u"n = 5", 3, {5, 8, 12}},  // the other operand reads only what the index found
      {u"n + 0 = 4", 0, {}},      // a first scan that finds nothing stops the AND too
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.first).getBufferUtf8());
    smart_ptr<test::FixedPred> counted(new test::FixedPred(kTruth_True));
    WhereCondition condition(mIndexed, Joined(true, c.first, counted));
    EXPECT_EQ(Members(Resolve(condition)), c.expected);
    EXPECT_EQ(counted->mCalls, c.evaluations);
  }
}

TEST_F(PlanNodes, AnOrReadsOnlyTheRecordsItsIndexedOperandsDidNotFind) {
  smart_ptr<test::FixedPred> counted(new test::FixedPred(kTruth_False));
  WhereCondition condition(mIndexed, Joined(false, u"n = 5", counted));
  EXPECT_EQ(Members(Resolve(condition)), (std::vector<uint32_t>{5, 8, 12}));
  EXPECT_EQ(counted->mCalls, 9) << "twelve records, three found by the index";
  smart_ptr<test::FixedPred> all(new test::FixedPred(kTruth_True));
  WhereCondition either(mIndexed, Joined(false, u"n = 5", all));
  EXPECT_EQ(Members(Resolve(either)).size(), test::kPlannerRows) << "the union";
}

TEST_F(PlanNodes, AnOrMergesTheScansOfOneFieldIntoOne) {
  WhereCondition condition(mPlain, CompileOver(mPlain, u"n + 0 = 1 OR n + 0 = 2 OR n * 1 = 3"));
  smart_ptr<Node_Explain> parent(new Node_Explain());
  EXPECT_EQ(Members(Resolve(condition, parent.get())), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(PlanShape(condition), "PNode_Pred_Or PNode_Scan");
  // Table, OR, its non-indexed phase, one scan.
  Node_Explain* phase = parent->get_Child(1)->get_Child(1)->get_Child(1);
  ASSERT_NE(phase, nullptr);
  EXPECT_EQ(phase->mAction, String(u"OR Non-Indexed operands"));
  ASSERT_EQ(phase->get_ChildCount(), 1u);
  EXPECT_EQ(phase->get_Child(1)->mKind, String(u"EXPR"));
  EXPECT_EQ(Members(Resolve(condition)), (std::vector<uint32_t>{1, 2, 3})) << "the merged plan again";
}

TEST_F(PlanNodes, AScanReadsOnlyItsSelection) {
  PlanContext context(mIndexed.get());
  smart_ptr<test::FixedPred> counted(new test::FixedPred(kTruth_True));
  PNode_Scan scan(&context, smart_ptr<I_ENode>(counted.get()), PNode_Scan::kColumn);
  smart_ptr<I_RowSet> empty = RowsOf({});
  smart_ptr<Node_Explain> parent(new Node_Explain());
  EXPECT_EQ(scan.Find(empty.get(), parent.get()), nullptr);
  EXPECT_EQ(counted->mCalls, 0);
  ASSERT_EQ(parent->get_ChildCount(), 1u);
  EXPECT_EQ(parent->get_Child(1)->mAction, String(u"Scan of column"));
  EXPECT_TRUE(parent->get_Child(1)->mHasRows);
  EXPECT_EQ(parent->get_Child(1)->mRows, 0u);
  smart_ptr<I_RowSet> some = RowsOf({2, 7});
  EXPECT_EQ(Members(scan.Find(some.get(), nullptr)), (std::vector<uint32_t>{2, 7}));
  EXPECT_EQ(counted->mCalls, 2);
}

TEST_F(PlanNodes, APlanPrintsOneLinePerNodeWithOperandsOneLevelDeeper) {
  PlanContext context(mIndexed.get());
  smart_ptr<PNode_Pred_And> all(new PNode_Pred_And(&context));
  all->AddOperand(smart_ptr<PNode>(new PNode_Select_All(&context)));
  all->AddOperand(nullptr);
  all->AddOperand(smart_ptr<PNode>(new PNode_Scan(&context, nullptr, PNode_Scan::kColumn)));
  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  all->Print(*stream);
  EXPECT_EQ(std::string(text.getBufferUtf8()), "PNode_Pred_And\n\tPNode_Select_All\n\tPNode_Scan\n\t\tNUL\n");
}

TEST_F(PlanNodes, AnEmptyRangeFindsNothing) {
  for (smart_ptr<I_Table> const& table : {mIndexed, mPlain}) {
    WhereCondition condition(table, CompileOver(table, u"n BETWEEN 6 AND 2"));
    smart_ptr<Node_Explain> parent(new Node_Explain());
    EXPECT_EQ(Resolve(condition, parent.get()), nullptr);
    Node_Explain* range = parent->get_Child(1)->get_Child(1);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->mAction, String(u"FindRange [6, 2]"));
    EXPECT_EQ(range->mRows, 0u);
  }
}

}  // namespace
}  // namespace tqr
