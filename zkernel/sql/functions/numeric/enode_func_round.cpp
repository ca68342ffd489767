#include "zkernel/sql/functions/numeric/enode_func_round.h"

#include <cmath>

#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zkernel/startup/kernel_start.h"

namespace tqr {

namespace {

constexpr char16_t const* kRoundHelp =
    u"Returns the argument X, rounded to the nearest integer. With two arguments, returns X rounded to D "
    u"decimals. If D is negative, the integer part of the number is zeroed out.";
constexpr char16_t const* kTruncHelp =
    u"Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal point or "
    u"fractional part. If D is negative, the integer part of the number is zeroed out.";

// 10^exponent: from the table the kernel start fills while it is filled, else
// computed (the table's entries are the same correctly rounded doubles).
double PowerOfTen(uint32_t exponent) {
  if (exponent < 32) {
    double const* table = GetPowersOfTen();
    if (table[0] == 1.0) return table[exponent];
  }
  return std::pow(10.0, static_cast<double>(exponent));
}

}  // namespace

double RoundToDecimals(double x, int32_t decimals, bool truncate) {
  if (!std::isfinite(x)) return x;
  uint32_t const exponent =
      decimals < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(decimals)) : static_cast<uint32_t>(decimals);
  double const power = PowerOfTen(exponent);
  double (*const cut)(double) = truncate ? (x < 0 ? static_cast<double (*)(double)>(std::ceil)
                                                  : static_cast<double (*)(double)>(std::floor))
                                         : static_cast<double (*)(double)>(std::floor);
  double const half = truncate ? 0.0 : 0.5;
  if (decimals >= 0) {
    double const scaled = x * power;
    // More decimals than the double holds: scaling would overflow, and the
    // number has nothing left to round.
    if (!std::isfinite(scaled)) return x;
    return cut(scaled + half) / power;
  }
  double const kept = cut(x / power + half);
  // All digits zeroed: no product with an infinite power.
  if (kept == 0.0) return 0.0;
  return kept * power;
}

ENode_Func_Round::ENode_Func_Round(bool truncate) : mIsTrunc(truncate) {
  Describe(truncate ? "Trunc" : "Round", kFuncCat_Numeric, 1, 2, u"X, D = 0",
           truncate ? kTruncHelp : kRoundHelp);
}

void ENode_Func_Round::put_Description(FuncInfo const& description) {
  ENode_Func_Double::put_Description(description);
  mIsTrunc = description.mName == "Trunc";
}

smart_ptr<I_ENode> ENode_Func_Round::Preprocess_alg(Environment* environment) {
  smart_ptr<I_ENode> replacement = ENode_Func_Double::Preprocess_alg(environment);
  RefuseArgumentsOfBytes(*this);
  return replacement;
}

double ENode_Func_Round::get_Double(uint32_t record) {
  I_ENode* const number = get_Arg(1);
  if (number == nullptr) return Null(0.0);
  double const x = number->get_Double(record);
  if (number->get_IsNull()) return Null(0.0);
  int32_t decimals = 0;
  if (I_ENode* const places = get_Arg(2)) {
    decimals = static_cast<int32_t>(static_cast<uint32_t>(places->get_LLong(record)));
    if (places->get_IsNull()) return Null(0.0);
  }
  mIsNull = false;
  return RoundToDecimals(x, decimals, mIsTrunc);
}

}  // namespace tqr
