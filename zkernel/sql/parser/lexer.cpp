#include "zkernel/sql/parser/lexer.h"

#include <array>
#include <cstring>
#include <vector>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/sql/parser/lexer_tables.h"

namespace tqr::zsql {
namespace {

using TokenType = ZSQLTokenTypes;
using namespace lexer_tables;

inline std::int32_t ExtraOf(std::uint8_t c) {
  if (c >= 0x80 && c <= 0xBF) return 1;
  if (c >= 0xF0 && c <= 0xF7) return -1;
  return 0;
}

}  // namespace

ZLexer::ZLexer(const LexerKeyWords* keywords) : mKeywords(keywords ? keywords : &LexerKeyWords_Singleton()) {}

void ZLexer::put_SqlString(const char* start, const char* end) {
  if (start && !end) end = start + std::strlen(start);
  if (!start) end = start;
  mStart = start;
  mEnd = end;
  mPos = start;
  mLineStart = start;
  mLine = 1;
}

void ZLexer::GetAllTokens() {
  while (mPos < mEnd) {
    tokInfo info;
    GetNextToken(info);
    mPos += info.length;
  }
}

void ZLexer::NewLine(unsigned n) {
  ++mLine;
  mLineStart = mPos + n;
}

std::int32_t ZLexer::CountExtraBytes(const char* p, const char* q) {
  std::int32_t n = 0;
  for (; p < q; ++p) n += ExtraOf(static_cast<std::uint8_t>(*p));
  return n;
}

ZLexer::TokenKind ZLexer::GetNextToken(tokInfo& info) {
  info.length = 1;
  if (mPos >= mEnd) {
    info.type = TokenType::EOF_;
    return kOther;
  }
  const std::uint8_t c = static_cast<std::uint8_t>(*mPos);
  const std::uint8_t cls = kClasses[c];
  // Only blanks, line breaks and what may open a comment can be skipped.
  if (cls == kBlank || cls == kLineFeed || cls == kCarriageReturn || c == '-' || c == '/') {
    if (doSpace(info, cls) == kSkipped) return kSkipped;
    if (info.error != ScanError::None) return kOther;
  }

  switch (cls) {
    case kLetter:
      if ((c == 'X' || c == 'x') && At(mPos + 1) == '\'') {
        doStringLiteralHex(info);
        return kOther;
      }
      doWord(info);
      return kWord;
    case kIdentStart:
      doGeneralIdentifier(info, mPos + 1);
      return kWord;
    case kDigit:
      doDIGIT(info);
      return kOther;
    case kPunct:
      break;
    default:  // invalid bytes, NUL included
      info.type = 0;
      info.error = ScanError::InvalidCharacter;
      return kOther;
  }

  switch (c) {
    case '.':
      if (Is(At(mPos + 1), fDigit)) {
        doDIGIT(info);
        return kOther;
      }
      info.type = TokenType::DOT;
      return kOperator;
    case '"':
    case '`':
      doQuotedIDENT(info);
      return info.type ? kWord : kOther;
    case '\'':
      doStringLiteral(info);
      return info.type == TokenType::STRING_LITERAL ? kString : kOther;
    case '$':
      doDollar_Postgre(info);
      if (info.type == TokenType::STRING_LITERAL) return kString;
      return info.type ? kOperator : kOther;
    default:
      doOperator(info, c);
      return kOperator;
  }
}

void ZLexer::SkipBlanks() {
  while (mPos < mEnd) {
    const std::uint8_t c = static_cast<std::uint8_t>(*mPos);
    if (kClasses[c] == kBlank) {
      // A run goes on over every blank-flagged byte, vertical tabs included.
      do ++mPos;
      while (mPos < mEnd && Is(static_cast<std::uint8_t>(*mPos), fBlank));
    } else if (c == '\n') {
      NewLine(1);
      ++mPos;
    } else if (c == '\r') {
      const unsigned n = At(mPos + 1) == '\n' ? 2 : 1;
      NewLine(n);
      mPos += n;
    } else {
      return;
    }
  }
}

ZLexer::TokenKind ZLexer::doSpace(tokInfo& info, std::uint8_t cls) {
  const char* p = mPos;
  const std::uint8_t c = static_cast<std::uint8_t>(*p);
  if (cls == kBlank) {
    while (p < mEnd && Is(static_cast<std::uint8_t>(*p), fBlank)) ++p;
    info.type = TokenType::WS;
    info.length = static_cast<std::uint32_t>(p - mPos);
    return kSkipped;
  }
  if (cls == kLineFeed || cls == kCarriageReturn) {
    unsigned n = (cls == kCarriageReturn && At(p + 1) == '\n') ? 2 : 1;
    NewLine(n);
    info.type = TokenType::WS;
    info.length = n;
    return kSkipped;
  }
  const std::uint8_t next = At(p + 1);
  if ((c == '-' && next == '-') || (c == '/' && next == '/')) {
    p += 2;
    while (p < mEnd && *p != '\0' && *p != '\n' && *p != '\r') ++p;
    info.type = TokenType::SL_COMMENT;
    info.length = static_cast<std::uint32_t>(p - mPos);
    info.extraBytes = CountExtraBytes(mPos, p);
    return kSkipped;
  }
  if (c == '/' && next == '*') {
    // Comments do not nest. An unclosed one is refused rather than read as
    // SQL, which could turn commented-out text into a running statement.
    for (p += 2; p + 1 < mEnd; ++p) {
      if (p[0] == '*' && p[1] == '/') {
        info.type = TokenType::ML_COMMENT;
        info.length = static_cast<std::uint32_t>(p + 2 - mPos);
        info.extraBytes = CountExtraBytes(mPos, p + 2);
        return kSkipped;
      }
    }
    Unterminated(info);
  }
  return kOther;
}

void ZLexer::Unterminated(tokInfo& info) {
  // The invalid token covers the rest of the text, so nothing after an
  // unclosed delimiter is ever scanned as SQL.
  info.type = 0;
  info.error = ScanError::Unterminated;
  info.quoteLength = 0;
  info.escapes = 0;
  info.length = static_cast<std::uint32_t>(mEnd - mPos);
  info.extraBytes = CountExtraBytes(mPos, mEnd);
}

void ZLexer::doWord(tokInfo& info) {
  const char* p = mPos + 1;
  while (IsWordChar(At(p))) ++p;
  if (p < mEnd && IsIdentChar(At(p))) {
    // '$', '@' or a non-ASCII byte glued on: a general identifier, never a keyword.
    doGeneralIdentifier(info, p);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(p - mPos);
  info.length = static_cast<std::uint32_t>(n);
  info.type = TokenType::IDENT;
  if (n <= mKeywords->get_Longest()) {
    if (const KeywordRow* row = mKeywords->FindWord(mPos, n, mEnd)) {
      info.type = static_cast<std::int16_t>(row->type());
      info.keyword = row;
    }
  }
}

void ZLexer::doGeneralIdentifier(tokInfo& info, const char* from) {
  const char* p = from;
  while (p < mEnd && IsIdentChar(static_cast<std::uint8_t>(*p))) ++p;
  info.type = TokenType::IDENT;
  info.length = static_cast<std::uint32_t>(p - mPos);
  info.extraBytes = CountExtraBytes(mPos, p);
}

void ZLexer::doDIGIT(tokInfo& info) {
  const char* p = mPos;
  info.type = TokenType::UINT;
  if (*p == '0' && At(p + 1) == 'x' && Is(At(p + 2), fHex)) {
    p += 2;
    while (Is(At(p), fHex)) ++p;
    info.type = TokenType::NUM_HEX;
    info.length = static_cast<std::uint32_t>(p - mPos);
    return;
  }
  if (*p == '.') info.type = TokenType::NUM_FLOAT;
  ++p;
  while (Is(At(p), fDigit)) ++p;
  if (info.type == TokenType::UINT && At(p) == '.') {
    info.type = TokenType::NUM_FLOAT;
    ++p;
    while (Is(At(p), fDigit)) ++p;
  }
  const std::uint8_t e = At(p);
  if (e == 'e' || e == 'E') {
    const std::uint8_t s = At(p + 1);
    const char* digits = nullptr;
    if (Is(s, fDigit))
      digits = p + 1;
    else if ((s == '+' || s == '-') && Is(At(p + 2), fDigit))
      digits = p + 2;
    if (digits) {
      p = digits;
      while (Is(At(p), fDigit)) ++p;
      info.type = TokenType::NUM_FLOAT;
    }
  }
  // A five-character error code such as 4200A.
  if (p - mPos <= 4 && mPos + 5 <= mEnd && Is(At(mPos + 1), fDigit) && Is(At(mPos + 2), fHex) &&
      Is(At(mPos + 3), fHex) && Is(At(mPos + 4), fHex)) {
    p = mPos + 5;
    info.type = TokenType::SQLSTATE;
  }
  if (p < mEnd && IsIdentChar(static_cast<std::uint8_t>(*p))) {
    // Digits glued to letters form one invalid token, not a number and a word.
    while (p < mEnd && IsIdentChar(static_cast<std::uint8_t>(*p))) ++p;
    info.type = 0;
    info.error = ScanError::BadNumber;
    info.extraBytes = CountExtraBytes(mPos, p);
  }
  info.length = static_cast<std::uint32_t>(p - mPos);
}

void ZLexer::doStringLiteral(tokInfo& info) {
  std::int32_t extra = 0;
  for (const char* p = mPos + 1; p < mEnd; ++p) {
    const char c = *p;
    if (c == '\'') {
      if (At(p + 1) == '\'') {
        ++info.escapes;
        ++p;
        continue;
      }
      info.type = TokenType::STRING_LITERAL;
      info.quoteLength = 1;
      info.length = static_cast<std::uint32_t>(p + 1 - mPos);
      info.extraBytes = extra;
      return;
    }
    if (c == '\\' && (At(p + 1) == '\'' || At(p + 1) == '\\')) {
      ++info.escapes;
      ++p;
      continue;
    }
    extra += ExtraOf(static_cast<std::uint8_t>(c));
  }
  Unterminated(info);
}

void ZLexer::doStringLiteralHex(tokInfo& info) {
  const char* quote = mPos + 1;
  const char* close =
      static_cast<const char*>(std::memchr(quote + 1, '\'', static_cast<std::size_t>(mEnd - quote - 1)));
  if (!close) {
    Unterminated(info);
    return;
  }
  // The token starts at the opening quote, past the X.
  ++mPos;
  info.type = TokenType::STRING_LITERAL_HEX;
  info.quoteLength = 1;
  info.length = static_cast<std::uint32_t>(close + 1 - mPos);
  info.extraBytes = CountExtraBytes(mPos, close + 1);
}

void ZLexer::doQuotedIDENT(tokInfo& info) {
  const char* close =
      static_cast<const char*>(std::memchr(mPos + 1, *mPos, static_cast<std::size_t>(mEnd - mPos - 1)));
  if (!close) {
    Unterminated(info);
    return;
  }
  info.type = TokenType::IDENT;
  info.quoteLength = 1;
  info.length = static_cast<std::uint32_t>(close + 1 - mPos);
  info.extraBytes = CountExtraBytes(mPos, close + 1);
}

namespace {

// Length of the dollar-quote tag at p ("$tag$", both '$' included), or 0 when
// the '$' at p opens no tag.
std::size_t TagLength(const char* p, const char* end) {
  const char* q = p + 1;
  while (q < end && (Is(static_cast<std::uint8_t>(*q), fLetter | fDigit) || *q == '_')) ++q;
  return (q < end && *q == '$') ? static_cast<std::size_t>(q + 1 - p) : 0;
}

}  // namespace

void ZLexer::doDollar_Postgre(tokInfo& info) {
  const std::size_t outerTag = TagLength(mPos, mEnd);
  if (outerTag == 0) {
    info.type = TokenType::DOLLAR;
    info.length = 1;
    return;
  }
  // Nested pieces with other tags are tracked on an explicit stack, so deep
  // nesting in client text cannot exhaust the call stack.
  struct Piece {
    const char* tag;
    std::size_t length;
  };
  std::vector<Piece> open{{mPos, outerTag}};
  const char* p = mPos + outerTag;
  std::int32_t extra = 0;
  while (p < mEnd) {
    const char c = *p;
    if (c != '$') {
      extra += ExtraOf(static_cast<std::uint8_t>(c));
      ++p;
      continue;
    }
    const Piece& top = open.back();
    if (static_cast<std::size_t>(mEnd - p) >= top.length && std::memcmp(p, top.tag, top.length) == 0) {
      p += top.length;
      open.pop_back();
      if (open.empty()) {
        info.type = TokenType::STRING_LITERAL;
        info.quoteLength = static_cast<std::uint32_t>(outerTag);
        info.length = static_cast<std::uint32_t>(p - mPos);
        info.extraBytes = extra;
        return;
      }
      continue;
    }
    if (std::size_t tag = TagLength(p, mEnd)) {
      open.push_back({p, tag});
      p += tag;
      continue;
    }
    ++p;  // a lone '$' in the body is an ordinary byte
  }
  Unterminated(info);
}

void ZLexer::doOperator(tokInfo& info, std::uint8_t c) {
  const std::uint8_t n1 = At(mPos + 1);
  const std::uint8_t n2 = At(mPos + 2);
  auto set = [&info](int type, std::uint32_t length) {
    info.type = static_cast<std::int16_t>(type);
    info.length = length;
  };
  switch (c) {
    case '(':
      set(TokenType::LPAREN, 1);
      break;
    case ')':
      set(TokenType::RPAREN, 1);
      break;
    case '[':
      set(TokenType::LBRACK, 1);
      break;
    case ']':
      set(TokenType::RBRACK, 1);
      break;
    case ',':
      set(TokenType::COMMA, 1);
      break;
    case ';':
      set(TokenType::SEMI, 1);
      break;
    case '?':
      set(TokenType::QUESTION, 1);
      break;
    case '%':
      set(TokenType::PERCENT, 1);
      break;
    case '+':
      set(TokenType::PLUS, 1);
      break;
    case '/':
      set(TokenType::SLASH, 1);
      break;
    case '&':
      if (n1 == '&')
        set(TokenType::LITERAL_and, 2);
      else
        set(0, 1), info.error = ScanError::InvalidCharacter;
      break;
    case '|':
      if (n1 == '|')
        set(TokenType::CONCAT, 2);
      else
        set(0, 1), info.error = ScanError::InvalidCharacter;
      break;
    case ':':
      n1 == ':' ? set(TokenType::DCOLON, 2) : set(TokenType::COLON, 1);
      break;
    case '*':
      if (n1 == '*')
        set(TokenType::DSTAR, 2);
      else if (n1 == '=' && n2 == '*')
        set(TokenType::STAR_EQUAL_STAR, 3);
      else if (n1 == '=')
        set(TokenType::STAR_EQUAL, 2);
      else
        set(TokenType::STAR, 1);
      break;
    case '-':
      n1 == '>' ? set(TokenType::ARROW, 2) : set(TokenType::MINUS, 1);
      break;
    case '=':
      n1 == '*' ? set(TokenType::EQUAL_STAR, 2) : set(TokenType::EQUAL, 1);
      break;
    case '<':
      if (n1 == '<')
        set(TokenType::SHIFT_LEFT, 2);
      else if (n1 == '=')
        set(TokenType::LESS_EQUAL, 2);
      else if (n1 == '>')
        set(TokenType::NOT_EQUAL, 2);
      else
        set(TokenType::LESS, 1);
      break;
    case '>':
      if (n1 == '=')
        set(TokenType::GREATER_EQUAL, 2);
      else if (n1 == '>')
        set(TokenType::SHIFT_RIGHT, 2);
      else
        set(TokenType::GREATER, 1);
      break;
    case '!':
      n1 == '=' ? set(TokenType::NOT_EQUAL, 2) : set(TokenType::LITERAL_not, 1);
      break;
    default:
      set(0, 1), info.error = ScanError::InvalidCharacter;
      break;
  }
}

}  // namespace tqr::zsql
