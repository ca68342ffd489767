#include "zkernel/sql/functions/random/random_numbers.h"

#include <cmath>
#include <string>

#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/random.h"

namespace tqr {

namespace {

constexpr char16_t const* kBoundsHelp = u"Returns the random value in [minValue, maxValue] range.";

template <class T>
T ReadAs(I_ENode& argument, uint32_t record) {
  if constexpr (std::is_same_v<T, double>) {
    return argument.get_Double(record);
  } else {
    return argument.get_LLong(record);
  }
}

// Reads the constant bounds once; a NULL constant makes every draw NULL.
template <class T>
void ReadConstantBounds(ENode_Func const& node, RandomBounds<T>& bounds) {
  bounds.mMinIsConstant = bounds.mMaxIsConstant = bounds.mConstantIsNull = false;
  I_ENode* const low = node.get_Arg(1);
  I_ENode* const high = node.get_Arg(2);
  if (low && low->get_Stability() == kStability_Constant) {
    bounds.mMin = ReadAs<T>(*low, 0);
    bounds.mMinIsConstant = true;
    bounds.mConstantIsNull = low->get_IsNull();
  }
  if (!bounds.mConstantIsNull && high && high->get_Stability() == kStability_Constant) {
    bounds.mMax = ReadAs<T>(*high, 0);
    bounds.mMaxIsConstant = true;
    bounds.mConstantIsNull = high->get_IsNull();
  }
}

// Both bounds for the record; false for a NULL one. Reversed bounds raise,
// naming the function by its display name, whatever name called it.
template <class T>
bool ReadBounds(ENode_Func const& node, char const* name, RandomBounds<T>& bounds, uint32_t record) {
  if (bounds.mConstantIsNull) return false;
  if (!bounds.mMinIsConstant) {
    I_ENode* const low = node.get_Arg(1);
    bounds.mMin = ReadAs<T>(*low, record);
    if (low->get_IsNull()) return false;
  }
  if (!bounds.mMaxIsConstant) {
    I_ENode* const high = node.get_Arg(2);
    bounds.mMax = ReadAs<T>(*high, record);
    if (high->get_IsNull()) return false;
  }
  if (bounds.mMax < bounds.mMin) {
    String text;
    text << bounds.mMin;
    text += u", ";
    text << bounds.mMax;
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, name, text.getBufferUtf8());
  }
  return true;
}

}  // namespace

double DrawRandom() {
  Random generator;
  generator.Init();
  return generator.Value();
}

double DrawRandom(int32_t seed) {
  uint32_t const n = static_cast<uint32_t>(seed);
  Random generator;
  generator.Init(n * 65537u + 55555555u, n * 0x10000001u);
  return generator.Value();
}

int64_t PlaceInRange(double draw, int64_t lo, int64_t hi) {
  // The width in unsigned arithmetic: the whole 64-bit range fits as 2^64.
  uint64_t const span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
  double const width = static_cast<double>(span) + 1.0;
  double const offset = std::floor(draw * width);
  // The rounding of a wide span to double may reach one past the top.
  uint64_t const step =
      offset >= 18446744073709551615.0 ? span : std::min<uint64_t>(static_cast<uint64_t>(offset), span);
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + step);
}

int64_t DrawInRange(int64_t lo, int64_t hi) {
  return PlaceInRange(DrawRandom(), lo, hi);
}

// ---- Rand

ENode_Func_Rand::ENode_Func_Rand() {
  Describe(
      "Rand", kFuncCat_Numeric, 0, 1, u"[N]",
      u"Returns the random value in 0-1 range. If a constant integer argument N is specified, it is used "
      u"as the seed value, which produces a repeatable sequence of column values.");
}

double ENode_Func_Rand::get_Double(uint32_t record) {
  if (mArgCount == 0) {
    mIsNull = false;
    return DrawRandom();
  }
  I_ENode* const seed = get_Arg(1);
  int32_t const n = seed->get_Long(record);
  if (seed->get_IsNull()) return Null(0.0);
  mIsNull = false;
  return DrawRandom(n);
}

// ---- Rand_Int

ENode_Func_Rand_Int::ENode_Func_Rand_Int() {
  Describe("Rand_Int", kFuncCat_Numeric, 2, 2, u"minValue, maxValue", kBoundsHelp);
}

smart_ptr<I_ENode> ENode_Func_Rand_Int::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  ReadConstantBounds(*this, mBounds);
  return nullptr;
}

int64_t ENode_Func_Rand_Int::get_LLong(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  if (!ReadBounds(*this, "Rand_Int", mBounds, record)) return Null(int64_t{0});
  mIsNull = false;
  return DrawInRange(mBounds.mMin, mBounds.mMax);
}

// ---- Rand_Double

ENode_Func_Rand_Double::ENode_Func_Rand_Double() {
  Describe("Rand_Double", kFuncCat_Numeric, 2, 2, u"minValue, maxValue", kBoundsHelp);
}

smart_ptr<I_ENode> ENode_Func_Rand_Double::Preprocess_alg(Environment* environment) {
  ENode_Func_Double::Preprocess_alg(environment);
  ReadConstantBounds(*this, mBounds);
  return nullptr;
}

double ENode_Func_Rand_Double::get_Double(uint32_t record) {
  if (mArgCount < 2) CheckArgCount(mArgCount);
  if (!ReadBounds(*this, "Rand_Double", mBounds, record)) return Null(0.0);
  mIsNull = false;
  return (mBounds.mMax - mBounds.mMin) * DrawRandom() + mBounds.mMin;
}

void RegisterRandomFunctionClasses() {
  SetFuncClassMaker("ENode_Func_Rand", &MakeForCatalogue<ENode_Func_Rand>);
  SetFuncClassMaker("ENode_Func_Rand_Int", &MakeForCatalogue<ENode_Func_Rand_Int>);
  SetFuncClassMaker("ENode_Func_Rand_Double", &MakeForCatalogue<ENode_Func_Rand_Double>);
}

}  // namespace tqr
