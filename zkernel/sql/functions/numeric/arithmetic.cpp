#include "zkernel/sql/functions/numeric/arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/functions/enode_func_cast.h"
#include "zkernel/sql/functions/numeric/math_functions.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/numeric/numeric_parse.h"

namespace tqr {

void ThrowArithmeticOverflow() {
  throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

namespace {

enum class Op { kPlus, kMinus, kMult, kDiv, kMod };

constexpr char16_t const* kOperParams = u"arg1, arg2 [, ... ,argN]";

template <class T>
T Read(I_ENode& arg, uint32_t record) {
  if constexpr (std::is_same_v<T, int32_t>)
    return arg.get_Long(record);
  else if constexpr (std::is_same_v<T, int64_t>)
    return arg.get_LLong(record);
  else
    return arg.get_Double(record);
}

template <class T>
T Apply(Op op, T left, T right) {
  if constexpr (std::is_same_v<T, int64_t>) {
    // The 64-bit form is the value SQL sees: a result beyond its range is an
    // error, as a sum's is, never a number of the other sign. The 32-bit
    // form is a caller's narrowing and wraps.
    int64_t result = 0;
    switch (op) {
      case Op::kPlus:
        if (__builtin_add_overflow(left, right, &result)) ThrowArithmeticOverflow();
        return result;
      case Op::kMinus:
        if (__builtin_sub_overflow(left, right, &result)) ThrowArithmeticOverflow();
        return result;
      case Op::kMult:
        if (__builtin_mul_overflow(left, right, &result)) ThrowArithmeticOverflow();
        return result;
      case Op::kDiv:
        if (right == -1 && left == std::numeric_limits<int64_t>::min()) ThrowArithmeticOverflow();
        return left / right;
      case Op::kMod:
        if (right == -1) return 0;
        return left % right;
    }
  } else if constexpr (std::is_integral_v<T>) {
    // Unsigned arithmetic wraps where the signed one would be undefined.
    using U = std::make_unsigned_t<T>;
    switch (op) {
      case Op::kPlus:
        return static_cast<T>(static_cast<U>(left) + static_cast<U>(right));
      case Op::kMinus:
        return static_cast<T>(static_cast<U>(left) - static_cast<U>(right));
      case Op::kMult:
        return static_cast<T>(static_cast<U>(left) * static_cast<U>(right));
      case Op::kDiv:
        // The smallest integer by -1 would trap: its quotient wraps to itself.
        if (right == -1) return static_cast<T>(U{0} - static_cast<U>(left));
        return left / right;
      case Op::kMod:
        if (right == -1) return 0;
        return left % right;
    }
  } else {
    switch (op) {
      case Op::kPlus:
        return left + right;
      case Op::kMinus:
        return left - right;
      case Op::kMult:
        return left * right;
      case Op::kDiv:
        return left / right;
      case Op::kMod:
        return std::fmod(left, right);
    }
  }
  return T{};
}

// The arguments folded from left to right in the form T; `isNull` receives
// the node's null mark. Arguments after a NULL one or a zero divisor are not
// evaluated. Inlined into each operator's forms, whose operation it then
// knows.
template <class T>
[[gnu::always_inline]] inline T Fold(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  isNull = false;
  std::span<smart_ptr<I_ENode> const> const args = node.Args();
  if (args.empty()) return T{};
  I_ENode& first = *args[0];
  T result = Read<T>(first, record);
  if (first.get_IsNull()) {
    isNull = true;
    return T{};
  }
  for (size_t i = 1; i < args.size(); ++i) {
    I_ENode& arg = *args[i];
    T const value = Read<T>(arg, record);
    if (arg.get_IsNull()) {
      isNull = true;
      return T{};
    }
    if ((op == Op::kDiv || op == Op::kMod) && value == T{}) {
      isNull = true;
      return T{};
    }
    result = Apply(op, result, value);
  }
  return result;
}

// IsUnsigned64 of the operator itself, asked by every 64-bit evaluation: a
// value type of the plain numbers but ULLONG, and no value type of its own
// without a VARIANT result (nearly every operator's), are answered without
// the general question, which would ask them again.
template <class Node>
bool ComputesUnsigned64(Node const& node) {
  static_assert(std::is_final_v<Node>, "the node's questions are asked without a dispatch");
  uint32_t const type = node.get_ValueType();
  if (type >= kTypeBoolean && type <= kTypeLDouble && type != kTypeULLong) return false;
  if (type == kTypeEmpty && !node.get_IsIndirect() && node.get_ResultType() != I_ENode::kResult_VARIANT)
    return false;
  return IsUnsigned64(node);
}

// The integer forms of an operator over a real argument: the real result
// cut toward 0, as a real field reads as an integer. Taking each argument as
// an integer first would make 1.5 * 3 read 3, and x / 0.5 a division by 0.
template <class T>
T FoldRealAsInteger(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  double const real = Fold<double>(node, op, record, isNull);
  return isNull ? T{} : static_cast<T>(numparse::SaturateToInt64(real));
}

// A division's result is real whatever its arguments: it asks them instead.
bool HasRealArgument(ENode_Func const& node) {
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (IsRealResult(node.get_Arg(i)->get_ResultType())) return true;
  return false;
}

// Whether an argument reads as an unsigned 64-bit number.
bool HasUnsigned64Argument(ENode_Func const& node) {
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (IsUnsigned64(*node.get_Arg(i))) return true;
  return false;
}

// The fold of an operator over an unsigned 64-bit argument: each argument
// counts as the number it is (unsigned or signed by its value type), and a
// running value outside both 64-bit ranges fails as an overflow. A negative
// running value may come back into range (-1 + x).
__int128 FoldWide(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  using Wide = __int128;
  constexpr Wide kLowest = static_cast<Wide>(std::numeric_limits<int64_t>::min());
  constexpr Wide kHighest = static_cast<Wide>(std::numeric_limits<uint64_t>::max());
  isNull = false;
  Wide result = 0;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i) {
    I_ENode& arg = *node.get_Arg(i);
    int64_t const bits = arg.get_LLong(record);
    if (arg.get_IsNull()) {
      isNull = true;
      return 0;
    }
    // Bits that read as no negative number are the same number either way.
    Wide const value = bits < 0 && IsUnsigned64(arg) ? static_cast<Wide>(static_cast<uint64_t>(bits))
                                                     : static_cast<Wide>(bits);
    if (i == 1) {
      result = value;
      continue;
    }
    if ((op == Op::kDiv || op == Op::kMod) && value == 0) {
      isNull = true;
      return 0;
    }
    switch (op) {
      case Op::kPlus:
        result += value;
        break;
      case Op::kMinus:
        result -= value;
        break;
      case Op::kMult:
        // Two factors near 2^64 would pass even 128 bits.
        if (__builtin_mul_overflow(result, value, &result))
          throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
        break;
      case Op::kDiv:
        result /= value;
        break;
      case Op::kMod:
        result %= value;
        break;
    }
    if (result < kLowest || result > kHighest) throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  }
  return result;
}

// The 64-bit form of +, -, * and % over an unsigned 64-bit argument: the
// result must be an unsigned 64-bit number.
int64_t FoldUnsigned(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  __int128 const result = FoldWide(node, op, record, isNull);
  if (result < 0) throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<int64_t>(static_cast<uint64_t>(result));
}

// The integer reading of a quotient of whole numbers among which one is
// unsigned 64-bit: the quotient of the numbers they are, truncated toward 0,
// which must be a signed 64-bit number, as the signed fold's must. Read as
// signed bits, 9223372036854775808 / 10 was -922337203685477580.
int64_t DivideUnsigned(ENode_Func const& node, uint32_t record, bool& isNull) {
  __int128 const result = FoldWide(node, Op::kDiv, record, isNull);
  if (result < INT64_MIN || result > INT64_MAX) ThrowArithmeticOverflow();
  return static_cast<int64_t>(result);
}

// The exact form's answer, or none where it is out of range: the exact
// readers of a result refuse what the real fold still gives.
template <class Read>
std::optional<int64_t> InRange(Read const& read) {
  try {
    return read();
  } catch (zsql::xDataSQLError const& error) {
    if (error.get_ErrorCode() != ERR_NUMERIC_VALUE_OUT_OF_RANGE) throw;
    return std::nullopt;
  }
}

// The double form of an operator whose result is an integer: its 64-bit
// value, exact, as a real. Folding the arguments' reals instead rounded each
// number beyond 2^53 before the operation, so that x - y of
// 9223372036854775807 and 9223372036854775806 plus 0.5 gave 0.5, and
// x % 10 of 9223372036854775807 read 8.0. A result beyond the 64 bits, which
// the integer form refuses, is still the fold of the reals.
double IntegerResultAsDouble(ENode_Func& node, Op op, uint32_t record, bool& isNull) {
  std::optional<int64_t> const value = InRange([&] { return node.get_LLong(record); });
  if (!value) return Fold<double>(node, op, record, isNull);
  return IsUnsigned64(node) ? static_cast<double>(static_cast<uint64_t>(*value))
                            : static_cast<double>(*value);
}

// The double form of an operator whose result is MONEY: its amount, the
// ten-thousandths every other reader of the result gets, as a money value
// gives it as a real. Folding the arguments' reals instead skipped the
// rounding of each step, so that CAST(m / 65535 / 7 AS DOUBLE) of -0.0001
// gave -2.18e-10 where the result is 0.0000. An amount beyond the range,
// which the MONEY form refuses, is still the fold of the reals.
template <class Node>
double AmountResultAsDouble(Node& node, Op op, uint32_t record, bool& isNull) {
  std::optional<int64_t> const amount = InRange([&] { return node.get_Amount(record); });
  if (!amount) return Fold<double>(node, op, record, isNull);
  return isNull ? 0.0 : RealOfWideAmount(*amount);
}

// The integer forms of an operator whose result is real: a MONEY result's
// amount rounded half away from zero to whole units, as a money value gives
// it (CAST(CAST(2.5 AS MONEY) * 1 AS LONG) is 3, as CAST(CAST(2.5 AS MONEY)
// AS LONG) is, where the real was cut to 2), a DOUBLE one cut toward 0.
template <class T, class Node>
T RealResultAsInteger(Node& node, Op op, uint32_t record, bool& isNull) {
  if (node.get_ResultType() == I_ENode::kResult_MONEY) {
    try {
      int64_t const amount = node.get_Amount(record);
      return isNull ? T{} : static_cast<T>(RoundedAmount(amount));
    } catch (zsql::xDataSQLError const& error) {
      if (error.get_ErrorCode() != ERR_NUMERIC_VALUE_OUT_OF_RANGE) throw;
    }
  }
  return FoldRealAsInteger<T>(node, op, record, isNull);
}

// The negated first argument in the form T.
template <class T>
T Negated(ENode_Func const& node, uint32_t record, bool& isNull) {
  I_ENode* arg = node.get_Arg(1);
  T const value = arg ? Read<T>(*arg, record) : T{};
  isNull = arg == nullptr || arg->get_IsNull();
  if (isNull) return T{};
  if constexpr (std::is_same_v<T, int64_t>) {
    // The unsigned literal 9223372036854775808 reads as the lowest value,
    // which its negation is.
    if (value == std::numeric_limits<int64_t>::min()) {
      if (dynamic_cast<ENode_UInt*>(arg)) return value;
      ThrowArithmeticOverflow();
    }
    return -value;
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(U{0} - static_cast<U>(value));
  } else {
    // 0.0 - 0.0 is +0.0, where -0.0 would print as "-0".
    return value == 0.0 ? 0.0 : -value;
  }
}

// The negation of an unsigned 64-bit argument: a signed number, so one above
// 2^63 has no negation.
int64_t NegatedUnsigned(I_ENode& arg, uint32_t record, bool& isNull) {
  auto const value = static_cast<uint64_t>(arg.get_LLong(record));
  isNull = arg.get_IsNull();
  if (isNull) return 0;
  constexpr uint64_t kLargest = uint64_t{1} << 63;
  if (value > kLargest) throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
  return static_cast<int64_t>(uint64_t{0} - value);
}

// A 64-bit reading narrowed to 32 bits as a real's reading is: to the nearer limit.
int32_t ClampedToLong(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A real argument is negated as a real and then read as an integer: its
// integer reading stops at 2^63 - 1, whose negation would miss the lowest
// value, so -1e300 would read -9223372036854775807 and -(-1e300) fail.
int64_t NegatedRealAsInteger(ENode_Func const& node, uint32_t record, bool& isNull) {
  double const real = Negated<double>(node, record, isNull);
  return isNull ? 0 : numparse::SaturateToInt64(real);
}

// Whether every argument reads exactly as an amount (ReadsAsAmount).
bool AllReadAsAmounts(ENode_Func const& node) {
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i)
    if (!ReadsAsAmount(*node.get_Arg(i))) return false;
  return true;
}

void CheckAmountRange(__int128 amount) {
  if (amount < INT64_MIN || amount > INT64_MAX) ThrowArithmeticOverflow();
}

// The MONEY product of amounts, decimal literals and whole numbers, on the
// ten-thousandths, each product rounded half away from zero to a
// ten-thousandth as a money value rounds a real: through the double form an
// amount of more than 2^53 ten-thousandths lost its last digits, so that
// MONEY '123456789012345.1234' * 1.0 gave 123456789012345.1250.
int64_t MultiplyAmounts(ENode_Func const& node, uint32_t record, bool& isNull) {
  isNull = false;
  __int128 result = 0;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i) {
    I_ENode& arg = *node.get_Arg(i);
    __int128 const value = WideAmountOf(arg, record);
    if (arg.get_IsNull()) {
      isNull = true;
      return 0;
    }
    // A whole number is the 128-bit count it would be: a factor beyond the
    // amounts' range still multiplies a small amount.
    if (i == 1) {
      result = value;
      continue;
    }
    __int128 product = 0;
    if (__builtin_mul_overflow(result, value, &product)) ThrowArithmeticOverflow();
    __int128 const quotient = product / kMoneyScale;
    __int128 const rest = product % kMoneyScale;
    result = 2 * (rest < 0 ? -rest : rest) >= kMoneyScale ? quotient + (product < 0 ? -1 : 1) : quotient;
    CheckAmountRange(result);
  }
  return static_cast<int64_t>(result);
}

// The MONEY result of + or - over amounts and whole numbers, and of * over
// amounts, decimal literals and whole numbers, folded on the
// ten-thousandths; any other through the double form, as a money value
// scales it.
int64_t FoldAmounts(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  if (!AllReadAsAmounts(node)) {
    double const real = Fold<double>(node, op, record, isNull);
    return isNull ? 0 : AmountOfDouble(real);
  }
  if (op == Op::kMult) return MultiplyAmounts(node, record, isNull);
  isNull = false;
  int64_t result = 0;
  for (uint32_t i = 1, count = node.get_ArgCount(); i <= count; ++i) {
    I_ENode& arg = *node.get_Arg(i);
    int64_t const value = AmountOf(arg, record);
    if (arg.get_IsNull()) {
      isNull = true;
      return 0;
    }
    result = i == 1 ? value : Apply(op, result, value);
  }
  return result;
}

// The MONEY quotient or remainder of amounts, decimal literals and whole
// numbers, on the ten-thousandths: a quotient is rounded half away from
// zero, as a money value rounds a real. With any other real among the
// arguments, through the double form.
int64_t DivideAmounts(ENode_Func const& node, Op op, uint32_t record, bool& isNull) {
  uint32_t const count = node.get_ArgCount();
  if (!AllReadAsAmounts(node)) {
    double const real = Fold<double>(node, op, record, isNull);
    return isNull ? 0 : AmountOfDouble(real);
  }
  isNull = false;
  // A whole number as the 128-bit count it would be: a divisor beyond the
  // amounts' range still divides.
  __int128 result = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    I_ENode& arg = *node.get_Arg(i);
    __int128 const value = WideAmountOf(arg, record);
    if (arg.get_IsNull() || (i > 1 && value == 0)) {
      isNull = true;
      return 0;
    }
    if (i == 1) {
      result = value;
    } else if (op == Op::kMod) {
      result %= value;
    } else {
      __int128 const scaled = result * kMoneyScale;
      __int128 const quotient = scaled / value;
      __int128 const rest = scaled % value;
      // Half away from zero: twice the rest against the divisor, by magnitude.
      bool const up = 2 * (rest < 0 ? -rest : rest) >= (value < 0 ? -value : value);
      result = up ? quotient + ((scaled < 0) != (value < 0) ? -1 : 1) : quotient;
    }
  }
  if (result < INT64_MIN || result > INT64_MAX) ThrowArithmeticOverflow();
  return static_cast<int64_t>(result);
}

int64_t NegatedAmount(ENode_Func const& node, uint32_t record, bool& isNull) {
  I_ENode* arg = node.get_Arg(1);
  if (arg == nullptr || !ReadsAsAmount(*arg)) {
    double const real = Negated<double>(node, record, isNull);
    return isNull ? 0 : AmountOfDouble(real);
  }
  int64_t const amount = NegatedAmountOf(*arg, record);
  isNull = arg->get_IsNull();
  return isNull ? 0 : amount;
}

// The base's preprocessing, then the refusal of an operand of bytes.
smart_ptr<I_ENode> PreprocessNumberOperands(ENode_Func& node, smart_ptr<I_ENode> replacement) {
  RefuseArgumentsOfBytes(node);
  return replacement;
}

}  // namespace

bool FirstArgumentReadsAsCutReal(ENode_Func const& node) {
  I_ENode* const arg = node.get_Arg(1);
  return arg != nullptr && ReadsAsCutReal(*arg);
}

bool ReadsAsCutReal(I_ENode const& node) {
  if (node.get_ResultType() != I_ENode::kResult_DOUBLE) return false;
  if (auto const* division = dynamic_cast<ENode_Func_Div const*>(&node)) return HasRealArgument(*division);
  I_ENode const* const arg = node.get_Arg(1);
  if (arg == nullptr) return true;
  // A CAST's integer reading is its argument's: an integer's is exact, a
  // real's as that real's; any other is taken by the double it is cast to.
  if (dynamic_cast<ENode_Func_Cast const*>(&node)) {
    I_ENode::ResultType const from = arg->get_ResultType();
    return from == I_ENode::kResult_DOUBLE ? ReadsAsCutReal(*arg) : from != I_ENode::kResult_INT;
  }
  if (dynamic_cast<ENode_Func_Neg const*>(&node) || dynamic_cast<ENode_Func_Abs const*>(&node))
    return ReadsAsCutReal(*arg);
  return true;
}

// ---- +

ENode_Func_Plus::ENode_Func_Plus(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Oper(std::move(arg1), std::move(arg2)) {
  Describe("+", kFuncCat_Operators, 2, kUnlimitedArgs, kOperParams, u"");
}
smart_ptr<I_Node> ENode_Func_Plus::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Plus(*this));
}
smart_ptr<I_ENode> ENode_Func_Plus::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Oper::Preprocess_alg(environment));
}
int32_t ENode_Func_Plus::get_Long(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int32_t>(*this, Op::kPlus, record, mIsNull);
  return Fold<int32_t>(*this, Op::kPlus, record, mIsNull);
}
int64_t ENode_Func_Plus::get_LLong(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int64_t>(*this, Op::kPlus, record, mIsNull);
  if (ComputesUnsigned64(*this)) return FoldUnsigned(*this, Op::kPlus, record, mIsNull);
  return Fold<int64_t>(*this, Op::kPlus, record, mIsNull);
}
double ENode_Func_Plus::get_Double(uint32_t record) {
  if (get_ResultType() == kResult_INT) return IntegerResultAsDouble(*this, Op::kPlus, record, mIsNull);
  if (get_ResultType() == kResult_MONEY) return AmountResultAsDouble(*this, Op::kPlus, record, mIsNull);
  return Fold<double>(*this, Op::kPlus, record, mIsNull);
}
int64_t ENode_Func_Plus::get_Amount(uint32_t record) {
  return FoldAmounts(*this, Op::kPlus, record, mIsNull);
}

// ---- -

ENode_Func_Minus::ENode_Func_Minus(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Oper(std::move(arg1), std::move(arg2)) {
  Describe("-", kFuncCat_Operators, 2, kUnlimitedArgs, kOperParams, u"");
}
smart_ptr<I_Node> ENode_Func_Minus::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Minus(*this));
}
smart_ptr<I_ENode> ENode_Func_Minus::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Oper::Preprocess_alg(environment));
}
int32_t ENode_Func_Minus::get_Long(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int32_t>(*this, Op::kMinus, record, mIsNull);
  return Fold<int32_t>(*this, Op::kMinus, record, mIsNull);
}
int64_t ENode_Func_Minus::get_LLong(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int64_t>(*this, Op::kMinus, record, mIsNull);
  if (ComputesUnsigned64(*this)) return FoldUnsigned(*this, Op::kMinus, record, mIsNull);
  return Fold<int64_t>(*this, Op::kMinus, record, mIsNull);
}
double ENode_Func_Minus::get_Double(uint32_t record) {
  if (get_ResultType() == kResult_INT) return IntegerResultAsDouble(*this, Op::kMinus, record, mIsNull);
  if (get_ResultType() == kResult_MONEY) return AmountResultAsDouble(*this, Op::kMinus, record, mIsNull);
  return Fold<double>(*this, Op::kMinus, record, mIsNull);
}
int64_t ENode_Func_Minus::get_Amount(uint32_t record) {
  return FoldAmounts(*this, Op::kMinus, record, mIsNull);
}

// ---- *

ENode_Func_Mult::ENode_Func_Mult(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Oper(std::move(arg1), std::move(arg2)) {
  Describe("*", kFuncCat_Operators, 2, kUnlimitedArgs, kOperParams, u"");
}
smart_ptr<I_Node> ENode_Func_Mult::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Mult(*this));
}
smart_ptr<I_ENode> ENode_Func_Mult::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Oper::Preprocess_alg(environment));
}
int32_t ENode_Func_Mult::get_Long(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int32_t>(*this, Op::kMult, record, mIsNull);
  return Fold<int32_t>(*this, Op::kMult, record, mIsNull);
}
int64_t ENode_Func_Mult::get_LLong(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int64_t>(*this, Op::kMult, record, mIsNull);
  if (ComputesUnsigned64(*this)) return FoldUnsigned(*this, Op::kMult, record, mIsNull);
  return Fold<int64_t>(*this, Op::kMult, record, mIsNull);
}
double ENode_Func_Mult::get_Double(uint32_t record) {
  if (get_ResultType() == kResult_INT) return IntegerResultAsDouble(*this, Op::kMult, record, mIsNull);
  if (get_ResultType() == kResult_MONEY) return AmountResultAsDouble(*this, Op::kMult, record, mIsNull);
  return Fold<double>(*this, Op::kMult, record, mIsNull);
}
int64_t ENode_Func_Mult::get_Amount(uint32_t record) {
  return FoldAmounts(*this, Op::kMult, record, mIsNull);
}

// ---- /

ENode_Func_Div::ENode_Func_Div(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Oper(std::move(arg1), std::move(arg2)) {
  Describe("/", kFuncCat_Operators, 2, kUnlimitedArgs, kOperParams, u"");
}
smart_ptr<I_Node> ENode_Func_Div::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Div(*this));
}
smart_ptr<I_ENode> ENode_Func_Div::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Oper::Preprocess_alg(environment));
}
I_ENode::ResultType ENode_Func_Div::get_ResultType() const {
  for (uint16_t i = 0; i < mArgCount; ++i)
    if (mArgs[i] && mArgs[i]->get_ResultType() == kResult_MONEY) return kResult_MONEY;
  return kResult_DOUBLE;
}
int32_t ENode_Func_Div::get_Long(uint32_t record) {
  if (HasRealArgument(*this)) return RealResultAsInteger<int32_t>(*this, Op::kDiv, record, mIsNull);
  if (HasUnsigned64Argument(*this)) return ClampedToLong(DivideUnsigned(*this, record, mIsNull));
  return Fold<int32_t>(*this, Op::kDiv, record, mIsNull);
}
int64_t ENode_Func_Div::get_LLong(uint32_t record) {
  if (HasRealArgument(*this)) return RealResultAsInteger<int64_t>(*this, Op::kDiv, record, mIsNull);
  if (HasUnsigned64Argument(*this)) return DivideUnsigned(*this, record, mIsNull);
  return Fold<int64_t>(*this, Op::kDiv, record, mIsNull);
}
double ENode_Func_Div::get_Double(uint32_t record) {
  if (get_ResultType() == kResult_MONEY) return AmountResultAsDouble(*this, Op::kDiv, record, mIsNull);
  return Fold<double>(*this, Op::kDiv, record, mIsNull);
}
int64_t ENode_Func_Div::get_Amount(uint32_t record) {
  return DivideAmounts(*this, Op::kDiv, record, mIsNull);
}

// ---- %

ENode_Func_Mod::ENode_Func_Mod(smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2)
    : ENode_Func_Oper(std::move(arg1), std::move(arg2)) {
  DescribeMod();
}

ENode_Func_Mod::ENode_Func_Mod() : ENode_Func_Oper(nullptr, nullptr) {
  // The operator base always starts with two operands: the catalogue's node
  // starts without any, and its length is known only once they are there.
  RemoveArgAt(2);
  RemoveArgAt(1);
  mStringKind = kStringKind_Unknown;
  DescribeMod();
}

void ENode_Func_Mod::DescribeMod() {
  Describe("%", kFuncCat_Service, 2, kUnlimitedArgs, u"N, M [, ... ,argN]",
           u"Modulo (like the % operator in C). Returns the remainder of N divided by M.");
}

smart_ptr<I_Node> ENode_Func_Mod::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Mod(*this));
}
smart_ptr<I_ENode> ENode_Func_Mod::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Oper::Preprocess_alg(environment));
}
int32_t ENode_Func_Mod::get_Long(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int32_t>(*this, Op::kMod, record, mIsNull);
  return Fold<int32_t>(*this, Op::kMod, record, mIsNull);
}
int64_t ENode_Func_Mod::get_LLong(uint32_t record) {
  if (get_HasRealResult()) return RealResultAsInteger<int64_t>(*this, Op::kMod, record, mIsNull);
  if (ComputesUnsigned64(*this)) return FoldUnsigned(*this, Op::kMod, record, mIsNull);
  return Fold<int64_t>(*this, Op::kMod, record, mIsNull);
}
double ENode_Func_Mod::get_Double(uint32_t record) {
  if (get_ResultType() == kResult_INT) return IntegerResultAsDouble(*this, Op::kMod, record, mIsNull);
  if (get_ResultType() == kResult_MONEY) return AmountResultAsDouble(*this, Op::kMod, record, mIsNull);
  return Fold<double>(*this, Op::kMod, record, mIsNull);
}
int64_t ENode_Func_Mod::get_Amount(uint32_t record) {
  return DivideAmounts(*this, Op::kMod, record, mIsNull);
}

// ---- unary minus

ENode_Func_Neg::ENode_Func_Neg(smart_ptr<I_ENode> arg1) : ENode_Func_Num(std::move(arg1)) {
  Describe("UNARY MINUS", kFuncCat_Numeric, 1, 1, u"arg1", u"");
}
smart_ptr<I_Node> ENode_Func_Neg::Clone() const {
  return smart_ptr<I_Node>(new ENode_Func_Neg(*this));
}
smart_ptr<I_ENode> ENode_Func_Neg::Preprocess_alg(Environment* environment) {
  return PreprocessNumberOperands(*this, ENode_Func_Num::Preprocess_alg(environment));
}
int32_t ENode_Func_Neg::get_Long(uint32_t record) {
  if (FirstArgumentReadsAsCutReal(*this)) return ClampedToLong(NegatedRealAsInteger(*this, record, mIsNull));
  return Negated<int32_t>(*this, record, mIsNull);
}
int64_t ENode_Func_Neg::get_LLong(uint32_t record) {
  if (FirstArgumentReadsAsCutReal(*this)) return NegatedRealAsInteger(*this, record, mIsNull);
  if (I_ENode* arg = get_Arg(1); arg && IsUnsigned64(*arg)) return NegatedUnsigned(*arg, record, mIsNull);
  return Negated<int64_t>(*this, record, mIsNull);
}
double ENode_Func_Neg::get_Double(uint32_t record) {
  // The integer result as a real: one above 2^63 has none, whichever form
  // reads it (-9223372036854775809 into a DOUBLE column).
  if (I_ENode* arg = get_Arg(1); arg && IsUnsigned64(*arg))
    return static_cast<double>(NegatedUnsigned(*arg, record, mIsNull));
  return Negated<double>(*this, record, mIsNull);
}
int64_t ENode_Func_Neg::get_Amount(uint32_t record) {
  return NegatedAmount(*this, record, mIsNull);
}
bool ENode_Func_Neg::get_IsDecimal() const {
  I_ENode const* const arg = get_Arg(1);
  return arg && get_ResultType() == kResult_DOUBLE && ReadsAsAmount(*arg);
}
bool ENode_Func_Neg::get_NegatesDecimalLiteral() const {
  I_ENode const* const arg = get_Arg(1);
  return arg && get_ResultType() == kResult_DOUBLE && IsDecimalLiteral(*arg);
}
int32_t ENode_Func_Neg::CalcStringLength(uint32_t record) {
  // The argument's text and the sign in front of it: a text sized by the
  // argument alone cut the last digit of a negated literal.
  int32_t const length = ENode_Func_Num::CalcStringLength(record);
  return length < std::numeric_limits<int32_t>::max() ? length + 1 : length;
}

}  // namespace tqr
