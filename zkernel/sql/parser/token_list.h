// ZLexerWithAllocator: the scanner with memory. It scans a whole SQL text once
// into a list of token records held in its arena and, while scanning, folds
// the leading keywords of each command into one command token, so the LL
// grammar can pick a statement rule from one token of look-ahead
// ("create or replace view" arrives as IMG_CREATE_VIEW, "or", "replace").
//
// Positions and columns are 1-based and count UTF-16 units, the unit in which
// callers hold and cut SQL texts.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/parser/mem_pool.h"

namespace tqr::zsql {

struct ZToken {
  enum Record : std::uint8_t {
    kPlain,
    kString,
    kKeyword,
  };

  std::int16_t type;  // changed in place by folding
  std::uint16_t quoteLength;
  const char* start;
  const char* end;
  std::int32_t extraBytes;  // UTF-8 bytes in the token that add no UTF-16 unit
  std::uint16_t column;     // modulo 65536
  std::uint32_t line;
  std::uint32_t position;
  Record record;
  ScanError error;

  std::uint32_t get_ByteLength() const { return static_cast<std::uint32_t>(end - start); }
};

struct ZStringToken : ZToken {
  std::uint32_t escapes;
  const char* unescaped;  // made on first request
  std::uint32_t unescapedLength;
};

struct ZKeywordToken : ZToken {
  const KeywordRow* keyword;
};

class ZLexerWithAllocator : public ZLexer {
 public:
  explicit ZLexerWithAllocator(const LexerKeyWords* keywords = nullptr);
  ~ZLexerWithAllocator() override = default;

  // A copy shares the source's token records (the source must outlive it)
  // but owns no arena; a move takes the arena over.
  ZLexerWithAllocator(const ZLexerWithAllocator& other);
  ZLexerWithAllocator& operator=(const ZLexerWithAllocator& other);
  ZLexerWithAllocator(ZLexerWithAllocator&& other) noexcept;
  ZLexerWithAllocator& operator=(ZLexerWithAllocator&& other) noexcept;

  void put_SqlString(const char* start, const char* end) override;
  // Scans the whole text into the token list; the list ends with one EOF token.
  void GetAllTokens() override;
  void NewLine(unsigned n) override;

  void Reset();

  // The next non-skipped token at the position, as a new record; with
  // advance false the scanner state is left as it was.
  ZToken* LA(bool advance);

  // The token's text: a string literal unescaped, any other token without
  // its quotes.
  const char* GetNormalTokenStr(const ZToken& token, unsigned& length);
  const char* GetUnescapedLiteral(const ZToken& token, unsigned& length);

  const std::vector<ZToken*>& get_Tokens() const { return mTokens; }
  MemPool& get_MemPool() { return mPool; }

 protected:
  struct State {
    const char* pos;
    std::uint32_t line;
    const char* lineStart;
    std::int32_t extraSoFar;
    std::int32_t extraOnLine;
  };
  State Save() const { return {mPos, mLine, mLineStart, mExtraSoFar, mExtraOnLine}; }
  void Restore(const State& s);

  ZToken* CopyInfoToZToken(const tokInfo& info, TokenKind kind);

  MemPool mPool;
  std::vector<std::int32_t> mBlocks;  // open "begin", "case", "if", "loop", "repeat", "while"
  std::int32_t mExtraSoFar = 0;
  std::int32_t mExtraOnLine = 0;
  std::vector<ZToken*> mTokens;

 private:
  void Append(ZToken* t) { mTokens.push_back(t); }
  void FoldPairs(ZToken* first, const int (*pairs)[2], std::size_t count);
  void FoldThree(ZToken* first, ZToken* read, int third, int folded);
  void FoldBackupOrRestore(ZToken* first, bool restore);
  void FoldShow(ZToken* first);
  void FoldInsert(ZToken* first);
  void FoldCreate(ZToken* first);
  void FoldBegin(ZToken* first);
  void FoldEnd(ZToken* first);
};

}  // namespace tqr::zsql
