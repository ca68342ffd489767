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
#include <utility>
#include <vector>

#include "zkernel/sql/parser/lexer.h"
#include "zkernel/sql/parser/mem_pool.h"

namespace tqr::zsql {

// Fields are ordered to keep the records small: a text of n tokens takes
// n records, and the records of a large text are most of its cost.
struct ZToken {
  enum Record : std::uint8_t {
    kPlain,
    kString,
    kKeyword,
  };

  const char* start;
  std::uint32_t byteLength;
  std::int32_t extraBytes;  // UTF-8 bytes in the token that add no UTF-16 unit
  std::uint32_t line;
  std::uint32_t position;
  std::int16_t type;  // changed in place by folding
  std::uint16_t quoteLength;
  std::uint16_t column;  // modulo 65536
  Record record;
  ScanError error;

  std::uint32_t get_ByteLength() const { return byteLength; }
  // One past the token's last byte.
  const char* get_End() const { return start + byteLength; }
};

struct ZStringToken : ZToken {
  const char* unescaped;  // made on first request
  std::uint32_t escapes;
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
  // After put_SqlString: the text begins at this line and column (both from
  // 1) of a larger one, a file read a piece at a time, where its tokens are
  // to be named.
  void put_Origin(std::uint32_t line, std::uint32_t column);
  // Scans the whole text into the token list; the list ends with one EOF token.
  void GetAllTokens() override;
  void NewLine(unsigned n) override;

  void Reset();
  // Lets go of every token record and of the list's room, as an idle lexer
  // that scanned a long text should.
  void ForgetTokens();

  // The next non-skipped token at the position, as a new record; with
  // advance false the scanner state is left as it was.
  ZToken* LA(bool advance);

  // The token's text: a string literal unescaped, any other token without
  // its quotes.
  const char* GetNormalTokenStr(const ZToken& token, unsigned& length);
  const char* GetUnescapedLiteral(const ZToken& token, unsigned& length);

  const std::vector<ZToken*>& get_Tokens() const { return mTokens; }
  MemPool& get_MemPool() { return mPool; }

  // The last word folded into the command token that ends at `end` (one
  // past its last byte); null when none was. A statement that ends with a
  // command token ("show tables") ends where that word does.
  const ZToken* FoldedLast(const char* end) const;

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
  // Names the end of input, the last token of the list, by the place right
  // after the token before it: a statement cut short is told where its
  // text ends, not after the blanks and comments that follow it.
  void PlaceEndOfInput();
  // Counts the line breaks inside a token just passed, [from, to): a
  // string, quoted name or comment over several lines.
  void CountBreaksWithin(const char* from, const char* to);
  // The record of the token at the position when it is a plain word, a
  // keyword, an unsigned integer or short punctuation, the position moved
  // past it; null for anything else, which the general scan takes.
  ZToken* ScanCommon();
  // Appends such tokens, each after at most one space, until one that
  // opens a fold or block or needs the general scan.
  void ScanCommonRun();

  MemPool mPool;
  // Open "begin", "case", "if", "loop", "repeat", "while" and CASE expressions.
  std::vector<std::int32_t> mBlocks;
  std::int32_t mExtraSoFar = 0;
  std::int32_t mExtraOnLine = 0;
  std::vector<ZToken*> mTokens;
  // Each command token with the last word folded into it, in text order.
  std::vector<std::pair<const ZToken*, const ZToken*>> mFolded;

 private:
  struct CommonToken {
    int type;
    std::uint32_t length;
    const KeywordRow* row;
  };
  static bool ClassifyCommon(const LexerKeyWords& keywords, const char* p, const char* end, CommonToken& out);
  ZToken* NewCommonRecord(const char* p, const CommonToken& c, std::uint32_t line, std::uint16_t column,
                          std::uint32_t position);

  void Append(ZToken* t) { mTokens.push_back(t); }
  void FoldPairs(ZToken* first, const int (*pairs)[2], std::size_t count);
  void FoldThree(ZToken* first, ZToken* read, int third, int folded);
  void FoldBackupOrRestore(ZToken* first, bool restore);
  void FoldShow(ZToken* first);
  void FoldInsert(ZToken* first);
  void FoldCreate(ZToken* first);
  void FoldBegin(ZToken* first);
  void FoldEnd(ZToken* first);
  // Whether the next token stands where a statement of a block may begin:
  // there IF, CASE and REPEAT open statements that END IF, END CASE and END
  // REPEAT close.
  bool AtStatementStart() const;

  // A CASE inside an expression, which a plain END closes.
  static constexpr std::int32_t kCaseExpression = -1;
};

}  // namespace tqr::zsql
