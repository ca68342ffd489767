#include "zkernel/sql/parser/token_stream.h"

#include <antlr/TokenRefCount.hpp>
#include <antlr/TokenStreamIOException.hpp>
#include <stdexcept>
#include <type_traits>

#include "ZSQLTokenTypes.hpp"

namespace tqr::zsql {

ZLexerToAntlr::ZLexerToAntlr(const char* start, const char* end) {
  if (start) {
    put_SqlString(start, end);
    GetAllTokens();
    mReadIndex = 0;
  }
}

namespace {

std::string Describe(const ZToken& t) {
  std::string what;
  switch (t.error) {
    case ScanError::Unterminated:
      what = "unterminated literal or comment";
      break;
    case ScanError::BadNumber:
      what = "malformed number '" + std::string(t.start, t.get_ByteLength()) + "'";
      break;
    default: {
      // Control and non-ASCII bytes are shown by value, never raw.
      const unsigned char c = t.get_ByteLength() ? static_cast<unsigned char>(*t.start) : 0;
      if (c >= 0x20 && c < 0x7F)
        what = std::string("unexpected character '") + static_cast<char>(c) + "'";
      else {
        static const char kHex[] = "0123456789ABCDEF";
        what = std::string("unexpected byte 0x") + kHex[c >> 4] + kHex[c & 15];
      }
      break;
    }
  }
  return "line " + std::to_string(t.line) + ":" + std::to_string(t.column) + ": " + what;
}

}  // namespace

void ZLexerToAntlr::ThrowRefused(const ZToken& t) {
  throw antlr::TokenStreamIOException(std::runtime_error(Describe(t)));
}

antlr::RefToken ZLexerToAntlr::nextToken() {
  const ZToken* t = NextRecord();
  return IssueFor(t, t ? t->type : static_cast<int>(ZSQLTokenTypes::EOF_));
}

antlr::RefToken ZLexerToAntlr::IssueFor(const ZToken* t, int type) {
  if (!t) return Issue(ZSQLTokenTypes::EOF_, 0, 0, 0, 0, "EOF", 3, nullptr);
  unsigned length = 0;
  const char* text = GetNormalTokenStr(*t, length);
  const std::uint32_t end = t->position + t->get_ByteLength() - static_cast<std::uint32_t>(t->extraBytes);
  return Issue(type, t->position, end, static_cast<int>(t->line), t->column, text, length, t);
}

antlr::RefToken ZLexerToAntlr::Issue(int type, std::uint32_t start, std::uint32_t end, int line, int column,
                                     const char* text, unsigned length, const ZToken* source) {
  if (mIssueCount >= kIssuedLimit)
    return antlr::RefToken(new ParserToken(type, start, end, line, column, text, length, source));
  if (mIssueCount < mIssued.size()) {
    antlr::RefToken& kept = mIssued[mIssueCount++];
    // A token handle is the address of its count block and nothing else:
    // the count is read through the handle, without the runtime's look-up.
    static_assert(std::is_standard_layout_v<antlr::RefToken> &&
                  sizeof(antlr::RefToken) == sizeof(antlr::TokenRef*));
    const antlr::TokenRef* count = *reinterpret_cast<antlr::TokenRef* const*>(&kept);
    const bool free = count->count == 1;
    if (free)
      static_cast<ParserToken&>(*kept).Reset(type, start, end, line, column, text, length, source);
    else
      kept = antlr::RefToken(new ParserToken(type, start, end, line, column, text, length, source));
    return kept;
  }
  ++mIssueCount;
  return mIssued.emplace_back(new ParserToken(type, start, end, line, column, text, length, source));
}

void ZLexerToAntlr::RewindTo(std::uint32_t c) {
  mIssueCount = 0;
  std::uint32_t i = mReadIndex < mTokens.size() ? mReadIndex : static_cast<std::uint32_t>(mTokens.size());
  while (i > 0) {
    const ZToken* t = mTokens[i - 1];
    if (t->type != ZSQLTokenTypes::EOF_ && t->position <= c) break;
    --i;
  }
  mReadIndex = i;
}

}  // namespace tqr::zsql
