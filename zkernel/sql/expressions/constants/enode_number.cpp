#include "zkernel/sql/expressions/constants/enode_number.h"

#include <cmath>
#include <limits>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

// Doubles outside the target's range stop at its limit and NaN reads as 0:
// a cast would be undefined for them.
template <class T>
T TruncateDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

String NumberLine(char const* name, String const& number) {
  String line(name);
  line += "( ";
  line += number;
  line += " )";
  return line;
}

smart_ptr<I_Value> NullableValue(uint32_t type) {
  return smart_ptr<I_Value>(internal::CreateValue(type, internal::kValueNullable));
}

}  // namespace

// ---- Signed integers

ENode_Int::ENode_Int(int64_t value) : ENode_Const(kENode_IntConst), mValue(value) {
  mResultType = kResult_INT;
  mValueType = kTypeLLong;
  mStringKind = kStringKind_Fixed;
}

void ENode_Int::InitStringKind() {
  mStringKind = kStringKind_Fixed;
}

String const& ENode_Int::Text() {
  if (mStringLength == 0) {
    mText.setLLong(mValue);
    mStringLength = mText.length();
  }
  return mText;
}

int32_t ENode_Int::get_Long(uint32_t) {
  return static_cast<int32_t>(static_cast<uint32_t>(Read()));
}

int64_t ENode_Int::get_LLong(uint32_t) {
  return Read();
}

double ENode_Int::get_Double(uint32_t) {
  return static_cast<double>(Read());
}

int32_t ENode_Int::CalcStringLength(uint32_t) {
  return Text().length();
}

char16_t* ENode_Int::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String text = Text();
  Read();
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_Int::get_String(uint32_t, int32_t maxLength) {
  String text = FirstUnits(Text(), maxLength);
  Read();
  return text;
}

void ENode_Int::put_LLong(int64_t value) {
  mValue = value;
  mIsNull = false;
  mStringLength = 0;
}

void ENode_Int::Assign(smart_ptr<I_ENode> node) {
  if (node) {
    mValue = node->get_LLong(0);
    mIsNull = node->get_IsNull();
  } else {
    mIsNull = true;
  }
  mStringLength = 0;
}

smart_ptr<I_Value> ENode_Int::get_Value() {
  smart_ptr<I_Value> value = NullableValue(mValueType);
  value->put_LLong(mValue);
  value->put_IsNull(mIsNull);
  return value;
}

void ENode_Int::PrintSelf(I_OStream& stream) {
  String number;
  number.setLLong(mValue);
  PrintNodeText(stream, NumberLine(PrintName(), number));
}

int64_t ENode_Error_Int::Read() {
  const int64_t value = mValue;
  mValue = 0;
  mStringLength = 0;
  return value;
}

// ---- Unsigned integers

ENode_UInt::ENode_UInt(uint64_t value) : ENode_Const(kENode_IntConst), mValue(value) {
  mResultType = kResult_INT;
  mValueType = kTypeULLong;
  mStringKind = kStringKind_Fixed;
}

void ENode_UInt::InitStringKind() {
  mStringKind = kStringKind_Fixed;
}

String const& ENode_UInt::Text() {
  if (mStringLength == 0) {
    mText.setULLong(mValue);
    mStringLength = mText.length();
  }
  return mText;
}

int32_t ENode_UInt::get_Long(uint32_t) {
  return static_cast<int32_t>(static_cast<uint32_t>(mValue));
}

int64_t ENode_UInt::get_LLong(uint32_t) {
  return static_cast<int64_t>(mValue);
}

double ENode_UInt::get_Double(uint32_t) {
  return static_cast<double>(mValue);
}

int32_t ENode_UInt::CalcStringLength(uint32_t) {
  return Text().length();
}

char16_t* ENode_UInt::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String const& text = Text();
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_UInt::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(Text(), maxLength);
}

void ENode_UInt::put_LLong(int64_t value) {
  mValue = static_cast<uint64_t>(value);
  mIsNull = false;
  mStringLength = 0;
}

void ENode_UInt::Assign(smart_ptr<I_ENode> node) {
  if (node) {
    mValue = static_cast<uint64_t>(node->get_LLong(0));
    mIsNull = node->get_IsNull();
  } else {
    mIsNull = true;
  }
  mStringLength = 0;
}

smart_ptr<I_Value> ENode_UInt::get_Value() {
  smart_ptr<I_Value> value = NullableValue(mValueType);
  value->put_LLong(static_cast<int64_t>(mValue));
  value->put_IsNull(mIsNull);
  return value;
}

void ENode_UInt::PrintSelf(I_OStream& stream) {
  String number;
  number.setULLong(mValue);
  PrintNodeText(stream, NumberLine(PrintName(), number));
}

// ---- Doubles and money

ENode_Double::ENode_Double(double value) : ENode_Const(kENode_DoubleConst), mValue(value) {
  mResultType = kResult_DOUBLE;
  mValueType = kTypeDouble;
  mStringKind = kStringKind_Fixed;
}

void ENode_Double::InitStringKind() {
  mStringKind = kStringKind_Fixed;
}

String const& ENode_Double::Text() {
  if (mStringLength == 0) {
    // Every digit, as a real column reads: "%g" kept six.
    mText = ShortestNumberText(mValue, mValueType == kTypeFloat);
    mStringLength = mText.length();
  }
  return mText;
}

int32_t ENode_Double::get_Long(uint32_t) {
  return TruncateDouble<int32_t>(mValue);
}

int64_t ENode_Double::get_LLong(uint32_t) {
  return TruncateDouble<int64_t>(mValue);
}

double ENode_Double::get_Double(uint32_t) {
  return mValue;
}

int32_t ENode_Double::CalcStringLength(uint32_t) {
  return Text().length();
}

char16_t* ENode_Double::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  String const& text = Text();
  return CopyUnits(text.c_str(), text.length(), buffer, capacity);
}

String ENode_Double::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(Text(), maxLength);
}

void ENode_Double::put_Double(double value) {
  mValue = value;
  mIsNull = false;
  mStringLength = 0;
  mLiteral = String();
}

void ENode_Double::Assign(smart_ptr<I_ENode> node) {
  if (node) {
    mValue = node->get_Double(0);
    mIsNull = node->get_IsNull();
  } else {
    mIsNull = true;
  }
  mStringLength = 0;
  mLiteral = String();
}

smart_ptr<I_Value> ENode_Double::get_Value() {
  smart_ptr<I_Value> value = NullableValue(mValueType == kTypeMoney ? kTypeMoney : kTypeDouble);
  value->put_Double(mValue);
  value->put_IsNull(mIsNull);
  return value;
}

void ENode_Double::PrintSelf(I_OStream& stream) {
  String number;
  number.setDouble(mValue);
  PrintNodeText(stream, NumberLine(mValueType == kTypeMoney ? "ENode_Money" : "ENode_Double", number));
}

ENode_Money::ENode_Money(Amount amount) : ENode_Double(0.0) {
  mResultType = kResult_MONEY;
  mValueType = kTypeMoney;
  SetAmount(amount.mTenThousandths);
}

ENode_Money::ENode_Money(double value) : ENode_Money(Amount{AmountOfDouble(value)}) {}

smart_ptr<ENode_Money> ENode_Money::OfAmount(int64_t amount) {
  return smart_ptr<ENode_Money>(new ENode_Money(Amount{amount}));
}

smart_ptr<ENode_Money> ENode_Money::OfText(std::string const& text) {
  Value_money money;
  try {
    money.put_String(text.c_str(), nullptr);
  } catch (xValueError const&) {
    // The money value refuses nothing but an amount out of its range.
    throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
  return OfAmount(AmountInValue(money));
}

void ENode_Money::SetAmount(int64_t amount) {
  mAmount = amount;
  Value_money money;
  PutAmount(money, amount);
  mValue = money.get_Double();
  mText = money.get_String(-1);
  mStringLength = mText.length();
}

int32_t ENode_Money::CalcStringLength(uint32_t) {
  return mText.length();
}

char16_t* ENode_Money::CopyString(uint32_t, char16_t* buffer, int32_t capacity) {
  return CopyUnits(mText.c_str(), mText.length(), buffer, capacity);
}

String ENode_Money::get_String(uint32_t, int32_t maxLength) {
  return FirstUnits(mText, maxLength);
}

int64_t ENode_Money::get_Amount(uint32_t) {
  return mIsNull ? 0 : mAmount;
}

int32_t ENode_Money::get_Long(uint32_t record) {
  return TruncateDouble<int32_t>(static_cast<double>(get_LLong(record)));
}

int64_t ENode_Money::get_LLong(uint32_t) {
  return mIsNull ? 0 : RoundedAmount(mAmount);
}

void ENode_Money::put_Double(double value) {
  SetAmount(AmountOfDouble(value));
  mIsNull = false;
}

void ENode_Money::Assign(smart_ptr<I_ENode> node) {
  if (!node) {
    mIsNull = true;
    return;
  }
  int64_t const amount = AmountOf(*node, 0);
  mIsNull = node->get_IsNull();
  SetAmount(mIsNull ? 0 : amount);
}

smart_ptr<I_Value> ENode_Money::get_Value() {
  smart_ptr<I_Value> value = NullableValue(kTypeMoney);
  PutAmount(*value, mAmount);
  value->put_IsNull(mIsNull);
  return value;
}

namespace {

template <class Value>
I_Value* NewPooledValue() {
  return new Pooled<Value>();
}

}  // namespace

smart_ptr<I_Value> MakePlainIntegerValue(uint32_t type, int64_t bits) {
  struct Kind {
    uint32_t type;
    I_Value* (*make)();
  };
  static constexpr Kind kKinds[] = {
      {kTypeByte, &NewPooledValue<Value_byte_null>},     {kTypeShort, &NewPooledValue<Value_short_null>},
      {kTypeUShort, &NewPooledValue<Value_ushort_null>}, {kTypeLong, &NewPooledValue<Value_long_null>},
      {kTypeULong, &NewPooledValue<Value_ulong_null>},   {kTypeLLong, &NewPooledValue<Value_llong_null>},
      {kTypeULLong, &NewPooledValue<Value_ullong_null>},
  };
  for (Kind const& kind : kKinds) {
    if (kind.type != type) continue;
    smart_ptr<I_Value> value(kind.make());
    value->put_LLong(bits);
    return value;
  }
  return nullptr;
}

}  // namespace tqr
