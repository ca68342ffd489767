// The two CASE forms. Their operands are kept in fields of their own rather
// than in the argument list (which stays empty): the simple CASE compares a
// Switch value with each WHEN value, the searched CASE tests each WHEN
// condition (a predicate); the first clause that matches gives its THEN
// result, else the ELSE result, else NULL. Every operation that visits a
// node's operands visits Switch, then WHEN i and THEN i clause by clause,
// then ELSE.
//
// Preprocessing checks that there are clauses (ERR_METHOD_BAD_EXPRESSION)
// and as many WHENs as THENs (ERR_METHOD_PARAMS_TOO_FEW, "when clauses MUST
// BE equal to then clauses"), and that the results agree with the first
// THEN's type, the simple CASE's WHENs with the Switch's
// (ERR_METHOD_WRONG_PARAM_VALUE with the clause's number, or "Else"): an
// operand of result type NULL always agrees, any WHEN agrees with an ENUM
// Switch, and results beside a VARIANT make the CASE a VARIANT
// (MakesVariant).
//
// The node makers build them from a flat operand list: the simple CASE from
// (Switch, WHEN 1, THEN 1, ..., WHEN n, THEN n [, ELSE]), the searched CASE
// from (WHEN 1, THEN 1, ..., WHEN n, THEN n [, ELSE]); a count that leaves
// one operand over has an ELSE.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr {

class I_OStream;
class NodeCloneRegistries;

using ArrayOfPredicates = ArrayOfSmartPtrs<smart_ptr<ENode_Pred>>;

// Prints each item's tree; a missing item prints
// "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n" in its place.
void DumpNodeArray(I_OStream& stream, ArrayOfENodes const* array);
void DumpNodeArray(I_OStream& stream, ArrayOfPredicates const* array);

// CloneENodeArray of the clone registries for an array of predicates.
void ClonePredArray(NodeCloneRegistries& registries, ArrayOfPredicates const* source,
                    smart_ptr<ArrayOfPredicates>& destination);

// What both forms share: the THEN results, the ELSE result and the visits.
// Results of bytes give the chosen one's bytes (ByteResults).
class ENode_Func_Case : public ENode_Func, public AmountNode, public ByteResults, public HeldUnsignedNode {
 public:
  ~ENode_Func_Case() override;

  // Appends a THEN result; the tree walker appends each clause's WHEN and
  // THEN, and preprocessing checks that the counts agree.
  void AddThen(smart_ptr<I_ENode> result);
  // Null: no ELSE.
  void put_Else(smart_ptr<I_ENode> result) { mElse = std::move(result); }
  virtual uint32_t get_WhenCount() const = 0;
  // 1-based; null past the end.
  virtual I_ENode* get_When(uint32_t position) const = 0;
  uint32_t get_ThenCount() const { return mThens->get_Count(); }
  I_ENode* get_Then(uint32_t position) const;
  // Replaces THEN `position` (1-based; nothing past the end).
  void put_Then(uint32_t position, smart_ptr<I_ENode> result);
  I_ENode* get_Else() const { return mElse.get(); }
  // Every operand in visiting order; nulls are skipped.
  void ForEachOperand(std::function<void(I_ENode&)> const& visit) const;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY result: the chosen result's amount.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  // A VARIANT result: the chosen result's value as a variant.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // Of a VARIANT result: whether the number its last integer read gave is
  // unsigned 64-bit.
  bool get_HoldsUnsigned64() const override { return mHeldUnsigned; }
  uint8_t const* get_Bytes(uint32_t record) override;

  // Over THEN and ELSE, the results that can be returned.
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  // VARIANT when the results make one (MakesVariant), else the first
  // THEN's that has a type.
  ResultType CalcResultType() override;
  // Of an ARRAY result: the items of the first THEN, or else ELSE, that is
  // an array, as a comparison and a copy of rows read them.
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;
  // ULLONG when the first THEN is an unsigned 64-bit number and no other
  // result may be negative (HoldsNoNegative); over bytes their binary type.
  uint32_t get_ValueType() const override;
  // Of an ENUM result: the enumeration every THEN and the ELSE share
  // (SharedEnumeration).
  smart_ptr<I_Type> get_UserType() const override;

  int32_t get_Stability() const override;
  bool get_HasFieldReference() const override;
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  JoinIndex get_JoinIndex() const override;
  smart_ptr<I_Table> get_Table() const override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;
  I_Field* FindField() override;
  // The collation THEN and ELSE share (a constant result takes theirs);
  // none when two compare otherwise. A WHEN's does not count.
  I_Localizable* get_Localizable() override;

  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void BindJoinRow(std::span<uint32_t const> row) override;
  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  // Over every operand, as the function base does over its arguments: a
  // refusal gives back what the operands before it took.
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;
  void Reset() override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;
  // The first non-empty text of Switch, then THEN i and WHEN i clause by
  // clause, then ELSE.
  String get_TextBelowStability(int32_t level) override;

  // The base's line, then one level deeper: "Switch" and its tree (simple
  // CASE), "When_Array" and "Then_Array" with their items one level deeper
  // still, and "Else" (always) with its tree.
  void PrintJoinIndex(I_OStream& stream) override;

 protected:
  ENode_Func_Case();
  // Clones the results through the clone registries.
  ENode_Func_Case(ENode_Func_Case const& other);

  // The result of the first clause that matches, else ELSE (null without one).
  virtual I_ENode* FindBranch(uint32_t record) = 0;
  virtual I_ENode* get_Switch() const { return nullptr; }
  virtual bool get_HasSwitch() const { return false; }
  virtual void DumpWhens(I_OStream& stream) const = 0;
  // The count checks, then THEN i and ELSE preprocessed and their types
  // checked; `preprocessWhen` preprocesses WHEN i and checks it.
  void PreprocessClauses(Environment* environment, std::function<void(uint32_t)> const& preprocessWhen);
  // The node's result type's agreement check; `position` names the operand.
  void CheckAgrees(ResultType expected, ResultType type, char const* position) const;
  // A branch's type becomes the node's while it has none (the branches
  // before were NULL), else must agree with it.
  void TakeBranchType(ResultType type, char const* position);
  // Preprocesses a node held in a field: a returned node takes its place.
  static void PreprocessInPlace(smart_ptr<I_ENode>& node, Environment* environment);

  smart_ptr<ArrayOfENodes> mThens;
  smart_ptr<I_ENode> mElse;
  bool mHeldUnsigned = false;

 private:
  I_ENode const* FirstArrayResult() const;
  // Every THEN, then ELSE (null without one).
  std::vector<I_ENode*> Results() const;
  template <class Form>
  auto Evaluate(Form const& form);
};

class ENode_Func_SimpleCase final : public ENode_Func_Case {
 public:
  ENode_Func_SimpleCase();
  smart_ptr<I_Node> Clone() const override;

  void put_Switch(smart_ptr<I_ENode> value) { mSwitch = std::move(value); }
  // Appends a value compared with Switch.
  void AddWhen(smart_ptr<I_ENode> when) { mWhens->AddItem(std::move(when)); }
  // Appends one clause: the value compared with Switch, and its result.
  void AddClause(smart_ptr<I_ENode> when, smart_ptr<I_ENode> then);
  uint32_t get_WhenCount() const override { return mWhens->get_Count(); }
  I_ENode* get_When(uint32_t position) const override;
  // Replaces WHEN `position` (1-based; nothing past the end).
  void put_When(uint32_t position, smart_ptr<I_ENode> when);
  I_ENode* get_Switch() const override { return mSwitch.get(); }
  bool get_HasSwitch() const override { return true; }

  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  void DumpWhens(I_OStream& stream) const override;
  // By the WHEN's result type: NULL, INT and the dates and times compare as
  // 64-bit integers, DOUBLE and MONEY as doubles, STRING as texts (code
  // units), or byte for byte when both hold bytes; other types never match,
  // nor does a NULL on either side.
  I_ENode* FindBranch(uint32_t record) override;

 private:
  ENode_Func_SimpleCase(ENode_Func_SimpleCase const& other);

  smart_ptr<I_ENode> mSwitch;
  smart_ptr<ArrayOfENodes> mWhens;
};

class ENode_Func_SearchedCase final : public ENode_Func_Case {
 public:
  ENode_Func_SearchedCase();
  smart_ptr<I_Node> Clone() const override;

  // Appends a condition.
  void AddWhen(smart_ptr<ENode_Pred> when) { mWhens->AddItem(std::move(when)); }
  // Appends one clause: the condition and its result.
  void AddClause(smart_ptr<ENode_Pred> when, smart_ptr<I_ENode> then);
  uint32_t get_WhenCount() const override { return mWhens->get_Count(); }
  I_ENode* get_When(uint32_t position) const override;

  // A condition whose preprocessing gives a node that is no predicate throws
  // ERR_METHOD_WRONG_PARAM_VALUE with the clause's number.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  void DumpWhens(I_OStream& stream) const override;
  // The first condition that is TRUE (read as a 64-bit integer: NULL is 0).
  I_ENode* FindBranch(uint32_t record) override;

 private:
  ENode_Func_SearchedCase(ENode_Func_SearchedCase const& other);

  smart_ptr<ArrayOfPredicates> mWhens;
};

}  // namespace tqr
