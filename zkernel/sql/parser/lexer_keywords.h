// LexerKeyWords: a read-only trie over the keyword table that finds a word's
// keyword row without regard to ASCII case. A node covers the bytes that can
// follow one prefix; a slot is 0 (no keyword), a child index (> 0), or a leaf
// -(row + 1) once the prefix is unique, whose tail is then compared directly.
// Byte 0 stands for the end of a keyword that is a prefix of others.
#pragma once

#include <cstdint>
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

  std::size_t get_Longest() const { return mLongest; }
  std::span<const KeywordRow> get_Rows() const { return mRows; }

 private:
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
};

// The process-wide trie over the keyword table, built on first use.
const LexerKeyWords& LexerKeyWords_Singleton();

}  // namespace tqr::zsql
