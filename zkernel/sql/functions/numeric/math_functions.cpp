#include "zkernel/sql/functions/numeric/math_functions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/numeric/arithmetic.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/numeric/numeric_parse.h"

namespace tqr {

namespace {

constexpr uint32_t kVariantType = 38;

template <class T>
T Read(I_ENode& argument, uint32_t record) {
  if constexpr (std::is_same_v<T, int32_t>) return argument.get_Long(record);
  if constexpr (std::is_same_v<T, int64_t>) return argument.get_LLong(record);
  if constexpr (std::is_same_v<T, double>) return argument.get_Double(record);
}

// The first argument in the form T, or false with the null mark for NULL.
template <class T>
bool ReadFirst(ENode_Func const& node, uint32_t record, T& value) {
  I_ENode* const argument = node.get_Arg(1);
  if (argument == nullptr) return false;
  value = Read<T>(*argument, record);
  return !argument->get_IsNull();
}

template <class T>
T Absolute(T value) {
  if constexpr (std::is_integral_v<T>) {
    // Two's complement: the smallest value is its own magnitude.
    using U = std::make_unsigned_t<T>;
    return value < 0 ? static_cast<T>(U{0} - static_cast<U>(value)) : value;
  } else {
    return std::fabs(value);
  }
}

template <class T>
T Squared(T value) {
  if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(value) * static_cast<U>(value));
  } else {
    return value * value;
  }
}

double LnOf2() {
  static double const divisor = std::log(2.0);
  return divisor;
}

// ---- the one-argument double functions

bool Sqrt(double x, double& r) {
  if (x < 0) return false;
  r = std::sqrt(x);
  return true;
}
bool Exp(double x, double& r) {
  r = std::exp(x);
  return true;
}
bool Ln(double x, double& r) {
  if (x <= 0) return false;
  r = std::log(x);
  return true;
}
bool Log2(double x, double& r) {
  if (x <= 0) return false;
  r = std::log(x) / LnOf2();
  return true;
}
bool Log10(double x, double& r) {
  if (x <= 0) return false;
  r = std::log10(x);
  return true;
}
bool Radians(double x, double& r) {
  r = x / 180 * 3.141592653589793;
  return true;
}
bool Sin(double x, double& r) {
  r = std::sin(x);
  return true;
}
bool Cos(double x, double& r) {
  r = std::cos(x);
  return true;
}
bool Tan(double x, double& r) {
  r = std::tan(x);
  return true;
}
bool ASin(double x, double& r) {
  if (x < -1 || x > 1) return false;
  r = std::asin(x);
  return true;
}
bool ACos(double x, double& r) {
  if (x < -1 || x > 1) return false;
  r = std::acos(x);
  return true;
}
bool ATan(double x, double& r) {
  r = std::atan(x);
  return true;
}
bool Sinh(double x, double& r) {
  r = std::sinh(x);
  return true;
}
bool Cosh(double x, double& r) {
  r = std::cosh(x);
  return true;
}
bool Tanh(double x, double& r) {
  r = std::tanh(x);
  return true;
}

constexpr MathFunctionKind kSqrt{"Sqrt", kFuncCat_Numeric, u"Returns the non-negative square root of X.",
                                 &Sqrt};
constexpr MathFunctionKind kExp{
    "Exp", kFuncCat_Numeric,
    u"Returns the value e (the base of natural algorithm), raised to the power of X.", &Exp};
constexpr MathFunctionKind kLn{"Ln", kFuncCat_Numeric, u"Returns the natural logarithm of X.", &Ln};
constexpr MathFunctionKind kLog2{"Log2", kFuncCat_Numeric, u"Returns the base-2 logarithm of X.", &Log2};
constexpr MathFunctionKind kLog10{"Log10", kFuncCat_Numeric, u"Returns the base-10 logarithm of X.", &Log10};
constexpr MathFunctionKind kRadians{"Radians", kFuncCat_Numeric, u"Return radians from X.", &Radians};
constexpr MathFunctionKind kSin{"Sin", kFuncCat_Trigonometry,
                                u"Returns the sine of X, where X is given in radians.", &Sin};
constexpr MathFunctionKind kCos{"Cos", kFuncCat_Trigonometry,
                                u"Returns the cosine of X, where X is given in radians.", &Cos};
constexpr MathFunctionKind kTan{"Tan", kFuncCat_Trigonometry,
                                u"Returns the tangent of X, where X is given in radians.", &Tan};
constexpr MathFunctionKind kASin{
    "ASin", kFuncCat_Trigonometry,
    u"Returns the arc sine of X, that is, the value whose sine is X. Returns NULL if "
    u"X is not in the range [-1, +1].",
    &ASin};
constexpr MathFunctionKind kACos{
    "ACos", kFuncCat_Trigonometry,
    u"Returns the arc cosine of X, that is, the value whose cosine is X. Returns NULL "
    u"if X is not in the range [-1, +1].",
    &ACos};
constexpr MathFunctionKind kATan{"ATan", kFuncCat_Trigonometry,
                                 u"Returns the arc tangent of X, that is, the value whose tangent is X. ",
                                 &ATan};
constexpr MathFunctionKind kSinh{"Sinh", kFuncCat_Trigonometry,
                                 u"Returns the hyperbolic sine of X, where X is given in radians.", &Sinh};
constexpr MathFunctionKind kCosh{"Cosh", kFuncCat_Trigonometry,
                                 u"Returns the hyperbolic cosine of X, where X is given in radians.", &Cosh};
constexpr MathFunctionKind kTanh{"Tanh", kFuncCat_Trigonometry,
                                 u"Returns the hyperbolic tangent of X, where X is given in radians.", &Tanh};

template <MathFunctionKind const& kKind>
smart_ptr<I_FuncNode> MakeMathFunction() {
  return smart_ptr<I_FuncNode>(new MathFunction(kKind));
}

}  // namespace

// ---- ABS

ENode_Func_Abs::ENode_Func_Abs() : ENode_Func_Num(nullptr) {
  Describe("ABS", kFuncCat_Numeric, 1, 1, u"X", u"Returns the absolute value of the number X.");
}

// The magnitude of a real argument is taken as a real and then read as an
// integer: its integer reading would make ABS(-1e300) the lowest value.
int32_t ENode_Func_Abs::get_Long(uint32_t record) {
  if (FirstArgumentReadsAsCutReal(*this))
    return static_cast<int32_t>(
        std::clamp<int64_t>(numparse::SaturateToInt64(get_Double(record)), 0, INT32_MAX));
  int32_t value = 0;
  if (!ReadFirst(*this, record, value)) return Null(0);
  mIsNull = false;
  return Absolute(value);
}

int64_t ENode_Func_Abs::get_LLong(uint32_t record) {
  if (FirstArgumentReadsAsCutReal(*this)) return numparse::SaturateToInt64(get_Double(record));
  int64_t value = 0;
  if (!ReadFirst(*this, record, value)) return Null(int64_t{0});
  mIsNull = false;
  // An unsigned 64-bit number is its own absolute value.
  if (IsUnsigned64(*this)) return value;
  return Absolute(value);
}

uint32_t ENode_Func_Abs::get_ValueType() const {
  I_ENode const* arg = get_Arg(1);
  return arg && IsUnsigned64(*arg) ? kTypeULLong : mValueType;
}

double ENode_Func_Abs::get_Double(uint32_t record) {
  double value = 0;
  if (!ReadFirst(*this, record, value)) return Null(0.0);
  mIsNull = false;
  return Absolute(value);
}

int64_t ENode_Func_Abs::get_Amount(uint32_t record) {
  I_ENode* const arg = get_Arg(1);
  if (arg == nullptr) return Null(int64_t{0});
  int64_t const amount = AmountOf(*arg, record);
  mIsNull = arg->get_IsNull();
  if (mIsNull) return 0;
  // The lowest amount has no magnitude among the amounts.
  if (amount == INT64_MIN) throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return amount < 0 ? -amount : amount;
}

// ---- Sign

ENode_Func_Sign::ENode_Func_Sign() {
  Describe("Sign", kFuncCat_Numeric, 1, 1, u"X",
           u"Returns the sign of the argument as -1, 0, or 1, depending on whether X is negative, zero, or "
           u"positive.");
}

int64_t ENode_Func_Sign::get_LLong(uint32_t record) {
  int64_t value = 0;
  if (!ReadFirst(*this, record, value)) return Null(int64_t{0});
  mIsNull = false;
  if (I_ENode const* arg = get_Arg(1); arg && IsUnsigned64(*arg)) return value != 0 ? 1 : 0;
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// ---- Square

ENode_Func_Square::ENode_Func_Square() {
  Describe("Square", kFuncCat_Numeric, 1, 1, u"X", u"Returns the square of X.");
}

namespace {

// Squaring a real argument read as an integer would square its integer
// part: SQUARE(1.5) would read 1, not 2.
bool SquaresAReal(ENode_Func const& node) {
  I_ENode* const arg = node.get_Arg(1);
  return arg != nullptr && IsRealResult(arg->get_ResultType());
}

}  // namespace

int32_t ENode_Func_Square::get_Long(uint32_t record) {
  if (SquaresAReal(*this)) return static_cast<int32_t>(numparse::SaturateToInt64(get_Double(record)));
  int32_t value = 0;
  if (!ReadFirst(*this, record, value)) return Null(0);
  mIsNull = false;
  return Squared(value);
}

int64_t ENode_Func_Square::get_LLong(uint32_t record) {
  if (SquaresAReal(*this)) return numparse::SaturateToInt64(get_Double(record));
  int64_t value = 0;
  if (!ReadFirst(*this, record, value)) return Null(int64_t{0});
  mIsNull = false;
  return Squared(value);
}

double ENode_Func_Square::get_Double(uint32_t record) {
  double value = 0;
  if (!ReadFirst(*this, record, value)) return Null(0.0);
  mIsNull = false;
  return Squared(value);
}

// ---- Ceil and Floor

ENode_Func_Ceil::ENode_Func_Ceil() {
  Describe("Ceil", kFuncCat_Numeric, 1, 1, u"X", u"Returns the smallest integer value not less than X.");
}

int64_t ENode_Func_Ceil::get_LLong(uint32_t record) {
  double value = 0;
  if (!ReadFirst(*this, record, value)) return Null(int64_t{0});
  mIsNull = false;
  return numparse::SaturateToInt64(std::ceil(value));
}

ENode_Func_Floor::ENode_Func_Floor() {
  Describe("Floor", kFuncCat_Numeric, 1, 1, u"X", u"Returns the largest integer value not greater than X.");
}

int64_t ENode_Func_Floor::get_LLong(uint32_t record) {
  double value = 0;
  if (!ReadFirst(*this, record, value)) return Null(int64_t{0});
  mIsNull = false;
  return numparse::SaturateToInt64(std::floor(value));
}

// ---- Type

ENode_Func_Type::ENode_Func_Type() {
  Describe("Type", kFuncCat_Numeric, 1, 1, u"X", u"Returns the type of the field.");
}

int64_t ENode_Func_Type::get_LLong(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  I_Field* const field = argument ? argument->FindField() : nullptr;
  if (field == nullptr) return Null(int64_t{0});
  mIsNull = false;
  uint32_t type = field->get_Type();
  if (type == kVariantType) {
    // The field's value is the variant itself: the type is that of its content.
    smart_ptr<I_Value> const value = argument->get_Variant(record);
    auto const* variant =
        value ? static_cast<I_ValueVariant*>(value->QueryInterface(kIID_ValueVariant)) : nullptr;
    if (uint32_t const held = variant ? variant->get_VariantValueType() : 0; held != 0) type = held;
  }
  return type;
}

// ---- Pow

ENode_Func_Pow::ENode_Func_Pow() {
  Describe("Pow", kFuncCat_Numeric, 2, 2, u"X, Y", u"Returns the value of X raised to the power of Y.");
}

double ENode_Func_Pow::get_Double(uint32_t record) {
  double x = 0;
  if (!ReadFirst(*this, record, x)) return Null(0.0);
  I_ENode* const exponent = get_Arg(2);
  if (exponent == nullptr) return Null(0.0);
  double const y = exponent->get_Double(record);
  if (exponent->get_IsNull()) return Null(0.0);
  if (x == 0 && y < 0) return Null(0.0);
  mIsNull = false;
  return std::pow(x, y);
}

// ---- LOG

ENode_Func_Log::ENode_Func_Log() {
  Describe("LOG", kFuncCat_Numeric, 1, 2, u"B, X",
           u"If called with one parameter, this function returns the natural logarithm of X.");
}

double ENode_Func_Log::get_Double(uint32_t record) {
  double base = 0;
  if (!ReadFirst(*this, record, base) || base <= 0) return Null(0.0);
  if (mArgCount < 2) {
    mIsNull = false;
    return std::log(base);
  }
  if (base == 1) return Null(0.0);
  I_ENode* const number = get_Arg(2);
  double const x = number->get_Double(record);
  if (number->get_IsNull() || x <= 0 || x == 1) return Null(0.0);
  mIsNull = false;
  return std::log(x) / std::log(base);
}

// ---- Pi

ENode_Func_PI::ENode_Func_PI() {
  Describe("Pi", kFuncCat_Numeric, 0, 0, u"", u"Returns PI.");
}

double ENode_Func_PI::get_Double(uint32_t) {
  mIsNull = false;
  return 3.14159265359;
}

// ---- the one-argument double functions

MathFunction::MathFunction(MathFunctionKind const& kind) : mKind(&kind) {
  Describe(kind.mDisplayName, kind.mCategory, 1, 1, u"X", kind.mHelp);
}

double MathFunction::get_Double(uint32_t record) {
  double x = 0;
  double result = 0;
  if (!ReadFirst(*this, record, x) || !mKind->mCompute(x, result)) return Null(0.0);
  mIsNull = false;
  return result;
}

void RegisterMathFunctionClasses() {
  SetFuncClassMaker("ENode_Func_Abs", &MakeForCatalogue<ENode_Func_Abs>);
  SetFuncClassMaker("ENode_Func_Sign", &MakeForCatalogue<ENode_Func_Sign>);
  SetFuncClassMaker("ENode_Func_Square", &MakeForCatalogue<ENode_Func_Square>);
  SetFuncClassMaker("ENode_Func_Ceil", &MakeForCatalogue<ENode_Func_Ceil>);
  SetFuncClassMaker("ENode_Func_Floor", &MakeForCatalogue<ENode_Func_Floor>);
  SetFuncClassMaker("ENode_Func_Type", &MakeForCatalogue<ENode_Func_Type>);
  SetFuncClassMaker("ENode_Func_Pow", &MakeForCatalogue<ENode_Func_Pow>);
  SetFuncClassMaker("ENode_Func_Log", &MakeForCatalogue<ENode_Func_Log>);
  SetFuncClassMaker("ENode_Func_PI", &MakeForCatalogue<ENode_Func_PI>);
  SetFuncClassMaker("ENode_Func_Sqrt", &MakeMathFunction<kSqrt>);
  SetFuncClassMaker("ENode_Func_Exp", &MakeMathFunction<kExp>);
  SetFuncClassMaker("ENode_Func_Ln", &MakeMathFunction<kLn>);
  SetFuncClassMaker("ENode_Func_Log2", &MakeMathFunction<kLog2>);
  SetFuncClassMaker("ENode_Func_Log10", &MakeMathFunction<kLog10>);
  SetFuncClassMaker("ENode_Func_Radians", &MakeMathFunction<kRadians>);
  SetFuncClassMaker("ENode_Func_Sin", &MakeMathFunction<kSin>);
  SetFuncClassMaker("ENode_Func_Cos", &MakeMathFunction<kCos>);
  SetFuncClassMaker("ENode_Func_Tan", &MakeMathFunction<kTan>);
  SetFuncClassMaker("ENode_Func_ASin", &MakeMathFunction<kASin>);
  SetFuncClassMaker("ENode_Func_ACos", &MakeMathFunction<kACos>);
  SetFuncClassMaker("ENode_Func_ATan", &MakeMathFunction<kATan>);
  SetFuncClassMaker("ENode_Func_Sinh", &MakeMathFunction<kSinh>);
  SetFuncClassMaker("ENode_Func_Cosh", &MakeMathFunction<kCosh>);
  SetFuncClassMaker("ENode_Func_Tanh", &MakeMathFunction<kTanh>);
}

// ---- numbers only

namespace {
// The base's preprocessing, then the refusal of an argument of bytes.
template <typename Base>
smart_ptr<I_ENode> PreprocessNumbersOnly(Base& node, Environment* environment) {
  smart_ptr<I_ENode> replacement = node.Base::Preprocess_alg(environment);
  RefuseArgumentsOfBytes(node);
  return replacement;
}
}  // namespace

smart_ptr<I_ENode> ENode_Func_Abs::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Num>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Sign::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Int>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Square::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Double>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Ceil::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Int>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Floor::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Int>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Pow::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Double>(*this, environment);
}

smart_ptr<I_ENode> ENode_Func_Log::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Double>(*this, environment);
}

smart_ptr<I_ENode> MathFunction::Preprocess_alg(Environment* environment) {
  return PreprocessNumbersOnly<ENode_Func_Double>(*this, environment);
}
}  // namespace tqr
