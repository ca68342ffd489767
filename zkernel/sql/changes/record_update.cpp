#include "zkernel/sql/changes/record_update.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <typeinfo>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_copy.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/expressions/fields/upsert_data_provider.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/bind_nodes.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/tables/table_resolution.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/string/value_string.h"

namespace tqr::zsql {
namespace {

// A number beyond an integer column's range would be stored wrapped (300
// into a BYTE as 44), which the value classes do for the kernel's own
// conversions; an SQL statement refuses it.
void CheckSigned(int64_t number, IntegerRange const& range) {
  if (number < range.mLowest || (number > 0 && static_cast<uint64_t>(number) > range.mHighest))
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

void CheckUnsigned(uint64_t number, IntegerRange const& range) {
  if (number > range.mHighest) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

// A real goes in cut toward zero; NaN fits no column. The upper bound is
// compared as high + 1, which a double holds exactly for every width.
void CheckReal(double number, IntegerRange const& range) {
  double const whole = std::trunc(number);
  if (!(whole >= static_cast<double>(range.mLowest) && whole < static_cast<double>(range.mHighest) + 1.0))
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

// The number a text states, read whole: blanks, a sign and every digit up
// to the first other character. The value classes read at most 20 units
// and saturate at the signed 64-bit limits, so a longer or larger number
// would go in as another one. False when no digit follows the blanks and
// the sign; `beyond` when the number passes 64 bits.
struct IntegerText {
  bool negative = false;
  bool beyond = false;
  uint64_t magnitude = 0;
};

bool ReadIntegerText(String const& text, IntegerText& number) {
  char16_t const* unit = text.c_str();
  if (!unit) return false;
  while (*unit == u' ' || (*unit >= u'\t' && *unit <= u'\r')) ++unit;
  if (*unit == u'+' || *unit == u'-') number.negative = *unit++ == u'-';
  if (*unit < u'0' || *unit > u'9') return false;
  for (; *unit >= u'0' && *unit <= u'9'; ++unit) {
    auto const digit = static_cast<uint64_t>(*unit - u'0');
    if (number.magnitude > (UINT64_MAX - digit) / 10) number.beyond = true;
    number.magnitude = number.magnitude * 10 + digit;
  }
  return true;
}

void CheckIntegerText(IntegerText const& number, IntegerRange const& range) {
  if (number.beyond) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  if (!number.negative) {
    CheckUnsigned(number.magnitude, range);
  } else if (number.magnitude > 0) {
    // The lowest bound is 0 or negative; its magnitude as unsigned.
    uint64_t const lowest = 0 - static_cast<uint64_t>(range.mLowest);
    if (number.magnitude > lowest) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
}

// A text into an integer value: the number it states, refused when it does
// not fit; a text without one goes by the value's own reading ("TRUE" is 1,
// anything else 0).
void PutIntegerText(I_Value& target, String const& text, IntegerRange const& range) {
  IntegerText number;
  if (!ReadIntegerText(text, number)) {
    target.put_LLong(0);
    target.put_String(text);
    return;
  }
  CheckIntegerText(number, range);
  if (!number.negative)
    target.put_ULLong(number.magnitude);
  else
    target.put_LLong(static_cast<int64_t>(0 - number.magnitude));
}

// A number into a FLOAT value, refused when only infinity would stand for
// it; false for any other target and for a text, which go their usual way.
bool EvaluateIntoFloatValue(I_Value& target, I_ENode& node) {
  if (target.get_Type() != kTypeFloat) return false;
  I_ENode::ResultType const kind = node.get_ResultType();
  if (kind != I_ENode::kResult_INT && kind != I_ENode::kResult_DOUBLE && kind != I_ENode::kResult_MONEY)
    return false;
  double const number = node.get_Double(0);
  if (!node.get_IsNull()) CheckFitsFloat(number);
  target.put_Double(number);
  target.put_IsNull(node.get_IsNull());
  return true;
}

}  // namespace

bool EvaluateIntoMoneyValue(I_Value& target, I_ENode& node) {
  if (target.get_Type() != kTypeMoney) return false;
  try {
    // A hexadecimal literal is the whole number it spells, as in arithmetic;
    // its text is its bytes.
    if (node.get_ResultType() == I_ENode::kResult_INT || dynamic_cast<ENode_HexStr*>(&node)) {
      // A whole number is so many units, exactly: through a double one of
      // 15 digits would lose its last ones.
      int64_t const number = node.get_LLong(0);
      bool const isNull = node.get_IsNull();
      if (!isNull && IsUnsigned64(node) && number < 0) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
      if (!isNull) target.put_LLong(number);
      target.put_IsNull(isNull);
    } else {
      EvaluateNodeIntoValue(target, &node, 0, false);
    }
  } catch (xValueError const&) {
    // The money value refuses nothing but an amount out of its range.
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
  return true;
}

namespace {

// A value into an array's item, refused as a column of the item's type
// refuses it: the item's own conversion would keep a wrapped number or
// infinity.
void EvaluateIntoItemValue(I_Value& item, I_ENode* node, uint32_t record, bool grow) {
  if (!node || (!EvaluateIntoIntegerValue(item, *node) && !EvaluateIntoFloatValue(item, *node)))
    EvaluateNodeIntoValue(item, node, record, grow);
}

void CheckArrayItemsFit(I_Field const& field, I_Value const& value);

// A node's array into a field's array value, each item refused as a column
// of its type refuses it: an array constructor's elements one by one, any
// other node's array checked whole, any other value refused unless NULL
// (ERR_CONVERT_NOT_ALLOWED). The value keeps the field's item count:
// items beyond the node's are NULL, the node's beyond it are dropped. False,
// nothing done, for a target that is no array.
bool EvaluateIntoArrayItems(I_Field const& field, I_Value& target, I_ENode& node) {
  auto* array = target.get_Category() == VALUE_CATEGORY::Array
                    ? static_cast<I_ValueArray*>(target.QueryInterface(kIID_ValueArray))
                    : nullptr;
  if (!array) return false;
  if (!BuildsArrayItems(node)) {
    smart_ptr<I_Value> const held = HeldArrayOf(node, 0);
    if (!held || held->get_IsNull()) {
      // A node of another kind holds no array whatever its value: any but
      // NULL is refused.
      I_ENode::ResultType const kind = node.get_ResultType();
      if (kind != I_ENode::kResult_ARRAY && kind != I_ENode::kResult_NULL && GivesValue(node))
        throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
      target.put_IsNull(true);
      return true;
    }
    CheckValueFitsField(field, *held);
    target.Assign(*held);
    if (node.get_IsNull()) target.put_IsNull(true);
    return true;
  }
  AssignNodeToArray(target, node, 0, false, EvaluateIntoItemValue);
  return true;
}

}  // namespace

void EvaluateDefaultIntoValue(I_Field const& field, I_Value& target, I_ENode& node) {
  if (!EvaluateIntoIntegerValue(target, node) && !EvaluateIntoMoneyValue(target, node) &&
      !EvaluateIntoArrayItems(field, target, node))
    EvaluateNodeIntoValue(target, &node, 0, true);
}

void CheckFitsFloat(double number) {
  // A number is kept as the nearest float: up to half a unit in the last
  // place past the largest float that is the largest float (whose shortest
  // text, 3.4028235e38, lies there), from the half on it is infinity.
  constexpr double kFirstOverflowing = double{std::numeric_limits<float>::max()} + 0x1p103;
  if (std::isfinite(number) && std::fabs(number) >= kFirstOverflowing)
    throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

bool EvaluateIntoIntegerValue(I_Value& target, I_ENode& node) {
  IntegerRange range{};
  if (!IntegerRangeOf(target.get_Type(), range)) return false;
  bool const unsignedTarget = target.get_Category() == VALUE_CATEGORY::UInteger;
  // A hexadecimal literal is the number it spells, as in arithmetic; its
  // text is its bytes.
  if (I_ENode::ResultType const kind = node.get_ResultType();
      kind == I_ENode::kResult_STRING && !dynamic_cast<ENode_HexStr*>(&node)) {
    String const text = node.get_String(0, -1);
    if (!node.get_IsNull()) PutIntegerText(target, text, range);
  } else if (kind == I_ENode::kResult_DOUBLE || kind == I_ENode::kResult_MONEY) {
    // An amount becomes its whole number rounded half away from zero, as the
    // money value gives it (2.5 gives 3); a real is cut toward zero.
    double const read = node.get_Double(0);
    double const number = kind == I_ENode::kResult_MONEY ? std::round(read) : read;
    if (!node.get_IsNull()) CheckReal(number, range);
    target.put_Double(number);
  } else if (auto* hex = dynamic_cast<ENode_HexStr*>(&node)) {
    // Its number is unsigned; one beyond 64 bits fits no column.
    bool beyond = false;
    uint64_t const number = hex->get_Number(&beyond);
    if (!node.get_IsNull() && beyond) throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    if (!node.get_IsNull()) CheckUnsigned(number, range);
    if (unsignedTarget)
      target.put_ULLong(number);
    else
      target.put_LLong(static_cast<int64_t>(number));
  } else {
    int64_t const number = node.get_LLong(0);
    if (!node.get_IsNull()) {
      // An unsigned 64-bit node gives its numbers above the signed range
      // as negative ones.
      if (IsUnsigned64(node))
        CheckUnsigned(static_cast<uint64_t>(number), range);
      else
        CheckSigned(number, range);
    }
    if (unsignedTarget)
      target.put_ULLong(static_cast<uint64_t>(number));
    else
      target.put_LLong(number);
  }
  target.put_IsNull(node.get_IsNull());
  return true;
}

namespace {

// A text value by its exact class first: a cast searches the class tree.
Value_string const* AsTextValue(I_Value const& value) {
  if (typeid(value) == typeid(Value_string_null)) return static_cast<Value_string_null const*>(&value);
  return dynamic_cast<Value_string const*>(&value);
}

// A bound value that needs no conversion, by the target's category asked
// once (each row of a prepared INSERT passes here for every column): a
// number of the target's own type is copied as it is, as it always fits;
// a UTF-16 text goes in unit for unit as the text the bind answers would
// (cut to the target's length). False, the target untouched, for any other
// bind, and for a bound NULL text; otherwise `isNull` is the bound value's
// NULL flag.
bool AssignBoundValue(I_Value& target, ENode_Const_Bind& bind, bool& isNull) {
  I_Value const* bound = bind.get_BoundValue();
  if (!bound) return false;
  VALUE_CATEGORY const category = target.get_Category();
  if (category == VALUE_CATEGORY::String) {
    if (bound->get_IsNull() || bound->get_Category() != VALUE_CATEGORY::String) return false;
    Value_string const* from = AsTextValue(*bound);
    auto* to = const_cast<Value_string*>(AsTextValue(target));
    if (!from || !to || from->get_IsSingleByte()) return false;
    auto const* first = reinterpret_cast<char16_t const*>(from->begin());
    to->put_String(first, first + from->get_Length());
    isNull = false;
    return true;
  }
  if (category != VALUE_CATEGORY::Integer && category != VALUE_CATEGORY::UInteger &&
      category != VALUE_CATEGORY::Real)
    return false;
  if (bound->get_Type() != target.get_Type()) return false;
  isNull = bound->get_IsNull();
  if (isNull) {
    target.put_IsNull(true);
    return true;
  }
  if (category == VALUE_CATEGORY::Integer)
    target.put_LLong(bound->get_LLong());
  else if (category == VALUE_CATEGORY::UInteger)
    target.put_ULLong(bound->get_ULLong());
  else
    target.put_Double(bound->get_Double());
  target.put_IsNull(false);
  return true;
}

void WriteArrayElement(I_Field& field, I_ENode& indexNode, I_ENode* valueNode) {
  int64_t const index = indexNode.get_LLong(0);
  smart_ptr<I_Value> copy = field.get_Value()->Clone(true);
  auto* array = static_cast<I_ValueArray*>(copy->QueryInterface(kIID_ValueArray));
  if (!array) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An element of a field that is no array");
  uint32_t const count = array->get_DimSize();
  if (indexNode.get_IsNull() || index <= 0 || index > static_cast<int64_t>(count))
    throw xValueError(ERR_ARRAY_VALUE_BOUNDARY, std::to_string(index), std::to_string(count));
  uint32_t const position = static_cast<uint32_t>(index);
  smart_ptr<I_Value> element = array->get_ValueAt(position);
  if (!element) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "An element of this array");
  element = element->Clone(true);
  EvaluateIntoItemValue(*element, valueNode, 0, true);
  array->put_ValueAt(position, element);
  field.put_Value(copy);
}

// The integer checks of CheckValueFitsField for a value into one of `type`.
void CheckIntegerFitsType(uint32_t type, I_Value const& value) {
  IntegerRange range{};
  if (value.get_IsNull() || !IntegerRangeOf(type, range)) return;
  switch (value.get_Category()) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::DateTime:
      // A date's number is its packed word, as a date given directly is read.
      CheckSigned(value.get_LLong(), range);
      return;
    case VALUE_CATEGORY::UInteger:
      CheckUnsigned(value.get_ULLong(), range);
      return;
    case VALUE_CATEGORY::Real:
      CheckReal(value.get_Double(), range);
      return;
    case VALUE_CATEGORY::Money:
      // The whole units it goes in as, rounded half away from zero: cut
      // toward zero, 255.5 passed for a BYTE and went in wrapped to 0.
      CheckSigned(value.get_LLong(), range);
      return;
    case VALUE_CATEGORY::String:
      CheckIntegerTextFits(value.get_String(-1), range);
      return;
    case VALUE_CATEGORY::Time:
      CheckUnsigned(value.get_ULong(), range);
      return;
    default:
      return;
  }
}

// The items an array value gives an array field, each refused as a column
// of the field's item type refuses it.
void CheckArrayItemsFit(I_Field const& field, I_Value const& value) {
  smart_ptr<I_Value> const own = field.get_Value();
  auto const* target = own ? static_cast<I_ValueArray const*>(own->QueryInterface(kIID_ValueArray)) : nullptr;
  auto const* source = static_cast<I_ValueArray const*>(value.QueryInterface(kIID_ValueArray));
  if (!target || !source) return;
  uint32_t const type = target->get_ItemsType();
  uint32_t const items = std::min(target->get_DimSize(), source->get_DimSize());
  for (uint32_t i = 1; i <= items; ++i) {
    smart_ptr<I_Value> const item = source->get_ValueAt(i);
    if (!item || item->get_IsNull()) continue;
    if (type == kTypeFloat && item->get_Category() == VALUE_CATEGORY::Real)
      CheckFitsFloat(item->get_Double());
    CheckIntegerFitsType(type, *item);
  }
}

}  // namespace

void CheckValueFitsField(I_Field const& field, I_Value const& value) {
  // A variant gives the field the value it holds.
  if (!value.get_IsNull() && value.get_Category() == VALUE_CATEGORY::Variant &&
      field.get_Type() != kTypeVariant) {
    auto const* variant = static_cast<I_ValueVariant const*>(value.QueryInterface(kIID_ValueVariant));
    if (smart_ptr<I_Value> const content = variant ? variant->get_VariantValue() : nullptr)
      CheckValueFitsField(field, *content);
    return;
  }
  // Nothing but an array converts into one: the array's own conversion
  // would keep NULL for it.
  if (!value.get_IsNull() && field.get_Type() == kTypeArray && value.get_Category() != VALUE_CATEGORY::Array)
    throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  if (!value.get_IsNull() && field.get_Type() == kTypeFloat && value.get_Category() == VALUE_CATEGORY::Real)
    CheckFitsFloat(value.get_Double());
  if (!value.get_IsNull() && field.get_Type() == kTypeMoney &&
      value.get_Category() != VALUE_CATEGORY::Money) {
    // Tried on a value of the field's own: the money value refuses nothing
    // but an amount out of its range.
    // An unsigned number above the signed range would go in as a negative one.
    if (value.get_Category() == VALUE_CATEGORY::UInteger && value.get_ULLong() > uint64_t{INT64_MAX})
      throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    smart_ptr<I_Value> const probe = field.get_Value()->Clone(false);
    try {
      probe->Assign(value);
    } catch (xValueError const&) {
      throw xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
    }
  }
  if (!value.get_IsNull() && value.get_Category() == VALUE_CATEGORY::Array) {
    CheckArrayItemsFit(field, value);
    return;
  }
  CheckIntegerFitsType(field.get_Type(), value);
}

namespace {

// A value of the text column `own` holding `text`, cut to the column.
smart_ptr<I_Value> TextLike(I_Value const& own, String const& text) {
  smart_ptr<I_Value> value = own.Clone(false);
  value->put_String(text);
  value->put_IsNull(false);
  return value;
}

}  // namespace

smart_ptr<I_Value> ValueFittingField(I_Field const& field, smart_ptr<I_Value> const& value) {
  smart_ptr<I_Value> const own = field.get_Value();
  if (smart_ptr<I_Value> given = own ? ValueAsGivenDirectly(*own, value) : nullptr) return given;
  CheckValueFitsField(field, *value);
  if (!value->get_IsNull() && value->get_Category() == VALUE_CATEGORY::Enum) {
    // The conversion between the types would write the item's number: a
    // text column takes the item's name, as a value given directly does.
    if (!own || own->get_Category() != VALUE_CATEGORY::String) return value;
    return TextLike(*own, value->get_String(-1));
  }
  // The conversion between the types prints six significant digits
  // (2.14748E+09): a text column takes the number's text as its column
  // reads, as an UPDATE from the column and a CAST write it.
  if (!value->get_IsNull() && value->get_Category() == VALUE_CATEGORY::Real && own &&
      own->get_Category() == VALUE_CATEGORY::String)
    return TextLike(*own, ColumnTextOf(*value, -1));
  IntegerRange range{};
  if (value->get_IsNull() || value->get_Category() != VALUE_CATEGORY::String ||
      !IntegerRangeOf(field.get_Type(), range))
    return value;
  // The field's own conversion would read the text's first 20 units only.
  smart_ptr<I_Value> number = field.get_Value()->Clone(false);
  PutIntegerText(*number, value->get_String(-1), range);
  number->put_IsNull(false);
  return number;
}

void CheckIntegerTextFits(String const& text, IntegerRange const& range) {
  IntegerText number;
  if (ReadIntegerText(text, number)) CheckIntegerText(number, range);
}

bool IsDefaultMarker(I_ENode const* node) {
  // The class is final, so its exact type answers; a failing dynamic_cast
  // walks the whole node hierarchy, once per value of every row written.
  // The kind asks first: comparing types across libraries compares their
  // names, and nodes that stand for another answer its kind but are not it.
  return node && node->get_SpecialKind() == kSpecial_Default && typeid(*node) == typeid(ENode_Default);
}

void EvaluateIntoFieldValue(I_Field& field, I_Value& target, I_ENode* node, bool forSomeRecord) {
  if (!IsDefaultMarker(node)) {
    EvaluateGivenIntoFieldValue(field, target, node, forSomeRecord);
    return;
  }
  // The field's default value, else its default expression told now, else
  // NULL.
  auto* kernel = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
  smart_ptr<I_Value> const value = kernel ? kernel->get_EffectiveDefault() : nullptr;
  if ((!value || value->get_IsNull()) && !field.get_Nullable()) {
    // A NOT NULL column takes the blank of its type, as an INSERT that
    // leaves it out or gives it DEFAULT does.
    field.SetBlank(kValueAccess_ForUpdate);
    if (smart_ptr<I_Value> const blank = field.get_Value(); blank.get() != &target) target.Assign(*blank);
    return;
  }
  if (value)
    target.Assign(*value);
  else
    target.put_IsNull(true);
}

bool IsNumberCategory(VALUE_CATEGORY category) {
  return category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger ||
         category == VALUE_CATEGORY::Real || category == VALUE_CATEGORY::Money;
}

I_ENode* AsGivenValue(I_ENode* node, VALUE_CATEGORY target) {
  if (!node) return node;
  // An upsert's VALUES(column) gives the row's value as its constant.
  if (node->get_NodeType() == kENode_UpsertData)
    if (I_ENode* row = static_cast<ENode_DataProvider_Field_ForUpsert*>(node)->get_ValueNode()) node = row;
  // An array is no number, date or time: the conversion would store NULL.
  if (node->get_ResultType() == I_ENode::kResult_ARRAY &&
      (IsNumberCategory(target) || target == VALUE_CATEGORY::Date || target == VALUE_CATEGORY::Time ||
       target == VALUE_CATEGORY::DateTime) &&
      GivesValue(*node))
    throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  // Bytes are read as a text: only such a node may hold them.
  if (node->get_ResultType() != I_ENode::kResult_STRING) return node;
  // A query in parentheses of a hexadecimal literal gives what the literal
  // gives: read as its result kind, text, its number would be 0. Asked by
  // the node's own class, not a cast: every text of every row comes here.
  if (typeid(*node) == typeid(ENode_QExpr))
    if (auto* query = static_cast<ENode_QExpr*>(node); query->get_SpellsLiteral())
      if (I_ENode* cell = query->get_LiteralCell(0)) return cell;
  // A binary column's bytes, or a bound value's or a variable's, spell no
  // number: every one of them would be stored as 0.
  if (IsNumberCategory(target) && HoldsBytesWithoutNumber(*node))
    throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  return node;
}

namespace {

// Every other given value: what the node gives, converted to the target.
// Answers whether it is NULL. Out of line, so that the bound values of a
// prepared INSERT's rows pay none of its frame.
[[gnu::noinline]] bool EvaluateOtherGivenIntoValue(I_Field& field, I_Value& target, I_ENode* node,
                                                   bool triedAsBound) {
  bool isNull = false;
  node = AsGivenValue(node, target.get_Category());
  // An upsert's row value may be a bound value itself.
  if (node && !triedAsBound && typeid(*node) == typeid(ENode_Const_Bind) &&
      AssignBoundValue(target, static_cast<ENode_Const_Bind&>(*node), isNull))
    return isNull;
  // The value keeps the column's maximum length: a longer text is cut to
  // it, never stored beyond what the column's storage holds.
  // A dump's data-file reference into a binary column gives its bytes:
  // read as text they would lose an odd last byte.
  ENode_Const_FileBind* reference = nullptr;
  if (node && target.get_Category() == VALUE_CATEGORY::Binary)
    reference = dynamic_cast<ENode_Const_FileBind*>(node);
  if (reference)
    target.Assign(*reference->get_Value());
  else if (!node || (!EvaluateIntoIntegerValue(target, *node) && !EvaluateIntoFloatValue(target, *node) &&
                     !EvaluateIntoMoneyValue(target, *node) && !EvaluateIntoArrayItems(field, target, *node)))
    EvaluateNodeIntoValue(target, node, 0, false);
  return !node || node->get_IsNull();
}

}  // namespace

void EvaluateGivenIntoFieldValue(I_Field& field, I_Value& target, I_ENode* node, bool forSomeRecord) {
  // A bound value that goes in as it is (a number of the target's type, a
  // text into a text) is neither an upsert's row value nor bytes where a
  // number is wanted: it needs none of AsGivenValue's looks, which every
  // column of every row of a prepared INSERT would pay. It tells its NULL
  // flag; the node has not read it.
  bool isNull = false;
  bool const bound = node && typeid(*node) == typeid(ENode_Const_Bind);
  if (!bound || !AssignBoundValue(target, static_cast<ENode_Const_Bind&>(*node), isNull))
    isNull = EvaluateOtherGivenIntoValue(field, target, node, bound);
  // A field without a null map would keep the NULL as its blank value.
  if (isNull && forSomeRecord && !field.get_Nullable()) RefuseNullFor(field);
}

void RefuseNullFor(I_Field const& field) {
  smart_ptr<I_Table> table = field.get_Table();
  throw xConstraintError(ERR_CONSTRAINT_NOT_NULL_VIOLATION, field.get_Name().c_str(),
                         table ? table->get_Name().c_str() : u"");
}

void WriteBlobValue(I_Field& field, I_ENode& node) {
  // The field's value is the reference of its stored chain, never the
  // bytes: they go in through the field's data interface.
  // Another record's BLOB column gives the value holding its data, read
  // once; a copy of it would be a second copy of a large BLOB.
  if (auto* column = dynamic_cast<ENode_BlobField*>(&node)) {
    WriteCurrentData(field, column->get_Value().get());
    return;
  }
  // A dump's data-file reference holds the BLOB's bytes; read as its
  // result kind, text, they would be taken for UTF-16 and stored re-encoded.
  if (auto* reference = dynamic_cast<ENode_Const_FileBind*>(&node)) {
    WriteCurrentData(field, reference->get_Value().get());
    return;
  }
  smart_ptr<I_Value> value = MakeValueFromNode(node, 0);
  // A subquery's row keeps a binary column's bytes as a binary value,
  // which the subquery's text would not give back unchanged.
  if (auto* query = dynamic_cast<ENode_QExpr*>(&node))
    if (smart_ptr<I_Value> held = query->get_Value(); held && held->get_Category() == VALUE_CATEGORY::Binary)
      value = held;
  WriteCurrentData(field, value.get());
}

void ClearRecordBuffer(I_Table& table) {
  StGlobalEngineLock lock;
  for (uint16_t i = 1, count = table.get_FieldCount(); i <= count; ++i) {
    smart_ptr<I_Field> field = table.get_Field(i);
    if (!field) continue;
    if (!field->get_IsMethod()) field->put_IsNull(true, kValueAccess_ForAdd);
    field->put_IsDirty(false);
  }
}

void UpdateCurrentRecord(Table& table, std::vector<SetPair> const& pairs) {
  StGlobalEngineLock lock;
  table.CheckChangePreconditions();
  uint32_t const recID = table.get_RecID();
  try {
    for (SetPair const& pair : pairs) {
      I_Field& field = *pair.field;
      if (IsDefaultMarker(pair.value.get()) && (pair.index || IsBlobLikeType(field.get_Type()))) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "DEFAULT for an array element or a raw-data field");
      } else if (IsBlobLikeType(field.get_Type())) {
        if (pair.value) WriteBlobValue(field, *pair.value);
      } else if (pair.index) {
        WriteArrayElement(field, *pair.index, pair.value.get());
      } else {
        smart_ptr<I_Value> copy = field.get_Value()->Clone(true);
        EvaluateIntoFieldValue(field, *copy, pair.value.get());
        field.put_Value(copy);
      }
    }
    table.UpdateRecordWithRowTriggers(recID);
  } catch (...) {
    // The record stays as it was stored; the marks of this pass go.
    for (SetPair const& pair : pairs) pair.field->put_IsDirty(false);
    throw;
  }
}

smart_ptr<I_Trigger> GetTriggerGroup(I_Table& table, uint16_t event, TriggeredTime time) {
  // Asked twice by every statement: a stored table is known by its class.
  if (Table* stored = ExactCast<Table>(&table)) return stored->get_Trigger(event, time, false);
  auto* tableEx = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  if (!tableEx) tableEx = dynamic_cast<I_TableEx*>(&table);
  return tableEx ? tableEx->get_Trigger(event, time, false) : nullptr;
}

void FireTriggerGroup(I_Table& table, uint16_t event, TriggeredTime time) {
  // Twice for every statement, most of them on tables without triggers.
  if (Table const* stored = ExactCast<Table>(&table); stored && !stored->get_HasAnyTrigger()) return;
  smart_ptr<I_Trigger> const trigger = GetTriggerGroup(table, event, time);
  if (trigger && trigger->get_IsActive()) trigger->Fire(0, true);
}

void CheckChangePrivilege(I_Table const& table, uint32_t privilege, char16_t const* operation) {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  if (handler && !handler->CheckTablePrivilege(table, static_cast<EPrivilege>(privilege)))
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, operation, table.get_Name().c_str());
}

void CheckViewChangePrivilege(SqlEnvironment& environment, uint32_t privilege, char16_t const* operation) {
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  I_Database* database = environment.get_Database();
  if (handler && database && !handler->CheckDatabasePrivilege(*database, static_cast<EPrivilege>(privilege)))
    throw xConnectionError(ERR_CONNECTION_OPERATION_REFUSED, operation, database->get_Name().c_str());
}

Table& ChangeTarget(smart_ptr<I_Table> const& table, char const* statement) {
  auto* base = ExactFirstCast<Table>(table.get());
  if (!base)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, std::string(statement) + " of this kind of table");
  return *base;
}

void PrintSetList(I_OStream& stream, ArrayOfENodes* targets, ArrayOfENodes* values) {
  uint32_t const count = targets ? targets->get_Count() : 0;
  for (uint32_t i = 1; i <= count; ++i) {
    PrintNodeText(stream, "=");
    I_ENode* target = targets->get_ItemAt(i).get();
    I_ENode* value = values && i <= values->get_Count() ? values->get_ItemAt(i).get() : nullptr;
    if (target)
      PrintParsedNode(stream, target);
    else
      PrintNodeText(stream, "NUL");
    if (value)
      PrintParsedNode(stream, value);
    else
      PrintNodeText(stream, "NUL");
  }
}

std::vector<SetPair> ResolveSetTargets(ArrayOfENodes& targets, smart_ptr<I_Table> const& table,
                                       SqlEnvironment& environment, void (*refuse)()) {
  uint32_t const count = targets.get_Count();
  // Should `refuse` come back, the target is still refused.
  auto const fail = [refuse] {
    refuse();
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
  };
  std::vector<SetPair> pairs;
  pairs.reserve(count);
  for (uint32_t i = 1; i <= count; ++i) {
    auto* descriptor = dynamic_cast<ENode_Field_Desc*>(targets.get_ItemAt(i).get());
    if (!descriptor) fail();
    // The field is resolved without its element, and alone: two elements of
    // one array may each be set, where a field named twice is refused.
    ArrayOfFieldNodes nodes(1);
    nodes.AddItem(smart_ptr<ENode_Field>(new ENode_Field_Desc(descriptor->get_Name())));
    ResolveColumnDescriptors(nodes, table, &environment);
    ENode_Field* node = nodes.get_ItemAt(1).get();
    I_Field* field = node ? node->get_Field() : nullptr;
    if (!field) fail();
    if (field->get_IsMethod()) throw xFieldError(ERR_FIELD_IS_CALCULATED, field->get_Name().c_str());
    SetPair pair;
    pair.field = smart_ptr<I_Field>(field);
    pair.index = smart_ptr<I_ENode>(descriptor->get_Element());
    for (SetPair const& earlier : pairs)
      if (earlier.field.get() == field && !(earlier.index && pair.index))
        throw xInterruptError(ERR_DUPLICATE_COLUMN, field->get_Name().c_str());
    if (pair.index)
      if (smart_ptr<I_ENode> replacement = pair.index->Preprocess(&environment))
        pair.index = std::move(replacement);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

}  // namespace tqr::zsql
