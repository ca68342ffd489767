#include "zkernel/sql/expressions/variables/enode_parameter_def.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../constants/constant_support.h"
#include "variable_test_support.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace enode_parameter_def_test {
namespace {

using test::BecomeConnection;
using test::ReadText;
using test::SumNode;

smart_ptr<ENode_ParameterDef> Variable(char const* name, int32_t kind = ENode_ParameterDef::kKind_InOut) {
  return smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(name), nullptr, kind));
}

smart_ptr<I_ENode> Int(int64_t number) {
  return smart_ptr<I_ENode>(new ENode_Int(number));
}

class Variables : public ::testing::Test {
 protected:
  void TearDown() override { ClearCurrentClientContext(); }
};

TEST_F(Variables, EachConnectionAndTheClientlessThreadKeepTheirOwnValue) {
  smart_ptr<ENode_ParameterDef> x = Variable("@x");
  struct Step {
    uint32_t connection;
    int64_t value;
  };
  // 0 is a thread without a client: a scope of its own, not whichever
  // connection touched the variable last.
  std::vector<Step> const steps = {{11, 2}, {0, 1}, {12, 3}};
  for (Step const& step : steps) {
    BecomeConnection(step.connection);
    x->Assign(Int(step.value));
  }
  for (Step const& step : steps) {
    SCOPED_TRACE("connection " + std::to_string(step.connection));
    BecomeConnection(step.connection);
    EXPECT_EQ(ReadText(*x), std::to_string(step.value));
  }
  BecomeConnection(13);
  EXPECT_EQ(ReadText(*x), "NULL") << "a connection that never set the variable";
}

TEST_F(Variables, AClientlessThreadNeitherSeesNorChangesAConnectionsValue) {
  smart_ptr<ENode_ParameterDef> x = Variable("@private");
  BecomeConnection(21);
  x->Assign(Int(7));
  BecomeConnection(0);
  EXPECT_EQ(ReadText(*x), "NULL");
  x->Assign(Int(8));
  BecomeConnection(21);
  EXPECT_EQ(ReadText(*x), "7");
  BecomeConnection(0);
  EXPECT_EQ(ReadText(*x), "8");
}

TEST_F(Variables, ADeclaredVariableKeepsOneValueForEveryConnection) {
  smart_ptr<ENode_ParameterDef> local = Variable("counter");
  EXPECT_FALSE(local->get_IsPerClient());
  local->Preprocess(nullptr);
  BecomeConnection(31);
  local->Assign(Int(4));
  BecomeConnection(32);
  EXPECT_EQ(ReadText(*local), "4");
}

TEST_F(Variables, ReassigningAVariableFromItselfUsesItsOldValue) {
  struct Case {
    char const* name;
    // Builds the new value from the variable.
    smart_ptr<I_ENode> (*expression)(smart_ptr<I_ENode> self);
  };
  std::vector<Case> const cases = {
      {"x + 1",
       [](smart_ptr<I_ENode> self) {
         return smart_ptr<I_ENode>(new SumNode({self, Int(1)}));
       }},
      {"(x + 0) + 1",
       [](smart_ptr<I_ENode> self) {
         smart_ptr<I_ENode> inner(new SumNode({self, Int(0)}));
         return smart_ptr<I_ENode>(new SumNode({inner, Int(1)}));
       }},
      {"x + 1 as a DOUBLE",
       [](smart_ptr<I_ENode> self) {
         return smart_ptr<I_ENode>(new SumNode({self, Int(1)}, I_ENode::kResult_DOUBLE));
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<ENode_ParameterDef> x = Variable("@self");
    x->Assign(Int(5));
    I_ENode* const target = x->get_CurrentIndirect()->get_Target();
    x->Assign(c.expression(x));
    EXPECT_EQ(ReadText(*x), "6");
    x->Assign(c.expression(x));
    EXPECT_EQ(ReadText(*x), "7");
    EXPECT_EQ(x->get_CurrentIndirect()->get_Target(), target) << "the value node was replaced";
  }
}

TEST_F(Variables, AVariableWhoseValueReadsItDirectlyReadsNull) {
  smart_ptr<ENode_ParameterDef> x = Variable("@unbound_self");
  // Unbound, the expression is evaluated into the NULL it holds.
  x->Assign(smart_ptr<I_ENode>(new SumNode({x, Int(1)})));
  EXPECT_EQ(ReadText(*x), "NULL");
  // An IN parameter's constant may be handed such a node too.
  smart_ptr<ENode_ParameterDef> in = Variable("p", ENode_ParameterDef::kKind_In);
  in->Preprocess(nullptr);
  EXPECT_EQ(ReadText(*in), "NULL");
}

TEST_F(Variables, VariablesThatWouldReferToEachOtherInACircleAreRefused) {
  struct Case {
    std::vector<char const*> names;
    // Each variable is set to an array of the next one instead of the next one.
    bool throughArrays;
  };
  std::vector<Case> const cases = {
      {{"@a", "@b"}, false},         {{"@a", "@b", "@c"}, false}, {{"a", "b"}, false},
      {{"a", "b", "c", "d"}, false}, {{"@a", "@b", "@c"}, true},
  };
  for (Case const& c : cases) {
    std::string trace = c.throughArrays ? "through arrays: " : "";
    for (char const* name : c.names) trace += std::string(name) + " ";
    SCOPED_TRACE(trace);
    std::vector<smart_ptr<ENode_ParameterDef>> chain;
    for (char const* name : c.names) {
      chain.push_back(Variable(name));
      chain.back()->Preprocess(nullptr);
    }
    auto const valueOf = [&](smart_ptr<ENode_ParameterDef> const& variable) {
      if (!c.throughArrays) return smart_ptr<I_ENode>(variable.get());
      smart_ptr<ENode_Array> array(new ENode_Array(smart_ptr<ArrayOfENodes>(new ArrayOfENodes())));
      array->AddElement(variable);
      return smart_ptr<I_ENode>(array.get());
    };
    // SET a = b; SET b = c; ... each binds its variable to the next one.
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->Assign(valueOf(chain[i + 1]));
    // SET last = a would close the circle.
    try {
      chain.back()->Assign(valueOf(chain.front()));
      ADD_FAILURE() << "the circle was accepted";
    } catch (xMethodError const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_METHOD_BAD_EXPRESSION);
      EXPECT_EQ(test::Utf8(error.get_Param(1)), c.names.back());
    }
    // Nothing was bound: every variable still reads (as NULL) without recursing.
    for (smart_ptr<ENode_ParameterDef> const& variable : chain) {
      variable->get_String(0, -1);
      EXPECT_TRUE(c.throughArrays || variable->get_IsNull()) << test::Utf8(variable->get_Name());
    }
    chain.back()->Assign(Int(9));
    EXPECT_EQ(test::Utf8(chain.front()->get_String(0, -1)), "9");
  }
}

TEST_F(Variables, ACircleHiddenFromTheAssignmentIsCaughtWhenRead) {
  smart_ptr<ENode_ParameterDef> a = Variable("@hidden_a");
  smart_ptr<ENode_ParameterDef> b = Variable("@hidden_b");
  b->Assign(smart_ptr<I_ENode>(new test::OpaqueNode(a)));
  a->Assign(b);
  EXPECT_THROW(a->get_LLong(0), xMethodError);
  // The circle holds itself; unbinding lets it go.
  a->Reset();
  b->Reset();
  // The guard is released by the error: an unrelated read still works.
  smart_ptr<ENode_ParameterDef> c = Variable("@hidden_c");
  c->Assign(Int(3));
  EXPECT_EQ(ReadText(*c), "3");
}

TEST_F(Variables, AssigningAVariableToItselfChangesNothing) {
  smart_ptr<ENode_ParameterDef> x = Variable("@same");
  x->Assign(Int(2));
  x->Assign(x);
  EXPECT_EQ(ReadText(*x), "2");
}

TEST_F(Variables, OperationsPassToTheValueNodeOrAnswerAsTheBaseWithoutOne) {
  smart_ptr<ENode_ParameterDef> local = Variable("no_value_yet");
  EXPECT_EQ(local->get_CurrentValueNode(), nullptr);
  EXPECT_EQ(local->get_NodeType(), kENode_Plain);
  EXPECT_EQ(local->get_Stability(), kStability_Constant);
  EXPECT_TRUE(local->get_IsSimple());
  EXPECT_EQ(local->get_JoinIndex().mKind, JoinIndex::kNoTable);
  EXPECT_EQ(ReadText(*local), "NULL");
  EXPECT_TRUE(test::Utf8(local->get_String(0, -1)).empty());

  smart_ptr<ENode_ParameterDef> x = Variable("@forwarded");
  x->Assign(smart_ptr<I_ENode>(new ENode_Str(String("hello"))));
  EXPECT_EQ(x->get_ResultType(), I_ENode::kResult_STRING);
  EXPECT_EQ(x->get_NodeType(), kENode_StringConst);
  EXPECT_TRUE(x->get_IsIndirect());
  EXPECT_EQ(x->get_Stability(), kStability_PerEvaluation);
  EXPECT_EQ(x->get_ValueType(), 0u) << "the variable's own value type";
  EXPECT_EQ(test::Utf8(x->get_String(0, -1)), "hello");
  EXPECT_FALSE(x->get_IsNull());
  EXPECT_EQ(x->CalcStringLength(0), 5);
}

TEST_F(Variables, AnInParameterHoldsAConstantReadAtEveryEvaluation) {
  smart_ptr<ENode_ParameterDef> p = Variable("p_in", ENode_ParameterDef::kKind_In);
  p->Preprocess(nullptr);
  ASSERT_NE(p->get_CurrentValueNode(), nullptr);
  EXPECT_EQ(p->get_CurrentIndirect(), nullptr);
  EXPECT_EQ(p->get_CurrentValueNode()->get_Stability(), kStability_PerEvaluation);
}

TEST_F(Variables, TheTypeDefinitionGivesTheValueItsDeclaredType) {
  smart_ptr<ENode_TypeDef> typeDefinition(new ENode_TypeDef());
  typeDefinition->mDataType = kTypeLong;
  smart_ptr<ENode_ParameterDef> typed(new ENode_ParameterDef(String("typed"), typeDefinition));
  typed->Preprocess(nullptr);
  // A text assigned reads as a number.
  typed->Assign(smart_ptr<I_ENode>(new ENode_Str(String("42"))));
  EXPECT_EQ(typed->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(ReadText(*typed), "42");

  smart_ptr<ENode_TypeDef> userType(new ENode_TypeDef());
  userType->mDataType = ENode_TypeDef::kUserDefinedDataType;
  userType->mUserTypeName = String(u"Colour");
  smart_ptr<ENode_ParameterDef> unprepared(new ENode_ParameterDef(String("colour"), userType));
  EXPECT_THROW(unprepared->Preprocess(nullptr), xFeatureError) << "a user type needs a database";
}

TEST_F(Variables, PrintsItsNameTypeAndKind) {
  smart_ptr<ENode_ParameterDef> p = Variable("p_out", ENode_ParameterDef::kKind_Out);
  EXPECT_EQ(test::Printed(*p), "ParameterDef\n\tp_out\n\t2\n");
}

TEST_F(Variables, AClonedVariableHasItsOwnCopyOfTheValue) {
  BecomeConnection(41);
  smart_ptr<ENode_ParameterDef> x = Variable("@cloned");
  x->Assign(Int(5));
  smart_ptr<I_ENode> copyNode = x->CloneENode();
  auto* copy = dynamic_cast<ENode_ParameterDef*>(copyNode.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(test::Utf8(copy->get_Name()), "@cloned");
  EXPECT_EQ(copy->get_Kind(), ENode_ParameterDef::kKind_InOut);
  EXPECT_NE(copy->get_CurrentIndirect(), x->get_CurrentIndirect());
  EXPECT_EQ(ReadText(*copy), "5");
  copy->Assign(Int(6));
  EXPECT_EQ(ReadText(*x), "5");
  // Another connection does not take the copied value away from this one.
  BecomeConnection(42);
  EXPECT_EQ(ReadText(*copy), "NULL");
  BecomeConnection(41);
  EXPECT_EQ(ReadText(*copy), "6");
}

TEST_F(Variables, AnEndedConnectionsValueIsDropped) {
  smart_ptr<ENode_ParameterDef> x = Variable("@dropped");
  BecomeConnection(51);
  x->Assign(Int(1));
  x->DropClientValue(51);
  x->ForgetCurrentConnection();
  EXPECT_EQ(ReadText(*x), "NULL");
}

}  // namespace
}  // namespace enode_parameter_def_test
}  // namespace tqr
