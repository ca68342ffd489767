// The truth-value constants TRUE, FALSE and UNKNOWN, the test
// `predicate IS [NOT] TRUE | FALSE | UNKNOWN`, and the two predicates that
// stand for a plain expression where a condition is required.
//
// An IS test is never UNKNOWN:
//   test            TRUE  FALSE  UNKNOWN   (the tested predicate)
//   IS TRUE          1     0      0
//   IS FALSE         0     1      0
//   IS UNKNOWN       0     0      1
//   IS NOT TRUE      0     1      1
//   IS NOT FALSE     1     0      1
//   IS NOT UNKNOWN   1     1      0
#pragma once

#include <cstdint>
#include <span>

#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr {

// The constant TRUE, FALSE or UNKNOWN ("truth_value", no arguments).
class ENode_Truth_Value final : public ENode_Pred {
 public:
  explicit ENode_Truth_Value(TruthValue value);
  smart_ptr<I_Node> Clone() const override { return new ENode_Truth_Value(*this); }

  int32_t get_Stability() const override { return kStability_Constant; }
  // 1 for TRUE; 0 for FALSE, and for UNKNOWN with the null mark.
  int32_t get_Long(uint32_t record) override;

  TruthValue get_Truth() const { return mValue; }

 private:
  ENode_Truth_Value(ENode_Truth_Value const&) = default;

  TruthValue mValue;
};

// `left IS right`: right is a truth value, or for the NOT form a NOT
// predicate over one. The operands are fields of the test, not arguments;
// the test hands the tree's notifications on to both.
class ENode_Pred_Test final : public ENode_Pred {
 public:
  ENode_Pred_Test(smart_ptr<ENode_Pred> left, smart_ptr<ENode_Pred> right);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Test(*this); }

  int32_t get_Long(uint32_t record) override;
  // The lower of the operands' stabilities.
  int32_t get_Stability() const override;
  bool get_HasFieldReference() const override;
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  JoinIndex get_JoinIndex() const override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;

  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;
  void BindJoinRow(std::span<uint32_t const> row) override;
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  void Reset() override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;

  // Preprocesses both operands; a constant right side is evaluated here, once.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The left operand's text, or the right one's when that is empty.
  String get_TextBelowStability(int32_t level) override;
  // The test's line, then both operands one level deeper.
  void PrintJoinIndex(I_OStream& stream) override;

  ENode_Pred* get_Left() const { return mLeft.get(); }
  ENode_Pred* get_Right() const { return mRight.get(); }

 private:
  // Clones both operands through the clone registries.
  ENode_Pred_Test(ENode_Pred_Test const& other);

  smart_ptr<ENode_Pred> mLeft;
  smart_ptr<ENode_Pred> mRight;
  TruthValue mCachedRight = kTruth_Unknown;
  bool mRightIsConstant = false;
  bool mRightIsNegated = false;
};

// An expression where a predicate is required ("Pred_Expr", exactly one
// argument): its value and null mark are the expression's. Folding gives the
// expression itself.
class ENode_Pred_Expr final : public ENode_Pred {
 public:
  explicit ENode_Pred_Expr(smart_ptr<I_ENode> expression);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Expr(*this); }

  int32_t get_Long(uint32_t record) override;
  smart_ptr<I_ENode> Simplify() override;

 private:
  ENode_Pred_Expr(ENode_Pred_Expr const&) = default;
};

// The truth of an expression as a predicate ("TruthValue", exactly one
// argument): 1 when the expression is not NULL and not 0; NULL with it.
class ENode_Pred_TruthValue final : public ENode_Pred {
 public:
  explicit ENode_Pred_TruthValue(smart_ptr<I_ENode> expression);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_TruthValue(*this); }

  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_TruthValue; }

 private:
  ENode_Pred_TruthValue(ENode_Pred_TruthValue const&) = default;
};

// The makers installed at load under the class names (node_makers.h):
// - "ENode_Pred_Expr": the operands become the arguments (exactly one); a
//   description given with the request replaces the class's own;
// - "ENode_Truth_Value": no operands, the code is the truth value;
// - "ENode_Pred_Test": the tested operand and the truth value (for the NOT
//   form a NOT over it); an operand that is no predicate stands as a
//   Pred_Expr;
// - "ENode_Pred_TruthValue": the one expression.
// A wrong operand count throws the count errors; a truth code above 2
// ERR_METHOD_WRONG_PARAM_VALUE.
smart_ptr<I_ENode> MakePredExprNode(ENodeMakeRequest& request);

}  // namespace tqr
