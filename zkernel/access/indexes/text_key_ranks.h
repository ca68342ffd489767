// The ASCII primary ranks (zkernel/access/sorting/ascii_primary_order.h) of
// the collator that orders a string index's keys, held for its searches: most
// compares of a searched text with a stored key are settled by the ranks as
// the collator settles them, and only the others ask the collator.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/access/sorting/ascii_primary_order.h"

namespace tqr {

class I_Collator;
class I_Localizable;
class I_Value;
class Value_string;

class TextKeyRanks {
 public:
  // What the settling answers where the collator must be asked.
  static constexpr int kUnsettled = 2;
  // Building the ranks asks the collator for its contractions, which costs
  // about as much as this many of its compares: the ranks are built once
  // the keys have asked it so often (ranks built before are taken at once).
  static constexpr uint32_t kWorthBuilding = 200000;
  // Ranks that come cheaply (AsciiPrimaryOrder::OfIfCheap) are tried once
  // the keys have asked it this often.
  static constexpr uint32_t kWorthBuildingCheaply = 2000;

  // -1, 0 or 1 as any collator orders two texts of equal units; with ranks
  // (null: none), as the ranks' collator orders them where the ranks settle
  // it: at their first primary difference (AsciiPrimaryOrder::Settle), or
  // where a text whose units all have ranks is the start of a longer one
  // that goes on with a ranked unit, which holds one more primary weight.
  // Else kUnsettled. The texts are UTF-16 units in host order, unaligned.
  static int Settle(AsciiPrimaryOrder const* order, uint8_t const* a, int32_t unitsA, uint8_t const* b,
                    int32_t unitsB);

  // The compares of one searched value with stored key images (a length
  // byte and that many bytes of text): the keys' collation is checked, and
  // the searched units weighed, once for them all. The value stays as it is
  // while the search lives.
  class Search {
   public:
    // `keys` is the index's key value (null: nothing is settled); a compared
    // length other than 0 takes that many leading units of both sides.
    Search(TextKeyRanks& ranks, Value_string const* keys, I_Value const& value, uint32_t comparedLength);
    // The value's order against the key image as the key value's own
    // comparison gives it (CompareToIndexValue), where the ranks settle
    // it; else kUnsettled. Without ranks nothing is settled: the collator
    // tells equal texts apart about as fast as a test of their units.
    int Settle(void const* key) const {
      if (mOrder) return SettleByRanks(key);
      if (mOn) mRanks->NoteAsked();
      return kUnsettled;
    }

   private:
    int SettleByRanks(void const* key) const;

    TextKeyRanks* mRanks;
    AsciiPrimaryOrder const* mOrder = nullptr;
    bool mOn = false;
    uint8_t const* mUnits = nullptr;
    uint32_t mCount = 0;
    // The searched value's leading units that have ranks.
    uint32_t mRanked = 0;
    uint32_t mComparedLength = 0;
  };

  // Whether the key value's texts compare through a collator of their own
  // (not by bytes, nor as 8-bit keys, nor by the process's collator); the
  // ranks are then those of that collator as it weighs now, null where none
  // are built yet.
  bool Collates(Value_string const& keys);
  AsciiPrimaryOrder const* get_Ranks() const { return mRanks.get(); }
  // A compare of the keys that Collates allowed went to the collator.
  void NoteAsked() { ++mAsked; }

 private:
  // Whether a search may leave the keys' collation unchecked: it only
  // counts the compares that ask the collator until the ranks are worth
  // building (the collation is checked before they are built or found).
  bool get_OnlyCounts() const { return !mRanks && mCollator && mAsked < get_NextLook(); }
  uint32_t get_NextLook() const { return mTriedCheaply ? kWorthBuilding : kWorthBuildingCheaply; }

  // What the ranks were found for: the key value's collator and the
  // collators' generation, which moves whenever a collator is made, dropped
  // or set otherwise.
  I_Collator* mCollator = nullptr;
  uint64_t mGeneration = 0;
  std::shared_ptr<AsciiPrimaryOrder const> mRanks;
  uint32_t mAsked = 0;
  bool mTriedCheaply = false;
};

}  // namespace tqr
