#include "zkernel/sql/functions/base/result_bases.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/money/value_money.h"

namespace tqr {

namespace {

constexpr int32_t kIntTextLength = 21;
constexpr int32_t kDoubleTextLength = 30;

String FirstUnits(String text, int32_t maxLength) {
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return String(text.c_str(), maxLength);
}

String NumberText(int64_t value, int32_t maxLength) {
  String text;
  text.setLLong(value);
  return FirstUnits(std::move(text), maxLength);
}

String UnsignedText(uint64_t value, int32_t maxLength) {
  String text;
  text.setULLong(value);
  return FirstUnits(std::move(text), maxLength);
}

// The shortest text that reads back as the real, a FLOAT's (`node` of that
// value type) as its own: "%g" kept six digits, which a text column the
// value is stored into would lose (1234567.5 as 1.23457e+06), where a real
// column and a literal read with every digit.
String DoubleText(I_ENode const& node, double value, int32_t maxLength) {
  return FirstUnits(ShortestNumberText(value, node.get_ValueType() == kTypeFloat), maxLength);
}

// A MONEY result's text, as a money value writes its amount: the double's
// "%g" keeps six digits.
String AmountText(ENode& node, uint32_t record, int32_t maxLength) {
  Value_money money;
  PutAmount(money, AmountOf(node, record));
  return FirstUnits(money.get_String(-1), maxLength);
}

// The text of a number written into the caller's buffer: nothing for NULL.
char16_t* CopyNumberText(ENode& node, String const& text, char16_t* buffer, int32_t capacity) {
  if (node.get_IsNull() || buffer == nullptr || capacity < 0) return nullptr;
  int32_t const count = std::min(text.length(), capacity);
  for (int32_t i = 0; i < count; ++i) buffer[i] = text.c_str()[i];
  buffer[count] = 0;
  return buffer + count;
}

template <class Integer>
Integer TruncateToward0(double value) {
  if (std::isnan(value)) return 0;
  // Bounds as doubles: the upper one is exactly 2^31 or 2^63, one past the range.
  constexpr double kUpper = -static_cast<double>(std::numeric_limits<Integer>::min());
  constexpr double kLower = static_cast<double>(std::numeric_limits<Integer>::min());
  if (value >= kUpper) return std::numeric_limits<Integer>::max();
  if (value <= kLower) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(value);
}

// The leading number of a string function's text, read through a
// zero-filled buffer of `units` units.
template <size_t kUnits, class Number>
Number LeadingNumber(ENode& node, uint32_t record, Number (*read)(char16_t const*)) {
  std::array<char16_t, kUnits> buffer{};
  if (node.CopyString(record, buffer.data(), static_cast<int32_t>(kUnits) - 1) == nullptr ||
      node.get_IsNull())
    return 0;
  return read(buffer.data());
}

}  // namespace

// ---- integers

ENode_Func_Int::ENode_Func_Int() {
  Preset();
}
ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> arg1) : ENode_Func(std::move(arg1)) {
  Preset();
}
ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func(std::move(arg1), std::move(arg2)) {
  Preset();
}
ENode_Func_Int::ENode_Func_Int(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2, smart_ptr<I_ENode> arg3)
    : ENode_Func(std::move(arg1), std::move(arg2), std::move(arg3)) {
  Preset();
}
ENode_Func_Int::ENode_Func_Int(smart_ptr<ArrayOfENodes> arguments) : ENode_Func(std::move(arguments)) {
  Preset();
}

void ENode_Func_Int::Preset() {
  mCategory = kFuncCat_Numeric;
  mResultType = kResult_INT;
  mStringKind = kStringKind_Fixed;
  mStringLength = kIntTextLength;
}

int32_t ENode_Func_Int::get_Long(uint32_t record) {
  return static_cast<int32_t>(get_LLong(record));
}

double ENode_Func_Int::get_Double(uint32_t record) {
  return static_cast<double>(get_LLong(record));
}

String ENode_Func_Int::get_String(uint32_t record, int32_t maxLength) {
  return NumberText(get_LLong(record), maxLength);
}

char16_t* ENode_Func_Int::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, -1);
  return CopyNumberText(*this, text, buffer, capacity);
}

I_ENode::ResultType ENode_Func_Int::CalcResultType() {
  mResultType = kResult_INT;
  return mResultType;
}

// ---- doubles

ENode_Func_Double::ENode_Func_Double() {
  mCategory = kFuncCat_Numeric;
  mResultType = kResult_DOUBLE;
  mStringKind = kStringKind_Fixed;
  mStringLength = kDoubleTextLength;
}

int32_t ENode_Func_Double::get_Long(uint32_t record) {
  return TruncateToward0<int32_t>(get_Double(record));
}

int64_t ENode_Func_Double::get_LLong(uint32_t record) {
  return TruncateToward0<int64_t>(get_Double(record));
}

String ENode_Func_Double::get_String(uint32_t record, int32_t maxLength) {
  return DoubleText(*this, get_Double(record), maxLength);
}

char16_t* ENode_Func_Double::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, -1);
  return CopyNumberText(*this, text, buffer, capacity);
}

I_ENode::ResultType ENode_Func_Double::CalcResultType() {
  mResultType = kResult_DOUBLE;
  return mResultType;
}

// ---- numbers of either kind

ENode_Func_Num::ENode_Func_Num(smart_ptr<I_ENode> arg1) : ENode_Func(std::move(arg1)) {
  mCategory = kFuncCat_Numeric;
  mStringKind = kStringKind_Fixed;
}

String ENode_Func_Num::get_String(uint32_t record, int32_t maxLength) {
  ResultType const type = get_ResultType();
  if (type == kResult_INT) {
    if (IsUnsigned64(*this)) return UnsignedText(static_cast<uint64_t>(get_LLong(record)), maxLength);
    return NumberText(get_LLong(record), maxLength);
  }
  if (type == kResult_MONEY) return AmountText(*this, record, maxLength);
  return DoubleText(*this, get_Double(record), maxLength);
}

char16_t* ENode_Func_Num::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, -1);
  return CopyNumberText(*this, text, buffer, capacity);
}

int32_t ENode_Func_Num::CalcStringLength(uint32_t record) {
  int32_t length = 0;
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i]) length += mArgs[i]->get_MaxStringLength(record);
  return length;
}

// ---- strings

ENode_Func_String::ENode_Func_String() {
  Preset();
}
ENode_Func_String::ENode_Func_String(smart_ptr<ArrayOfENodes> arguments) : ENode_Func(std::move(arguments)) {
  Preset();
}
ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> arg1) : ENode_Func(std::move(arg1)) {
  Preset();
}
ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func(std::move(arg1), std::move(arg2)) {
  Preset();
}
ENode_Func_String::ENode_Func_String(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2,
                                     smart_ptr<I_ENode> arg3)
    : ENode_Func(std::move(arg1), std::move(arg2), std::move(arg3)) {
  Preset();
}

ENode_Func_String::ENode_Func_String(ENode_Func_String const& other)
    : I_Unknown(other), ENode_Func(other), mFieldLocale(nullptr) {}

void ENode_Func_String::Preset() {
  mCategory = kFuncCat_String;
  mResultType = kResult_STRING;
}

int32_t ENode_Func_String::get_Long(uint32_t record) {
  return LeadingNumber<30>(*this, record, &u_utol);
}

int64_t ENode_Func_String::get_LLong(uint32_t record) {
  return LeadingNumber<50>(*this, record, &u_utoll);
}

double ENode_Func_String::get_Double(uint32_t record) {
  return LeadingNumber<50>(*this, record, &u_utof);
}

int32_t ENode_Func_String::CalcStringLength(uint32_t record) {
  return mArgCount != 0 && mArgs[0] ? mArgs[0]->get_MaxStringLength(record) : 0;
}

smart_ptr<I_ENode> ENode_Func_String::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  mFieldLocale = nullptr;
  bool found = false;
  for (uint16_t i = 0; i < mArgCount; ++i) {
    I_Field* const field = mArgs[i] ? mArgs[i]->get_Field() : nullptr;
    if (field == nullptr) continue;
    auto* localizable =
        static_cast<I_Localizable*>(field->QueryInterface(static_cast<uint32_t>(kIID_Localizable)));
    if (localizable == nullptr) continue;
    // Two localized fields (even one field twice) have no one locale.
    if (found) {
      mFieldLocale = nullptr;
      break;
    }
    found = true;
    mFieldLocale = localizable;
  }
  return nullptr;
}

// ---- operators

ENode_Func_Oper::ENode_Func_Oper(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func(std::move(arg1), std::move(arg2)) {
  mCategory = kFuncCat_Operators;
  mStringKind = kStringKind_Fixed;
  mStringLength = kDoubleTextLength;
}

String ENode_Func_Oper::get_String(uint32_t record, int32_t maxLength) {
  ResultType const type = get_ResultType();
  if (type == kResult_INT) {
    if (IsUnsigned64(*this)) return UnsignedText(static_cast<uint64_t>(get_LLong(record)), maxLength);
    return NumberText(get_LLong(record), maxLength);
  }
  if (type == kResult_MONEY) return AmountText(*this, record, maxLength);
  return DoubleText(*this, get_Double(record), maxLength);
}

I_ENode::ResultType PromoteReadingVariantsAsReals(ENode_Func const& node) {
  I_ENode::ResultType type = I_ENode::kResult_NULL;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (I_ENode const* arg = node.get_Arg(i)) {
      I_ENode::ResultType const own = arg->get_ResultType();
      type = PromoteResultType(type, own == I_ENode::kResult_VARIANT ? I_ENode::kResult_DOUBLE : own);
    }
  return type;
}

I_ENode::ResultType ENode_Func_Num::CalcResultType() {
  mResultType = PromoteReadingVariantsAsReals(*this);
  return mResultType;
}

I_ENode::ResultType ENode_Func_Oper::CalcResultType() {
  mResultType = PromoteReadingVariantsAsReals(*this);
  return mResultType;
}

namespace {

// A column of a fixed type or a literal: whether it reads as unsigned 64-bit
// is the same at every record. A VARIANT tells by the value it holds, a
// variable by the value assigned to it.
bool ReadsSettledType(I_ENode const& node) {
  if (node.get_IsIndirect()) return false;
  switch (node.get_NodeType()) {
    case kENode_IntConst:
    case kENode_DoubleConst:
      return node.get_Stability() == kStability_Constant;
    case kENode_Function:
      return false;
    default: {
      uint32_t const type = node.get_ValueType();
      return type != kTypeVariant && type != kTypeEmpty && dynamic_cast<ENode_Field const*>(&node);
    }
  }
}

}  // namespace

uint32_t ENode_Func_Oper::get_ValueType() const {
  if (get_ResultType() != kResult_INT) return mValueType;
  if (mTypeSettled) return mSettledValueType;
  uint32_t type = mValueType;
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && IsUnsigned64(*mArgs[i])) {
      type = kTypeULLong;
      break;
    }
  // Whether the arguments settle it is asked once until they change.
  if (!mSettlingAsked) {
    mSettlingAsked = true;
    bool settled = true;
    for (uint16_t i = 0; i < mArgCount && settled; ++i) settled = !mArgs[i] || ReadsSettledType(*mArgs[i]);
    mSettles = settled;
  }
  if (mSettles) {
    mSettledValueType = type;
    mTypeSettled = true;
  }
  return type;
}

void ENode_Func_Oper::ForgetSettledType() {
  mTypeSettled = false;
  mSettlingAsked = false;
}

smart_ptr<I_ENode> ENode_Func_Oper::Preprocess_alg(Environment* environment) {
  ForgetSettledType();
  smart_ptr<I_ENode> replacement = ENode_Func::Preprocess_alg(environment);
  ForgetSettledType();
  return replacement;
}

void ENode_Func_Oper::Reset() {
  ForgetSettledType();
  ENode_Func::Reset();
}

void ENode_Func_Oper::RemoveArg(I_ENode const* node) {
  ForgetSettledType();
  ENode_Func::RemoveArg(node);
}

void ENode_Func_Oper::RemoveArgAt(uint32_t position) {
  ForgetSettledType();
  ENode_Func::RemoveArgAt(position);
}

void ENode_Func_Oper::AddArgument(smart_ptr<I_ENode> node) {
  ForgetSettledType();
  ENode_Func::AddArgument(std::move(node));
}

void ENode_Func_Oper::put_Arg(uint32_t position, smart_ptr<I_ENode> node) {
  ForgetSettledType();
  ENode_Func::put_Arg(position, std::move(node));
}

char16_t* ENode_Func_Oper::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  String const text = get_String(record, -1);
  return CopyNumberText(*this, text, buffer, capacity);
}

ENode_Func::FlattenKey ENode_Func_Oper::get_FlattenKey() const {
  if (!get_IsAssociative()) return {};
  return {kFlatten_Operator, get_OperCode()};
}

smart_ptr<I_ENode> ENode_Func_Oper::Simplify() {
  ForgetSettledType();
  FlattenArgs();
  for (uint16_t i = 0; i < mArgCount; ++i) {
    if (!mArgs[i] || mArgs[i]->get_Stability() == kStability_Constant) continue;
    if (smart_ptr<I_ENode> folded = mArgs[i]->Simplify()) mArgs[i] = std::move(folded);
  }
  if (get_Stability() != kStability_Constant) {
    if (get_IsAssociative()) MergeConstArgs();
    ForgetSettledType();
    return nullptr;
  }
  smart_ptr<I_ENode> constant;
  switch (get_ResultType()) {
    case kResult_DOUBLE:
      constant = new ENode_Double(get_Double(0));
      break;
    case kResult_MONEY:
      // An amount beyond the range is left to the evaluation, which refuses it.
      try {
        constant = ENode_Money::OfAmount(AmountOf(*this, 0)).get();
      } catch (zsql::xDataSQLError const&) {
        return nullptr;
      }
      break;
    case kResult_STRING:
      constant = new ENode_Str(get_String(0, -1));
      break;
    case kResult_NULL:
    case kResult_INT:
      constant = IntegerConstant();
      break;
    default:
      // Dates, times, pointers, arrays: a plain integer would lose the type.
      return nullptr;
  }
  if (mIsNull) constant->SetNull();
  return constant;
}

}  // namespace tqr
