// ZLexerToAntlr: the token list as the grammar parser's token stream. It hands
// out the stored tokens one at a time as ParserTokens, refuses invalid tokens
// with a message that says what was wrong and where, and can rewind so that a
// later parse resumes at a given position (one dump command at a time).
#pragma once

#include "zkernel/sql/parser/token_list.h"

#include <antlr/Token.hpp>
#include <antlr/TokenStream.hpp>

#include <string>

namespace tqr::zsql {

// What the grammar parser reads: type, 1-based positions in UTF-16 units (the
// end one past the token), line, column and the token's normal text.
class ParserToken : public antlr::Token
{
public:
    ParserToken(int type, std::uint32_t startPosition, std::uint32_t endPosition, int line, int column,
                const char* text, unsigned length, const ZToken* source)
        : antlr::Token(type), startPosition_(startPosition), endPosition_(endPosition), line_(line),
          column_(column), text_(text), length_(length), source_(source)
    {
    }

    std::string getText() const override { return std::string(text_, length_); }
    int getLine() const override { return line_; }
    int getColumn() const override { return column_; }

    std::uint32_t get_StartPosition() const { return startPosition_; }
    std::uint32_t get_EndPosition() const { return endPosition_; }
    // The token record it came from; null for the end of input past the list.
    const ZToken* get_Source() const { return source_; }

private:
    std::uint32_t startPosition_;
    std::uint32_t endPosition_;
    int line_;
    int column_;
    const char* text_;
    unsigned length_;
    const ZToken* source_;
};

class ZLexerToAntlr : public antlr::TokenStream, public ZLexerWithAllocator
{
public:
    // With a non-null start the text is scanned at once.
    explicit ZLexerToAntlr(const char* start = nullptr, const char* end = nullptr);

    antlr::RefToken nextToken() override;

    void put_AllCommands(bool on) { allCommands_ = on; }
    bool get_AllCommands() const { return allCommands_; }

    std::uint32_t get_ReadIndex() const { return readIndex_; }
    void put_ReadIndex(std::uint32_t index) { readIndex_ = index; }

    // Moves the read index back so that reading resumes at the first token
    // that starts after character position c.
    void RewindTo(std::uint32_t c);

private:
    bool allCommands_ = true;
    std::uint32_t readIndex_ = 0;
};

} // namespace tqr::zsql
