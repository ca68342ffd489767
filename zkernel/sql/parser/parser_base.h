// ZSQL_ParserBase: the hand-written base of the generated grammar parser. It
// holds the state that grammar actions share (the statement flags, the
// recorded statement positions, the start offset) and the small helpers that
// rules call to build nodes and read token positions.
#pragma once

#include "zkernel/sql/parser/token_stream.h"

#include <antlr/AST.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/LLkParser.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/SemanticException.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqr::zsql {

class ZSQL_ParserBase : public antlr::LLkParser
{
public:
    ZSQL_ParserBase(antlr::TokenStream& input, int k);
    ZSQL_ParserBase(antlr::TokenBuffer& input, int k);
    ZSQL_ParserBase(const antlr::ParserSharedInputState& state, int k);

    // Forgets buffered look-ahead and the results of the last parse.
    void ResetForParse();

    void put_AllCommands(bool on) { allCommands_ = on; }
    bool get_AllCommands() const { return allCommands_; }
    void put_StartOffset(std::uint32_t offset) { startOffset_ = offset; }
    std::uint32_t get_StartOffset() const { return startOffset_; }
    void put_TextStart(const char* start) { textStart_ = start; }
    const char* get_TextStart() const { return textStart_; }

    // Start and end of each statement, in pairs of 1-based positions in UTF-16
    // units of the scanned text; the end is one past the statement.
    const std::vector<std::uint32_t>& get_StatementPositions() const { return positions_; }
    // Where the last statement ended in the scanned text, in bytes (one past
    // its last token), or null when no statement end was recorded.
    const char* get_LastStatementEnd() const { return lastStatementEnd_; }
    bool get_Stopped() const { return stop_; }

    // "p:q", with q the start position of the last token matched.
    std::string SourceRangeText(std::uint32_t p) const;
    // Whether text, lowered ASCII letter by letter, equals the lowercase word.
    static bool IsWord(std::string_view text, std::string_view word);

    void consume() override;

protected:
    static const ParserToken& Tok(const antlr::RefToken& t) { return static_cast<const ParserToken&>(*t); }
    std::uint32_t tokenStart(const antlr::RefToken& t) const { return Tok(t).get_StartPosition(); }
    std::uint32_t lastEndPosition() const { return lastEnd_; }
    void appendPosition(std::uint32_t p) { positions_.push_back(p); }
    // Appends the end of the last token matched as a statement's end.
    void recordStatementEnd();
    // Notes where the last statement ended in bytes, without a position.
    void noteStatementEnd() { lastStatementEnd_ = lastEndByte_; }

    // An imaginary node carries its own token name as text.
    antlr::RefAST makeNode(int type);
    antlr::RefAST makeNode(int type, const std::string& text);
    antlr::RefAST makeNode(int type, const antlr::RefToken& token) { return makeNode(type, token->getText()); }
    // A root of the given type over a run of sibling nodes.
    antlr::RefAST makeRoot(int type, const antlr::RefAST& children);
    static std::string astText(const antlr::RefAST& node);

    bool isAssignmentStart();
    // Refuses a statement form whose grammar is still to come.
    [[noreturn]] bool notSupportedYet(const char* what);

    bool allCommands_ = true;
    bool statementOpen_ = false;
    bool terminated_ = false;
    bool stop_ = false;
    std::uint32_t startOffset_ = 0;
    std::uint32_t statementCount_ = 0;
    std::vector<std::uint32_t> positions_;
    const char* textStart_ = nullptr;

private:
    std::uint32_t lastStart_ = 0;
    std::uint32_t lastEnd_ = 0;
    const char* lastEndByte_ = nullptr;
    const char* lastStatementEnd_ = nullptr;
};

} // namespace tqr::zsql
