#include "zkernel/sql/expressions/constants/enode_array.h"

#include <algorithm>

#include "zkernel/sql/expressions/constants/value_to_enode.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

ENode_Array::ENode_Array(smart_ptr<ArrayOfENodes> elements)
    : ENode_Const(kENode_ArrayConstructor), mElements(std::move(elements)) {
  mResultType = kResult_ARRAY;
  mValueType = kTypeArray;
}

void ENode_Array::AddElement(smart_ptr<I_ENode> node) {
  if (mElements) mElements->AddItem(std::move(node));
}

void ENode_Array::AppendElements(ENode_Array const& other) {
  if (!other.mElements) return;
  if (!mElements) {
    mElements = other.mElements;
    return;
  }
  // Counted first: the other may share this very array.
  const uint32_t count = other.mElements->get_Count();
  for (uint32_t i = 1; i <= count; ++i)
    mElements->AddItem(smart_ptr<I_ENode>(other.mElements->get_ItemAt(i)));
}

smart_ptr<ENode_Array> ENode_Array::CopyArrayNode() const {
  smart_ptr<ArrayOfENodes> elements(new ArrayOfENodes(mElements ? std::max(mElements->get_Count(), 1u) : 10));
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i) elements->AddItem(mElements->get_ItemAt(i));
  return smart_ptr<ENode_Array>(new ENode_Array(elements));
}

ENodeType ENode_Array::get_ElementNodeType() const {
  if (!mElements || mElements->get_Count() == 0) return kENode_Plain;
  I_ENode* first = mElements->get_ItemAt(1).get();
  if (!first) return kENode_Plain;
  return first->get_NodeType() == kENode_ArrayConstructor ? first->get_ElementNodeType()
                                                          : first->get_NodeType();
}

I_ENode::ResultType ENode_Array::get_ElementResultType() const {
  ResultType kept = kResult_NULL;
  if (!mElements) return kept;
  for (uint32_t i = 1; i <= mElements->get_Count(); ++i) {
    I_ENode* element = mElements->get_ItemAt(i).get();
    if (!element) continue;
    ResultType type = element->get_ResultType();
    if (type == kResult_ARRAY) type = element->get_ElementResultType();
    if (type == kResult_NULL) continue;
    if (kept == kResult_NULL)
      kept = type;
    else if (type != kept)
      return kResult_VARIANT;
  }
  return kept;
}

uint32_t ENode_Array::get_ElementCount() const {
  return mElements ? mElements->get_Count() : 0;
}

int32_t ENode_Array::get_Stability() const {
  int32_t least = kStability_Constant;
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get())
        least = std::min(least, element->get_Stability());
  return least;
}

smart_ptr<I_ENode> ENode_Array::Preprocess_alg(Environment* environment) {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i) {
      smart_ptr<I_ENode>& element = mElements->get_ItemAt(i);
      if (!element) continue;
      if (smart_ptr<I_ENode> replacement = element->Preprocess(environment)) element = replacement;
      // An array value holds no arrays: its item would read as NULL.
      if (element->get_ResultType() == kResult_ARRAY) CheckSupportedArrayTypes(kTypeArray);
    }
  return nullptr;
}

bool ENode_Array::get_HasFieldReference() const {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get(); element && element->get_HasFieldReference())
        return true;
  return false;
}

JoinIndex ENode_Array::get_JoinIndex() const {
  if (!mElements) return {};
  return JoinIndexOfNodes(mElements->get_Count(), [&](uint32_t i) { return mElements->get_ItemAt(i).get(); });
}

bool ENode_Array::UsesField(I_Field const* field) const {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get(); element && element->UsesField(field))
        return true;
  return false;
}

void ENode_Array::CollectFields(smart_ptr<ArrayOfENodeFields> fields) {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get()) element->CollectFields(fields);
}

bool ENode_Array::IsCoveredByFields(smart_ptr<ArrayOfENodeFields> fields) {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get(); element && !element->IsCoveredByFields(fields))
        return false;
  return true;
}

void ENode_Array::BindJoinRow(std::span<uint32_t const> row) {
  if (mElements)
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
      if (I_ENode* element = mElements->get_ItemAt(i).get()) element->BindJoinRow(row);
}

namespace {

// An element that reads a record (a field, an expression over fields) is
// read for the record the array is asked for: its value buffer holds
// whatever record was read last. Constants keep their own value.
smart_ptr<I_Value> ElementValueFor(I_ENode& element, uint32_t record) {
  if (element.get_Stability() == kStability_Constant)
    return element.get_IsNull() ? nullptr : element.get_Value();
  smart_ptr<I_Value> value = element.get_ResultType() == I_ENode::kResult_ARRAY
                                 ? element.get_Array(record)
                                 : MakeValueFromNode(element, record);
  if (!value || element.get_IsNull() || value->get_IsNull()) return nullptr;
  return value;
}

}  // namespace

String ENode_Array::JoinText(uint32_t record, String const& separator, String const* nullText,
                             int32_t maxLength) {
  String text;
  if (mNull || !mElements) return text;
  static const String kNull(u"NULL");
  bool first = true;
  for (uint32_t i = 1; i <= mElements->get_Count(); ++i) {
    I_ENode* element = mElements->get_ItemAt(i).get();
    String part = element ? element->get_String(record, -1) : String();
    if (!element || element->get_IsNull()) {
      if (nullText && nullText->isEmpty()) continue;
      part = nullText ? *nullText : kNull;
    }
    if (!first) text += separator;
    text += part;
    first = false;
    if (maxLength > 0 && text.length() > maxLength) {
      text.truncate(maxLength);
      break;
    }
  }
  return text;
}

String ENode_Array::get_String(uint32_t record, int32_t maxLength) {
  mIsNull = mNull;
  return JoinText(record, String(u","), nullptr, maxLength);
}

char16_t* ENode_Array::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  mIsNull = mNull;
  if (mNull) return nullptr;
  String text = JoinText(record, String(u","), nullptr, -1);
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

int32_t ENode_Array::CalcStringLength(uint32_t record) {
  if (!mElements) return 0;
  const uint32_t count = mElements->get_Count();
  int32_t length = count > 0 ? static_cast<int32_t>(count) - 1 : 0;
  for (uint32_t i = 1; i <= count; ++i) {
    I_ENode* element = mElements->get_ItemAt(i).get();
    if (!element)
      length += 4;
    else if (element->get_Stability() == kStability_Constant)
      length += element->get_IsNull() ? 4 : element->get_MaxStringLength(record);
    else
      // Whether a record's element is NULL is known only once it is read.
      length += std::max(4, element->get_MaxStringLength(record));
  }
  return length;
}

// Whether an element holds unsigned 64-bit numbers and none can be negative:
// signed items would read the numbers above 2^63 as negative.
bool ENode_Array::HoldsUnsigned64() const {
  bool any = false;
  for (uint32_t i = 1; mElements && i <= mElements->get_Count(); ++i) {
    I_ENode* element = mElements->get_ItemAt(i).get();
    if (!element) continue;
    if (!HoldsNoNegative(*element)) return false;
    any = any || IsUnsigned64(*element);
  }
  return any;
}

uint32_t ENode_Array::get_ElementValueType() const {
  uint32_t const type = ElementValueTypeOf(get_ElementResultType());
  return type == kTypeLLong && HoldsUnsigned64() ? kTypeULLong : type;
}

smart_ptr<I_Value> ENode_Array::MakeArrayValue(uint32_t record) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeArray, internal::kValueNullable));
  auto* array = static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray));
  if (uint32_t const itemType = get_ElementValueType()) array->put_ItemsType(itemType);
  const uint32_t count = get_ElementCount();
  array->put_DimSize(count);
  mIsNull = mNull;
  if (mNull) {
    value->put_IsNull(true);
    return value;
  }
  value->put_IsNull(false);
  for (uint32_t i = 1; i <= count; ++i) {
    I_ENode* element = mElements->get_ItemAt(i).get();
    if (!element) continue;
    if (smart_ptr<I_Value> item = ElementValueFor(*element, record)) array->put_ValueAt(i, item);
  }
  return value;
}

void ENode_Array::Assign(smart_ptr<I_ENode> node) {
  auto* other = node ? dynamic_cast<ENode_Array*>(node.get()) : nullptr;
  // Another node that holds an array (a variable, the argument an INOUT
  // parameter is bound to, a column) gives the items of its array.
  smart_ptr<ENode_Array> read;
  if (node && !other && node->get_ResultType() == kResult_ARRAY)
    if (smart_ptr<I_Value> value = node->get_Array(0); value && !node->get_IsNull() && !value->get_IsNull()) {
      read = MakeArrayNodeFromValue(*value);
      other = read.get();
    }
  mNull = !node || (!read && node->get_IsNull()) || !other || !other->mElements;
  mIsNull = mNull;
  if (mNull) return;
  smart_ptr<ArrayOfENodes> elements(new ArrayOfENodes(std::max(other->mElements->get_Count(), 1u)));
  for (uint32_t i = 1; i <= other->mElements->get_Count(); ++i)
    elements->AddItem(other->mElements->get_ItemAt(i));
  mElements = elements;
}

}  // namespace tqr
