#include "zkernel/sql/expressions/enode.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

String GetResultTypeName(I_ENode::ResultType type) {
  switch (type) {
    case I_ENode::kResult_NULL:
      return String("NULL");
    case I_ENode::kResult_INT:
      return String("INT");
    case I_ENode::kResult_DOUBLE:
      return String("DOUBLE");
    case I_ENode::kResult_STRING:
      return String("STRING");
    case I_ENode::kResult_DATETIME:
      return String("DATETIME");
    case I_ENode::kResult_DATE:
      return String("DATE");
    case I_ENode::kResult_TIME:
      return String("TIME");
    case I_ENode::kResult_POINTER:
      return String("POINTER");
    case I_ENode::kResult_MONEY:
      return String("MONEY");
    case I_ENode::kResult_ARRAY:
      return String("ARRAY");
    default:
      // ENUM and VARIANT have no name of their own here: callers print the
      // user type or the variant's own type instead.
      return String();
  }
}

I_ENode::ResultType ResultTypeFromName(String const& name) {
  struct Entry {
    char16_t const* name;
    I_ENode::ResultType type;
  };
  // The order matters only in that the first match wins.
  static constexpr std::array<Entry, 19> kNames{{
      {u"INT", I_ENode::kResult_INT},         {u"UINT", I_ENode::kResult_INT},
      {u"LONG", I_ENode::kResult_INT},        {u"ULONG", I_ENode::kResult_INT},
      {u"LLONG", I_ENode::kResult_INT},       {u"ULLONG", I_ENode::kResult_INT},
      {u"SHORT", I_ENode::kResult_INT},       {u"USHORT", I_ENode::kResult_INT},
      {u"DOUBLE", I_ENode::kResult_DOUBLE},   {u"STRING", I_ENode::kResult_STRING},
      {u"MONEY", I_ENode::kResult_MONEY},     {u"DATETIME", I_ENode::kResult_DATETIME},
      {u"DATE", I_ENode::kResult_DATE},       {u"TIME", I_ENode::kResult_TIME},
      {u"POINTER", I_ENode::kResult_POINTER}, {u"ARRAY", I_ENode::kResult_ARRAY},
      {u"ENUM", I_ENode::kResult_ENUM},       {u"VARIANT", I_ENode::kResult_VARIANT},
      {u"NULL", I_ENode::kResult_NULL},
  }};
  for (Entry const& entry : kNames) {
    if (StringCompare(name, entry.name, -1, false) == 0) return entry.type;
  }
  return I_ENode::kResult_NULL;
}

int32_t StabilityOfArguments(I_ENode const& node) {
  int32_t lowest = kStability_Constant;
  for (uint32_t i = 1, n = node.get_ArgCount(); i <= n; ++i) {
    if (I_ENode const* arg = node.get_Arg(i)) lowest = std::min(lowest, arg->get_Stability());
  }
  return lowest;
}

JoinIndex JoinIndexOfArguments(I_ENode const& node) {
  return JoinIndexOfNodes(node.get_ArgCount(), [&](uint32_t i) { return node.get_Arg(i); });
}

ENode::ENode(ENode const& other)
    : I_Unknown(other),
      Node(other),
      I_ENode(other),
      mNodeType(other.mNodeType),
      mResultType(other.mResultType),
      mUserType(other.mUserType),
      mValueType(other.mValueType),
      mIsNull(other.mIsNull),
      mStringKind(other.mStringKind),
      mStringLength(other.mStringLength),
      mLocalizable(nullptr) {}

INTERFACE_ITEM const* ENode::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Node::kInterfaceId, FaceOffset<I_Node>(this)},
                                          {I_ENode::kInterfaceId, FaceOffset<I_ENode>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_ENode> ENode::CloneENode() const {
  // A clone asked for outside a pass is a pass of its own, so that the
  // nodes its tree shares are shared by the clone too.
  StClonePass pass;
  smart_ptr<I_Node> copy = Clone();
  if (!copy) return nullptr;
  return smart_ptr<I_ENode>(static_cast<I_ENode*>(copy->QueryInterface(I_ENode::kInterfaceId)));
}

uint32_t ENode::get_ElementValueType() const {
  return ElementValueTypeOf(get_ElementResultType());
}

int32_t ENode::get_Stability() const {
  return get_NodeType() == kENode_Plain ? kStability_Constant : kStability_PerEvaluation;
}

smart_ptr<I_Table> ENode::get_Table() const {
  return nullptr;
}

void ENode::put_ValueSource(void* source) {
  for (uint32_t i = 1, n = get_ArgCount(); i <= n; ++i) {
    if (I_ENode* arg = get_Arg(i)) arg->put_ValueSource(source);
  }
}

void ENode::put_ValueLoaded(bool loaded) {
  for (uint32_t i = 1, n = get_ArgCount(); i <= n; ++i) {
    if (I_ENode* arg = get_Arg(i)) arg->put_ValueLoaded(loaded);
  }
}

void ENode::BindJoinRow(std::span<uint32_t const> row) {
  for (uint32_t i = 1, n = get_ArgCount(); i <= n; ++i) {
    if (I_ENode* arg = get_Arg(i)) arg->BindJoinRow(row);
  }
}

int32_t ENode::get_Long(uint32_t) {
  return Null(int32_t{0});
}
int64_t ENode::get_LLong(uint32_t) {
  return Null(int64_t{0});
}
double ENode::get_Double(uint32_t) {
  return Null(0.0);
}
char16_t* ENode::CopyString(uint32_t, char16_t*, int32_t) {
  return Null<char16_t*>(nullptr);
}
smart_ptr<I_Value> ENode::get_Array(uint32_t) {
  return Null(smart_ptr<I_Value>());
}
smart_ptr<I_Value> ENode::get_Variant(uint32_t) {
  return Null(smart_ptr<I_Value>());
}

String ENode::get_String(uint32_t record, int32_t maxLength) {
  int32_t length = get_MaxStringLength(record);
  if (maxLength != -1 && maxLength < length) length = maxLength;
  if (length <= 0) return String();
  auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(length) + 1);
  char16_t* end = CopyString(record, buffer.get(), length);
  if (end == nullptr) return String();
  return String(buffer.get(), end);
}

int32_t ENode::get_StringKind() {
  if (mStringKind == kStringKind_Unknown) InitStringKind();
  return mStringKind;
}

int32_t ENode::get_MaxStringLength(uint32_t record) {
  if (get_StringKind() != kStringKind_Fixed) return CalcStringLength(record);
  if (mStringLength == 0) mStringLength = CalcStringLength(record);
  return mStringLength;
}

namespace {

// A VARIANT reads as the number its last read held.
bool VariantHoldsUnsigned64(I_ENode const& node) {
  auto const* held = dynamic_cast<HeldUnsignedNode const*>(&node);
  return held && held->get_HoldsUnsigned64();
}

}  // namespace

bool IsUnsigned64(I_ENode const& node) {
  // An object id, a list of object pointers and a time stamp hold unsigned
  // 64-bit numbers as well, wherever they are read as integers.
  switch (node.get_ValueType()) {
    case kTypeULLong:
      break;
    case kTypeOID:
    case kTypeObjectsPtr:
    case kTypeTimeStamp:
      return node.get_ResultType() == I_ENode::kResult_INT;
    case kTypeFixedBinary:
    case kTypeVarBinary:
    case kTypeBLOB:
    case kTypePicture: {
      // A hexadecimal literal spells an unsigned number, as its decimal
      // literal is one above 2^63 - 1.
      auto const* hex = dynamic_cast<ENode_HexStr const*>(&node);
      return hex && hex->get_Number() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    case kTypeVariant:
      return VariantHoldsUnsigned64(node);
    case kTypeEmpty:
      // A user variable reports no value type of its own; the value it holds
      // now tells, as that value is stored. A VARIANT computed of others
      // reads as the number its last read held.
      if (!node.get_IsIndirect())
        return node.get_ResultType() == I_ENode::kResult_VARIANT && VariantHoldsUnsigned64(node);
      return node.get_ResultType() == I_ENode::kResult_INT &&
             const_cast<I_ENode&>(node).get_StorageValueType(nullptr, nullptr) == kTypeULLong;
    default:
      return false;
  }
  if (node.get_NodeType() != kENode_IntConst) return true;
  // Reading a literal changes nothing.
  return const_cast<I_ENode&>(node).get_LLong(0) < 0;
}

bool SameInteger(int64_t left, I_ENode const& leftNode, int64_t right, I_ENode const& rightNode) {
  if (left != right) return false;
  return left >= 0 || IsUnsigned64(leftNode) == IsUnsigned64(rightNode);
}

bool HoldsNoNegative(I_ENode const& node) {
  if (node.get_ResultType() == I_ENode::kResult_NULL || IsUnsigned64(node)) return true;
  // Reading a literal changes nothing.
  return node.get_NodeType() == kENode_IntConst && node.get_ResultType() == I_ENode::kResult_INT &&
         const_cast<I_ENode&>(node).get_LLong(0) >= 0;
}

uint32_t ENode::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>*) {
  // An unsigned 64-bit result above 2^63 would read as negative in a LLong.
  if (get_ResultType() == kResult_INT && IsUnsigned64(*this)) return kTypeULLong;
  return StorageValueTypeOf(*this, length);
}

std::unique_ptr<LockConflict> ENode::LockRecords(smart_ptr<I_Set>, ELockKind, uint32_t) {
  return nullptr;
}

bool ENode::UnlockRecords(smart_ptr<I_Set>, uint32_t) {
  return true;
}

smart_ptr<I_ENode> ENode::Preprocess(Environment* environment) {
  // The replacement is held by the smart pointer, so it goes if InitStringKind throws.
  smart_ptr<I_ENode> replacement = Preprocess_alg(environment);
  mStringKind = kStringKind_Unknown;
  InitStringKind();
  return replacement;
}

String ENode::get_TextBelowStability(int32_t level) {
  String text;
  if (get_Stability() < level) {
    smart_ptr<String_Stream> stream(new String_Stream(text));
    Print(*stream);
  }
  return text;
}

bool ENode::IsSame(I_ENode const* other) const {
  if (other == nullptr || other->get_NodeType() != get_NodeType()) return false;
  uint32_t const count = get_ArgCount();
  if (other->get_ArgCount() != count) return false;
  for (uint32_t i = 1; i <= count; ++i) {
    I_ENode const* mine = get_Arg(i);
    I_ENode const* theirs = other->get_Arg(i);
    if (mine == nullptr || theirs == nullptr) {
      if (mine != theirs) return false;
      continue;
    }
    if (!mine->IsSame(theirs)) return false;
  }
  return true;
}

}  // namespace tqr
