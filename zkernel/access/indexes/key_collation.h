// The collation that orders (string index) or hashes (hash index) the text
// keys of an index, when it is not the system's default one. Files written
// before keys followed their field's collation hold them in the system's
// default order, so an index names a collation in its header's key rules
// only when it differs from that one; keys compared by bytes (a
// binary-compare or remote value) and keys that are not texts name none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zshared/foundation/encoding/locale.h"

namespace tqr {

class I_Localizable;
class I_Value;

struct KeyCollation {
  // The locale's name and its collator's attributes 0 to 7 (-1 for one the
  // collator cannot tell, every one -1 without a collator).
  std::string mName;
  CollationAttributes mAttributes{};

  explicit KeyCollation(I_Localizable const& locale);
  bool operator==(KeyCollation const& other) const = default;

  // The collation of a key value's locale, or none (see above).
  static std::optional<KeyCollation> Of(I_Value const* keyValue);
  // What the key rules hash of it (index_string.h): a u16 0xFFFD, the name's
  // 8-bit characters and a zero byte, the attributes as little-endian i32.
  std::vector<uint8_t> RuleBytes() const;
};

// The key rules of an index header (index_string.h): the 64-bit FNV-1a hash
// of what made its keys, numbers taken as their little-endian bytes; a hash
// of 0 is written as 1.
class KeyRulesHash {
 public:
  void Take(uint32_t number, int bytes) {
    for (int n = 0; n < bytes; ++n) {
      mHash ^= (number >> (8 * n)) & 0xFFu;
      mHash *= 0x100000001b3ull;
    }
  }
  void Take(std::vector<uint8_t> const& bytes) {
    for (uint8_t const byte : bytes) Take(byte, 1);
  }
  uint64_t get_Rules() const { return mHash == 0 ? 1 : mHash; }

 private:
  uint64_t mHash = 0xcbf29ce484222325ull;
};

// Keys that are real numbers (FLOAT, DOUBLE), or compounds with one among
// their parts, are ordered with NaN above every number and equal to another
// NaN (the values' order): their key rules take a u16 0xFFFC (index_imp.h).
// Files made before that order hold rules without it.
bool HoldsRealKeys(I_Value const* keyValue);
void TakeRealKeyOrder(KeyRulesHash& hash);

// The collator that compares a value's texts (its locale's, else the
// system's), or null when they compare by their units: a binary-compare or
// remote value, a value that is no text, or no collator anywhere. Under a
// collator one key stands for texts whose units differ.
I_Collator* TextCollatorOf(I_Value const* value);

// The collator's sort key of a text: texts the collator finds equal have
// equal keys.
std::vector<uint8_t> CollationSortKey(I_Collator const& collator, char16_t const* units, int32_t count);

}  // namespace tqr
