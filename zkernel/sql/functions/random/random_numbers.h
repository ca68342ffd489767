// The random numbers: RAND in [0, 1), RAND_INT and RAND_DOUBLE between two
// bounds. Every draw makes its own generator (seeded from the clock, or for
// RAND(N) from N, so that one N gives one value everywhere) and none is kept.
// The nodes are volatile: never folded, drawn anew for every record.
//
// A constant bound is read once at preprocessing; a varying bound is read for
// every record. Reversed bounds raise xMethodError ERR_METHOD_WRONG_PARAM_VALUE
// with the display name and "min, max".
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"

namespace tqr {

// A draw in [0, 1) from a new generator: seeded from the clock, or from
// `seed` as the seeded RAND does.
double DrawRandom();
double DrawRandom(int32_t seed);
// lo + floor(draw × (hi − lo + 1)) for lo <= hi and a draw in [0, 1), over
// the whole 64-bit range: a draw just below 1 gives hi.
int64_t PlaceInRange(double draw, int64_t lo, int64_t hi);
// PlaceInRange of a new clock-seeded draw.
int64_t DrawInRange(int64_t lo, int64_t hi);

class ENode_Func_Rand final : public ENode_Func_Double {
 public:
  ENode_Func_Rand();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand(*this); }
  double get_Double(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_Rand(ENode_Func_Rand const&) = default;
};

// The bounds of a random function, each read once when constant.
template <class T>
struct RandomBounds {
  T mMin{};
  T mMax{};
  bool mMinIsConstant = false;
  bool mMaxIsConstant = false;
  bool mConstantIsNull = false;

  // The copy of a node reads its constants again at its own preprocessing.
  RandomBounds() = default;
  RandomBounds(RandomBounds const&) {}
  RandomBounds& operator=(RandomBounds const&) = delete;
};

class ENode_Func_Rand_Int final : public ENode_Func_Int {
 public:
  ENode_Func_Rand_Int();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_Int(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int64_t get_LLong(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_Rand_Int(ENode_Func_Rand_Int const&) = default;
  RandomBounds<int64_t> mBounds;
};

class ENode_Func_Rand_Double final : public ENode_Func_Double {
 public:
  ENode_Func_Rand_Double();
  smart_ptr<I_Node> Clone() const override { return new ENode_Func_Rand_Double(*this); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  double get_Double(uint32_t record) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }

 private:
  ENode_Func_Rand_Double(ENode_Func_Rand_Double const&) = default;
  RandomBounds<double> mBounds;
};

// Installs the catalogue's makers of the random functions.
void RegisterRandomFunctionClasses();

}  // namespace tqr
