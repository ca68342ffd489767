// The node through which a variable's value is read and written. Expressions
// that name a variable reach its indirect node, which passes nearly every
// operation on to its target: at first a NULL constant, then the first node
// assigned (bound), which later assignments either fill with their value or
// replace. A holder, a valueless constant of the variable's declared type,
// gives reads that type: it takes the target's value before every read. In
// value mode (a variable standing for a field of an outer query) reads take a
// snapshot of the target's value and the node presents itself as a constant.
//
// A node is read by one thread at a time: a read changes the holder.
#pragma once

#include <optional>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/enode.h"

namespace tqr {

class ENode_Indirect final : public ENode, public AmountNode {
 public:
  // Without a declared type there is no holder.
  explicit ENode_Indirect(std::optional<DeclaredType> const& declared = std::nullopt);

  smart_ptr<I_Node> Clone() const override;
  // The line "ENode_Indirect"; the target is not printed.
  void Print(I_OStream& stream) override;

  I_ENode* get_Target() const { return mTarget.get(); }
  I_ENode* get_Holder() const { return mHolder.get(); }
  bool get_IsBound() const { return mBound; }
  bool get_ValueMode() const { return mValueMode; }
  void put_ValueMode(bool on) { mValueMode = on; }

  // The first binding makes the node the target; later ones give the target
  // the node's value. Throws like Assign when the node would come back here.
  void SetTarget(smart_ptr<I_ENode> node);
  // Gives the target the node's value, evaluated now, without ever making the
  // node the target: an assignment that reads the variable itself.
  void AssignValue(smart_ptr<I_ENode> node);
  // A value as the declared type holds it, refused as an assignment refuses
  // it (a number beyond the type's range); a binding as it is.
  smart_ptr<I_ENode> AsDeclared(smart_ptr<I_ENode> node) const;

  ResultType get_ResultType() const override;
  smart_ptr<I_Type> get_UserType() const override;
  uint32_t get_ValueType() const override;
  ENodeType get_ElementNodeType() const override;
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;

  ENodeType get_NodeType() const override;
  int32_t get_SpecialKind() const override;
  bool get_IsSimple() const override;
  uint32_t get_ArgCount() const override;
  I_ENode* get_Arg(uint32_t position) const override;
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  smart_ptr<I_Table> get_Table() const override;
  DTFormat const* get_DTFormat() const override;
  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;
  void BindJoinRow(std::span<uint32_t const> row) override;
  int32_t get_StringKind() override;
  void InitStringKind() override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  I_Localizable* get_Localizable() override;
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;
  smart_ptr<I_ENode> Simplify() override;
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) override;
  void CollectFields(smart_ptr<ArrayOfENodeFields> fields) override;
  uint32_t IndexOfArg(I_ENode const* node) const override;
  void RemoveArg(I_ENode const* node) override;
  void RemoveArgAt(uint32_t position) override;
  void put_Arg(uint32_t position, smart_ptr<I_ENode> node) override;
  bool IsSame(I_ENode const* other) const override;
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override;
  smart_ptr<I_Value> get_Value() override;

  bool get_IsNull() const override;
  bool get_HasFieldReference() const override;
  JoinIndex get_JoinIndex() const override;
  I_Field* FindField() override;
  I_Field* get_Field() override;
  int32_t get_MaxStringLength(uint32_t record) override;
  int32_t CalcStringLength(uint32_t record) override;

  bool get_IsIndirect() const override { return true; }
  // Valid for one evaluation; always, in value mode.
  int32_t get_Stability() const override;

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // The target's bytes (a column of an outer query), never null for a NULL
  // one, as the target gives them; none in value mode.
  uint8_t const* get_Bytes(uint32_t record) override;

  // Unbound: the node becomes the target. Bound: the node replaces the
  // target when the target is no variable and no enumeration, the node's
  // result type differs and the node does not read this node directly;
  // otherwise the target takes the node's value. A node that would become
  // the target while it leads back here (through its arguments, variables
  // and their values) throws xMethodError ERR_METHOD_BAD_EXPRESSION.
  void Assign(smart_ptr<I_ENode> node) override;
  // The target's own step; a replacement becomes the target and is answered.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Unbinds and lets go of the target and the snapshot; the target is a NULL
  // constant again until the owner binds a new one. The holder, the declared
  // type, stays.
  void Reset() override;

 private:
  ENode_Indirect(ENode_Indirect const& other);

  // The holder, refreshed from the target unless that is constant, or the target.
  smart_ptr<I_ENode> ReadSource();
  // Value mode: the source's value becomes the snapshot; false for NULL.
  bool TakeSnapshot(I_ENode& source);
  template <class T, class Read>
  T ReadThrough(T nothing, Read read);
  void RefreshHolder();
  // Makes the node the target, refusing one that leads back here.
  void Bind(smart_ptr<I_ENode> node);

  smart_ptr<I_ENode> mTarget;
  bool mBound = false;
  bool mValueMode = false;
  smart_ptr<I_Value> mSnapshot;
  smart_ptr<I_ENode> mHolder;
  bool mConstantTarget = false;
  std::optional<DeclaredType> mDeclared;
};

// Whether `node` leads to `target` (by identity) through function
// arguments, array elements, variables (their value node for the calling
// thread's connection) and indirect targets. Each node is visited once.
bool NodeLeadsTo(I_ENode* node, I_ENode const* target);

}  // namespace tqr
