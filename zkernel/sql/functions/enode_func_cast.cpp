#include "zkernel/sql/functions/enode_func_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/functions/strings/char_buffer.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/numeric/numeric_parse.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

// The characters of a money value's text at most.
constexpr int32_t kMoneyTextLength = 21;
// The characters of a 64-bit number's text at most, its sign among them.
constexpr int32_t kIntegerTextLength = 20;
// The characters of a real's shortest text at most (-2.2250738585072014e-308).
constexpr int32_t kRealTextLength = 24;

}  // namespace

ENode_Func_Cast::ENode_Func_Cast(smart_ptr<I_ENode> expression, smart_ptr<I_ENode> targetType)
    : ENode_Func(std::move(expression), std::move(targetType)) {
  Describe("CAST", 0, 2, 2, u"Expr, TargetType", u"Executes type cast of Expr result into TargetType.");
}

ENode_Func_Cast::ENode_Func_Cast(ENode_Func_Cast const& other) : I_Unknown(other), ENode_Func(other) {}

smart_ptr<I_Node> ENode_Func_Cast::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Cast(*this));
}

// ---- the target

uint32_t ENode_Func_Cast::TargetCode(ENode_TypeDef const& target) {
  return target.mArrayItemsCount != 0 ? kTypeArray : target.mDataType;
}

bool ENode_Func_Cast::IsCastable(uint32_t code) {
  switch (code) {
    case kTypeEmpty:
    case kTypeEnum:
    case kTypeFixedBinary:
    case kTypeVarBinary:
    case kTypeBLOB:
    case kTypePicture:
    case kTypeSound:
    case kTypeMovie:
    case kTypeRecID:
    case kTypeOID:
    case kTypeObjectPtr:
    case kTypeObjectsPtr:
    case kTypeEnum8:
    case kTypeEnum16:
    case kTypeSerial32:
    case kTypeSerial64:
    case kTypeVariant:
    case kTypeArray:
    case kTypeJSON:
    case kTypeJSONB:
    case kTypeCompound:
    case kTypeUserDefined:
    case kTypeUserDefined + 1:
      return false;
    default:
      return true;
  }
}

I_ENode::ResultType ENode_Func_Cast::ResultTypeOf(uint32_t code) {
  switch (code) {
    // Every integer type is an integer, as its column is: without a result
    // type of its own the cast would be read as a 32-bit integer, 1e300 as -1
    // and 5000000000 as 705032704.
    case kTypeBoolean:
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeUMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
      return kResult_INT;
    // A decimal is a real, as its column is: without a result type of its
    // own the cast would be read as an integer, 1.5 as 1 and 1e300 as -1.
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDecimal:
      return kResult_DOUBLE;
    case kTypeDate:
      return kResult_DATE;
    case kTypeTime:
      return kResult_TIME;
    case kTypeDateTime:
    case kTypeTimeStamp:
      return kResult_DATETIME;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
      return kResult_STRING;
    case kTypeMoney:
      return kResult_MONEY;
    default:
      return kResult_NULL;
  }
}

bool ENode_Func_Cast::IsNumberTarget(uint32_t code) {
  switch (code) {
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeTimeStamp:
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
      return false;
    default:
      return IsCastable(code);
  }
}

I_ENode::ResultType ENode_Func_Cast::CalcResultType() {
  mResultType = mTargetType ? ResultTypeOf(TargetCode(*mTargetType)) : kResult_NULL;
  return mResultType;
}

smart_ptr<I_ENode> ENode_Func_Cast::Preprocess_alg(Environment* environment) {
  ENode_Func::Preprocess_alg(environment);
  auto* target = dynamic_cast<ENode_TypeDef*>(get_Arg(2));
  // Only built by hand: the SQL text always gives a type here.
  if (target == nullptr) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, mName, "2");
  mTargetType = smart_ptr<ENode_TypeDef>(target);
  uint32_t const code = TargetCode(*target);
  if (!IsCastable(code)) {
    String text(u"Cast to ");
    text += Type2String(code);
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text);
  }
  // A binary column's bytes, or a bound value's or a variable's, spell no
  // number, as their assignment to a number column says: every one of them
  // would be cast to 0.
  bool const bytes = get_Arg(1) && HoldsBytesWithoutNumber(*get_Arg(1));
  if (IsNumberTarget(code) && bytes) throw zsql::xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  mBytesAsText = bytes && ResultTypeOf(code) == kResult_STRING;
  CalcResultType();
  mFormatDatabase = environment ? environment->get_Database() : nullptr;
  if (mFormatDatabase == nullptr) mFormatDatabase = GetCurrentDb();
  // The unsigned target keeps the bits of its 64-bit number as they are.
  if (code == kTypeULLong) mValueType = kTypeULLong;
  // A FLOAT target's number is a float's, whose text is its own shortest
  // (0.1), not its double's (0.10000000149011612).
  mFloat = code == kTypeFloat;
  if (mFloat) mValueType = kTypeFloat;
  mMoneyTarget = code == kTypeMoney;
  // DECIMAL(5,2) holds three digits before its point, as a column of it
  // would; a scale beyond the precision names no such count.
  mDecimalLimit = 0;
  if (code == kTypeDecimal && target->mPrecision != 0 && target->mScale <= target->mPrecision)
    mDecimalLimit = std::pow(10.0, target->mPrecision - target->mScale);
  mRealTarget = code == kTypeDouble || (code == kTypeDecimal && mDecimalLimit == 0);
  mNarrow = true;
  switch (code) {
    case kTypeByte:
      mHighest = UINT8_MAX;
      break;
    case kTypeShort:
      mLowest = INT16_MIN;
      mHighest = INT16_MAX;
      break;
    case kTypeUShort:
      mHighest = UINT16_MAX;
      break;
    case kTypeMedium:
    case kTypeLong:
      mLowest = INT32_MIN;
      mHighest = INT32_MAX;
      break;
    case kTypeUMedium:
    case kTypeULong:
      mHighest = UINT32_MAX;
      break;
    default:
      mNarrow = false;
      break;
  }
  return nullptr;
}

int64_t ENode_Func_Cast::InRange(I_ENode& expression, uint32_t record) {
  int64_t const number = expression.get_LLong(record);
  mIsNull = expression.get_IsNull();
  if (mIsNull) return 0;
  bool const inRange =
      number < 0 && !IsUnsigned64(expression) ? number >= mLowest : static_cast<uint64_t>(number) <= mHighest;
  if (!inRange) throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return number;
}

bool ENode_Func_Cast::ReadsAsWholeNumber(I_ENode const& expression) const {
  if (get_ResultType() != kResult_INT) return false;
  return expression.get_ResultType() != kResult_INT || IsUnsigned64(*this) != IsUnsigned64(expression);
}

bool ENode_Func_Cast::ReadsAsOwnReal(I_ENode const& expression) const {
  return mFloat || (mRealTarget && expression.get_ResultType() != kResult_DOUBLE);
}

String ENode_Func_Cast::WholeNumberText(uint32_t record, int32_t maxLength) {
  int64_t const number = get_LLong(record);
  if (mIsNull) return String();
  String text;
  if (IsUnsigned64(*this))
    text.setULLong(static_cast<uint64_t>(number));
  else
    text.setLLong(number);
  return FirstUnitsOf(std::u16string_view(text.c_str(), text.length()), maxLength);
}

void ENode_Func_Cast::CheckDecimalDigits(double number) const {
  if (mDecimalLimit > 0 && std::fabs(number) >= mDecimalLimit)
    throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

void ENode_Func_Cast::CheckDecimalInteger(I_ENode const& expression, int64_t number) const {
  CheckDecimalDigits(IsUnsigned64(expression) ? static_cast<double>(static_cast<uint64_t>(number))
                                              : static_cast<double>(number));
}

String ENode_Func_Cast::DecimalText(uint32_t record, int32_t maxLength) {
  I_ENode* const expression = get_Arg(1);
  String text;
  if (expression->get_ResultType() == kResult_INT) {
    int64_t const number = get_LLong(record);
    if (mIsNull) return String();
    if (IsUnsigned64(*expression))
      text.setULLong(static_cast<uint64_t>(number));
    else
      text.setLLong(number);
  } else {
    double const real = get_Double(record);
    if (mIsNull) return String();
    text = ShortestNumberText(real, false);
  }
  return FirstUnitsOf(std::u16string_view(text.c_str(), text.length()), maxLength);
}

String ENode_Func_Cast::MoneyText(uint32_t record, int32_t maxLength) {
  int64_t const amount = get_Amount(record);
  if (mIsNull) return String();
  if (!mMoney) mMoney = smart_ptr<I_Value>(internal::CreateValue(kTypeMoney, internal::kValueNullable));
  if (!mMoney) return String();
  PutAmount(*mMoney, amount);
  String const text = mMoney->get_String();
  return FirstUnitsOf(std::u16string_view(text.c_str(), text.length()), maxLength);
}

String ENode_Func_Cast::RealText(uint32_t record, int32_t maxLength) {
  double const real = get_Double(record);
  if (mIsNull) return String();
  String const text = ShortestNumberText(real, mFloat);
  return FirstUnitsOf(std::u16string_view(text.c_str(), text.length()), maxLength);
}

// ---- evaluation: the expression's own

bool ENode_Func_Cast::SpellsHexNumber(I_ENode& expression) {
  if (dynamic_cast<ENode_HexStr*>(&expression)) return true;
  auto* query = dynamic_cast<zsql::ENode_QExpr*>(&expression);
  return query && query->get_SpellsLiteral();
}

I_Value* ENode_Func_Cast::Converted(uint32_t record) {
  I_ENode* const expression = get_Arg(1);
  if (!mTargetType || expression == nullptr) return nullptr;
  uint32_t code = TargetCode(*mTargetType);
  if (code == kTypeTimeStamp) code = kTypeDateTime;
  // A real or a text becomes an amount of the money value's own: its whole
  // number rounded as the value rounds it (2.5 gives 3), a text beyond the
  // range refused, where the real or text passed through would be cut or
  // kept at the range's end.
  bool const amount = code == kTypeMoney && expression->get_ResultType() != kResult_INT;
  // A truth value is the 1 or 0 a BOOLEAN column stores (a real 0.5 gives
  // 1), from an integer too, which would otherwise pass as it is.
  bool const truth = code == kTypeBoolean;
  if (code != kTypeDate && code != kTypeTime && code != kTypeDateTime && !amount && !truth) return nullptr;
  if (!truth && expression->get_ResultType() == get_ResultType()) return nullptr;
  if (!mConverted) {
    mConverted = smart_ptr<I_Value>(internal::CreateValue(code, internal::kValueNullable, mFormatDatabase));
    if (!mConverted) return nullptr;
  }
  mConverted->put_IsNull(false);
  if (amount && SpellsHexNumber(*expression)) {
    // A hexadecimal literal is the whole number it spells, as it is stored
    // into a MONEY column, not a text of its bytes.
    int64_t const spelled = AmountOf(*expression, record);
    if (!expression->get_IsNull()) PutAmount(*mConverted, spelled);
  } else {
    EvaluateNodeIntoValue(*expression, *mConverted, record);
  }
  mIsNull = expression->get_IsNull();
  if (mIsNull) mConverted->put_IsNull(true);
  return mConverted.get();
}

int64_t ENode_Func_Cast::PackedOf(I_Value const& converted) const {
  // A date or a time travels in the low half, as the date-time encoding's
  // halves: a date's word keeps its sign, as a date field's does, so that a
  // year before the first compares below the later ones; a time's is unsigned.
  uint32_t const code = TargetCode(*mTargetType);
  if (code == kTypeDate) return converted.get_Long();
  return code == kTypeTime ? static_cast<int64_t>(static_cast<uint32_t>(converted.get_Long()))
                           : converted.get_LLong();
}

int64_t ENode_Func_Cast::UnsignedTextNumber(I_ENode& expression, uint32_t record) {
  // The text is read once, so that a query in it runs once.
  String text = expression.get_String(record, -1);
  mIsNull = expression.get_IsNull();
  if (mIsNull) return 0;
  // A text's integer reading is signed and stops at 2^63 - 1: the unsigned
  // target reads the number it spells above that, up to 2^64 - 1, as a
  // ULLONG column stores it.
  uint64_t const number = u_ustoull(text.c_str());
  smart_ptr<ENode_Str> const node(new ENode_Str(std::move(text)));
  int64_t const signedReading = node->get_LLong(0);
  return signedReading == INT64_MAX ? static_cast<int64_t>(number) : signedReading;
}

template <class Number, class Read>
Number ENode_Func_Cast::NumberOfBytesText(uint32_t record, Read read) {
  String text = get_String(record, -1);
  if (mIsNull) return Number{0};
  smart_ptr<ENode_Str> const node(new ENode_Str(std::move(text)));
  return read(*node);
}

int64_t ENode_Func_Cast::RealAsInteger(uint32_t record) {
  // A real's integer reading is the real cut toward 0, not its argument's:
  // the text '2.5e3' read as an integer is 2, the DOUBLE cast of it 2500.
  double const real = get_Double(record);
  return mIsNull ? 0 : numparse::SaturateToInt64(real);
}

int32_t ENode_Func_Cast::get_Long(uint32_t record) {
  if (mBytesAsText)
    return NumberOfBytesText<int32_t>(record, [](ENode_Str& text) { return text.get_Long(0); });
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(int32_t{0});
  if (I_Value* converted = Converted(record)) {
    if (mIsNull) return 0;
    // An amount's get_Long is its raw count of ten-thousandths.
    return converted->get_Category() == VALUE_CATEGORY::Money ? static_cast<int32_t>(converted->get_LLong())
                                                              : converted->get_Long();
  }
  if (ReadsAsCutReal(*this) || mFloat) {
    int64_t const whole = RealAsInteger(record);
    return mIsNull ? 0 : static_cast<int32_t>(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX));
  }
  // The number's own 64 bits are checked: its 32-bit reading has lost them.
  if (mNarrow) return static_cast<int32_t>(InRange(*expression, record));
  if (mDecimalLimit > 0) return static_cast<int32_t>(get_LLong(record));
  int32_t const value = expression->get_Long(record);
  mIsNull = expression->get_IsNull();
  return value;
}

int64_t ENode_Func_Cast::get_LLong(uint32_t record) {
  if (mBytesAsText)
    return NumberOfBytesText<int64_t>(record, [](ENode_Str& text) { return text.get_LLong(0); });
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(int64_t{0});
  if (I_Value* converted = Converted(record)) return mIsNull ? 0 : PackedOf(*converted);
  // A real's own integer reading stops at 2^63 - 1: 1.5e19 fits the
  // unsigned target as it is, and a real below 0 reads as its lowest value, 0.
  if (mTargetType && TargetCode(*mTargetType) == kTypeULLong && ReadsAsCutReal(*expression)) {
    double const real = expression->get_Double(record);
    mIsNull = expression->get_IsNull();
    return mIsNull ? 0 : static_cast<int64_t>(numparse::SaturateToUInt64(real));
  }
  // A FLOAT's integer reading is the float's, also of an integer it rounds:
  // CAST(16777217 AS FLOAT) holds 16777216.
  if (ReadsAsCutReal(*this) || mFloat) return RealAsInteger(record);
  if (mNarrow) return InRange(*expression, record);
  if (IsUnsigned64(*this) && expression->get_ResultType() == kResult_STRING && !SpellsHexNumber(*expression))
    return UnsignedTextNumber(*expression, record);
  int64_t const value = expression->get_LLong(record);
  mIsNull = expression->get_IsNull();
  if (!mIsNull && mDecimalLimit > 0) CheckDecimalInteger(*expression, value);
  // The 64 bits pass as they are: a signed number cast to ULLONG reads as
  // its two's complement, and an unsigned one above 2^63 - 1 cast to LLONG
  // as a negative number.
  return value;
}

double ENode_Func_Cast::get_Double(uint32_t record) {
  if (mBytesAsText)
    return NumberOfBytesText<double>(record, [](ENode_Str& text) { return text.get_Double(0); });
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(0.0);
  if (I_Value* converted = Converted(record)) {
    if (mIsNull) return 0.0;
    // A date or a time reads as the number its integer getters give, as a
    // column of the type does, not as the leading digits of the text it came from.
    return converted->get_Category() == VALUE_CATEGORY::Money ? converted->get_Double()
                                                              : static_cast<double>(PackedOf(*converted));
  }
  // Every narrow target's number is exact as a real.
  if (mNarrow) return static_cast<double>(InRange(*expression, record));
  // The integer the cast gives, not the real it was cut from: CAST(1.5 AS
  // LONG) + 0.5 is 1.5; and of an integer of the other signedness, the
  // number its 64 bits stand for in the target's: CAST(-1 AS ULLONG) + 0.5
  // is 2^64 - 0.5.
  if (ReadsAsWholeNumber(*expression)) {
    int64_t const number = get_LLong(record);
    if (mIsNull) return 0.0;
    return IsUnsigned64(*this) ? static_cast<double>(static_cast<uint64_t>(number))
                               : static_cast<double>(number);
  }
  double const value = expression->get_Double(record);
  mIsNull = expression->get_IsNull();
  if (mIsNull) return value;
  if (mFloat) {
    // The float nearest the number, as a FLOAT column stores it: a number
    // beyond the floats refused, a text's infinity.
    if (expression->get_ResultType() != kResult_STRING) zsql::CheckFitsFloat(value);
    return static_cast<float>(value);
  }
  CheckDecimalDigits(value);
  return value;
}

int64_t ENode_Func_Cast::get_Amount(uint32_t record) {
  if (mBytesAsText)
    return NumberOfBytesText<int64_t>(record, [](ENode_Str& text) { return AmountOf(text, 0); });
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(int64_t{0});
  if (I_Value* converted = Converted(record)) {
    if (mIsNull) return 0;
    if (converted->get_Category() == VALUE_CATEGORY::Money) return AmountInValue(*converted);
  }
  // An amount or a whole number stays what it is.
  int64_t const amount = AmountOf(*expression, record);
  mIsNull = expression->get_IsNull();
  if (mIsNull) return 0;
  CheckDecimalDigits(RealOfWideAmount(amount));
  return amount;
}

char16_t* ENode_Func_Cast::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null<char16_t*>(nullptr);
  if (mMoneyTarget) {
    String const text = MoneyText(record, -1);
    return mIsNull ? nullptr
                   : CopyUnitsTo(std::u16string_view(text.c_str(), text.length()), buffer, capacity);
  }
  if (I_Value* converted = Converted(record)) {
    if (mIsNull) return nullptr;
    String const text = converted->get_String();
    return CopyUnitsTo(std::u16string_view(text.c_str(), text.length()), buffer, capacity);
  }
  if (ReadsAsWholeNumber(*expression)) {
    String const text = WholeNumberText(record, -1);
    return mIsNull ? nullptr
                   : CopyUnitsTo(std::u16string_view(text.c_str(), text.length()), buffer, capacity);
  }
  if (mDecimalLimit > 0 || ReadsAsOwnReal(*expression)) {
    String const text = mDecimalLimit > 0 ? DecimalText(record, -1) : RealText(record, -1);
    return mIsNull ? nullptr
                   : CopyUnitsTo(std::u16string_view(text.c_str(), text.length()), buffer, capacity);
  }
  // The text is the expression's, once its number is known to fit.
  if (mNarrow) {
    InRange(*expression, record);
    if (mIsNull) return nullptr;
  }
  char16_t* const end = expression->CopyString(record, buffer, capacity);
  mIsNull = expression->get_IsNull();
  return end;
}

String ENode_Func_Cast::get_String(uint32_t record, int32_t maxLength) {
  I_ENode* const expression = get_Arg(1);
  if (expression == nullptr) return Null(String());
  if (mMoneyTarget) return MoneyText(record, maxLength);
  if (I_Value* converted = Converted(record)) {
    if (mIsNull) return String();
    String const text = converted->get_String();
    return FirstUnitsOf(std::u16string_view(text.c_str(), text.length()), maxLength);
  }
  if (ReadsAsWholeNumber(*expression)) return WholeNumberText(record, maxLength);
  if (mDecimalLimit > 0) return DecimalText(record, maxLength);
  if (ReadsAsOwnReal(*expression)) return RealText(record, maxLength);
  if (mNarrow) {
    InRange(*expression, record);
    if (mIsNull) return String();
  }
  String text = expression->get_String(record, maxLength);
  mIsNull = expression->get_IsNull();
  return mIsNull ? String() : text;
}

uint32_t ENode_Func_Cast::get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) {
  if (mValueType == kTypeFloat) return kTypeFloat;
  return ENode_Func::get_StorageValueType(length, properties);
}

void ENode_Func_Cast::InitStringKind() {
  if (!mTargetType) return;
  uint32_t const code = TargetCode(*mTargetType);
  bool const text = code == kTypeString || code == kTypeVarChar || code == kTypeText;
  mStringKind = text ? kStringKind_Variable : kStringKind_Fixed;
}

int32_t ENode_Func_Cast::CalcStringLength(uint32_t record) {
  I_ENode* const expression = get_Arg(1);
  if (!expression) return 0;
  // The amount's text, as long as a money value's, not the literal's bytes.
  if (mMoneyTarget) return std::max(expression->get_MaxStringLength(record), kMoneyTextLength);
  if (ReadsAsWholeNumber(*expression))
    return std::max(expression->get_MaxStringLength(record), kIntegerTextLength);
  if (ReadsAsOwnReal(*expression)) return std::max(expression->get_MaxStringLength(record), kRealTextLength);
  return expression->get_MaxStringLength(record);
}

}  // namespace tqr
