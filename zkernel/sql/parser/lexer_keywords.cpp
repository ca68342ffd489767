#include "zkernel/sql/parser/lexer_keywords.h"

#include <stdexcept>

namespace tqr::zsql {
namespace {

constexpr std::uint8_t FoldAscii(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}

}  // namespace

LexerKeyWords::LexerKeyWords(std::span<const KeywordRow> rows) : mRows(rows) {
  if (mRows.empty() || mRows.size() > 0x7FFF) throw std::invalid_argument("keyword table size");
  std::uint32_t root = AddNode(0, mRows.size() - 1, 0);
  Fill(root, 0, mRows.size() - 1, 0);

  // A quarter full, most words that are no keyword meet an empty slot first.
  std::size_t slots = 1;
  while (slots < 4 * mRows.size()) slots <<= 1;
  mWordIndex.assign(slots, 0);
  mWordMask = slots - 1;
  mWordEntries.reserve(mRows.size());
  for (const KeywordRow& row : mRows) {
    const std::size_t length = row.length();
    mWordEntries.push_back({KeyOf(row.text, length, row.text + length), &row, length});
    std::size_t slot = Hash(mWordEntries.back().key, length);
    while (mWordIndex[slot] != 0) slot = (slot + 1) & mWordMask;
    mWordIndex[slot] = static_cast<std::int16_t>(mWordEntries.size());
  }
}

std::uint8_t LexerKeyWords::ByteAt(std::size_t row, std::size_t depth) const {
  return depth < mRows[row].length() ? static_cast<std::uint8_t>(mRows[row].text[depth]) : 0;
}

std::uint32_t LexerKeyWords::AddNode(std::size_t first, std::size_t last, std::size_t depth) {
  Node node{ByteAt(first, depth), ByteAt(last, depth), static_cast<std::uint32_t>(mSlots.size())};
  mSlots.resize(mSlots.size() + (node.highest - node.lowest + 1), 0);
  mNodes.push_back(node);
  return static_cast<std::uint32_t>(mNodes.size() - 1);
}

void LexerKeyWords::Fill(std::uint32_t node, std::size_t first, std::size_t last, std::size_t depth) {
  std::size_t run = first;
  while (run <= last) {
    std::uint8_t c = ByteAt(run, depth);
    std::size_t end = run;
    while (end < last && ByteAt(end + 1, depth) == c) ++end;
    std::size_t slot = mNodes[node].slots + (c - mNodes[node].lowest);
    if (run == end) {
      mSlots[slot] = static_cast<std::int16_t>(-static_cast<int>(run) - 1);
      if (mRows[run].length() > mLongest) mLongest = mRows[run].length();
    } else {
      if (c == 0) throw std::invalid_argument("duplicate keyword");
      std::uint32_t child = AddNode(run, end, depth + 1);
      if (mNodes.size() > 0x7FFF) throw std::invalid_argument("keyword trie too large");
      mSlots[slot] = static_cast<std::int16_t>(child);
      Fill(child, run, end, depth + 1);
    }
    run = end + 1;
  }
}

const KeywordRow* LexerKeyWords::Find(const char* word, std::size_t length) const {
  if (length == 0 || length > mLongest) return nullptr;
  const Node* node = &mNodes[0];
  for (std::size_t d = 0;; ++d) {
    std::uint8_t c = d == length ? 0 : FoldAscii(static_cast<std::uint8_t>(word[d]));
    if ((d < length && c == 0) || c >= 0x80 || c < node->lowest || c > node->highest) return nullptr;
    std::int16_t slot = mSlots[node->slots + (c - node->lowest)];
    if (slot == 0) return nullptr;
    if (slot > 0) {
      if (d == length) return nullptr;
      node = &mNodes[static_cast<std::size_t>(slot)];
      continue;
    }
    const KeywordRow& row = mRows[static_cast<std::size_t>(-slot - 1)];
    if (row.length() != length) return nullptr;
    for (std::size_t i = d + 1; i < length; ++i)
      if (FoldAscii(static_cast<std::uint8_t>(word[i])) != static_cast<std::uint8_t>(row.text[i]))
        return nullptr;
    return &row;
  }
}

bool LexerKeyWords::TailEquals(const KeywordRow& row, const char* word, std::size_t length) {
  for (std::size_t i = 16; i < length; ++i)
    if (FoldAscii(static_cast<std::uint8_t>(word[i])) != static_cast<std::uint8_t>(row.text[i])) return false;
  return true;
}

const LexerKeyWords& LexerKeyWords_Singleton() {
  // A function-local static is built once under the runtime's own lock and
  // read without locking afterwards.
  static const LexerKeyWords trie(GetKeywordTable());
  return trie;
}

}  // namespace tqr::zsql
