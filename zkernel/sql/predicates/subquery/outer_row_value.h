// An expression of a correlated subquery that reads only the enclosing
// query's row (its columns and literals, through arithmetic): its value
// holds still while one run of the subquery goes over its own rows, so it is
// worked out at its first read in a run and kept for the others. `p.x * 3`
// in `NOT EXISTS (SELECT * FROM q WHERE q.v = p.x * 3)` is then computed once
// per row of p, not once per row of q.
//
// Reads that fail or give NULL are kept as the expression gave them: a read
// that throws keeps nothing, so the next read throws again. Only the number
// forms are kept; the others are asked of the expression at each read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr::zsql {

class ENode_OuterRowValue final : public ENode, public AmountNode {
 public:
  // `runs` counts the runs of the subquery; a change starts a new run.
  ENode_OuterRowValue(smart_ptr<I_ENode> expression, std::shared_ptr<uint64_t const> runs);

  I_ENode& get_Expression() const { return *mExpression; }

  // A copy is the plain expression: the count of runs is the owner's.
  smart_ptr<I_Node> Clone() const override;
  // The expression's own lines: dumps show the query as written.
  void Print(I_OStream& stream) override;

  ResultType get_ResultType() const override { return mExpression->get_ResultType(); }
  smart_ptr<I_Type> get_UserType() const override { return mExpression->get_UserType(); }
  uint32_t get_ValueType() const override { return mExpression->get_ValueType(); }
  // Changes with every outer record: never folded, never a search key.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  bool get_IsSimple() const override { return mExpression->get_IsSimple(); }
  bool get_HasFieldReference() const override { return mExpression->get_HasFieldReference(); }
  JoinIndex get_JoinIndex() const override { return mExpression->get_JoinIndex(); }
  bool UsesField(I_Field const* field) const override { return mExpression->UsesField(field); }
  void BindJoinRow(std::span<uint32_t const> row) override { mExpression->BindJoinRow(row); }
  // The expression is the one argument: what walks a tree by its arguments
  // meets the nodes it met before.
  uint32_t get_ArgCount() const override { return 1; }
  I_ENode* get_Arg(uint32_t position) const override { return position == 1 ? mExpression.get() : nullptr; }
  void put_Arg(uint32_t position, smart_ptr<I_ENode> node) override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  uint8_t const* get_Bytes(uint32_t record) override;
  int32_t get_StringKind() override { return mExpression->get_StringKind(); }
  void InitStringKind() override { mExpression->InitStringKind(); }
  int32_t get_MaxStringLength(uint32_t record) override { return mExpression->get_MaxStringLength(record); }
  int32_t CalcStringLength(uint32_t record) override { return mExpression->CalcStringLength(record); }
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override {
    return mExpression->get_StorageValueType(length, properties);
  }
  smart_ptr<I_Value> get_Value() override { return mExpression->get_Value(); }

  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;

 private:
  // A form of the value kept for one run; run 0 is none.
  template <class T>
  struct Kept {
    uint64_t run = 0;
    T value{};
    bool isNull = false;
  };
  template <class T, class Read>
  T ReadKept(Kept<T>& kept, Read read);

  smart_ptr<I_ENode> mExpression;
  std::shared_ptr<uint64_t const> mRuns;
  Kept<int32_t> mLong;
  Kept<int64_t> mLLong;
  Kept<double> mDouble;
};

// Whether the node is one of the arithmetic operators: + - * / % and the sign.
bool IsArithmetic(I_ENode const& node);

// Puts every number of `condition` that reads only `outerReads` (the value
// nodes of the enclosing row's columns), alone or with literals through
// arithmetic, into an ENode_OuterRowValue over `runs`. Only function nodes
// are gone into: an indirect node would lead into the enclosing query's tree.
void KeepOuterRowValues(I_ENode& condition, std::span<I_ENode const* const> outerReads,
                        std::shared_ptr<uint64_t const> const& runs);

}  // namespace tqr::zsql
