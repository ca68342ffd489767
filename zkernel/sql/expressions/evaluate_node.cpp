#include "zkernel/sql/expressions/evaluate_node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/functions/conditional/byte_results.h"
#include "zkernel/sql/functions/strings/string_function_node.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/values/approximate/literal_text.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/enums/value_enum.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

using internal::kValueNullable;

bool IsDateKind(I_ENode::ResultType kind) {
  return kind == I_ENode::kResult_DATE;
}

int32_t Low32(int64_t number) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
}

int32_t High32(int64_t number) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number) >> 32));
}

int64_t Pack(int32_t high, int32_t low) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                              static_cast<uint32_t>(low));
}

// Text into a date, time or date-time target: the target parses it with its
// own format. False for a NULL node.
bool ParseTextInto(I_Value& target, I_ENode& node, uint32_t record) {
  String const text = node.get_String(record, -1);
  if (node.get_IsNull()) return false;
  target.put_String(text.getBufferUtf8());
  return true;
}

// A VARIANT into a date, time or date-time target: a held text is parsed
// with the target's format and a held date or time converted as a column of
// the type converts it, where the text was read as the number it begins
// with and a held date as a packed word of the target's kind. False,
// nothing done, for any other node or held value.
bool FillCalendarFromHeld(I_Value& target, I_ENode& node, uint32_t record) {
  if (node.get_ResultType() != I_ENode::kResult_VARIANT) return false;
  smart_ptr<I_Value> const variant = node.get_Variant(record);
  if (node.get_IsNull()) return true;
  auto const* held =
      variant ? static_cast<I_ValueVariant const*>(variant->QueryInterface(kIID_ValueVariant)) : nullptr;
  smart_ptr<I_Value> const content = held ? held->get_VariantValue() : nullptr;
  if (!content || content->get_IsNull()) return false;
  switch (content->get_Category()) {
    case VALUE_CATEGORY::String:
      target.put_String(content->get_String(-1).getBufferUtf8());
      return true;
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
      target.Assign(*content);
      return true;
    default:
      return false;
  }
}

void FillDate(I_Value& target, I_ENode& node, uint32_t record) {
  if (FillCalendarFromHeld(target, node, record)) return;
  switch (node.get_ResultType()) {
    case I_ENode::kResult_STRING:
      ParseTextInto(target, node, record);
      return;
    case I_ENode::kResult_DATETIME:
      target.put_Long(High32(node.get_LLong(record)));
      return;
    case I_ENode::kResult_TIME:
      node.get_LLong(record);
      target.put_Long(0);
      return;
    default:
      target.put_Long(Low32(node.get_LLong(record)));
      return;
  }
}

void FillTime(I_Value& target, I_ENode& node, uint32_t record) {
  if (FillCalendarFromHeld(target, node, record)) return;
  switch (node.get_ResultType()) {
    case I_ENode::kResult_STRING:
      ParseTextInto(target, node, record);
      return;
    case I_ENode::kResult_DATE:
      node.get_LLong(record);
      target.put_Long(0);
      return;
    default:
      target.put_Long(Low32(node.get_LLong(record)));
      return;
  }
}

void FillDateTime(I_Value& target, I_ENode& node, uint32_t record) {
  if (FillCalendarFromHeld(target, node, record)) return;
  I_ENode::ResultType const kind = node.get_ResultType();
  if (kind == I_ENode::kResult_STRING) {
    ParseTextInto(target, node, record);
    return;
  }
  int64_t const number = node.get_LLong(record);
  if (IsDateKind(kind))
    target.put_LLong(Pack(Low32(number), 0));
  else if (kind == I_ENode::kResult_TIME)
    target.put_LLong(Pack(0, Low32(number)));
  else
    target.put_LLong(number);
}

// The node's bytes into a binary target.
void FillBinary(I_Value& target, I_ENode& node, uint32_t record, bool grow) {
  auto* binary = static_cast<I_ValueBinary*>(target.QueryInterface(kIID_ValueBinary));
  // A subquery runs again at each read, and so does one a conditional
  // chooses: their bytes come with their count from one run, and that run
  // tells whether the cell is NULL.
  if (binary && (dynamic_cast<zsql::ENode_QExpr*>(&node) || dynamic_cast<ByteResults*>(&node)) &&
      HoldsRawBytes(node)) {
    int32_t count = 0;
    uint8_t const* bytes = ReadHeldBytes(node, record, count);
    if (node.get_IsNull()) return;
    auto const size = static_cast<uint32_t>(count);
    if (grow && target.get_Allocated() < size) target.put_Allocated(size);
    binary->put_Data(size > 0 ? bytes : nullptr, size);
    return;
  }
  // A subquery's text is measured only once it ran: its length read before
  // would be none, and the text would go in as empty bytes.
  int32_t const length = dynamic_cast<zsql::ENode_QExpr*>(&node) ? node.get_String(record, -1).length()
                                                                 : node.CalcStringLength(record);
  if (length <= 0) {
    // The getter tells whether the result is NULL; an empty one must not
    // leave the bytes the target held before.
    node.get_String(record, -1);
    if (!node.get_IsNull()) {
      if (binary)
        binary->put_Data(nullptr, 0);
      else
        target.put_String(String());
    }
    return;
  }
  auto const size = static_cast<uint32_t>(length);
  if (uint8_t const* bytes = binary ? node.get_Bytes(record) : nullptr) {
    if (grow && target.get_Allocated() < size) target.put_Allocated(size);
    binary->put_Data(bytes, size);
    return;
  }
  // A node that does not hold its bytes gives them as its text.
  String const text = node.get_String(record, -1);
  if (node.get_IsNull()) return;
  if (grow && target.get_Allocated() < size) target.put_Allocated(size);
  target.put_String(text);
}

// A text into a BOOLEAN is true when it begins with 1 or TRUE, as the value
// reads a text and as a column copied into one stores it, so that '5' and
// ' 1 ' are false whichever statement gives them; a variant gives what it
// holds by the value's own conversion. False, nothing read, for a
// hexadecimal literal: its number is true when not 0.
bool FillTruthFromText(I_Value& target, I_ENode& node, I_ENode::ResultType kind, uint32_t record) {
  if (kind == I_ENode::kResult_STRING) {
    if (dynamic_cast<ENode_HexStr*>(&node)) return false;
    String const text = node.get_String(record, -1);
    if (!node.get_IsNull()) target.put_String(text);
    return true;
  }
  smart_ptr<I_Value> const held(internal::CreateValue(kTypeVariant, kValueNullable, nullptr));
  if (!held) return false;
  AssignNodeToVariant(*held, node, record);
  if (!node.get_IsNull() && !held->get_IsNull()) target.Assign(*held);
  return true;
}

// A string function's text goes into the value from the function's own
// buffer, as a String would give it: a copy through a String held a long
// text (a REPEAT of 16 MiB) a third time while it was stored.
void PutFunctionText(I_Value& target, StringFunctionNode& function, uint32_t record, bool grow) {
  std::u16string_view text;
  if (!function.ViewString(record, text)) {
    target.put_IsNull(true);
    return;
  }
  auto const length = static_cast<uint32_t>(text.size());
  if (grow && target.get_MaxChars() < length) target.put_Allocated(length * 2 + 2);
  if (text.empty())
    target.put_String(String());
  else
    target.put_String(text.data(), text.data() + text.size());
  target.put_IsNull(false);
}

smart_ptr<I_Value> NewValue(uint32_t code, void* arg = nullptr, void* arg2 = nullptr) {
  smart_ptr<I_Value> value(internal::CreateValue(code, kValueNullable, arg, arg2));
  if (value) value->put_IsNull(true);
  return value;
}

// A setter need not clear the NULL flag of a nullable value.
smart_ptr<I_Value> Settled(smart_ptr<I_Value> value, I_ENode& node) {
  if (value) value->put_IsNull(node.get_IsNull());
  return value;
}

// `textFunction`, when given, is what the caller found the node to be as a
// string function (null: none); without it the node is asked here.
void EvaluateInto(I_Value& target, I_ENode* node, uint32_t record, bool grow,
                  std::optional<StringFunctionNode*> textFunction) {
  if (!node) {
    target.put_IsNull(true);
    return;
  }
  VALUE_CATEGORY const category = target.get_Category();
  switch (category) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger: {
      I_ENode::ResultType const kind = node->get_ResultType();
      if ((kind == I_ENode::kResult_STRING || kind == I_ENode::kResult_VARIANT) &&
          category == VALUE_CATEGORY::UInteger && target.get_Type() == kTypeBoolean &&
          FillTruthFromText(target, *node, kind, record))
        break;
      // The integer forms of operators take each operand as an integer, so
      // 2.5 * 2 would be 4: a real result is computed as such and then cut
      // by the target's own conversion.
      if (kind == I_ENode::kResult_DOUBLE)
        target.put_Double(node->get_Double(record));
      else if (kind == I_ENode::kResult_MONEY)
        // An amount's whole number is rounded half away from zero (2.5 gives 3).
        target.put_LLong(RoundedAmount(AmountOf(*node, record)));
      else if (category == VALUE_CATEGORY::Integer)
        target.put_LLong(node->get_LLong(record));
      else
        target.put_ULLong(static_cast<uint64_t>(node->get_LLong(record)));
      break;
    }
    case VALUE_CATEGORY::Real:
      target.put_Double(node->get_Double(record));
      break;
    case VALUE_CATEGORY::Money:
      // An amount, a whole number or a decimal literal is so many
      // ten-thousandths exactly, where a double of 15 digits would lose its
      // last ones; an amount beyond the range is refused as a number beyond
      // an integer type's is.
      try {
        if (node->get_ResultType() == I_ENode::kResult_STRING) {
          // Read by the value itself: as a double the amounts next to either
          // end of the range are one number, and would be kept as the end.
          String const text = node->get_String(record, -1);
          if (!node->get_IsNull()) target.put_String(text);
        } else {
          int64_t const amount = AmountOf(*node, record);
          if (!node->get_IsNull()) PutAmount(target, amount);
        }
      } catch (xValueError const&) {
        // The money value refuses nothing but an amount out of its range.
        throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
      }
      break;
    case VALUE_CATEGORY::String: {
      if (node->get_NodeType() == kENode_Function)
        if (auto* function = textFunction ? *textFunction : dynamic_cast<StringFunctionNode*>(node)) {
          PutFunctionText(target, *function, record, grow);
          return;
        }
      String const text = node->get_String(record, -1);
      if (!node->get_IsNull()) {
        auto const length = static_cast<uint32_t>(text.length());
        if (grow && target.get_MaxChars() < length) target.put_Allocated(length * 2 + 2);
        target.put_String(text);
      }
      target.put_IsNull(node->get_IsNull());
      return;
    }
    case VALUE_CATEGORY::Date:
      FillDate(target, *node, record);
      break;
    case VALUE_CATEGORY::Time:
      FillTime(target, *node, record);
      break;
    case VALUE_CATEGORY::DateTime:
      FillDateTime(target, *node, record);
      break;
    case VALUE_CATEGORY::Binary:
      FillBinary(target, *node, record, grow);
      break;
    case VALUE_CATEGORY::Enum:
      if (node->get_ResultType() == I_ENode::kResult_STRING) {
        // The enumeration finds its value by name.
        String const text = node->get_String(record, -1);
        if (!node->get_IsNull()) target.put_String(text);
      } else {
        target.put_LLong(node->get_LLong(record));
      }
      break;
    case VALUE_CATEGORY::Variant:
      AssignNodeToVariant(target, *node, record);
      if (node->get_IsNull()) target.put_IsNull(true);
      return;
    case VALUE_CATEGORY::Array:
      AssignNodeToArray(target, *node, record, grow);
      if (node->get_IsNull()) target.put_IsNull(true);
      return;
    case VALUE_CATEGORY::Undefined:
    case VALUE_CATEGORY::Compound:
      return;
  }
  target.put_IsNull(node->get_IsNull());
}

}  // namespace

void EvaluateNodeIntoValue(I_Value& target, I_ENode* node, uint32_t record, bool grow) {
  EvaluateInto(target, node, record, grow, std::nullopt);
}

void EvaluateNodeIntoValue(I_ENode& node, I_Value& value, uint32_t record) {
  EvaluateInto(value, &node, record, true, std::nullopt);
}

NodeEvaluation::NodeEvaluation(I_ENode* node)
    : mNode(node), mTextFunction(dynamic_cast<StringFunctionNode*>(node)) {}

void NodeEvaluation::Into(I_Value& value, uint32_t record) const {
  EvaluateInto(value, mNode, record, true, mTextFunction);
}

namespace {
// Whether the node's value is to be computed for the record asked for
// rather than taken as the value it holds: a node's value is the one of
// record 0 (the record buffer), so an expression over fields or over a
// subquery that reads the outer row would give the buffer's, and a scalar
// subquery's is the last it gave, for whichever outer record that was. An
// aggregate or a window function holds its result as its value.
bool ComputedForRecord(I_ENode& node) {
  if (node.get_HasAggregate() || node.get_HasWindowFunction()) return false;
  return node.get_HasFieldReference() || dynamic_cast<zsql::ENode_QExpr*>(&node) ||
         zsql::ReadsOuterRowThroughSubquery(node);
}
}  // namespace

bool GivesBlobBytes(I_ENode& node) {
  if (auto* subquery = dynamic_cast<zsql::ENode_QExpr*>(&node)) return subquery->get_HoldsBlobBytes();
  if (auto* conditional = dynamic_cast<ByteResults*>(&node); conditional && conditional->get_HoldsRawBytes())
    return conditional->get_HoldsBlobBytes();
  uint32_t length = 0;
  return node.get_StorageValueType(&length, nullptr) == kTypeBLOB;
}

void AssignNodeToVariant(I_Value& target, I_ENode& node, uint32_t record) {
  uint32_t const code = node.get_ValueType();
  if (code != kTypeEmpty && code != kTypeVariant) {
    smart_ptr<I_Value> value = MakeValueFromNode(node, record);
    if (value)
      target.Assign(*value);
    else
      target.put_IsNull(true);
    return;
  }
  // A node without a value type of its own: the value it holds, else what
  // it computes as a variant. A variant computed for the record (GREATEST
  // of a column) reads the record asked for, as HeldArrayOf reads an array.
  bool const byRecord = node.get_ResultType() == I_ENode::kResult_VARIANT && ComputedForRecord(node);
  smart_ptr<I_Value> held = byRecord ? node.get_Variant(record) : node.get_Value();
  if (!held && !byRecord) held = node.get_Variant(record);
  if (held && !node.get_IsNull())
    target.Assign(*held->Clone(true));
  else
    target.put_IsNull(true);
}

void AssignGrowing(I_Value& target, I_Value const& source) {
  auto const* theirs = static_cast<I_ValueArray const*>(source.QueryInterface(kIID_ValueArray));
  auto* array = static_cast<I_ValueArray*>(target.QueryInterface(kIID_ValueArray));
  auto* bytes = static_cast<I_ValueBinary*>(target.QueryInterface(kIID_ValueBinary));
  // The stored form names the size and the items type.
  if (theirs && array && bytes && !source.get_IsNull() &&
      (array->get_ItemsType() != theirs->get_ItemsType() || array->get_DimSize() != theirs->get_DimSize())) {
    bytes->put_Data(reinterpret_cast<uint8_t const*>(source.begin()),
                    static_cast<uint32_t>(source.end() - source.begin()));
    return;
  }
  target.Assign(source);
}

bool BuildsArrayItems(I_ENode& node) {
  // An array constructor fills the items from its elements (a literal's) or
  // its arguments; one with neither (ARRAY over a query, a variable holding
  // an array) gives its value.
  return node.get_NodeType() == kENode_ArrayConstructor &&
         (dynamic_cast<ENode_Array*>(&node) || node.get_ArgCount() != 0);
}

smart_ptr<I_Value> HeldArrayOf(I_ENode& node, uint32_t record) {
  // An expression computed for the record, or an array made for it (over a
  // correlated query), reads the record asked for.
  bool const byRecord = ComputedForRecord(node) || node.get_NodeType() == kENode_ArrayConstructor;
  smart_ptr<I_Value> held = byRecord ? node.get_Array(record) : node.get_Value();
  if (!held && !byRecord) held = node.get_Array(record);
  if (!held || node.get_IsNull()) return nullptr;
  return held;
}

bool GivesValue(I_ENode& node, uint32_t record) {
  // Every node gives its text; its NULL mark is then the value's.
  (void)node.get_String(record, -1);
  return !node.get_IsNull();
}

void AssignNodeToArray(I_Value& target, I_ENode& node, uint32_t record, bool grow, ArrayItemFill fill) {
  auto* literal = dynamic_cast<ENode_Array*>(&node);
  if (!BuildsArrayItems(node)) {
    smart_ptr<I_Value> const held = HeldArrayOf(node, record);
    if (!held) {
      target.put_IsNull(true);
      return;
    }
    // A function's array has its size and item type only once computed: a
    // growing target (a result column) takes the array as it is, where a
    // stored column converts it to its own.
    if (grow)
      AssignGrowing(target, *held);
    else
      target.Assign(*held);
    return;
  }
  auto* array = static_cast<I_ValueArray*>(target.QueryInterface(kIID_ValueArray));
  if (!array) return;
  // An array literal keeps its elements apart from its arguments.
  ArrayOfENodes* elements = literal ? literal->get_Elements() : nullptr;
  uint32_t const count = literal ? (elements ? literal->get_ElementCount() : 0) : node.get_ArgCount();
  auto element = [&](uint32_t i) { return literal ? elements->get_ItemAt(i).get() : node.get_Arg(i); };
  if (grow) {
    // An array keeps the items type it has; one without takes variants.
    if (array->get_ItemsType() == 0) array->put_ItemsType(kTypeVariant);
    array->put_DimSize(count);
  }
  uint32_t const items = array->get_DimSize();
  uint32_t const filled = std::min(count, items);
  for (uint32_t i = 1; i <= items; ++i) {
    smart_ptr<I_Value> item = array->get_ValueAt(i);
    if (!item) continue;
    // An item has no length of its own (a text item is made 0 long): it
    // grows to its text also where the array itself keeps its size.
    if (i > filled)
      item->put_IsNull(true);
    else if (fill)
      fill(*item, element(i), record, true);
    else
      EvaluateNodeIntoValue(*item, element(i), record, true);
    array->put_ValueAt(i, item);
  }
  target.put_IsNull(false);
}

smart_ptr<I_Value> MakeValueFromNode(I_ENode& node, uint32_t record) {
  uint32_t const code = node.get_ValueType();
  if (code >= kTypeBoolean && code <= kTypeULLong) {
    smart_ptr<I_Value> value = NewValue(code);
    if (!value) return nullptr;
    int64_t const number = node.get_LLong(record);
    if (!node.get_IsNull()) value->put_LLong(number);
    return Settled(value, node);
  }
  // A float stays one, whose text is its own shortest (0.1), not its
  // double's (0.10000000149011612).
  if (code == kTypeFloat && node.get_ResultType() == I_ENode::kResult_DOUBLE) {
    smart_ptr<I_Value> value = NewValue(code);
    if (!value) return nullptr;
    double const number = node.get_Double(record);
    if (!node.get_IsNull()) value->put_Double(number);
    return Settled(value, node);
  }
  if (code == kTypeFixedBinary || code == kTypeVarBinary || code == kTypeBLOB || code == kTypePicture) {
    int32_t const length = node.CalcStringLength(record);
    uint32_t size = static_cast<uint32_t>(std::max(length, 1));
    smart_ptr<I_Value> value = NewValue(code == kTypeBLOB ? kTypeFixedBinary : code, &size);
    if (!value) return nullptr;
    FillBinary(*value, node, record, true);
    // No bytes are a value of their own, apart from NULL.
    value->put_IsNull(node.get_IsNull());
    return value;
  }
  return MakeValueByNodeKind(node, record);
}

namespace {

// The value itself, or the one a VARIANT holds; null for a NULL variant.
smart_ptr<I_Value> HeldValueOf(smart_ptr<I_Value> const& value) {
  if (value->get_Category() != VALUE_CATEGORY::Variant) return value;
  auto const* variant = static_cast<I_ValueVariant const*>(value->QueryInterface(kIID_ValueVariant));
  return variant && !value->get_IsNull() ? variant->get_VariantValue() : nullptr;
}

}  // namespace

smart_ptr<I_Value> ValueAsGivenDirectly(I_Value const& like, smart_ptr<I_Value> const& value) {
  smart_ptr<I_Value> const held = value->get_IsNull() ? nullptr : HeldValueOf(value);
  if (!held || held->get_IsNull()) return nullptr;
  uint32_t const type = like.get_Type();
  if ((type == kTypeFixedBinary || type == kTypeVarBinary) &&
      held->get_Category() == VALUE_CATEGORY::String) {
    smart_ptr<I_Value> bytes = like.Clone(false);
    bytes->put_String(held->get_String(-1));
    bytes->put_IsNull(false);
    return bytes;
  }
  if (type != kTypeMoney || value->get_Category() == VALUE_CATEGORY::Binary ||
      get_Convertor(held->get_Type(), kTypeMoney))
    return nullptr;
  smart_ptr<I_Value> const number = ConvertValue(*held, kTypeDouble);
  if (!number || number->get_IsNull()) return nullptr;
  smart_ptr<I_Value> money = like.Clone(false);
  try {
    money->put_Double(number->get_Double());
  } catch (xValueError const&) {
    throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
  money->put_IsNull(false);
  return money;
}

String ColumnTextOf(I_Value& value, int32_t maxLength) {
  String text;
  // An array's own text is its stored bytes.
  if (auto const* array = static_cast<I_ValueArray*>(value.QueryInterface(kIID_ValueArray)))
    text = value.get_IsNull() ? String() : Array2String_Bare(array);
  else if (!LiteralTextOfReal(value, text))
    return value.get_String(maxLength);
  if (maxLength >= 0 && maxLength < text.length()) return String(text.c_str(), maxLength);
  return text;
}

smart_ptr<I_Value> MakeVariantFromNode(I_ENode& node, uint32_t record) {
  if (node.get_ResultType() == I_ENode::kResult_VARIANT) {
    smart_ptr<I_Value> held = node.get_Variant(record);
    return node.get_IsNull() ? nullptr : held;
  }
  smart_ptr<I_Value> const value = MakeValueFromNode(node, record);
  if (!value || value->get_IsNull()) return nullptr;
  smart_ptr<I_Value> variant(internal::CreateValue(kTypeVariant, kValueNullable, nullptr));
  if (variant) variant->Assign(*value);
  return variant;
}

smart_ptr<I_Value> MakeValueByNodeKind(I_ENode& node, uint32_t record) {
  smart_ptr<I_Value> value;
  switch (node.get_ResultType()) {
    case I_ENode::kResult_ENUM: {
      // A member keeps its enumeration, so that it reads as its name.
      smart_ptr<I_Type> type = node.get_UserType();
      auto* enumerated =
          type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(I_Type_Enumerated::kInterfaceId))
               : nullptr;
      if (enumerated) {
        int64_t const number = node.get_LLong(record);
        value = CreateEnumValue(smart_ptr<I_Type_Enumerated>(enumerated), true);
        if (value && !node.get_IsNull() && number != 0) value->put_LLong(number);
        if (value) value->put_IsNull(node.get_IsNull() || number == 0);
        if (value) return value;
      }
      [[fallthrough]];
    }
    case I_ENode::kResult_INT:
    case I_ENode::kResult_POINTER: {
      int64_t const number = node.get_LLong(record);
      // A variable has no value type of its own: an unsigned number it
      // holds stays one, where a LLong would read it below 0.
      value = NewValue(node.get_ValueType() == kTypeEmpty && IsUnsigned64(node) ? kTypeULLong : kTypeLLong);
      if (value && !node.get_IsNull()) value->put_LLong(number);
      return Settled(value, node);
    }
    case I_ENode::kResult_DOUBLE: {
      double const number = node.get_Double(record);
      value = NewValue(kTypeDouble);
      if (value && !node.get_IsNull()) value->put_Double(number);
      return Settled(value, node);
    }
    case I_ENode::kResult_MONEY: {
      int64_t const amount = AmountOf(node, record);
      value = NewValue(kTypeMoney);
      if (value && !node.get_IsNull()) PutAmount(*value, amount);
      return Settled(value, node);
    }
    case I_ENode::kResult_STRING: {
      String const text = node.get_String(record, -1);
      int32_t length = std::max(text.length(), 1);
      // The value compares by the node's collation, as the node itself does:
      // groups, DISTINCT and extremes then agree with WHERE.
      value = NewValue(kTypeString, &length, node.get_Localizable());
      if (value && !node.get_IsNull()) value->put_String(text);
      return Settled(value, node);
    }
    // Dates and times write their text by the database's date format, as
    // its columns do.
    case I_ENode::kResult_DATETIME: {
      int64_t const number = node.get_LLong(record);
      value = NewValue(kTypeDateTime, GetCurrentDb());
      if (value && !node.get_IsNull()) value->put_LLong(number);
      return Settled(value, node);
    }
    case I_ENode::kResult_DATE:
    case I_ENode::kResult_TIME: {
      int64_t const number = node.get_LLong(record);
      value =
          NewValue(node.get_ResultType() == I_ENode::kResult_DATE ? kTypeDate : kTypeTime, GetCurrentDb());
      if (value && !node.get_IsNull()) value->put_Long(Low32(number));
      return Settled(value, node);
    }
    case I_ENode::kResult_ARRAY:
      value = NewValue(kTypeArray);
      // A new array has no items yet: a literal sizes it to its elements,
      // which the target it is assigned to then converts to its own items.
      if (value) AssignNodeToArray(*value, node, record, true);
      return value;
    case I_ENode::kResult_VARIANT:
      value = NewValue(kTypeVariant);
      if (value) AssignNodeToVariant(*value, node, record);
      return value;
    case I_ENode::kResult_NULL:
      return nullptr;
  }
  return nullptr;
}

}  // namespace tqr
