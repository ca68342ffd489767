// The base of every expression node: the stored node type, result type, user
// type, value type, is-NULL flag and string kind, and a default for every
// operation of the node face. A default getter reads as NULL; a default
// notification is handed to every argument; nothing here throws.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/node.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// The upper-case name of a result type; empty for ENUM, VARIANT and unknown codes.
String GetResultTypeName(I_ENode::ResultType type);
// The result type a declared type name stands for (any case); NULL for an unknown name.
I_ENode::ResultType ResultTypeFromName(String const& name);

// What a function reports from its arguments (null arguments are skipped):
// the smallest stability among them, kConstant when there is none; and the
// joined tables they read: several when any argument reads several or two
// read different ones, the one they all read, or none.
int32_t StabilityOfArguments(I_ENode const& node);
JoinIndex JoinIndexOfArguments(I_ENode const& node);
// The joined tables two parts of one expression read together, by the rule
// above.
inline JoinIndex CombinedJoinIndex(JoinIndex a, JoinIndex b) {
  if (a.mKind == JoinIndex::kNoTable) return b;
  if (b.mKind == JoinIndex::kNoTable) return a;
  if (a.mKind == JoinIndex::kOneTable && b.mKind == JoinIndex::kOneTable && a.mPosition == b.mPosition)
    return a;
  return {JoinIndex::kSeveralTables, 0};
}
// The joined tables read by `count` nodes, node i (from 1) being nodeAt(i).
template <class NodeAt>
JoinIndex JoinIndexOfNodes(uint32_t count, NodeAt nodeAt) {
  JoinIndex combined;  // no table
  for (uint32_t i = 1; i <= count && combined.mKind != JoinIndex::kSeveralTables; ++i)
    if (I_ENode const* node = nodeAt(i)) combined = CombinedJoinIndex(combined, node->get_JoinIndex());
  return combined;
}

// A node of VARIANT result (a VARIANT column, a conditional or GREATEST over
// one) that tells whether the value its last read gave holds an unsigned
// 64-bit number, whose get_LLong gives its bits.
class HeldUnsignedNode {
 public:
  virtual bool get_HoldsUnsigned64() const = 0;

 protected:
  ~HeldUnsignedNode() = default;
};

// Whether the node's get_LLong is an unsigned 64-bit number, which travels
// as its bits: the node's value type is ULLONG (or OID, OBJECTSPTR or
// TIMESTAMP read as an integer), and it is no integer literal that a signed
// number holds as well (every plain literal is unsigned); or it is a
// hexadecimal literal of a number above 2^63 - 1; or it is a variable that
// holds such a number; or a VARIANT whose last read held one
// (HeldUnsignedNode). The
// readers that compare, print, store or compute with such a node read the
// bits as unsigned.
bool IsUnsigned64(I_ENode const& node);
// Whether two integers read through get_LLong stand for the same number, each
// signed or unsigned 64-bit by its node (IsUnsigned64): the same bits are not
// the same number when only one is unsigned and the bits read negative
// (2^64 - 1 and -1). The signedness is asked only for such bits.
bool SameInteger(int64_t left, I_ENode const& leftNode, int64_t right, I_ENode const& rightNode);
// Whether the node can give no negative number: unsigned 64-bit, NULL, or a
// literal of 0 or more. A conditional over an unsigned number and such nodes
// is unsigned itself.
bool HoldsNoNegative(I_ENode const& node);

class ENode : public Node, public I_ENode {
 public:
  explicit ENode(ENodeType type) : mNodeType(type) {}
  ~ENode() override = default;

  // Rows I_Node (first, so that id 1 answers it) and I_ENode.
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  smart_ptr<I_ENode> CloneENode() const override;
  ENodeType get_NodeType() const override { return mNodeType; }
  ResultType get_ResultType() const override { return mResultType; }
  String get_ResultTypeName() const override { return GetResultTypeName(get_ResultType()); }
  int32_t get_SpecialKind() const override { return kSpecial_None; }
  smart_ptr<I_Type> get_UserType() const override { return mUserType; }
  uint32_t get_ValueType() const override { return mValueType; }
  ENodeType get_ElementNodeType() const override { return kENode_Plain; }
  ResultType get_ElementResultType() const override { return kResult_NULL; }
  String get_ElementResultTypeName() const override { return GetResultTypeName(get_ElementResultType()); }
  uint32_t get_ElementValueType() const override;
  uint32_t get_ElementCount() const override { return 0; }
  // A plain node is a literal: fixed for ever; any other kind must say.
  int32_t get_Stability() const override;
  bool get_IsNull() const override { return mIsNull; }
  bool get_IsIndirect() const override { return false; }
  bool get_IsFunction() const override { return false; }
  bool get_HasFieldReference() const override { return false; }
  bool get_IsSimple() const override { return true; }
  uint32_t get_ArgCount() const override { return 0; }
  I_ENode* get_Arg(uint32_t) const override { return nullptr; }
  bool get_HasAggregate() const override { return false; }
  bool get_HasWindowFunction() const override { return false; }
  JoinIndex get_JoinIndex() const override { return {}; }
  smart_ptr<I_Table> get_Table() const override;
  uint32_t get_DescriptorCount() const override { return 0; }
  DTFormat const* get_DTFormat() const override { return nullptr; }

  void put_ValueSource(void* source) override;
  void put_ValueLoaded(bool loaded) override;
  void ComputeAggregate(void*, void*) override {}
  void put_RecordSet(I_Set*) override {}
  void put_RecordSet2(I_Set*) override {}
  void put_TableRecordSet(I_Table*, I_Set*) override {}
  void put_TableRecordSet2(I_Table*, I_Set*) override {}
  void BindJoinRow(std::span<uint32_t const> row) override;
  void put_StorageSlot(uint32_t) override {}

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  uint8_t const* get_Bytes(uint32_t) override { return nullptr; }

  void put_String(String const&) override {}
  void put_Double(double) override {}
  void put_LLong(int64_t) override {}
  void Assign(smart_ptr<I_ENode>) override {}
  void SetNull() override {}
  void LoadValue(uint32_t) override {}

  int32_t get_StringKind() override;
  void InitStringKind() override { mStringKind = kStringKind_Variable; }
  int32_t get_MaxStringLength(uint32_t record) override;
  int32_t CalcStringLength(uint32_t) override { return mStringLength; }
  bool get_IsDirty() const override { return false; }
  bool UsesField(I_Field const*) const override { return false; }
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  I_Field* FindField() override { return nullptr; }
  I_Localizable* get_Localizable() override { return mLocalizable; }
  I_Field* get_Field() override { return nullptr; }
  void CollectSequences(smart_ptr<ArrayOfENodeSequences>&) override {}
  std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) override;
  bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) override;

  smart_ptr<I_ENode> Preprocess(Environment* environment) override;
  smart_ptr<I_ENode> Preprocess_alg(Environment*) override { return nullptr; }
  void Reset() override {}
  smart_ptr<I_ENode> Simplify() override { return nullptr; }
  bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields>) override { return true; }
  void CollectFields(smart_ptr<ArrayOfENodeFields>) override {}
  String get_TextBelowStability(int32_t level) override;

  uint32_t IndexOfArg(I_ENode const*) const override { return 0; }
  void RemoveArg(I_ENode const*) override {}
  void RemoveArgAt(uint32_t) override {}
  void AddArgument(smart_ptr<I_ENode>) override {}
  void put_Arg(uint32_t, smart_ptr<I_ENode>) override {}
  bool IsSame(I_ENode const* other) const override;
  smart_ptr<ArrayOfENodeRanges> get_Ranges() override { return nullptr; }
  smart_ptr<I_Value> get_Value() override { return nullptr; }

 protected:
  // A clone's copy: everything but the cached settings, which the copy finds again.
  ENode(ENode const& other);
  ENode& operator=(ENode const&) = delete;

  // Sets the is-NULL flag and answers `nothing`: the getters' way of saying NULL.
  template <class T>
  T Null(T nothing) {
    mIsNull = true;
    return nothing;
  }

  ENodeType mNodeType;
  ResultType mResultType = kResult_NULL;
  smart_ptr<I_Type> mUserType;
  uint32_t mValueType = 0;
  bool mIsNull = false;
  int32_t mStringKind = kStringKind_Unknown;
  int32_t mStringLength = 0;
  // Borrowed from the tree's settings; never copied.
  I_Localizable* mLocalizable = nullptr;
};

}  // namespace tqr
