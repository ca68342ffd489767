// ZLexer: the hand-written, table-driven SQL scanner. It cuts a UTF-8 text
// into tokens of the SQL vocabulary, one per GetNextToken call, and keeps only
// the position, the line number and the start of the line; the token list
// stores and folds what it returns.
//
// Scanning never reads outside [start, end). Failures are tokens: a byte that
// starts no token, a number glued to a word, and an unterminated literal or
// block comment give an invalid token (type 0), which the token stream refuses.
// Positions handed to users count UTF-16 units, so each token reports the
// bytes of its text that add no UTF-16 unit ("extra bytes").
#pragma once

#include <cstdint>

#include "zkernel/sql/parser/lexer_keywords.h"

namespace tqr::zsql {

enum class ScanError : std::uint8_t {
  None,
  InvalidCharacter,
  Unterminated,
  BadNumber,
};

// The result of scanning one token; zeroed before every scan.
struct tokInfo {
  std::int16_t type = 0;
  std::uint32_t length = 0;       // bytes from the current position
  std::int32_t extraBytes = 0;    // UTF-8 bytes that add no UTF-16 unit
  std::uint32_t quoteLength = 0;  // bytes of the opening (= closing) delimiter
  std::uint32_t escapes = 0;      // escape sequences inside a string literal
  const KeywordRow* keyword = nullptr;
  ScanError error = ScanError::None;
};

class ZLexer {
 public:
  enum TokenKind {
    kOther = 0,
    kSkipped = 1,
    kOperator = 2,
    kString = 3,
    kWord = 4,
  };

  // A null trie takes the process-wide one.
  explicit ZLexer(const LexerKeyWords* keywords = nullptr);
  virtual ~ZLexer() = default;
  ZLexer(const ZLexer&) = default;
  ZLexer& operator=(const ZLexer&) = default;

  // A null end means the text is NUL-terminated.
  virtual void put_SqlString(const char* start, const char* end);
  // Scans to the end and keeps nothing.
  virtual void GetAllTokens();
  // Counts a line break of n bytes at the current position.
  virtual void NewLine(unsigned n);

  // Scans one token at the current position. The position moves only past
  // the X of a hexadecimal string; otherwise the caller adds the length.
  TokenKind GetNextToken(tokInfo& info);
  // Moves the position over blanks and line breaks, counting the lines:
  // what GetNextToken would return as skipped tokens, comments aside.
  void SkipBlanks();

  std::uint32_t get_SqlStringLength() const { return static_cast<std::uint32_t>(mEnd - mStart); }
  const char* get_Start() const { return mStart; }
  const char* get_End() const { return mEnd; }
  const char* get_Position() const { return mPos; }
  std::uint32_t get_Line() const { return mLine; }
  const char* get_LineStart() const { return mLineStart; }
  const LexerKeyWords& get_KeyWords() const { return *mKeywords; }

  // UTF-8 bytes in [p, q) that add no UTF-16 unit: continuation bytes, less
  // one for each four-byte sequence, which is two UTF-16 units.
  static std::int32_t CountExtraBytes(const char* p, const char* q);

 protected:
  const LexerKeyWords* mKeywords;
  const char* mStart = nullptr;
  const char* mEnd = nullptr;
  const char* mPos = nullptr;
  std::uint32_t mLine = 1;
  const char* mLineStart = nullptr;

 private:
  TokenKind doSpace(tokInfo& info, std::uint8_t cls);
  void doDIGIT(tokInfo& info);
  void doStringLiteral(tokInfo& info);
  void doStringLiteralHex(tokInfo& info);
  void doQuotedIDENT(tokInfo& info);
  void doDollar_Postgre(tokInfo& info);
  void doWord(tokInfo& info);
  void doGeneralIdentifier(tokInfo& info, const char* from);
  void doOperator(tokInfo& info, std::uint8_t c);
  void Unterminated(tokInfo& info);

  // Byte at p, or 0 at or past the end.
  std::uint8_t At(const char* p) const { return p < mEnd ? static_cast<std::uint8_t>(*p) : 0; }
};

}  // namespace tqr::zsql
