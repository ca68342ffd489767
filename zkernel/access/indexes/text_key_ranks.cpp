#include "zkernel/access/indexes/text_key_ranks.h"

#include <algorithm>
#include <cstring>

#include "zkernel/text/strings/localizable_sys.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

int TextKeyRanks::Settle(AsciiPrimaryOrder const* order, uint8_t const* a, int32_t unitsA, uint8_t const* b,
                         int32_t unitsB) {
  if (!order) {
    if (unitsA != unitsB) return kUnsettled;
    return std::memcmp(a, b, 2 * static_cast<size_t>(unitsA)) == 0 ? 0 : kUnsettled;
  }
  if (int const settled = order->Settle(a, unitsA, b, unitsB)) return settled;
  // No unit of the common part decided: the same text, ties of rank or a
  // unit without one (which may start a contraction the units after it
  // decide).
  int32_t const common = std::min(unitsA, unitsB);
  if (unitsA == unitsB) return std::memcmp(a, b, 2 * static_cast<size_t>(common)) == 0 ? 0 : kUnsettled;
  // A prefix is settled by its length only where ranks alone tied it.
  for (int32_t n = 0; n < common; ++n) {
    char16_t unitA, unitB;
    std::memcpy(&unitA, a + 2 * n, 2);
    std::memcpy(&unitB, b + 2 * n, 2);
    if (order->Rank(unitA) < 0 || order->Rank(unitB) < 0) return kUnsettled;
  }
  char16_t next;
  std::memcpy(&next, (unitsA > unitsB ? a : b) + 2 * common, 2);
  if (order->Rank(next) < 0) return kUnsettled;
  return unitsA < unitsB ? -1 : 1;
}

namespace {

char16_t UnitAt(uint8_t const* units, uint32_t n) {
  char16_t unit;
  std::memcpy(&unit, units + 2 * n, 2);
  return unit;
}

// The first unit at which the texts differ, or `common`.
uint32_t FirstDifference(uint8_t const* a, uint8_t const* b, uint32_t common) {
  auto n = static_cast<uint32_t>(PastEqualWords(a, b, static_cast<int32_t>(common)));
  for (; n < common; ++n)
    if (UnitAt(a, n) != UnitAt(b, n)) break;
  return n;
}

}  // namespace

TextKeyRanks::Search::Search(TextKeyRanks& ranks, Value_string const* keys, I_Value const& value,
                             uint32_t comparedLength)
    : mRanks(&ranks), mComparedLength(comparedLength) {
  if (!keys) return;
  if (ranks.get_OnlyCounts()) {
    mOn = true;
    return;
  }
  if (!ranks.Collates(*keys) || value.get_Category() != VALUE_CATEGORY::String) return;
  uint32_t const searchBytes = value.get_ByteLengthForIndex();
  if (searchBytes == 0) return;
  // The units the key value's comparison takes of the searched value.
  mCount = (searchBytes - 1) / 2;
  if (comparedLength != 0) mCount = std::min(mCount, comparedLength);
  mUnits = reinterpret_cast<uint8_t const*>(value.begin());
  mOrder = ranks.get_Ranks();
  mOn = true;
  if (!mOrder) return;
  while (mRanked < mCount && mOrder->Rank(UnitAt(mUnits, mRanked)) >= 0) ++mRanked;
}

int TextKeyRanks::Search::SettleByRanks(void const* key) const {
  auto const* stored = static_cast<uint8_t const*>(key);
  uint32_t count = stored[0] / 2u;
  if (mComparedLength != 0) count = std::min(count, mComparedLength);
  uint8_t const* const units = stored + 1;
  uint32_t const common = std::min(mCount, count);
  uint32_t const first = FirstDifference(mUnits, units, common);
  // As TextKeyRanks::Settle decides, with the searched units weighed
  // before: the units before a difference are the searched value's.
  if (first == common) {
    if (mCount == count) return 0;
    if (mRanked < common) return kUnsettled;
    bool const nextRanked = mCount > count ? mRanked > common : mOrder->Rank(UnitAt(units, common)) >= 0;
    if (!nextRanked) return kUnsettled;
    return mCount < count ? -1 : 1;
  }
  if (mRanked <= first) return kUnsettled;
  int const rankA = mOrder->Rank(UnitAt(mUnits, first));
  int const rankB = mOrder->Rank(UnitAt(units, first));
  if (rankB < 0) return kUnsettled;
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  // The same primary weight: the units after it decide.
  return TextKeyRanks::Settle(mOrder, mUnits, static_cast<int32_t>(mCount), units,
                              static_cast<int32_t>(count));
}

bool TextKeyRanks::Collates(Value_string const& keys) {
  if (keys.get_IsRemote() || keys.get_CompareType() == BinaryCompare || keys.get_IsSingleByte() ||
      keys.get_KeyConverter())
    return false;
  // Without a collator of its own a text compares by one the process lends
  // each thread. A collator pinned on the value for a sort is its locale's.
  I_Localizable const* const locale = keys.get_Localizable();
  I_Collator* const collator = locale ? locale->get_Collator() : nullptr;
  if (!collator) return false;
  uint64_t const generation = CollatorGeneration();
  if (collator != mCollator || generation != mGeneration) {
    mCollator = collator;
    mGeneration = generation;
    mAsked = 0;
    mTriedCheaply = false;
    mRanks = AsciiPrimaryOrder::Of(*collator, false);
  }
  if (!mRanks && mAsked >= get_NextLook()) {
    if (mAsked < kWorthBuilding) {
      mRanks = AsciiPrimaryOrder::OfIfCheap(*collator);
      mTriedCheaply = true;
    } else {
      mRanks = AsciiPrimaryOrder::Of(*collator, true);
      // A collator that gives none is counted for anew.
      mAsked = 0;
    }
  }
  return true;
}

}  // namespace tqr
