#include "zshared/foundation/hashes/random.h"

#include "zshared/foundation/system/clocks.h"

namespace tqr {
namespace {

constexpr uint32_t kModulus = 0x3FFFFFFFu;

}  // namespace

const INTERFACE_ITEM* Random::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

void Random::Init(uint32_t seed1, uint32_t seed2) {
  mSeed1 = seed1 % kModulus;
  mSeed2 = seed2 % kModulus;
  mModulus = kModulus;
  mModulusAsDouble = 1073741823.0;
}

void Random::Init() {
  const uint32_t t1 = static_cast<uint32_t>(GetMagicTimeStamp());
  const uint32_t t2 = static_cast<uint32_t>(GetMagicTimeStamp());
  mSeed2 = (t1 * 0x10000001u) % kModulus;
  mSeed1 = (t2 * 0x10001u + 55555555u) % kModulus;
  mModulus = kModulus;
  mModulusAsDouble = 1073741823.0;
}

double Random::Value() {
  // Without Init the modulus is 0; read as the first seed, not as a division by 0.
  if (mModulus == 0) Init(0, 0);
  mSeed1 = (mSeed1 * 3u + mSeed2) % mModulus;
  mSeed2 = (mSeed1 + mSeed2 + 33u) % mModulus;
  return mSeed1 / mModulusAsDouble;
}

}  // namespace tqr
