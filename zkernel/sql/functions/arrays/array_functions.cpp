#include "zkernel/sql/functions/arrays/array_functions.h"

#include <memory>
#include <utility>
#include <vector>

#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/array/array_item_types.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/documents/json_document.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

smart_ptr<I_ENode> MakeElement(ENodeMakeRequest& request) {
  return MakeFuncNodeOf<ENode_Array_Element>(request);
}

I_ValueArray* ItemsOf(I_Value* value) {
  return value ? static_cast<I_ValueArray*>(value->QueryInterface(kIID_ValueArray)) : nullptr;
}

// The value a variant item holds; any other item itself.
smart_ptr<I_Value> Unwrapped(smart_ptr<I_Value> value) {
  if (!value) return value;
  auto* const variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant));
  return variant ? variant->get_VariantValue() : value;
}

// The item position a node gives, from 1; 0 for NULL or a number outside
// the items, which is never cut to 32 bits (4294967297 is no item 1).
uint32_t PositionIn(I_ValueArray const& items, I_ENode& node, uint32_t record) {
  int64_t const position = node.get_LLong(record);
  if (node.get_IsNull() || position < 1 || position > static_cast<int64_t>(items.get_DimSize())) return 0;
  return static_cast<uint32_t>(position);
}

// Item `position` (from 1), a variant's content in its place; null for a NULL item.
smart_ptr<I_Value> ItemAt(I_ValueArray const& items, uint32_t position) {
  smart_ptr<I_Value> item = Unwrapped(items.get_ValueAt(position));
  return item && !item->get_IsNull() ? item : nullptr;
}

// The kind of value a value type holds, as expressions name kinds.
I_ENode::ResultType KindOfType(uint32_t type) {
  if (type >= kTypeBoolean && type <= kTypeULLong) return I_ENode::kResult_INT;
  if (type >= kTypeFloat && type <= kTypeDecimal) return I_ENode::kResult_DOUBLE;
  switch (type) {
    case kTypeDate:
      return I_ENode::kResult_DATE;
    case kTypeTime:
      return I_ENode::kResult_TIME;
    case kTypeDateTime:
      return I_ENode::kResult_DATETIME;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
    case kTypeJSON:
    case kTypeJSONB:
      return I_ENode::kResult_STRING;
    case kTypeMoney:
      return I_ENode::kResult_MONEY;
    case kTypeArray:
      return I_ENode::kResult_ARRAY;
    default:
      return I_ENode::kResult_VARIANT;
  }
}

// A new array of `count` NULL items of the type.
smart_ptr<I_Value> NewArray(uint32_t itemsType, uint32_t count, I_ValueArray*& items) {
  smart_ptr<I_Value> array(internal::CreateValue(kTypeArray, internal::kValueNullable));
  items = ItemsOf(array.get());
  items->put_ItemsType(itemsType != 0 ? itemsType : kTypeVariant);
  items->put_DimSize(count);
  array->put_IsNull(false);
  return array;
}

// A new array of the source's type holding `count` items, the first
// min(count, source size) copied from the source.
smart_ptr<I_Value> CopyArray(I_ValueArray const& source, uint32_t count, I_ValueArray*& items) {
  smart_ptr<I_Value> array = NewArray(source.get_ItemsType(), count, items);
  uint32_t const copied = std::min(count, source.get_DimSize());
  for (uint32_t i = 1; i <= copied; ++i) items->put_ValueAt(i, source.get_ValueAt(i));
  return array;
}

// The node's value for the record as an item: null for NULL. An array
// holds no arrays: one as an item would read as NULL.
smart_ptr<I_Value> ItemOfNode(I_ENode& node, uint32_t record) {
  if (node.get_ResultType() == I_ENode::kResult_ARRAY) CheckSupportedArrayTypes(kTypeArray);
  smart_ptr<I_Value> value = MakeValueFromNode(node, record);
  return value && !value->get_IsNull() ? value : nullptr;
}

// Whether the item (null: a NULL item) matches the node's value.
bool Matches(I_Value* item, I_ENode& value, uint32_t record) {
  I_ENode::ResultType const kind = value.get_ResultType();
  if (kind == I_ENode::kResult_NULL) return item == nullptr;
  if (item == nullptr || KindOfType(item->get_Type()) != kind) return false;
  switch (kind) {
    case I_ENode::kResult_INT: {
      int64_t const number = value.get_LLong(record);
      return !value.get_IsNull() && item->get_LLong() == number;
    }
    case I_ENode::kResult_DOUBLE:
    case I_ENode::kResult_MONEY: {
      double const number = value.get_Double(record);
      return !value.get_IsNull() && item->get_Double() == number;
    }
    default: {
      String const text = value.get_String(record, -1);
      return !value.get_IsNull() && item->get_String(-1) == text;
    }
  }
}

enum class ItemComparison { kEqual, kDifferent, kNotComparable };

ItemComparison CompareItems(I_Value* left, I_Value* right, I_ENode::ResultType kind) {
  if (left == nullptr || right == nullptr)
    return left == right ? ItemComparison::kEqual : ItemComparison::kDifferent;
  I_ENode::ResultType const leftKind = KindOfType(left->get_Type());
  I_ENode::ResultType const rightKind = KindOfType(right->get_Type());
  bool const numbers = (leftKind == I_ENode::kResult_INT || leftKind == I_ENode::kResult_DOUBLE) &&
                       (rightKind == I_ENode::kResult_INT || rightKind == I_ENode::kResult_DOUBLE);
  if (numbers && (kind == I_ENode::kResult_INT || kind == I_ENode::kResult_DOUBLE)) {
    if (leftKind == I_ENode::kResult_INT && rightKind == I_ENode::kResult_INT)
      return left->get_LLong() == right->get_LLong() ? ItemComparison::kEqual : ItemComparison::kDifferent;
    return left->get_Double() == right->get_Double() ? ItemComparison::kEqual : ItemComparison::kDifferent;
  }
  if (kind == I_ENode::kResult_STRING && leftKind == kind && rightKind == kind)
    return left->get_String(-1) == right->get_String(-1) ? ItemComparison::kEqual
                                                         : ItemComparison::kDifferent;
  return ItemComparison::kNotComparable;
}

// How `item` stands to the items: kEqual at the first one equal to it,
// kNotComparable at the first that cannot be compared with it before that,
// else kDifferent.
[[gnu::always_inline]] inline ItemComparison FindItem(I_ValueArray const& items, I_Value* item,
                                                      I_ENode::ResultType kind) {
  for (uint32_t i = 1, count = items.get_DimSize(); i <= count; ++i) {
    ItemComparison const comparison = CompareItems(ItemAt(items, i).get(), item, kind);
    if (comparison != ItemComparison::kDifferent) return comparison;
  }
  return ItemComparison::kDifferent;
}

// The two arrays of a comparison of arrays, held while their items are read.
struct ArrayPair {
  I_ValueArray* first = nullptr;
  I_ValueArray* second = nullptr;
  smart_ptr<I_Value> firstArray;
  smart_ptr<I_Value> secondArray;
};

// Reads arguments 1 and 2 as arrays, the second only when the first is not
// NULL; false when either is NULL.
// Inlined into each caller, which then knows its own arguments.
template <class Node>
[[gnu::always_inline]] inline bool ReadArrayPair(Node const& node, uint32_t record, ArrayPair& pair) {
  pair.firstArray = ReadArrayArgument(*node.get_Arg(1), record, pair.first);
  if (!pair.firstArray) return false;
  pair.secondArray = ReadArrayArgument(*node.get_Arg(2), record, pair.second);
  return pair.secondArray != nullptr;
}

// The common kind of the array's non-NULL items: NULL for none, VARIANT
// once two differ.
I_ENode::ResultType CommonKind(I_ValueArray const& items) {
  I_ENode::ResultType kind = I_ENode::kResult_NULL;
  for (uint32_t i = 1; i <= items.get_DimSize(); ++i) {
    smart_ptr<I_Value> const item = ItemAt(items, i);
    if (!item) continue;
    I_ENode::ResultType const own = KindOfType(item->get_Type());
    if (kind == I_ENode::kResult_NULL)
      kind = own;
    else if (kind != own)
      return I_ENode::kResult_VARIANT;
  }
  return kind;
}

}  // namespace

smart_ptr<I_Value> ReadArrayArgument(I_ENode& argument, uint32_t record, I_ValueArray*& items) {
  items = nullptr;
  smart_ptr<I_Value> array = argument.get_Array(record);
  if (!array || argument.get_IsNull() || array->get_IsNull()) return nullptr;
  items = ItemsOf(array.get());
  return items ? array : nullptr;
}

String JoinArrayItems(I_ValueArray const& items, String const& delimiter, String const* nullText,
                      int32_t maxLength) {
  String text;
  bool first = true;
  for (uint32_t i = 1; i <= items.get_DimSize(); ++i) {
    smart_ptr<I_Value> const item = ItemAt(items, i);
    if (!item && nullText == nullptr) continue;
    if (!first) text += delimiter;
    first = false;
    text += item ? item->get_String(-1) : *nullText;
    if (maxLength > 0 && text.length() > maxLength) {
      text.truncate(maxLength);
      break;
    }
  }
  return text;
}

// ---- the array-producing base

smart_ptr<I_Value> ArrayFunction::get_Array(uint32_t record) {
  if (mArgCount < get_ExpectedArgCountMin()) CheckArgCount(mArgCount);
  smart_ptr<I_Value> result = Compute(record);
  mIsNull = !result;
  return result;
}

String ArrayFunction::get_String(uint32_t record, int32_t maxLength) {
  smart_ptr<I_Value> const array = get_Array(record);
  I_ValueArray* const items = ItemsOf(array.get());
  if (items == nullptr) return Null(String());
  String const nullText("NULL");
  return JoinArrayItems(*items, String(","), &nullText, maxLength);
}

char16_t* ArrayFunction::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(std::u16string_view(text.getBuffer(), static_cast<size_t>(text.length())), buffer,
                     capacity);
}

int32_t ArrayFunction::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

I_ENode::ResultType ArrayFunction::CalcResultType() {
  mResultType = kResult_ARRAY;
  return mResultType;
}

// ---- editing

ENode_Func_Array_Append::ENode_Func_Array_Append() {
  Describe("array_append", kFuncCat_Array, 2, 2, u"inArray, inNewItem",
           u"Appends one more item to the inArray and returns this Array.");
}

smart_ptr<I_Value> ENode_Func_Array_Append::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = CopyArray(*source, source->get_DimSize() + 1, items);
  items->put_ValueAt(items->get_DimSize(), ItemOfNode(Arg(2), record));
  return result;
}

ENode_Func_Array_Prepend::ENode_Func_Array_Prepend() {
  Describe("array_prepend", kFuncCat_Array, 2, 2, u"inValue, inArray",
           u"Append an element to the beginning of an array.");
}

smart_ptr<I_Value> ENode_Func_Array_Prepend::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(2), record, source);
  if (!array) return nullptr;
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = NewArray(source->get_ItemsType(), source->get_DimSize() + 1, items);
  items->put_ValueAt(1, ItemOfNode(Arg(1), record));
  for (uint32_t i = 1; i <= source->get_DimSize(); ++i) items->put_ValueAt(i + 1, source->get_ValueAt(i));
  return result;
}

ENode_Func_Array_Concat::ENode_Func_Array_Concat() {
  Describe("array_concat", kFuncCat_Array, 2, 2, u"inFirstArray, inSecondArray",
           u"Concatenate two arrays and returns the resulting Array.");
}

smart_ptr<I_Value> ENode_Func_Array_Concat::Compute(uint32_t record) {
  I_ValueArray* first = nullptr;
  I_ValueArray* second = nullptr;
  smart_ptr<I_Value> const a = ReadArrayArgument(Arg(1), record, first);
  if (!a) return nullptr;
  smart_ptr<I_Value> const b = ReadArrayArgument(Arg(2), record, second);
  if (!b) return nullptr;
  uint32_t const count = first->get_DimSize();
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = CopyArray(*first, count + second->get_DimSize(), items);
  for (uint32_t i = 1; i <= second->get_DimSize(); ++i) items->put_ValueAt(count + i, second->get_ValueAt(i));
  return result;
}

ENode_Func_Array_Positions::ENode_Func_Array_Positions() {
  Describe("array_positions", kFuncCat_Array, 2, 2, u"inArray, inValue",
           u"Returns an array of subscripts of all occurrences of the second argument in the array given as "
           u"first argument.");
}

smart_ptr<I_Value> ENode_Func_Array_Positions::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  std::vector<uint32_t> positions;
  for (uint32_t i = 1; i <= source->get_DimSize(); ++i)
    if (Matches(ItemAt(*source, i).get(), Arg(2), record)) positions.push_back(i);
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = NewArray(kTypeLLong, static_cast<uint32_t>(positions.size()), items);
  for (size_t i = 0; i < positions.size(); ++i) {
    smart_ptr<I_Value> position(internal::CreateValue(kTypeLLong, internal::kValueNullable));
    position->put_LLong(positions[i]);
    items->put_ValueAt(static_cast<uint32_t>(i + 1), position);
  }
  return result;
}

ENode_Func_Array_Remove::ENode_Func_Array_Remove() {
  Describe("array_remove", kFuncCat_Array, 2, 2, u"inArray, inValue",
           u"Remove all elements equal to the given value from the array.");
}

smart_ptr<I_Value> ENode_Func_Array_Remove::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  std::vector<uint32_t> kept;
  for (uint32_t i = 1; i <= source->get_DimSize(); ++i)
    if (!Matches(ItemAt(*source, i).get(), Arg(2), record)) kept.push_back(i);
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = NewArray(source->get_ItemsType(), static_cast<uint32_t>(kept.size()), items);
  for (size_t i = 0; i < kept.size(); ++i)
    items->put_ValueAt(static_cast<uint32_t>(i + 1), source->get_ValueAt(kept[i]));
  return result;
}

ENode_Func_Array_Replace::ENode_Func_Array_Replace() {
  Describe("array_replace", kFuncCat_Array, 3, 3, u"inArray, inValue, inNewValue",
           u"Replace each array element equal to the given value with a new value.");
}

smart_ptr<I_Value> ENode_Func_Array_Replace::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = CopyArray(*source, source->get_DimSize(), items);
  for (uint32_t i = 1; i <= source->get_DimSize(); ++i)
    if (Matches(ItemAt(*source, i).get(), Arg(2), record)) items->put_ValueAt(i, ItemOfNode(Arg(3), record));
  return result;
}

ENode_Func_Array_Set::ENode_Func_Array_Set() {
  Describe("array_set", kFuncCat_Array, 3, 3, u"inArray, inIndex, inNewValue",
           u"Set array inIndex's element to the given new value.");
}

smart_ptr<I_Value> ENode_Func_Array_Set::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  // Negative and NULL indexes select nothing, as 0 does.
  uint32_t const index = PositionIn(*source, Arg(2), record);
  if (index == 0) return nullptr;
  // The source stays as it was: the change goes into a copy.
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = CopyArray(*source, source->get_DimSize(), items);
  items->put_ValueAt(index, ItemOfNode(Arg(3), record));
  return result;
}

ENode_Func_Array_Fill::ENode_Func_Array_Fill() {
  Describe("array_fill", kFuncCat_Array, 2, 2, u"inArray, inValue", u"Fills inArray with supplied value.");
}

smart_ptr<I_Value> ENode_Func_Array_Fill::Compute(uint32_t record) {
  I_ValueArray* source = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, source);
  if (!array) return nullptr;
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> result = NewArray(source->get_ItemsType(), source->get_DimSize(), items);
  smart_ptr<I_Value> const value = ItemOfNode(Arg(2), record);
  for (uint32_t i = 1; i <= source->get_DimSize(); ++i)
    items->put_ValueAt(i, value ? value->Clone(true) : nullptr);
  return result;
}

ENode_Func_JSON_To_Array::ENode_Func_JSON_To_Array() {
  Describe("json_to_array", kFuncCat_Array, 1, 1, u"inJSON", u"Build array from JSON.");
}

smart_ptr<I_Value> ENode_Func_JSON_To_Array::Compute(uint32_t record) {
  String const text = Arg(1).get_String(record, -1);
  if (Arg(1).get_IsNull()) return nullptr;
  smart_ptr<I_Value> value = JSON2Array(text, true);
  if (value && !value->get_IsNull() && ItemsOf(value.get()) != nullptr) return value;
  // Text that is not a JSON array gives an empty array.
  I_ValueArray* items = nullptr;
  return NewArray(kTypeVariant, 0, items);
}

// ---- measures

ENode_Func_Length_Array::ENode_Func_Length_Array() {
  Describe("array_length", kFuncCat_Array, 1, 1, u"inArray", u"Returns the number of elements in the Array.");
}

int64_t ENode_Func_Length_Array::get_LLong(uint32_t record) {
  if (mArgCount < 1) CheckArgCount(mArgCount);
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(*get_Arg(1), record, items);
  if (!array) return Null(int64_t{0});
  mIsNull = false;
  return items->get_DimSize();
}

ENode_Func_Array_Position::ENode_Func_Array_Position() {
  Describe(
      "array_position", kFuncCat_Array, 2, 3, u"inArray, inValue, inStartPosition",
      u"Returns the subscript of the first occurrence of the second argument in the array, starting at the "
      u"element indicated by the third argument or at the first element (array must be one-dimensional)");
}

int64_t ENode_Func_Array_Position::get_LLong(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(*get_Arg(1), record, items);
  if (!array) return Null(int64_t{0});
  mIsNull = false;
  int64_t start = 1;
  if (mArgCount >= 3) {
    int64_t const asked = get_Arg(3)->get_LLong(record);
    if (!get_Arg(3)->get_IsNull() && asked > 1) start = asked;
  }
  for (int64_t i = start; i <= items->get_DimSize(); ++i)
    if (Matches(ItemAt(*items, static_cast<uint32_t>(i)).get(), *get_Arg(2), record)) return i;
  return 0;
}

ENode_Func_Array_Contains::ENode_Func_Array_Contains() {
  Describe("array_contains", kFuncCat_Array, 2, 2, u"inArray1, inArray2",
           u"Returns 1 if inArray1 contains all items of inArray2.");
}

int64_t ENode_Func_Array_Contains::get_LLong(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  ArrayPair arrays;
  if (!ReadArrayPair(*this, record, arrays)) return Null(int64_t{0});
  mIsNull = false;
  I_ValueArray const& a = *arrays.first;
  I_ValueArray const& b = *arrays.second;
  uint32_t const n = a.get_DimSize();
  uint32_t const m = b.get_DimSize();
  if (n == 0 || m == 0 || m > n) return 0;
  I_ENode::ResultType const kind = CommonKind(a);
  for (uint32_t j = 1; j <= m; ++j) {
    ItemComparison const found = FindItem(a, ItemAt(b, j).get(), kind);
    if (found == ItemComparison::kNotComparable) return Null(int64_t{0});
    if (found == ItemComparison::kDifferent) return 0;
  }
  return 1;
}

ENode_Func_Array_Overlap::ENode_Func_Array_Overlap() {
  Describe("array_overlap", kFuncCat_Array, 2, 2, u"inArray1, inArray2",
           u"Returns 1 if inArray1 contains any items of inArray2.");
}

int64_t ENode_Func_Array_Overlap::get_LLong(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  ArrayPair arrays;
  if (!ReadArrayPair(*this, record, arrays)) return Null(int64_t{0});
  mIsNull = false;
  I_ValueArray const& a = *arrays.first;
  I_ValueArray const& b = *arrays.second;
  if (a.get_DimSize() == 0 || b.get_DimSize() == 0) return 0;
  I_ENode::ResultType const kind = CommonKind(a.get_DimSize() > b.get_DimSize() ? a : b);
  for (uint32_t i = 1; i <= a.get_DimSize(); ++i) {
    ItemComparison const found = FindItem(b, ItemAt(a, i).get(), kind);
    if (found == ItemComparison::kNotComparable) return Null(int64_t{0});
    if (found == ItemComparison::kEqual) return 1;
  }
  return 0;
}

// ---- text and JSON

ENode_Func_Array_To_String::ENode_Func_Array_To_String() {
  Describe("array_to_string", kFuncCat_Array, 2, 3, u"inArray, inDelimiter, inNullString",
           u"Concatenates array elements using supplied delimiter and optional null string.");
}

int32_t ENode_Func_Array_To_String::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_Array_To_String::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, items);
  if (!array) return false;
  String const delimiter = Arg(2).get_String(record, -1);
  if (Arg(2).get_IsNull()) return false;
  String nullText;
  if (mArgCount >= 3) {
    nullText = Arg(3).get_String(record, -1);
    if (Arg(3).get_IsNull()) nullText = String();
  }
  // An empty null text leaves NULL items out.
  mResult = JoinArrayItems(*items, delimiter, nullText.length() > 0 ? &nullText : nullptr, bound);
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

ENode_Func_Array_To_JSON::ENode_Func_Array_To_JSON() {
  Describe("array_to_json", kFuncCat_Array, 1, 2, u"inArray1 [, inFormatBool]",
           u"Returns the array as a JSON array.");
}

int32_t ENode_Func_Array_To_JSON::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

bool ENode_Func_Array_To_JSON::Compute(uint32_t record, int32_t bound, std::u16string_view& result) {
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(Arg(1), record, items);
  if (!array) return false;
  String text = Array2JSON(array.get());
  if (mArgCount >= 2 && Arg(2).get_Long(record) != 0) {
    Json const document(text.getBufferUtf8());
    text = document.Print(bound);
  }
  mResult = std::move(text);
  result = std::u16string_view(mResult.getBuffer(), static_cast<size_t>(mResult.length()));
  return true;
}

// ---- the subscript

ENode_Array_Element::ENode_Array_Element() {
  Describe("ArrayElement", kFuncCat_Array, 2, 2, u"Array, Index", u"Returns the Array item by Index.");
}

smart_ptr<I_Value> ENode_Array_Element::Select(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  I_ValueArray* items = nullptr;
  smart_ptr<I_Value> const array = ReadArrayArgument(*get_Arg(1), record, items);
  if (!array) return Null(smart_ptr<I_Value>());
  uint32_t const index = PositionIn(*items, *get_Arg(2), record);
  if (index == 0) return Null(smart_ptr<I_Value>());
  smart_ptr<I_Value> item = ItemAt(*items, index);
  mIsNull = !item;
  return item;
}

int32_t ENode_Array_Element::get_Long(uint32_t record) {
  smart_ptr<I_Value> const item = Select(record);
  return item ? item->get_Long() : 0;
}

int64_t ENode_Array_Element::get_LLong(uint32_t record) {
  smart_ptr<I_Value> const item = Select(record);
  return item ? item->get_LLong() : 0;
}

double ENode_Array_Element::get_Double(uint32_t record) {
  smart_ptr<I_Value> const item = Select(record);
  return item ? item->get_Double() : 0;
}

String ENode_Array_Element::get_String(uint32_t record, int32_t maxLength) {
  smart_ptr<I_Value> const item = Select(record);
  return item ? item->get_String(maxLength) : String();
}

char16_t* ENode_Array_Element::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, capacity);
  if (mIsNull) return nullptr;
  return CopyUnitsTo(std::u16string_view(text.getBuffer(), static_cast<size_t>(text.length())), buffer,
                     capacity);
}

smart_ptr<I_Value> ENode_Array_Element::get_Array(uint32_t record) {
  smart_ptr<I_Value> item = Select(record);
  if (!item || ItemsOf(item.get()) == nullptr) return Null(smart_ptr<I_Value>());
  return item;
}

int32_t ENode_Array_Element::CalcStringLength(uint32_t record) {
  String const text = get_String(record, -1);
  return mIsNull ? 0 : text.length();
}

I_ENode::ResultType ENode_Array_Element::CalcResultType() {
  mResultType = mArgCount >= 1 ? get_Arg(1)->get_ElementResultType() : kResult_NULL;
  return mResultType;
}

void RegisterArrayFunctionClasses() {
  SetFuncClassMaker("ENode_Func_Length_Array", &MakeForCatalogue<ENode_Func_Length_Array>);
  SetFuncClassMaker("ENode_Func_Array_Append", &MakeForCatalogue<ENode_Func_Array_Append>);
  SetFuncClassMaker("ENode_Func_Array_Concat", &MakeForCatalogue<ENode_Func_Array_Concat>);
  SetFuncClassMaker("ENode_Func_Array_Prepend", &MakeForCatalogue<ENode_Func_Array_Prepend>);
  SetFuncClassMaker("ENode_Func_Array_Position", &MakeForCatalogue<ENode_Func_Array_Position>);
  SetFuncClassMaker("ENode_Func_Array_Positions", &MakeForCatalogue<ENode_Func_Array_Positions>);
  SetFuncClassMaker("ENode_Func_Array_Contains", &MakeForCatalogue<ENode_Func_Array_Contains>);
  SetFuncClassMaker("ENode_Func_Array_Overlap", &MakeForCatalogue<ENode_Func_Array_Overlap>);
  SetFuncClassMaker("ENode_Func_Array_Remove", &MakeForCatalogue<ENode_Func_Array_Remove>);
  SetFuncClassMaker("ENode_Func_Array_Replace", &MakeForCatalogue<ENode_Func_Array_Replace>);
  SetFuncClassMaker("ENode_Func_Array_Set", &MakeForCatalogue<ENode_Func_Array_Set>);
  SetFuncClassMaker("ENode_Func_Array_Fill", &MakeForCatalogue<ENode_Func_Array_Fill>);
  SetFuncClassMaker("ENode_Func_Array_To_String", &MakeForCatalogue<ENode_Func_Array_To_String>);
  SetFuncClassMaker("ENode_Func_Array_To_JSON", &MakeForCatalogue<ENode_Func_Array_To_JSON>);
  SetFuncClassMaker("ENode_Func_JSON_To_Array", &MakeForCatalogue<ENode_Func_JSON_To_Array>);
  SetENodeMaker("ENode_Array_Element", &MakeElement);
}

}  // namespace tqr
