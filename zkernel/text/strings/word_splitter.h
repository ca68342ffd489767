// The one word splitter of the engine. The string index in by-words mode and
// the by-words value sorter that feeds it in bulk must cut a text into exactly
// the same keys: a key that one makes and the other cannot find again is a
// stale index entry that no removal reaches. Both therefore ask this splitter.
//
// Rules, in order:
// - Word boundaries come from the locale's break iterator; a segment is a word
//   when its first code unit is a letter or digit.
// - A word is kept as its first min(L, 255) code units (a key's length fits
//   one byte; cutting never wraps a long word to a short one).
// - A word is ignored when its cut length is at most the ignore length, or
//   when it equals a word of the ignore list unit for unit.
// - The kept words are sorted by the locale's collator; a word that collates
//   equal to the previous kept one is dropped.
// - A text without any word (empty, or only spaces and punctuation) is keyed as
//   a whole: one key of its first min(L, 255) code units (the empty text gives
//   the empty key).
// - A text whose words were all ignored is keyed by one empty word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_BreakIterator;
class I_Collator;
class I_Localizable;

inline constexpr uint32_t kMaxWordUnits = 255;

struct WordKeys {
  // False when the text held no word and is keyed as a whole.
  bool mByWords = false;
  // Distinct keys in collation order; never empty.
  std::vector<std::u16string> mKeys;
};

class WordSplitter {
 public:
  // `localizable` gives the word boundaries and the collator (null: the
  // system's); `ignoreWords` is split by the same boundaries, without rules.
  explicit WordSplitter(I_Localizable* localizable, uint32_t ignoreLength = 0,
                        std::u16string_view ignoreWords = {});
  ~WordSplitter();
  WordSplitter(WordSplitter const&) = delete;
  WordSplitter& operator=(WordSplitter const&) = delete;

  WordKeys Split(std::u16string_view text) const;
  // The number of word segments, ignored ones included.
  uint32_t CountWords(std::u16string_view text) const;

  // Negative, 0 or positive by the splitter's collator.
  int Collate(std::u16string_view a, std::u16string_view b) const;

  uint32_t get_IgnoreLength() const { return mIgnoreLength; }
  std::vector<std::u16string> const& get_IgnoreWords() const { return mIgnoreWords; }

  // The first min(L, 255) code units.
  static std::u16string_view CutKey(std::u16string_view text) {
    return text.substr(0, text.size() < kMaxWordUnits ? text.size() : kMaxWordUnits);
  }

 private:
  // Every word segment, cut, in text order.
  std::vector<std::u16string> RawWords(std::u16string_view text) const;
  bool IsIgnored(std::u16string_view word) const;

  smart_ptr<I_Localizable> mLocalizable;
  uint32_t mIgnoreLength;
  std::vector<std::u16string> mIgnoreWords;
};

// What a string index in by-words mode shows its bulk feeders: the splitter
// its own insertions and removals use. Found on an index by dynamic_cast.
class I_WordKeyedIndex {
 public:
  virtual WordSplitter const* get_WordSplitter() const = 0;

 protected:
  ~I_WordKeyedIndex() = default;
};

}  // namespace tqr
