// ZLexerToAntlr: the token list as the grammar parser's token stream. It hands
// out the stored tokens one at a time as ParserTokens, refuses invalid tokens
// with a message that says what was wrong and where, and can rewind so that a
// later parse resumes at a given position (one dump command at a time).
#pragma once

#include <antlr/Token.hpp>
#include <antlr/TokenStream.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/base/context/pooled_blocks.h"
#include "zkernel/sql/parser/token_list.h"

namespace tqr::zsql {

// What the grammar parser reads: type, 1-based positions in UTF-16 units (the
// end one past the token), line, column and the token's normal text. The
// parser makes one for every token it reads, so they come from the pool.
class ParserToken : public antlr::Token, public PooledBlocks {
 public:
  ParserToken(int tokenType, std::uint32_t startPosition, std::uint32_t endPosition, int line, int column,
              const char* text, unsigned length, const ZToken* source)
      : antlr::Token(tokenType),
        mType(tokenType),
        mStartPosition(startPosition),
        mEndPosition(endPosition),
        mLine(line),
        mColumn(column),
        mText(text),
        mLength(length),
        mSource(source) {}

  // The token made anew, for a stream that reuses it.
  void Reset(int tokenType, std::uint32_t startPosition, std::uint32_t endPosition, int line, int column,
             const char* text, unsigned length, const ZToken* source) {
    antlr::Token::setType(tokenType);
    mType = tokenType;
    mStartPosition = startPosition;
    mEndPosition = endPosition;
    mLine = line;
    mColumn = column;
    mText = text;
    mLength = length;
    mSource = source;
  }

  std::string getText() const override { return std::string(mText, mLength); }
  std::string_view get_TextView() const { return std::string_view(mText, mLength); }
  // The type, read without the runtime's virtual call; a retyped token
  // keeps it too.
  int get_Type() const { return mType; }
  int getType() const override { return mType; }
  void setType(int t) override {
    antlr::Token::setType(t);
    mType = t;
  }
  int getLine() const override { return mLine; }
  int getColumn() const override { return mColumn; }

  std::uint32_t get_StartPosition() const { return mStartPosition; }
  std::uint32_t get_EndPosition() const { return mEndPosition; }
  // The token record it came from; null for the end of input past the list.
  const ZToken* get_Source() const { return mSource; }

 private:
  int mType;
  std::uint32_t mStartPosition;
  std::uint32_t mEndPosition;
  int mLine;
  int mColumn;
  const char* mText;
  unsigned mLength;
  const ZToken* mSource;
};

class ZLexerToAntlr : public antlr::TokenStream, public ZLexerWithAllocator {
 public:
  // With a non-null start the text is scanned at once.
  explicit ZLexerToAntlr(const char* start = nullptr, const char* end = nullptr);

  antlr::RefToken nextToken() override;

  // The record of the next token, the read index moved past it, without a
  // token made for it; null past the list, where the end of input stands.
  // A token the scanner refused fails here, as nextToken fails on it.
  const ZToken* NextRecord() {
    if (mReadIndex >= mTokens.size()) return nullptr;
    const ZToken* t = mTokens[mReadIndex++];
    if (t->type == 0) ThrowRefused(*t);
    return t;
  }
  // The record NextRecord answers next, the read index left as it is.
  const ZToken* PeekRecord() const { return mReadIndex < mTokens.size() ? mTokens[mReadIndex] : nullptr; }
  // The token nextToken would have made of a record NextRecord answered
  // (null for the end of input), of the type given.
  antlr::RefToken IssueFor(const ZToken* record, int type);

  void put_AllCommands(bool on) { mAllCommands = on; }
  bool get_AllCommands() const { return mAllCommands; }

  std::uint32_t get_ReadIndex() const { return mReadIndex; }
  void put_ReadIndex(std::uint32_t index) {
    mReadIndex = index;
    mIssueCount = 0;
  }

  // Moves the read index back so that reading resumes at the first token
  // that starts after character position c.
  void RewindTo(std::uint32_t c);

 private:
  // The n-th token handed out since the read index was last set: the one
  // made for the same place of the last parse when nothing else holds it
  // any more, else a new one. The runtime gives each token a count block of
  // the general heap the first time a handle takes it; a reused token keeps
  // it.
  antlr::RefToken Issue(int type, std::uint32_t start, std::uint32_t end, int line, int column,
                        const char* text, unsigned length, const ZToken* source);

  [[noreturn]] static void ThrowRefused(const ZToken& t);

  static constexpr std::size_t kIssuedLimit = 256;

  bool mAllCommands = true;
  std::uint32_t mReadIndex = 0;
  std::vector<antlr::RefToken> mIssued;
  std::size_t mIssueCount = 0;
};

}  // namespace tqr::zsql
