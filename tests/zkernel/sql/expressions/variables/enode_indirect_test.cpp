#include "zkernel/sql/expressions/variables/enode_indirect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../constants/constant_support.h"
#include "../value_test_node.h"
#include "variable_test_support.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"

namespace tqr {
namespace {

using test::ReadText;

DeclaredType LongType() {
  DeclaredType type;
  type.typeCode = kTypeLong;
  return type;
}

smart_ptr<I_ENode> Int(int64_t number) {
  return smart_ptr<I_ENode>(new ENode_Int(number));
}
smart_ptr<I_ENode> Text(char const* text) {
  return smart_ptr<I_ENode>(new ENode_Str(String(text)));
}

TEST(IndirectNode, AnUnboundNodeReadsAsNull) {
  smart_ptr<ENode_Indirect> node(new ENode_Indirect());
  EXPECT_FALSE(node->get_IsBound());
  EXPECT_EQ(ReadText(*node), "NULL");
  EXPECT_TRUE(node->get_IsIndirect());
  EXPECT_EQ(node->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(test::Printed(*node), "ENode_Indirect\n");
}

TEST(IndirectNode, AssignmentsBindReplaceOrFillTheTarget) {
  struct Case {
    char const* name;
    std::vector<smart_ptr<I_ENode>> assigned;
    // Whether the last assigned node became the target itself.
    bool lastIsTarget;
    char const* text;
  };
  smart_ptr<ENode_ParameterDef> other(new ENode_ParameterDef(String("other")));
  other->Preprocess(nullptr);
  other->Assign(Int(3));
  std::vector<Case> const cases = {
      {"the first node is bound", {Int(1)}, true, "1"},
      {"the same type fills the target", {Int(1), Int(2)}, false, "2"},
      {"another type replaces the target", {Int(1), Text("x")}, true, "x"},
      {"a variable target takes the value", {other, Text("y")}, false, "y"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Indirect> node(new ENode_Indirect());
    for (smart_ptr<I_ENode> const& assigned : c.assigned) node->Assign(assigned);
    EXPECT_TRUE(node->get_IsBound());
    EXPECT_EQ(node->get_Target() == c.assigned.back().get(), c.lastIsTarget);
    EXPECT_EQ(test::Utf8(node->get_String(0, -1)), c.text);
  }
  // The variable target was given the text.
  EXPECT_EQ(test::Utf8(other->get_String(0, -1)), "y");
}

TEST(IndirectNode, NoNodeAssignedMakesItNull) {
  for (bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "unbound");
    smart_ptr<ENode_Indirect> node(new ENode_Indirect());
    if (bound) node->Assign(Int(1));
    node->Assign(nullptr);
    EXPECT_EQ(ReadText(*node), "NULL");
    EXPECT_EQ(node->get_ResultType(), bound ? I_ENode::kResult_INT : I_ENode::kResult_NULL);
  }
}

TEST(IndirectNode, TheHolderGivesReadsTheDeclaredType) {
  struct Case {
    char const* name;
    bool boundFirst;
  };
  for (Case const& c : {Case{"a text bound first", false}, Case{"a text replacing a number", true}}) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_Indirect> node(new ENode_Indirect(LongType()));
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT);
    if (c.boundFirst) node->Assign(Int(1));
    smart_ptr<I_ENode> text = Text("42");
    node->Assign(text);
    EXPECT_EQ(node->get_Target(), text.get());
    EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT) << "the holder answers the type";
    EXPECT_EQ(ReadText(*node), "42");
  }
}

TEST(IndirectNode, AConstantTargetNoLongerRefreshesTheHolderAfterPreprocessing) {
  struct Case {
    int32_t stability;
    char const* after;
  };
  for (Case const& c : {Case{kStability_Constant, "1"}, Case{kStability_PerEvaluation, "2"}}) {
    SCOPED_TRACE("stability " + std::to_string(c.stability));
    smart_ptr<test::ValueTestNode> target(new test::ValueTestNode(I_ENode::kResult_INT));
    target->mNumber = 1;
    target->mStability = c.stability;
    smart_ptr<ENode_Indirect> node(new ENode_Indirect(LongType()));
    node->Assign(target);
    node->Preprocess_alg(nullptr);
    target->mNumber = 2;
    EXPECT_EQ(ReadText(*node), c.after);
  }
}

TEST(IndirectNode, ResetLeavesAnUnboundNullNodeOfTheDeclaredType) {
  smart_ptr<ENode_Indirect> node(new ENode_Indirect(LongType()));
  node->Assign(Int(5));
  node->Reset();
  EXPECT_FALSE(node->get_IsBound());
  EXPECT_EQ(ReadText(*node), "NULL");
  // A reused tree binds its variables again: they read as declared, as in
  // the run that prepared them.
  node->Assign(Text("6"));
  EXPECT_EQ(node->get_ResultType(), I_ENode::kResult_INT) << "the holder answers the type";
  EXPECT_EQ(ReadText(*node), "6");
}

TEST(IndirectNode, InValueModeItReadsASnapshotAndPresentsItselfAsAConstant) {
  smart_ptr<I_ENode> source(new ENode_Int(8));
  smart_ptr<ENode_Indirect> node(new ENode_Indirect());
  node->Assign(source);
  node->put_ValueMode(true);
  EXPECT_EQ(node->get_Stability(), kStability_Constant);
  EXPECT_EQ(node->get_JoinIndex().mKind, JoinIndex::kNoTable);
  EXPECT_FALSE(node->get_HasFieldReference());
  EXPECT_EQ(ReadText(*node), "8");
  EXPECT_EQ(test::Utf8(node->get_String(0, -1)), "8");
}

TEST(IndirectNode, ACloneSharesNothingButKeepsTheBinding) {
  smart_ptr<ENode_Indirect> node(new ENode_Indirect(LongType()));
  node->Assign(Int(4));
  smart_ptr<I_ENode> copyNode = node->CloneENode();
  auto* copy = dynamic_cast<ENode_Indirect*>(copyNode.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->get_IsBound());
  EXPECT_NE(copy->get_Target(), node->get_Target());
  ASSERT_NE(copy->get_Holder(), nullptr);
  EXPECT_NE(copy->get_Holder(), node->get_Holder());
  copy->Assign(Int(5));
  EXPECT_EQ(ReadText(*copy), "5");
  EXPECT_EQ(ReadText(*node), "4");
}

}  // namespace
}  // namespace tqr
