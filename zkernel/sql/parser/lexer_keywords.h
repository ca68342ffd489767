// LexerKeyWords: a read-only trie over the keyword table that finds a word's
// keyword row without regard to ASCII case. A node covers the bytes that can
// follow one prefix; a slot is 0 (no keyword), a child index (> 0), or a leaf
// -(row + 1) once the prefix is unique, whose tail is then compared directly.
// Byte 0 stands for the end of a keyword that is a prefix of others.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "zkernel/sql/parser/keyword_table.h"

namespace tqr::zsql {

class LexerKeyWords {
 public:
  explicit LexerKeyWords(std::span<const KeywordRow> rows);

  // The row whose keyword equals word[0, length) with ASCII letters folded to
  // lower case, or null.
  const KeywordRow* Find(const char* word, std::size_t length) const;
  // The same for a word the scanner cut (letters, digits and '_' only),
  // through a hash index over the words' first 16 bytes: a hash, two loads
  // and two compares where the trie walk is a chain of dependent loads. The
  // bytes from word up to textEnd may be read, for whole-word loads.
  [[gnu::always_inline]] const KeywordRow* FindWord(const char* word, std::size_t length,
                                                    const char* textEnd) const {
    if (length == 0 || length > mLongest) return nullptr;
    const WordKey key = KeyOf(word, length, textEnd);
    for (std::size_t slot = Hash(key, length);; slot = (slot + 1) & mWordMask) {
      const std::int16_t entry = mWordIndex[slot];
      if (entry == 0) return nullptr;
      const WordEntry& e = mWordEntries[static_cast<std::size_t>(entry - 1)];
      if (e.key.head[0] == key.head[0] && e.key.head[1] == key.head[1] && e.length == length &&
          (length <= 16 || TailEquals(*e.row, word, length)))
        return e.row;
    }
  }

  std::size_t get_Longest() const { return mLongest; }
  std::span<const KeywordRow> get_Rows() const { return mRows; }

 private:
  // A word's first 16 bytes with bit 5 of each cleared, the bytes past its
  // end zero. Over letters, digits and '_' that folds exactly the case of
  // letters: a-z become A-Z, digits 0x10-0x19, '_' stays, nothing collides.
  struct WordKey {
    std::uint64_t head[2];
  };
  struct WordEntry {
    WordKey key;
    const KeywordRow* row;
    std::size_t length;
  };

  static constexpr std::uint64_t kFold = 0xDFDFDFDFDFDFDFDFull;
  static std::uint64_t LowBytes(std::size_t n) { return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1; }
  static WordKey KeyOf(const char* word, std::size_t length, const char* textEnd) {
    WordKey key{{0, 0}};
    if constexpr (std::endian::native == std::endian::little) {
      if (textEnd - word >= 16) {
        std::memcpy(key.head, word, 16);
        key.head[0] &= kFold & LowBytes(length);
        key.head[1] &= length > 8 ? kFold & LowBytes(length - 8) : 0;
        return key;
      }
    }
    for (std::size_t i = 0; i < length && i < 16; ++i)
      key.head[i / 8] |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(word[i]) & 0xDF)
                         << (8 * (i % 8));
    return key;
  }
  std::size_t Hash(const WordKey& key, std::size_t length) const {
    const std::uint64_t h =
        (key.head[0] ^ (key.head[1] * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h >> 40) & mWordMask;
  }
  static bool TailEquals(const KeywordRow& row, const char* word, std::size_t length);

  struct Node {
    std::uint8_t lowest;
    std::uint8_t highest;
    std::uint32_t slots;  // offset of the node's first slot in mSlots
  };

  std::uint32_t AddNode(std::size_t first, std::size_t last, std::size_t depth);
  void Fill(std::uint32_t node, std::size_t first, std::size_t last, std::size_t depth);
  std::uint8_t ByteAt(std::size_t row, std::size_t depth) const;

  std::span<const KeywordRow> mRows;
  std::size_t mLongest = 0;
  std::vector<Node> mNodes;
  std::vector<std::int16_t> mSlots;
  std::vector<WordEntry> mWordEntries;
  std::vector<std::int16_t> mWordIndex;  // entry + 1, or 0 for an empty slot
  std::size_t mWordMask = 0;
};

// The process-wide trie over the keyword table, built on first use.
const LexerKeyWords& LexerKeyWords_Singleton();

}  // namespace tqr::zsql
