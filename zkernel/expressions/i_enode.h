// An expression node: one node of the tree of an SQL expression (literal,
// variable, field reference, function, predicate, ...). Callers evaluate a
// node for a record through the typed getter that matches its result type
// and read get_IsNull right after the getter: getters never throw for a
// missing or unconvertible value, they answer 0, 0.0, an empty text or null
// and set the is-NULL flag instead.
//
// This face carries what tables built over nodes use so far (in-memory rows
// of nodes, the filter and the calculated columns of indirect tables); the
// node classes add the rest of their operations when they come.
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;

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

class I_ENode : public I_Unknown {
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
  // computed for every value.
  static constexpr int32_t kStringKind_Fixed = 1;
  static constexpr int32_t kStringKind_Variable = 2;

  virtual ENodeType get_NodeType() const = 0;
  virtual ResultType get_ResultType() const = 0;
  virtual int32_t get_SpecialKind() const = 0;
  // A new reference to the user type of the result (enumerations), or null.
  virtual smart_ptr<I_Type> get_UserType() const = 0;
  // The value type code of the node's natural value; 0 when it has none.
  virtual uint32_t get_ValueType() const = 0;
  // Of an ARRAY result: the value type code of its items and their count.
  virtual uint32_t get_ElementValueType() const = 0;
  virtual uint32_t get_ElementCount() const = 0;
  // 1..4, see ENodeStability.
  virtual int32_t get_Stability() const = 0;
  // Set by every getter: the value it answered stands for NULL.
  virtual bool get_IsNull() const = 0;
  virtual JoinIndex get_JoinIndex() const = 0;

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
  // Field references load their value for the record (0: the current one).
  virtual void LoadValue(uint32_t record) = 0;

  // kStringKind_Fixed or kStringKind_Variable.
  virtual int32_t get_StringKind() = 0;
  virtual int32_t get_MaxStringLength(uint32_t record) = 0;
  // The value type to store a result in; for String results `length`
  // receives the maximal text length (see StorageValueTypeOf).
  virtual uint32_t get_StorageValueType(uint32_t* length) = 0;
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
