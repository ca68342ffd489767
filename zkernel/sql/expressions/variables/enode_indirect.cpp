#include "zkernel/sql/expressions/variables/enode_indirect.h"

#include <utility>

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/variables/declared_value.h"
#include "zkernel/sql/expressions/variables/enode_parameter_def.h"
#include "zkernel/storage/files/record_locks.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

ENode_Indirect::ENode_Indirect(std::optional<DeclaredType> const& declared)
    : ENode(kENode_Plain), mTarget(new ENode_Null()), mDeclared(declared) {
  if (declared) mHolder = TypeDefToENode(*declared);
}

ENode_Indirect::ENode_Indirect(ENode_Indirect const& other)
    : I_Unknown(other),
      ENode(other),
      mBound(other.mBound),
      mValueMode(other.mValueMode),
      mDeclared(other.mDeclared) {}

smart_ptr<I_Node> ENode_Indirect::Clone() const {
  smart_ptr<ENode_Indirect> copy(new ENode_Indirect(*this));
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneNode(copy->mTarget, mTarget.get());
  registries.CloneNode(copy->mHolder, mHolder.get());
  return copy;
}

void ENode_Indirect::Print(I_OStream& stream) {
  PrintNodeText(stream, "ENode_Indirect");
}

void ENode_Indirect::Bind(smart_ptr<I_ENode> node) {
  // Every operation goes to the target: no node stands for NULL.
  if (!node) node = new ENode_Null();
  if (NodeLeadsTo(node.get(), this))
    throw xMethodError(ERR_METHOD_BAD_EXPRESSION, "a variable's value refers back to the variable");
  mTarget = std::move(node);
  mBound = true;
}

void ENode_Indirect::RefreshHolder() {
  if (mHolder && mTarget) mHolder->Assign(mTarget);
}

void ENode_Indirect::SetTarget(smart_ptr<I_ENode> node) {
  if (!mBound)
    Bind(std::move(node));
  else
    mTarget->Assign(std::move(node));
  RefreshHolder();
}

smart_ptr<I_ENode> ENode_Indirect::AsDeclared(smart_ptr<I_ENode> node) const {
  if (!mDeclared || !node || !IsHeldValue(*node)) return node;
  smart_ptr<I_ENode> converted = ConstantOfDeclaredType(*mDeclared, *node);
  // A number the type holds goes in as given: the holder reads it in the
  // declared type. A real into a ULLONG goes in converted: the holder's
  // reading of it is a signed 64-bit one, which stops at 2^63 - 1.
  bool const realIntoUnsigned =
      mDeclared->typeCode == kTypeULLong && node->get_ResultType() == kResult_DOUBLE;
  return converted && (AltersValues(*mDeclared) || realIntoUnsigned) ? converted : node;
}

void ENode_Indirect::AssignValue(smart_ptr<I_ENode> node) {
  mTarget->Assign(AsDeclared(std::move(node)));
  RefreshHolder();
}

void ENode_Indirect::Assign(smart_ptr<I_ENode> node) {
  node = AsDeclared(std::move(node));
  if (!mBound) {
    Bind(std::move(node));
  } else {
    ResultType const type = mTarget->get_ResultType();
    // An OUT or INOUT parameter is bound to its argument's variable, or to
    // that variable's own indirect node, or in a trigger's body to a column
    // of the record: a value of another type (a NULL among them) is the new
    // value of that variable or column, not a new target.
    bool const targetIsVariable = dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr ||
                                  dynamic_cast<ENode_Indirect*>(mTarget.get()) != nullptr ||
                                  (!mValueMode && dynamic_cast<ENode_Field*>(mTarget.get()) != nullptr);
    // A constant of bytes takes no value: another constant takes its place.
    bool const targetIsBytes = dynamic_cast<ENode_HexStr*>(mTarget.get()) != nullptr;
    // Nor does a variable's constant take one of another type: an unsigned 5
    // would read -1 as 18446744073709551615. A declared variable's holder
    // reads the new constant in the declared type.
    bool const otherConstant = node && IsHeldValue(*node) && IsHeldValue(*mTarget) &&
                               node->get_ValueType() != mTarget->get_ValueType();
    if (node && !targetIsVariable && node->IndexOfArg(this) == 0 &&
        ((type != kResult_ENUM && node->get_ResultType() != type) || (targetIsBytes && IsHeldValue(*node)) ||
         otherConstant))
      Bind(std::move(node));
    else
      mTarget->Assign(std::move(node));
  }
  RefreshHolder();
}

smart_ptr<I_ENode> ENode_Indirect::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = mTarget->Preprocess_alg(environment);
  if (replacement) {
    if (NodeLeadsTo(replacement.get(), this))
      throw xMethodError(ERR_METHOD_BAD_EXPRESSION, "a variable's value refers back to the variable");
    mTarget = replacement;
  }
  RefreshHolder();
  mConstantTarget = mTarget->get_Stability() == kStability_Constant;
  return replacement;
}

void ENode_Indirect::Reset() {
  mBound = false;
  mSnapshot = nullptr;
  // An unbound NULL rather than no target: a node reached before its owner
  // binds it again reads as NULL instead of failing.
  mTarget = new ENode_Null();
  // The holder stays: it is the variable's declared type, which the next
  // run of a reused tree needs as the first did. Each read takes the
  // target's value into it, so nothing of this run is read again.
  mConstantTarget = false;
}

// Answered by the holder when there is one.

I_ENode::ResultType ENode_Indirect::get_ResultType() const {
  return (mHolder ? mHolder : mTarget)->get_ResultType();
}
smart_ptr<I_Type> ENode_Indirect::get_UserType() const {
  return (mHolder ? mHolder : mTarget)->get_UserType();
}
// A ULLONG target reads as the unsigned number it is (an outer query's
// field above 2^63 is no negative number).
uint32_t ENode_Indirect::get_ValueType() const {
  return (mHolder ? mHolder : mTarget)->get_ValueType();
}
ENodeType ENode_Indirect::get_ElementNodeType() const {
  return (mHolder ? mHolder : mTarget)->get_ElementNodeType();
}
I_ENode::ResultType ENode_Indirect::get_ElementResultType() const {
  return (mHolder ? mHolder : mTarget)->get_ElementResultType();
}
uint32_t ENode_Indirect::get_ElementCount() const {
  return (mHolder ? mHolder : mTarget)->get_ElementCount();
}

// Answered by the target.

ENodeType ENode_Indirect::get_NodeType() const {
  return mTarget->get_NodeType();
}
int32_t ENode_Indirect::get_SpecialKind() const {
  return mTarget->get_SpecialKind();
}
bool ENode_Indirect::get_IsSimple() const {
  return mTarget->get_IsSimple();
}
uint32_t ENode_Indirect::get_ArgCount() const {
  return mTarget->get_ArgCount();
}
I_ENode* ENode_Indirect::get_Arg(uint32_t position) const {
  return mTarget->get_Arg(position);
}
bool ENode_Indirect::get_HasAggregate() const {
  return mTarget->get_HasAggregate();
}
bool ENode_Indirect::get_HasWindowFunction() const {
  return mTarget->get_HasWindowFunction();
}
smart_ptr<I_Table> ENode_Indirect::get_Table() const {
  return mTarget->get_Table();
}
DTFormat const* ENode_Indirect::get_DTFormat() const {
  return mTarget->get_DTFormat();
}
void ENode_Indirect::put_ValueSource(void* source) {
  mTarget->put_ValueSource(source);
}
void ENode_Indirect::put_ValueLoaded(bool loaded) {
  mTarget->put_ValueLoaded(loaded);
}
void ENode_Indirect::ComputeAggregate(void* first, void* second) {
  mTarget->ComputeAggregate(first, second);
}
void ENode_Indirect::put_RecordSet(I_Set* set) {
  mTarget->put_RecordSet(set);
}
void ENode_Indirect::put_RecordSet2(I_Set* set) {
  mTarget->put_RecordSet2(set);
}
void ENode_Indirect::put_TableRecordSet(I_Table* table, I_Set* set) {
  mTarget->put_TableRecordSet(table, set);
}
void ENode_Indirect::put_TableRecordSet2(I_Table* table, I_Set* set) {
  mTarget->put_TableRecordSet2(table, set);
}
void ENode_Indirect::BindJoinRow(std::span<uint32_t const> row) {
  mTarget->BindJoinRow(row);
}
// A variable's text changes with every assignment: a length taken from one
// value, as a node over it keeps a fixed one, cuts the next.
int32_t ENode_Indirect::get_StringKind() {
  return mValueMode ? mTarget->get_StringKind() : kStringKind_Variable;
}
void ENode_Indirect::InitStringKind() {
  mTarget->InitStringKind();
}
bool ENode_Indirect::get_IsDirty() const {
  return mTarget->get_IsDirty();
}
bool ENode_Indirect::UsesField(I_Field const* field) const {
  return mTarget->UsesField(field);
}
uint32_t ENode_Indirect::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  return mTarget->get_StorageValueType(length, properties);
}
I_Localizable* ENode_Indirect::get_Localizable() {
  return mTarget->get_Localizable();
}
void ENode_Indirect::CollectSequences(smart_ptr<ArrayOfENodeSequences>& sequences) {
  mTarget->CollectSequences(sequences);
}
std::unique_ptr<LockConflict> ENode_Indirect::LockRecords(smart_ptr<I_Set> set, ELockKind kind,
                                                          uint32_t owner) {
  return mTarget->LockRecords(std::move(set), kind, owner);
}
bool ENode_Indirect::UnlockRecords(smart_ptr<I_Set> set, uint32_t owner) {
  return mTarget->UnlockRecords(std::move(set), owner);
}
smart_ptr<I_ENode> ENode_Indirect::Simplify() {
  return mTarget->Simplify();
}
bool ENode_Indirect::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  return mTarget->IsCoveredByFields(std::move(fields));
}
void ENode_Indirect::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  mTarget->CollectFields(std::move(fields));
}
uint32_t ENode_Indirect::IndexOfArg(I_ENode const* node) const {
  return mTarget->IndexOfArg(node);
}
void ENode_Indirect::RemoveArg(I_ENode const* node) {
  mTarget->RemoveArg(node);
}
void ENode_Indirect::RemoveArgAt(uint32_t position) {
  mTarget->RemoveArgAt(position);
}
void ENode_Indirect::put_Arg(uint32_t position, smart_ptr<I_ENode> node) {
  mTarget->put_Arg(position, std::move(node));
}
bool ENode_Indirect::IsSame(I_ENode const* other) const {
  return mTarget->IsSame(other);
}
smart_ptr<ArrayOfENodeRanges> ENode_Indirect::get_Ranges() {
  return mTarget->get_Ranges();
}
smart_ptr<I_Value> ENode_Indirect::get_Value() {
  return mTarget->get_Value();
}

// Answered by the target except in value mode.

bool ENode_Indirect::get_IsNull() const {
  if (mValueMode && mSnapshot) return mSnapshot->get_IsNull();
  return mTarget->get_IsNull();
}
bool ENode_Indirect::get_HasFieldReference() const {
  return !mValueMode && mTarget->get_HasFieldReference();
}
JoinIndex ENode_Indirect::get_JoinIndex() const {
  return mValueMode ? JoinIndex{} : mTarget->get_JoinIndex();
}
I_Field* ENode_Indirect::FindField() {
  return mValueMode ? nullptr : mTarget->FindField();
}
I_Field* ENode_Indirect::get_Field() {
  return mValueMode ? nullptr : mTarget->get_Field();
}
int32_t ENode_Indirect::get_MaxStringLength(uint32_t record) {
  if (!mValueMode) return mTarget->get_MaxStringLength(record);
  mSnapshot = mTarget->get_Value();
  return mSnapshot ? static_cast<int32_t>(mSnapshot->get_MaxChars()) : 0;
}
int32_t ENode_Indirect::CalcStringLength(uint32_t record) {
  return mTarget->CalcStringLength(mValueMode ? 0 : record);
}

int32_t ENode_Indirect::get_Stability() const {
  return mValueMode ? kStability_Constant : kStability_PerEvaluation;
}

// The reads.

smart_ptr<I_ENode> ENode_Indirect::ReadSource() {
  if (mHolder && !mConstantTarget) RefreshHolder();
  return mHolder ? mHolder : mTarget;
}

bool ENode_Indirect::TakeSnapshot(I_ENode& source) {
  mSnapshot = source.get_Value();
  mIsNull = !mSnapshot || mSnapshot->get_IsNull();
  return !mIsNull;
}

// A variable or function target tells NULL only once it has been read, so
// the flag is taken after the read.
template <class T, class Read>
T ENode_Indirect::ReadThrough(T nothing, Read read) {
  smart_ptr<I_ENode> source = ReadSource();
  T result = read(*source);
  mIsNull = source->get_IsNull();
  return mIsNull ? nothing : result;
}

int32_t ENode_Indirect::get_Long(uint32_t record) {
  if (mValueMode) return TakeSnapshot(*ReadSource()) ? mSnapshot->get_Long() : 0;
  return ReadThrough(int32_t{0}, [&](I_ENode& source) { return source.get_Long(record); });
}

int64_t ENode_Indirect::get_LLong(uint32_t record) {
  if (mValueMode) return TakeSnapshot(*ReadSource()) ? mSnapshot->get_LLong() : 0;
  return ReadThrough(int64_t{0}, [&](I_ENode& source) { return source.get_LLong(record); });
}

double ENode_Indirect::get_Double(uint32_t record) {
  if (mValueMode) return TakeSnapshot(*ReadSource()) ? mSnapshot->get_Double() : 0.0;
  return ReadThrough(0.0, [&](I_ENode& source) { return source.get_Double(record); });
}

int64_t ENode_Indirect::get_Amount(uint32_t record) {
  if (mValueMode) {
    if (!TakeSnapshot(*ReadSource())) return 0;
    return AmountOfNumber(*mSnapshot);
  }
  return ReadThrough(int64_t{0}, [&](I_ENode& source) { return AmountOf(source, record); });
}

char16_t* ENode_Indirect::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  if (mValueMode) return TakeSnapshot(*ReadSource()) ? mSnapshot->get_String(buffer, capacity) : nullptr;
  return ReadThrough(static_cast<char16_t*>(nullptr),
                     [&](I_ENode& source) { return source.CopyString(record, buffer, capacity); });
}

String ENode_Indirect::get_String(uint32_t record, int32_t maxLength) {
  if (mValueMode) return TakeSnapshot(*ReadSource()) ? mSnapshot->get_String(maxLength) : String();
  return ReadThrough(String(), [&](I_ENode& source) { return source.get_String(record, maxLength); });
}

smart_ptr<I_Value> ENode_Indirect::get_Array(uint32_t record) {
  if (mValueMode)
    return TakeSnapshot(*ReadSource()) ? MakeArrayNodeFromValue(*mSnapshot)->get_Value() : nullptr;
  return ReadThrough(smart_ptr<I_Value>(), [&](I_ENode& source) { return source.get_Array(record); });
}

uint8_t const* ENode_Indirect::get_Bytes(uint32_t record) {
  if (mValueMode) return nullptr;
  smart_ptr<I_ENode> source = ReadSource();
  uint8_t const* bytes = source->get_Bytes(record);
  mIsNull = source->get_IsNull();
  return bytes;
}

smart_ptr<I_Value> ENode_Indirect::get_Variant(uint32_t record) {
  if (mValueMode) {
    if (!TakeSnapshot(*ReadSource())) return nullptr;
    return mSnapshot->QueryInterface(kIID_ValueVariant) != nullptr ? mSnapshot : nullptr;
  }
  return ReadThrough(smart_ptr<I_Value>(), [&](I_ENode& source) { return source.get_Variant(record); });
}

}  // namespace tqr
