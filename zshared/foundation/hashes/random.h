// The fast pseudo-random generator behind the SQL random functions. The same
// seeds give the same sequence on every platform. Init must run before Value.
// One object belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class Random : public UnknownImpl<I_Unknown> {
 public:
  Random() = default;

  // Seeds from two readings of the high-resolution clock.
  void Init();
  void Init(uint32_t seed1, uint32_t seed2);

  // The next number in [0, 1).
  double Value();

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  uint32_t mSeed1 = 0;
  uint32_t mSeed2 = 0;
  uint32_t mModulus = 0;
  double mModulusAsDouble = 0.0;
};

}  // namespace tqr
