// An expression node: one node of the tree of an SQL expression (literal,
// variable, field reference, function, predicate, ...). Callers evaluate a
// node for a record through the typed getter that matches its result type
// and read get_IsNull right after the getter: getters never throw for a
// missing or unconvertible value, they answer 0, 0.0, an empty text or null
// and set the is-NULL flag instead.
//
// The life of a tree: built bottom-up (functions take their arguments through
// AddArgument, in order), preprocessed once per statement preparation with an
// environment (a returned node takes the place of the one preprocessed), then
// evaluated per record. ENode (enode.h) gives every operation its default.
// An argument passed as smart_ptr by value is handed over to the callee.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Environment;
class I_Field;
class I_Localizable;
class I_Sequence;
class I_Set;
class I_Value;
class PropertyContainer;
class Range;
struct DTFormat;
struct LockConflict;
enum ELockKind : uint8_t;

// The node type code of a node class.
enum ENodeType : int32_t {
  kENode_Plain = 0,
  kENode_IntConst = 1,
  kENode_DoubleConst = 2,
  kENode_StringConst = 3,
  kENode_Function = 4,
  kENode_FieldRef = 5,
  kENode_UpsertData = 6,
  kENode_ArrayConstructor = 7,
  kENode_VariantConst = 8,
};

// How long a computed value stays valid.
enum ENodeStability : int32_t {
  kStability_PerEvaluation = 1,
  kStability_PerStatement = 2,
  kStability_PerRecord = 3,
  kStability_Constant = 4,
};

// What get_SpecialKind tells beside the node type.
enum ENodeSpecialKind : int32_t {
  kSpecial_None = 0,
  kSpecial_Prefix = 1,
  kSpecial_Right = 2,
  kSpecial_Locate = 3,
  kSpecial_PointedField = 4,
  kSpecial_NullLiteral = 5,
  kSpecial_Default = 6,
};

// Which joined tables an expression reads.
struct JoinIndex {
  enum EKind : uint8_t { kOneTable = 0, kSeveralTables = 1, kNoTable = 2 };
  uint8_t mKind = kNoTable;
  // 1-based position of the one table in the join; 0 unless mKind is kOneTable.
  uint32_t mPosition = 0;
};

class I_ENode;

// Lists of expression nodes (arguments, array elements, variables found by
// name) and rows of them (the rows of a VALUES list).
using ArrayOfENodes = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using ArrayOfENodeRows = ArrayOfSmartPtrs<smart_ptr<ArrayOfENodes>>;
// The fields an expression reads, the sequences it uses and the value ranges
// a predicate accepts on one field.
using ArrayOfENodeFields = ArrayOfSmartPtrs<smart_ptr<I_Field>>;
using ArrayOfENodeSequences = ArrayOfClasses<I_Sequence*>;
using ArrayOfENodeRanges = ArrayOfSmartPtrs<smart_ptr<Range>>;

class I_ENode : public virtual I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_ENode;

  // What a node yields.
  enum ResultType : int32_t {
    kResult_NULL = 0,
    kResult_INT = 1,
    kResult_DOUBLE = 2,
    kResult_STRING = 3,
    kResult_DATETIME = 4,
    kResult_DATE = 5,
    kResult_TIME = 6,
    kResult_POINTER = 7,
    kResult_ENUM = 8,
    kResult_MONEY = 9,
    kResult_ARRAY = 10,
    kResult_VARIANT = 11,
  };

  // String kinds: the text length is fixed (and may be cached), or must be
  // computed for every value; 0 while not yet known.
  static constexpr int32_t kStringKind_Unknown = 0;
  static constexpr int32_t kStringKind_Fixed = 1;
  static constexpr int32_t kStringKind_Variable = 2;

  // The operations keep this order in every node class.

  // The node's I_Node::Clone asked for this face.
  virtual smart_ptr<I_ENode> CloneENode() const = 0;
  virtual ENodeType get_NodeType() const = 0;
  virtual ResultType get_ResultType() const = 0;
  virtual String get_ResultTypeName() const = 0;
  // See ENodeSpecialKind.
  virtual int32_t get_SpecialKind() const = 0;
  // A new reference to the user type of the result (enumerations), or null.
  virtual smart_ptr<I_Type> get_UserType() const = 0;
  // The value type code of the node's natural value; 0 when it has none.
  virtual uint32_t get_ValueType() const = 0;
  // Of an ARRAY result: the node type, result type, value type and count of its items.
  virtual ENodeType get_ElementNodeType() const = 0;
  virtual ResultType get_ElementResultType() const = 0;
  virtual String get_ElementResultTypeName() const = 0;
  virtual uint32_t get_ElementValueType() const = 0;
  virtual uint32_t get_ElementCount() const = 0;
  // 1..4, see ENodeStability.
  virtual int32_t get_Stability() const = 0;
  // Set by every getter: the value it answered stands for NULL.
  virtual bool get_IsNull() const = 0;
  virtual bool get_IsIndirect() const = 0;
  virtual bool get_IsFunction() const = 0;
  virtual bool get_HasFieldReference() const = 0;
  virtual bool get_IsSimple() const = 0;
  virtual uint32_t get_ArgCount() const = 0;
  // 1-based; null past the end.
  virtual I_ENode* get_Arg(uint32_t position) const = 0;
  virtual bool get_HasAggregate() const = 0;
  virtual bool get_HasWindowFunction() const = 0;
  virtual JoinIndex get_JoinIndex() const = 0;
  virtual smart_ptr<I_Table> get_Table() const = 0;
  virtual uint32_t get_DescriptorCount() const = 0;
  // The format a date node prints and parses with; null for none.
  virtual DTFormat const* get_DTFormat() const = 0;

  // Notifications handed down the tree by the statement that runs it.
  virtual void put_ValueSource(void* source) = 0;
  virtual void put_ValueLoaded(bool loaded) = 0;
  virtual void ComputeAggregate(void* first, void* second) = 0;
  virtual void put_RecordSet(I_Set* set) = 0;
  virtual void put_RecordSet2(I_Set* set) = 0;
  virtual void put_TableRecordSet(I_Table* table, I_Set* set) = 0;
  virtual void put_TableRecordSet2(I_Table* table, I_Set* set) = 0;
  // One record id per joined table, in join order; 0 where a table has no record.
  virtual void BindJoinRow(std::span<uint32_t const> row) = 0;
  virtual void put_StorageSlot(uint32_t slot) = 0;

  // The getters, for record `record` (constants ignore it).
  virtual int32_t get_Long(uint32_t record) = 0;
  virtual int64_t get_LLong(uint32_t record) = 0;
  virtual double get_Double(uint32_t record) = 0;
  // Writes at most `capacity` units; answers the end of the text written,
  // null for NULL.
  virtual char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) = 0;
  // `maxLength` -1: no limit.
  virtual String get_String(uint32_t record, int32_t maxLength) = 0;
  virtual smart_ptr<I_Value> get_Array(uint32_t record) = 0;
  virtual smart_ptr<I_Value> get_Variant(uint32_t record) = 0;
  // Of nodes that hold bytes; null for the others.
  virtual uint8_t const* get_Bytes(uint32_t record) = 0;

  // Constants and variables take a value.
  virtual void put_String(String const& value) = 0;
  virtual void put_Double(double value) = 0;
  virtual void put_LLong(int64_t value) = 0;
  virtual void Assign(smart_ptr<I_ENode> node) = 0;
  virtual void SetNull() = 0;
  // Field references load their value for the record (0: the current one).
  virtual void LoadValue(uint32_t record) = 0;

  // kStringKind_Fixed or kStringKind_Variable.
  virtual int32_t get_StringKind() = 0;
  virtual void InitStringKind() = 0;
  virtual int32_t get_MaxStringLength(uint32_t record) = 0;
  virtual int32_t CalcStringLength(uint32_t record) = 0;
  virtual bool get_IsDirty() const = 0;
  virtual bool UsesField(I_Field const* field) const = 0;
  // The value type to store a result in; for String results `length`
  // receives the maximal text length (see StorageValueTypeOf). A field
  // reference hands its field's properties back through `properties` (may
  // be null), replacing what it held.
  virtual uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) = 0;
  virtual I_Field* FindField() = 0;
  virtual I_Localizable* get_Localizable() = 0;
  virtual I_Field* get_Field() = 0;
  // Adds the sequences the tree uses, making the list when it is null.
  virtual void CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) = 0;
  // Null when every record of the set was locked, else the record refused.
  virtual std::unique_ptr<LockConflict> LockRecords(smart_ptr<I_Set> set, ELockKind kind, uint32_t owner) = 0;
  // True when every record was unlocked.
  virtual bool UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) = 0;

  // The node to put in place of this one, or null to keep it.
  virtual smart_ptr<I_ENode> Preprocess(Environment* environment) = 0;
  virtual smart_ptr<I_ENode> Preprocess_alg(Environment* environment) = 0;
  virtual void Reset() = 0;
  // A simpler node to put in place of this one, or null.
  virtual smart_ptr<I_ENode> Simplify() = 0;
  virtual bool IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) = 0;
  virtual void CollectFields(smart_ptr<ArrayOfENodeFields> fields) = 0;
  // The printed tree when the node's stability is below `level`, else empty.
  virtual String get_TextBelowStability(int32_t level) = 0;

  // The argument list of functions.
  // 1-based position of the node (by identity) among the arguments, 0 when absent.
  virtual uint32_t IndexOfArg(I_ENode const* node) const = 0;
  virtual void RemoveArg(I_ENode const* node) = 0;
  virtual void RemoveArgAt(uint32_t position) = 0;
  virtual void AddArgument(smart_ptr<I_ENode> node) = 0;
  virtual void put_Arg(uint32_t position, smart_ptr<I_ENode> node) = 0;
  // Same node types and argument structure.
  virtual bool IsSame(I_ENode const* other) const = 0;
  virtual smart_ptr<ArrayOfENodeRanges> get_Ranges() = 0;
  virtual smart_ptr<I_Value> get_Value() = 0;
};

// The value type that stores an array element of the result type.
constexpr uint32_t ElementValueTypeOf(I_ENode::ResultType type) {
  switch (type) {
    case I_ENode::kResult_NULL:
      return kTypeLong;
    case I_ENode::kResult_INT:
      return kTypeLLong;
    case I_ENode::kResult_DOUBLE:
      return kTypeDouble;
    case I_ENode::kResult_STRING:
      return kTypeText;
    case I_ENode::kResult_DATETIME:
      return kTypeDateTime;
    case I_ENode::kResult_DATE:
      return kTypeDate;
    case I_ENode::kResult_TIME:
      return kTypeTime;
    case I_ENode::kResult_MONEY:
      return kTypeMoney;
    case I_ENode::kResult_VARIANT:
      return kTypeVariant;
    default:
      return 0;
  }
}

// The usual answer of get_StorageValueType: NULL is kept as LLong (unlike an
// array element, kept as Long); a fixed-length text as String of the node's
// maximal length for record 0, a variable one as Text; 0 for a result that no
// value type stores.
inline uint32_t StorageValueTypeOf(I_ENode& node, uint32_t* length) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_NULL:
    case I_ENode::kResult_INT:
      return kTypeLLong;
    case I_ENode::kResult_DOUBLE:
      return kTypeDouble;
    case I_ENode::kResult_STRING:
      if (node.get_StringKind() == I_ENode::kStringKind_Variable) return kTypeText;
      if (length) *length = static_cast<uint32_t>(node.get_MaxStringLength(0));
      return kTypeString;
    case I_ENode::kResult_DATETIME:
      return kTypeDateTime;
    case I_ENode::kResult_DATE:
      return kTypeDate;
    case I_ENode::kResult_TIME:
      return kTypeTime;
    case I_ENode::kResult_ENUM:
      return kTypeEnum16;
    case I_ENode::kResult_MONEY:
      return kTypeMoney;
    case I_ENode::kResult_ARRAY:
      return kTypeArray;
    case I_ENode::kResult_VARIANT:
      return kTypeVariant;
    default:
      return 0;
  }
}

}  // namespace tqr
