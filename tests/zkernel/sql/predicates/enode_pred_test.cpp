// The predicate base: the truth of a node, the base's presets and defaults,
// the test for a NULL literal operand, flattening and cloning.
#include "zkernel/sql/predicates/enode_pred.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "test_predicates.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"

namespace tqr {
namespace enode_pred_test {
namespace {

using test::FixedPred;
using test::KindPred;

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

smart_ptr<I_ENode> Int(int64_t value) {
  return smart_ptr<I_ENode>(new ENode_Int(value));
}
smart_ptr<I_ENode> NullLiteral() {
  return smart_ptr<I_ENode>(new ENode_Null());
}

smart_ptr<ArrayOfENodes> Operands(std::vector<smart_ptr<I_ENode>> const& nodes) {
  smart_ptr<ArrayOfENodes> operands(new ArrayOfENodes);
  for (smart_ptr<I_ENode> const& node : nodes) operands->AddItem(node);
  return operands;
}

smart_ptr<KindPred> Pred(PredicateKind kind, std::vector<smart_ptr<I_ENode>> const& nodes) {
  return smart_ptr<KindPred>(new KindPred(kind, Operands(nodes)));
}

TEST(EnodePred, TheTruthOfANodeIsItsValueAndItsNullMark) {
  smart_ptr<I_ENode> null(new ENode_Int(5));
  null->SetNull();
  struct Case {
    char const* mName;
    smart_ptr<I_ENode> mNode;
    TruthValue mTruth;
  };
  std::vector<Case> const cases{
      {"7", Int(7), kTruth_True},
      {"0", Int(0), kTruth_False},
      {"a NULL integer", null, kTruth_Unknown},
      {"the NULL literal", NullLiteral(), kTruth_Unknown},
      {"a text starting with a number", smart_ptr<I_ENode>(new ENode_Str(String(u"3 apples"))), kTruth_True},
      {"an UNKNOWN predicate", smart_ptr<I_ENode>(new FixedPred(kTruth_Unknown)), kTruth_Unknown},
      {"a FALSE predicate", smart_ptr<I_ENode>(new FixedPred(kTruth_False)), kTruth_False},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(TruthOf(*c.mNode, 0), c.mTruth);
  }
}

TEST(EnodePred, TheBaseIsAnIntegerFunctionOfItsOwnCategory) {
  smart_ptr<KindPred> base = Pred(kPred_None, {Int(1)});
  EXPECT_STREQ(base->get_DisplayName(), "PREDICATE");
  EXPECT_EQ(Utf8(base->get_CategoryName()), "Predicates");
  EXPECT_EQ(Utf8(base->get_ArgsDescription()), "[arg1 [, ... , argN]]");
  EXPECT_EQ(Utf8(base->get_FuncDescription()), "");
  EXPECT_EQ(base->get_ExpectedArgCountMin(), 0u);
  EXPECT_EQ(base->get_ExpectedArgCountMax(), kUnlimitedArgs);
  EXPECT_EQ(base->get_ResultType(), I_ENode::kResult_INT);
  EXPECT_EQ(base->get_MaxStringLength(0), 21);
  EXPECT_EQ(base->GetPredicateKind(), kPred_None);
  EXPECT_EQ(base->get_Long(0), 0);
  EXPECT_TRUE(base->get_IsNull()) << "the base has no value of its own";
  EXPECT_FALSE(base->Simplify());

  smart_ptr<FixedPred> yes(new FixedPred(kTruth_True));
  EXPECT_EQ(yes->get_LLong(0), 1);
  EXPECT_EQ(yes->get_Double(0), 1.0);
  EXPECT_EQ(Utf8(yes->get_String(0, -1)), "1");
  yes->mTruth = kTruth_Unknown;
  EXPECT_EQ(yes->get_LLong(0), 0);
  EXPECT_TRUE(yes->get_IsNull());
}

TEST(EnodePred, ThePlannerHooksDoNothingByDefault) {
  smart_ptr<KindPred> base = Pred(kPred_Less, {Int(1), Int(2)});
  base->ResetSearchState();
  smart_ptr<I_ENode> handle = Int(9);
  EXPECT_FALSE(base->MakePlanNode(nullptr, handle));
  EXPECT_EQ(handle->get_RefsCount(), 1u) << "the handle given was released";
}

TEST(EnodePred, ANullLiteralOperandIsFound) {
  smart_ptr<I_ENode> a = Int(1);
  smart_ptr<I_ENode> b = Int(2);
  struct Case {
    char const* mName;
    smart_ptr<KindPred> mPred;
    bool mHas;
  };
  std::vector<Case> const cases{
      {"a = NULL", Pred(kPred_Equal, {a, NullLiteral()}), true},
      {"NULL = a", Pred(kPred_Equal, {NullLiteral(), a}), true},
      {"NULL = NULL", Pred(kPred_Equal, {NullLiteral(), NullLiteral()}), false},
      {"a = b", Pred(kPred_Equal, {a, b}), false},
      {"a < NULL", Pred(kPred_Less, {a, NullLiteral()}), true},
      {"p AND NULL", Pred(kPred_And, {smart_ptr<I_ENode>(new FixedPred(kTruth_True)), NullLiteral()}), true},
      {"a IN (1, NULL)", Pred(kPred_In, {a, Int(1), NullLiteral()}), true},
      {"a IN (1, 2)", Pred(kPred_In, {a, Int(1), b}), false},
      {"a missing operand", Pred(kPred_Less, {a, nullptr}), false},
      {"no operands", Pred(kPred_Exists, {}), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(c.mPred->HasNullLiteral(), c.mHas);
  }
}

TEST(EnodePred, NestedPredicatesOfTheSameKindAreSpliced) {
  smart_ptr<I_ENode> a(new FixedPred(kTruth_True));
  smart_ptr<I_ENode> b(new FixedPred(kTruth_True));
  smart_ptr<I_ENode> c(new FixedPred(kTruth_False));
  smart_ptr<KindPred> both = Pred(kPred_And, {Pred(kPred_And, {a, b}), c});
  both->FlattenArgs();
  ASSERT_EQ(both->get_ArgCount(), 3u);
  EXPECT_EQ(both->get_Arg(1), a.get());
  EXPECT_EQ(both->get_Arg(2), b.get());
  EXPECT_EQ(both->get_Arg(3), c.get());

  smart_ptr<I_ENode> either = Pred(kPred_Or, {a, b});
  smart_ptr<KindPred> mixed = Pred(kPred_And, {either, c});
  mixed->FlattenArgs();
  EXPECT_EQ(mixed->get_Arg(1), either.get()) << "an OR inside an AND stays";

  smart_ptr<KindPred> none = Pred(kPred_None, {Pred(kPred_None, {a, b}), c});
  none->FlattenArgs();
  EXPECT_EQ(none->get_ArgCount(), 2u) << "kind 0 takes no part";
}

TEST(EnodePred, ACloneKeepsAPredicateReferencedTwiceOne) {
  smart_ptr<I_ENode> shared(new FixedPred(kTruth_False));
  smart_ptr<KindPred> tree = Pred(kPred_Or, {shared, shared});
  smart_ptr<KindPred> copy;
  GetNodeCloneRegistries().CloneENode(copy, tree.get());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->get_ArgCount(), 2u);
  EXPECT_NE(copy->get_Arg(1), shared.get());
  EXPECT_EQ(copy->get_Arg(1), copy->get_Arg(2));
  EXPECT_EQ(copy->GetPredicateKind(), kPred_Or);
  EXPECT_NE(dynamic_cast<FixedPred*>(copy->get_Arg(1)), nullptr);
}

}  // namespace
}  // namespace enode_pred_test
}  // namespace tqr
