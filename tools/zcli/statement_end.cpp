#include "tools/zcli/statement_end.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "zkernel/sql/parser/lexer.h"

namespace ZCLI {
namespace {

// The native engine's own scanner, read on from the last token: a token
// that ends before the text's end stays as it is when a line feed and more
// follow, the last one may not. A text, a quoted name or a comment left
// open goes on behind the bytes that open it alone, for its bytes are
// not read again.
class NativeStatementEnd final : public ZCLI_StatementEnd, private tqr::zsql::ZLexer {
 public:
  std::optional<size_t> readOn(std::string_view text) override;
  void reset() override { *this = NativeStatementEnd(); }

 private:
  // Bytes of the text read.
  size_t mRead = 0;
  // Where the last token read starts, and the ending semicolon before it.
  size_t mLast = 0;
  std::optional<size_t> mBefore;
  // What opens the last token when it is left open; empty otherwise.
  std::string mOpener;
  // The last token is a dollar-quoted text left open. Its nested tags are
  // the scanner's own, so it is read again from its start, but only once
  // more bytes bring a dollar sign: none closes it or opens a tag without.
  bool mOpenDollar = false;
};

std::optional<size_t> NativeStatementEnd::readOn(std::string_view text) {
  if (mOpenDollar && text.find('$', mRead) == std::string_view::npos) {
    mRead = text.size();
    return std::nullopt;
  }
  size_t const from = mOpener.empty() ? mLast : mRead;
  std::string scanned = mOpener;
  scanned.append(text.substr(from));
  // The opener stands for the last token's start.
  auto place = [&](char const* at) {
    size_t const offset = static_cast<size_t>(at - scanned.data());
    return offset < mOpener.size() ? mLast : from + offset - mOpener.size();
  };
  put_SqlString(scanned.data(), scanned.data() + scanned.size());
  std::optional<size_t> semicolon = mBefore;
  std::optional<size_t> before = mBefore;
  char const* last = nullptr;
  bool open = false;
  while (mPos < mEnd) {
    char const* const start = mPos;
    tqr::zsql::tokInfo info;
    TokenKind const kind = GetNextToken(info);
    // A hexadecimal text's scan already stands past its X.
    char const* const end = mPos + std::max<uint32_t>(info.length, 1);
    last = start;
    before = semicolon;
    open = info.error == tqr::zsql::ScanError::Unterminated;
    if (kind != kSkipped)
      semicolon = kind == kOperator && end == start + 1 && *start == ';' ? std::optional<size_t>(place(start))
                                                                         : std::nullopt;
    mPos = end;
  }
  mRead = text.size();
  if (!last) return semicolon;
  mLast = place(last);
  mBefore = before;
  mOpener.clear();
  mOpenDollar = false;
  if (open) switch (*last) {
      case '\'':
      case '"':
      case '`':
        mOpener = *last;
        break;
      case 'X':
      case 'x':
        mOpener = {*last, '\''};
        break;
      case '/':
        mOpener = "/*";
        break;
      case '$':
        mOpenDollar = true;
        break;
      default:
        break;
    }
  return semicolon;
}

// SQLite tells whether a text is complete by walking its tokens through a
// state machine of eight states that sees a trigger's body through to its
// END (the library's sqlite3_complete). It answers only for a whole text,
// so the walk is kept here from byte to byte, token for token as the
// library reads them.
class SqliteStatementEnd final : public ZCLI_StatementEnd {
 public:
  std::optional<size_t> readOn(std::string_view text) override;
  void reset() override { *this = SqliteStatementEnd(); }

 private:
  enum Token : uint8_t { kSemi, kBlank, kOther, kExplain, kCreate, kTemp, kTrigger, kEnd };
  // Where the walk stands inside a token.
  enum class Inside : uint8_t {
    Nothing,
    Word,
    Slash,
    Dash,
    Comment,
    CommentStar,
    LineComment,
    Quoted,
    Bracketed
  };

  void read(char c, size_t at);
  void take(Token token, size_t at);
  Token wordToken() const;

  uint8_t mState = 0;
  Inside mInside = Inside::Nothing;
  char mQuote = 0;
  // A word's length and its first bytes, as many as tell a keyword.
  size_t mWordLength = 0;
  std::array<char, 9> mWord{};
  // The library reads a text up to its first zero byte.
  bool mStopped = false;
  size_t mRead = 0;
  std::optional<size_t> mEnding;
};

bool isIdChar(char c) {
  auto const u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

bool sameWord(std::string_view word, std::string_view keyword) {
  return std::equal(word.begin(), word.end(), keyword.begin(), keyword.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

SqliteStatementEnd::Token SqliteStatementEnd::wordToken() const {
  if (mWordLength > mWord.size()) return kOther;
  std::string_view const word(mWord.data(), mWordLength);
  if (sameWord(word, "create")) return kCreate;
  if (sameWord(word, "trigger")) return kTrigger;
  if (sameWord(word, "temp") || sameWord(word, "temporary")) return kTemp;
  if (sameWord(word, "end")) return kEnd;
  if (sameWord(word, "explain")) return kExplain;
  return kOther;
}

void SqliteStatementEnd::take(Token token, size_t at) {
  static constexpr uint8_t kNext[8][8] = {
      // semicolon, blank, other, EXPLAIN, CREATE, TEMP, TRIGGER, END
      {1, 0, 2, 3, 4, 2, 2, 2},  // 0 nothing yet
      {1, 1, 2, 3, 4, 2, 2, 2},  // 1 after a statement
      {1, 2, 2, 2, 2, 2, 2, 2},  // 2 in a statement
      {1, 3, 3, 2, 4, 2, 2, 2},  // 3 after EXPLAIN
      {1, 4, 2, 2, 2, 4, 5, 2},  // 4 after CREATE
      {6, 5, 5, 5, 5, 5, 5, 5},  // 5 in a trigger
      {6, 6, 5, 5, 5, 5, 5, 7},  // 6 after a semicolon in a trigger
      {1, 7, 5, 5, 5, 5, 5, 5},  // 7 after a trigger's END
  };
  uint8_t const before = mState;
  mState = kNext[before][token];
  if (token == kSemi && mState == 1 && before != 1) mEnding = at;
}

void SqliteStatementEnd::read(char c, size_t at) {
  switch (mInside) {
    case Inside::Nothing:
      break;
    case Inside::Word:
      if (isIdChar(c)) {
        if (mWordLength < mWord.size()) mWord[mWordLength] = c;
        ++mWordLength;
        return;
      }
      take(wordToken(), at);
      mInside = Inside::Nothing;
      break;
    case Inside::Slash:
      mInside = Inside::Nothing;
      if (c == '*') {
        mInside = Inside::Comment;
        return;
      }
      take(kOther, at);
      break;
    case Inside::Dash:
      mInside = Inside::Nothing;
      if (c == '-') {
        mInside = Inside::LineComment;
        return;
      }
      take(kOther, at);
      break;
    case Inside::Comment:
      if (c == '*') mInside = Inside::CommentStar;
      return;
    case Inside::CommentStar:
      if (c == '/') {
        mInside = Inside::Nothing;
        take(kBlank, at);
      } else if (c != '*') {
        mInside = Inside::Comment;
      }
      return;
    case Inside::LineComment:
      if (c == '\n') {
        mInside = Inside::Nothing;
        take(kBlank, at);
      }
      return;
    case Inside::Quoted:
      if (c == mQuote) {
        mInside = Inside::Nothing;
        take(kOther, at);
      }
      return;
    case Inside::Bracketed:
      if (c == ']') {
        mInside = Inside::Nothing;
        take(kOther, at);
      }
      return;
  }
  switch (c) {
    case ';':
      take(kSemi, at);
      break;
    case ' ':
    case '\r':
    case '\t':
    case '\n':
    case '\f':
      take(kBlank, at);
      break;
    case '/':
      mInside = Inside::Slash;
      break;
    case '-':
      mInside = Inside::Dash;
      break;
    case '[':
      mInside = Inside::Bracketed;
      break;
    case '`':
    case '"':
    case '\'':
      mInside = Inside::Quoted;
      mQuote = c;
      break;
    default:
      if (isIdChar(c)) {
        mInside = Inside::Word;
        mWord[0] = c;
        mWordLength = 1;
      } else {
        take(kOther, at);
      }
      break;
  }
}

std::optional<size_t> SqliteStatementEnd::readOn(std::string_view text) {
  for (; mRead < text.size() && !mStopped; ++mRead) {
    if (text[mRead] == '\0')
      mStopped = true;
    else
      read(text[mRead], mRead);
  }
  mRead = text.size();
  // At the end a word, a slash or a dash is a token that is no semicolon; a
  // line comment ends there; a comment, a text or a quoted name left open
  // leaves the text incomplete.
  bool const complete = (mInside == Inside::Nothing || mInside == Inside::LineComment) && mState == 1;
  return complete ? mEnding : std::nullopt;
}

}  // namespace

std::unique_ptr<ZCLI_StatementEnd> nativeStatementEnd() {
  return std::make_unique<NativeStatementEnd>();
}

std::unique_ptr<ZCLI_StatementEnd> sqliteStatementEnd() {
  return std::make_unique<SqliteStatementEnd>();
}

}  // namespace ZCLI
