// A variable or procedure parameter as an expression node. User ("@x") and
// system ("@@x") variables keep one value node per client connection, so
// that each connection sees its own value; a thread without a client
// (connection id 0) is a scope of its own too, apart from every connection.
// Variables declared in procedures and blocks, and parameters, keep one value.
// Nearly every node operation selects the calling connection's value node
// and is passed on to it.
//
// The value node is a constant of the declared type for an IN parameter, and
// an indirect node (enode_indirect.h) for every other kind. An assignment
// whose expression reads the variable itself is evaluated into the current
// value; an assignment that would make variables refer to each other in a
// circle is refused.
//
// A variable is used by one thread at a time (the engine lock; the registry's
// lock for the shared "@" variables).
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/variables/enode_indirect.h"

namespace tqr {

class ENode_ParameterDef final : public ENode, public AmountNode {
 public:
  // The parameter modes; every variable that is no parameter is kInOut.
  enum EKind : int32_t { kKind_In = 1, kKind_Out = 2, kKind_InOut = 3 };

  // The type definition is preprocessed and cloned with the variable; the
  // default expression is only kept and cloned.
  explicit ENode_ParameterDef(String name, smart_ptr<I_ENode> typeDefinition = nullptr,
                              int32_t kind = kKind_InOut, smart_ptr<I_ENode> defaultExpression = nullptr);
  ~ENode_ParameterDef() override;

  // The copy has no per-connection values but the current one.
  smart_ptr<I_Node> Clone() const override;
  // "ParameterDef", then one level deeper the name, the type definition and the kind.
  void Print(I_OStream& stream) override;

  String const& get_Name() const { return mName; }
  int32_t get_Kind() const { return mKind; }
  bool get_IsPerClient() const { return mPerClient; }
  I_ENode* get_TypeDefinition() const { return mTypeDefinition.get(); }
  I_ENode* get_DefaultExpression() const { return mDefaultExpression.get(); }

  // Makes the calling thread's connection current (a per-client variable
  // gets a fresh value node for a connection it has not seen).
  void SelectContextValue() const;
  // The current value node, or null before the first selection or
  // preprocessing; its indirect node when it is one, else null.
  I_ENode* get_CurrentValueNode() const { return mValue.get(); }
  ENode_Indirect* get_CurrentIndirect() const { return mIndirect.get(); }
  // The connection whose value is current; none before the first selection.
  std::optional<uint32_t> get_CurrentConnection() const { return mLastClient; }

  // Forgets the connection's value, if any.
  void DropClientValue(uint32_t connectionId);
  // The next operation selects its connection's value again.
  void ForgetCurrentConnection();

  ENodeType get_NodeType() const override;
  ResultType get_ResultType() const override;
  int32_t get_SpecialKind() const override;
  smart_ptr<I_Type> get_UserType() const override;
  ENodeType get_ElementNodeType() const override;
  ResultType get_ElementResultType() const override;
  uint32_t get_ElementCount() const override;
  int32_t get_Stability() const override;
  bool get_IsIndirect() const override;
  bool get_HasFieldReference() const override;
  bool get_IsSimple() const override;
  uint32_t get_ArgCount() const override;
  I_ENode* get_Arg(uint32_t position) const override;
  bool get_HasAggregate() const override;
  bool get_HasWindowFunction() const override;
  JoinIndex get_JoinIndex() const override;
  smart_ptr<I_Table> get_Table() const override;

  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void ComputeAggregate(void* first, void* second) override;
  void put_RecordSet(I_Set* set) override;
  void put_RecordSet2(I_Set* set) override;
  void put_TableRecordSet(I_Table* table, I_Set* set) override;
  void put_TableRecordSet2(I_Table* table, I_Set* set) override;
  void BindJoinRow(std::span<uint32_t const> row) override;

  // NULL without a value node, and when the value node reads this variable
  // directly (a read would recurse). A variable met again while it is being
  // read on this thread throws xMethodError ERR_METHOD_BAD_EXPRESSION.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  // The value's bytes, as the value gives them (never null for a NULL one).
  uint8_t const* get_Bytes(uint32_t record) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;

  // An expression that reads this variable is evaluated into the current
  // value (directly: always; further down: once the value is bound); one
  // that would make the variable refer to itself through other variables
  // throws xMethodError ERR_METHOD_BAD_EXPRESSION with the name. Assigning
  // the variable to itself changes nothing.
  void Assign(smart_ptr<I_ENode> node) override;
  void LoadValue(uint32_t record) override;

  int32_t get_StringKind() override;
  void InitStringKind() override;
  int32_t get_MaxStringLength(uint32_t record) override;
  // The value node's maximal text length.
  int32_t CalcStringLength(uint32_t record) override;
  bool get_IsDirty() const override;
  bool UsesField(I_Field const* field) const override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  I_Field* FindField() override;
  I_Localizable* get_Localizable() override;
  I_Field* get_Field() override;
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) override;
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;

  // Preprocesses the type definition; a declared variable or parameter then
  // starts from a fresh value, a per-client variable selects the calling
  // connection's value (made fresh when it has none). No replacement.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;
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

 private:
  ENode_ParameterDef(ENode_ParameterDef const& other);

  struct ClientValue {
    smart_ptr<I_ENode> value;
    smart_ptr<ENode_Indirect> indirect;
  };

  // A value node for the variable's kind and declared type.
  ClientValue MakeFreshValue() const;
  void MakeCurrent(ClientValue const& value) const;
  // The value node to read, or null when a read must answer NULL.
  I_ENode* ReadableValue();
  template <class T, class Read>
  T ReadValue(T nothing, Read read);

  String mName;
  smart_ptr<I_ENode> mTypeDefinition;
  int32_t mKind;
  smart_ptr<I_ENode> mDefaultExpression;
  bool mPerClient;
  // The selection: written by const operations, which all select first.
  mutable smart_ptr<I_ENode> mValue;
  mutable smart_ptr<ENode_Indirect> mIndirect;
  mutable std::optional<uint32_t> mLastClient;
  mutable std::unordered_map<uint32_t, ClientValue> mClientValues;
};

}  // namespace tqr
