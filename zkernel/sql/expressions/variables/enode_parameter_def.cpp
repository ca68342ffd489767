#include "zkernel/sql/expressions/variables/enode_parameter_def.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zkernel/base/context/client_context.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"
#include "zkernel/sql/expressions/variables/declared_value.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr {
namespace {

// The variables being read on this thread: meeting one again means their
// values refer to each other in a circle.
thread_local std::vector<ENode_ParameterDef const*> tReading;

class StReading {
 public:
  explicit StReading(ENode_ParameterDef const& variable) {
    if (std::find(tReading.begin(), tReading.end(), &variable) != tReading.end())
      throw xMethodError(ERR_METHOD_BAD_EXPRESSION, variable.get_Name().c_str());
    tReading.push_back(&variable);
  }
  ~StReading() { tReading.pop_back(); }
  StReading(StReading const&) = delete;
  StReading& operator=(StReading const&) = delete;
};

// The type a definition declares; none for a node that is no type
// definition, and a user type must have been prepared (resolved) first.
std::optional<DeclaredType> ReadDeclaredType(I_ENode* typeDefinition) {
  auto const* definition = dynamic_cast<ENode_TypeDef const*>(typeDefinition);
  if (definition && definition->mDataType == ENode_TypeDef::kUserDefinedDataType)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Reading an unprepared user type of a variable");
  return DeclaredTypeOf(typeDefinition);
}

}  // namespace

bool NodeLeadsTo(I_ENode* node, I_ENode const* target) {
  std::vector<I_ENode*> pending{node};
  std::unordered_set<I_ENode const*> seen;
  while (!pending.empty()) {
    I_ENode* current = pending.back();
    pending.pop_back();
    if (current == nullptr || !seen.insert(current).second) continue;
    if (current == target) return true;
    if (auto* variable = dynamic_cast<ENode_ParameterDef*>(current)) {
      variable->SelectContextValue();
      pending.push_back(variable->get_CurrentValueNode());
    } else if (auto* indirect = dynamic_cast<ENode_Indirect*>(current)) {
      pending.push_back(indirect->get_Target());
    } else {
      if (auto* array = dynamic_cast<ENode_Array*>(current); array && array->get_Elements()) {
        ArrayOfENodes const& elements = *array->get_Elements();
        for (uint32_t i = 1; i <= elements.get_Count(); ++i) pending.push_back(elements.get_ItemAt(i).get());
      }
      for (uint32_t i = 1, n = current->get_ArgCount(); i <= n; ++i) pending.push_back(current->get_Arg(i));
    }
  }
  return false;
}

ENode_ParameterDef::ENode_ParameterDef(String name, smart_ptr<I_ENode> typeDefinition, int32_t kind,
                                       smart_ptr<I_ENode> defaultExpression)
    : ENode(kENode_Plain),
      mName(std::move(name)),
      mTypeDefinition(std::move(typeDefinition)),
      mKind(kind),
      mDefaultExpression(std::move(defaultExpression)),
      mPerClient(!mName.isEmpty() && mName.c_str()[0] == u'@') {}

ENode_ParameterDef::~ENode_ParameterDef() = default;

ENode_ParameterDef::ENode_ParameterDef(ENode_ParameterDef const& other)
    : I_Unknown(other),
      ENode(other),
      mName(other.mName),
      mKind(other.mKind),
      mPerClient(other.mPerClient),
      mLastClient(other.mLastClient) {}

smart_ptr<I_Node> ENode_ParameterDef::Clone() const {
  smart_ptr<ENode_ParameterDef> copy(new ENode_ParameterDef(*this));
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneNode(copy->mTypeDefinition, mTypeDefinition.get());
  registries.CloneNode(copy->mDefaultExpression, mDefaultExpression.get());
  registries.CloneNode(copy->mValue, mValue.get());
  copy->mIndirect = dynamic_cast<ENode_Indirect*>(copy->mValue.get());
  // The copied value stays the current connection's, also after another
  // connection has used the copy.
  if (copy->mValue && copy->mLastClient && mPerClient)
    copy->mClientValues[*copy->mLastClient] = {copy->mValue, copy->mIndirect};
  return copy;
}

void ENode_ParameterDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "ParameterDef");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (mTypeDefinition) {
    if (auto* printable = static_cast<I_Node*>(mTypeDefinition->QueryInterface(I_Node::kInterfaceId)))
      printable->Print(stream);
  }
  PrintNodeText(stream, std::to_string(mKind).c_str());
  stream.IndentLeft();
}

ENode_ParameterDef::ClientValue ENode_ParameterDef::MakeFreshValue() const {
  std::optional<DeclaredType> const declared = ReadDeclaredType(mTypeDefinition.get());
  if (mKind == kKind_In) {
    smart_ptr<I_ENode> constant = declared ? TypeDefToENode(*declared) : smart_ptr<I_ENode>(new ENode_Null());
    // Read at every evaluation: the caller fills it between them.
    if (auto* typed = dynamic_cast<ENode_Const*>(constant.get())) {
      typed->put_Stability(kStability_PerEvaluation);
      typed->put_Refilled();
    }
    return {constant, nullptr};
  }
  smart_ptr<ENode_Indirect> indirect(new ENode_Indirect(declared));
  return {indirect, indirect};
}

void ENode_ParameterDef::MakeCurrent(ClientValue const& value) const {
  mValue = value.value;
  mIndirect = value.indirect;
}

void ENode_ParameterDef::SelectContextValue() const {
  if (!mPerClient) return;
  uint32_t const id = GetClientContext()->ConnectionId;
  // A thread without a client (id 0) has a value of its own like any
  // connection: it must not read or overwrite the last connection's value.
  if (mLastClient == id && mValue) return;
  auto found = mClientValues.find(id);
  if (found == mClientValues.end()) found = mClientValues.emplace(id, MakeFreshValue()).first;
  mLastClient = id;
  MakeCurrent(found->second);
}

void ENode_ParameterDef::DropClientValue(uint32_t connectionId) {
  mClientValues.erase(connectionId);
}

void ENode_ParameterDef::ForgetCurrentConnection() {
  if (!mPerClient) return;
  mLastClient.reset();
  MakeCurrent({});
}

// Passed on to the value node; the base answer without one.

#define TQR_FORWARD_CONST(Result, Name, Params, Args)     \
  Result ENode_ParameterDef::Name Params const {          \
    SelectContextValue();                                 \
    return mValue ? mValue->Name Args : ENode::Name Args; \
  }
#define TQR_FORWARD(Result, Name, Params, Args)           \
  Result ENode_ParameterDef::Name Params {                \
    SelectContextValue();                                 \
    return mValue ? mValue->Name Args : ENode::Name Args; \
  }

TQR_FORWARD_CONST(ENodeType, get_NodeType, (), ())
TQR_FORWARD_CONST(I_ENode::ResultType, get_ResultType, (), ())
TQR_FORWARD_CONST(int32_t, get_SpecialKind, (), ())
TQR_FORWARD_CONST(smart_ptr<I_Type>, get_UserType, (), ())
TQR_FORWARD_CONST(ENodeType, get_ElementNodeType, (), ())
TQR_FORWARD_CONST(I_ENode::ResultType, get_ElementResultType, (), ())
TQR_FORWARD_CONST(uint32_t, get_ElementCount, (), ())
TQR_FORWARD_CONST(int32_t, get_Stability, (), ())
TQR_FORWARD_CONST(bool, get_IsIndirect, (), ())
TQR_FORWARD_CONST(bool, get_HasFieldReference, (), ())
TQR_FORWARD_CONST(bool, get_IsSimple, (), ())
TQR_FORWARD_CONST(uint32_t, get_ArgCount, (), ())
TQR_FORWARD_CONST(I_ENode*, get_Arg, (uint32_t position), (position))
TQR_FORWARD_CONST(bool, get_HasAggregate, (), ())
TQR_FORWARD_CONST(bool, get_HasWindowFunction, (), ())
TQR_FORWARD_CONST(JoinIndex, get_JoinIndex, (), ())
TQR_FORWARD_CONST(smart_ptr<I_Table>, get_Table, (), ())
TQR_FORWARD_CONST(bool, get_IsDirty, (), ())
TQR_FORWARD_CONST(bool, UsesField, (I_Field const* field), (field))
TQR_FORWARD_CONST(uint32_t, IndexOfArg, (I_ENode const* node), (node))
TQR_FORWARD_CONST(bool, IsSame, (I_ENode const* other), (other))

TQR_FORWARD(void, put_ValueSource, (void* source), (source))
TQR_FORWARD(void, put_ValueLoaded, (bool loaded), (loaded))
TQR_FORWARD(void, ComputeAggregate, (void* first, void* second), (first, second))
TQR_FORWARD(void, put_RecordSet, (I_Set * set), (set))
TQR_FORWARD(void, put_RecordSet2, (I_Set * set), (set))
TQR_FORWARD(void, put_TableRecordSet, (I_Table * table, I_Set* set), (table, set))
TQR_FORWARD(void, put_TableRecordSet2, (I_Table * table, I_Set* set), (table, set))
TQR_FORWARD(void, BindJoinRow, (std::span<uint32_t const> row), (row))
TQR_FORWARD(void, LoadValue, (uint32_t record), (record))
TQR_FORWARD(int32_t, get_StringKind, (), ())
TQR_FORWARD(void, InitStringKind, (), ())
TQR_FORWARD(int32_t, get_MaxStringLength, (uint32_t record), (record))
TQR_FORWARD(uint32_t, get_StorageValueType, (uint32_t * length, smart_ptr<PropertyContainer>* properties),
            (length, properties))
TQR_FORWARD(I_Field*, FindField, (), ())
TQR_FORWARD(I_Localizable*, get_Localizable, (), ())
TQR_FORWARD(I_Field*, get_Field, (), ())
TQR_FORWARD(void, CollectSequences, (smart_ptr<ArrayOfENodeSequences> & sequences), (sequences))
TQR_FORWARD(std::unique_ptr<LockConflict>, LockRecords,
            (smart_ptr<I_Set> set, ELockKind kind, uint32_t owner), (std::move(set), kind, owner))
TQR_FORWARD(bool, UnlockRecords, (smart_ptr<I_Set> set, uint32_t owner), (std::move(set), owner))
TQR_FORWARD(void, Reset, (), ())
TQR_FORWARD(smart_ptr<I_ENode>, Simplify, (), ())
TQR_FORWARD(bool, IsCoveredByFields, (smart_ptr<ArrayOfENodeFields> fields), (std::move(fields)))
TQR_FORWARD(void, CollectFields, (smart_ptr<ArrayOfENodeFields> fields), (std::move(fields)))
TQR_FORWARD(void, RemoveArg, (I_ENode const* node), (node))
TQR_FORWARD(void, RemoveArgAt, (uint32_t position), (position))
TQR_FORWARD(void, put_Arg, (uint32_t position, smart_ptr<I_ENode> node), (position, std::move(node)))
TQR_FORWARD(smart_ptr<ArrayOfENodeRanges>, get_Ranges, (), ())
TQR_FORWARD(smart_ptr<I_Value>, get_Value, (), ())

#undef TQR_FORWARD
#undef TQR_FORWARD_CONST

int32_t ENode_ParameterDef::CalcStringLength(uint32_t record) {
  SelectContextValue();
  return mValue ? mValue->get_MaxStringLength(record) : ENode::CalcStringLength(record);
}

// The reads.

I_ENode* ENode_ParameterDef::ReadableValue() {
  SelectContextValue();
  mIsNull = true;
  // A value that reads this variable directly would come back here at once.
  if (!mValue || mValue->IndexOfArg(this) != 0) return nullptr;
  return mValue.get();
}

template <class T, class Read>
T ENode_ParameterDef::ReadValue(T nothing, Read read) {
  I_ENode* value = ReadableValue();
  if (value == nullptr) return nothing;
  smart_ptr<I_ENode> held(value);
  StReading reading(*this);
  T result = read(*value);
  mIsNull = value->get_IsNull();
  return result;
}

int32_t ENode_ParameterDef::get_Long(uint32_t record) {
  return ReadValue(int32_t{0}, [&](I_ENode& value) { return value.get_Long(record); });
}

int64_t ENode_ParameterDef::get_LLong(uint32_t record) {
  return ReadValue(int64_t{0}, [&](I_ENode& value) { return value.get_LLong(record); });
}

double ENode_ParameterDef::get_Double(uint32_t record) {
  return ReadValue(0.0, [&](I_ENode& value) { return value.get_Double(record); });
}

int64_t ENode_ParameterDef::get_Amount(uint32_t record) {
  return ReadValue(int64_t{0}, [&](I_ENode& value) { return AmountOf(value, record); });
}

char16_t* ENode_ParameterDef::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return ReadValue(static_cast<char16_t*>(nullptr),
                   [&](I_ENode& value) { return value.CopyString(record, buffer, capacity); });
}

String ENode_ParameterDef::get_String(uint32_t record, int32_t maxLength) {
  SelectContextValue();
  if (!mValue) return ENode::get_String(record, maxLength);
  return ReadValue(String(), [&](I_ENode& value) { return value.get_String(record, maxLength); });
}

uint8_t const* ENode_ParameterDef::get_Bytes(uint32_t record) {
  return ReadValue(static_cast<uint8_t const*>(nullptr),
                   [&](I_ENode& value) { return value.get_Bytes(record); });
}

smart_ptr<I_Value> ENode_ParameterDef::get_Array(uint32_t record) {
  return ReadValue(smart_ptr<I_Value>(), [&](I_ENode& value) { return value.get_Array(record); });
}

smart_ptr<I_Value> ENode_ParameterDef::get_Variant(uint32_t record) {
  return ReadValue(smart_ptr<I_Value>(), [&](I_ENode& value) { return value.get_Variant(record); });
}

void ENode_ParameterDef::Assign(smart_ptr<I_ENode> node) {
  SelectContextValue();
  if (!mValue || node.get() == static_cast<I_ENode*>(this)) return;
  // An IN parameter's constant takes the value of any node now, as its
  // declared type holds it; an indirect node sees to the other kinds.
  if (node && mKind == kKind_In)
    if (std::optional<DeclaredType> const declared = ReadDeclaredType(mTypeDefinition.get()))
      if (smart_ptr<I_ENode> converted = ConstantOfDeclaredType(*declared, *node))
        node = std::move(converted);
  if (mIndirect && node) {
    bool const readsItself =
        node->IndexOfArg(this) != 0 || (mIndirect->get_IsBound() && NodeLeadsTo(node.get(), mIndirect.get()));
    if (readsItself) {
      mIndirect->AssignValue(std::move(node));
      return;
    }
    if (NodeLeadsTo(node.get(), mIndirect.get()))
      throw xMethodError(ERR_METHOD_BAD_EXPRESSION, mName.c_str());
  }
  smart_ptr<I_ENode> value = mValue;
  value->Assign(std::move(node));
}

smart_ptr<I_ENode> ENode_ParameterDef::Preprocess_alg(Environment* environment) {
  if (mTypeDefinition) {
    if (smart_ptr<I_ENode> replacement = mTypeDefinition->Preprocess(environment))
      mTypeDefinition = std::move(replacement);
  }
  if (mPerClient) {
    SelectContextValue();
  } else {
    MakeCurrent(MakeFreshValue());
  }
  return nullptr;
}

}  // namespace tqr
