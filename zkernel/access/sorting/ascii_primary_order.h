// The primary weights a collator gives the printable ASCII characters that it
// weighs one by one, told as ranks: two texts whose first difference in
// primary weight falls where both hold such characters, with only such
// characters before it, are ordered by that difference whatever follows, as
// the collator orders them. It settles most comparisons of a large sort of
// ASCII texts without asking the collator.
//
// A character takes a rank when it maps to one collation element with a
// primary weight (not ignorable, nor shifted to the last level), when no
// contraction starts with it and no context rule can hang on ASCII
// characters before it, and, under numeric collation, when it is no digit.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tqr {

class I_Collator;

class AsciiPrimaryOrder {
 public:
  // Building the ranks asks the collator for its contractions, which costs
  // about as much as this many comparisons save: a sort of fewer items
  // only takes ranks built before.
  static constexpr uint64_t kWorthBuilding = 50000;
  // Ranks that come cheaply (OfIfCheap) cost about as much as a few hundred
  // comparisons: a sort of this many items builds them.
  static constexpr uint64_t kWorthBuildingCheaply = 500;

  // The ranks of the collator's collation, found once in the process; built
  // when not yet found and `build`; null when none was built, or when the
  // collator is not the Unicode library's.
  static std::shared_ptr<AsciiPrimaryOrder const> Of(I_Collator const& collator, bool build);
  // Of, building only where the ranks come cheaply: from the known root
  // collation, with no printable ASCII character that the tailoring weighs
  // alone otherwise than the root (those need the collator's elements
  // walked). A collation found to cost more is not tried again.
  static std::shared_ptr<AsciiPrimaryOrder const> OfIfCheap(I_Collator const& collator);
  // The ranks a sort of `items` texts takes: built at any cost for a large
  // sort, cheaply built for a middling one, only found for a small one.
  static std::shared_ptr<AsciiPrimaryOrder const> ForSort(I_Collator const& collator, uint64_t items);
  // The ranks of the collator, built now. The characters that contractions
  // and context rules hang on are found from the collator's tailoring and
  // the known root collation, or, with `everyContraction` or under a root
  // not known, from the list of every contraction.
  static std::shared_ptr<AsciiPrimaryOrder const> Build(I_Collator const& collator,
                                                        bool everyContraction = false);

  // -1 or 1 as the first primary difference of the two texts (UTF-16 units
  // in host order, unaligned) orders them; 0 where it does not settle it
  // (a character without a rank before a difference, or no difference) and
  // the collator must be asked.
  int Settle(uint8_t const* a, int32_t unitsA, uint8_t const* b, int32_t unitsB) const;
  // How many of the text's leading units have ranks.
  int32_t RankedUnits(uint8_t const* units, int32_t count) const;
  // Settle of two texts told by their leading units that have ranks, as
  // many as RankedUnits counts: the same answer, with equal units passed
  // over without a look at their ranks.
  int SettleRanked(uint8_t const* a, int32_t rankedA, uint8_t const* b, int32_t rankedB) const;
  // Settle of a text against one whose leading `rankedB` units have ranks
  // (RankedUnits): the same answer, with the units both begin with passed
  // over without a look at their ranks.
  int SettleAgainstRanked(uint8_t const* a, int32_t unitsA, uint8_t const* b, int32_t unitsB,
                          int32_t rankedB) const;
  // The rank of a unit; -1 for one without.
  int Rank(char16_t unit) const { return unit < mRanks.size() ? mRanks[unit] : -1; }

  // The ranks of a text's first kHeadUnits units that have ranks, one byte
  // each (the rank + 1, 0 past them), the first in the highest byte: for a
  // sort that weighs the same texts many times.
  static constexpr int32_t kHeadUnits = 16;
  struct Head {
    uint64_t mWords[2] = {0, 0};
  };
  // Of a text whose leading `ranked` units have ranks (RankedUnits).
  Head HeadOf(uint8_t const* units, int32_t ranked) const;
  // SettleRanked of two texts within their heads: -1 or 1 where a rank in
  // them differs, 0 where it does not (SettleRanked then answers 0 too
  // unless both have more than kHeadUnits ranked units).
  static int SettleHeads(Head const& a, int32_t rankedA, Head const& b, int32_t rankedB);

 private:
  enum class Making { kNone, kCheaply, kAtAnyCost };
  static std::shared_ptr<AsciiPrimaryOrder const> Find(I_Collator const& collator, Making making);
  // Build, or null with `costly` set where `onlyCheap` and the ranks do not
  // come cheaply.
  static std::shared_ptr<AsciiPrimaryOrder const> Build(I_Collator const& collator, bool everyContraction,
                                                        bool onlyCheap, bool& costly);

  std::array<int16_t, 128> mRanks{};
};

// Where the first `common` UTF-16 units of a and b (native order, unaligned)
// stop being equal four at a time: the first of the four units that
// differ, or past the last whole four.
inline int32_t PastEqualWords(uint8_t const* a, uint8_t const* b, int32_t common) {
  int32_t n = 0;
  for (; n + 4 <= common; n += 4) {
    uint64_t wordA, wordB;
    std::memcpy(&wordA, a + 2 * n, 8);
    std::memcpy(&wordB, b + 2 * n, 8);
    if (wordA != wordB) break;
  }
  return n;
}

}  // namespace tqr
