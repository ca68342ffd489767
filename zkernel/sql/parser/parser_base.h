// ZSQL_ParserBase: the hand-written base of the generated grammar parser. It
// holds the state that grammar actions share (the statement flags, the
// recorded statement positions, the start offset) and the small helpers that
// rules call to build nodes and read token positions.
#pragma once

#include <antlr/AST.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/LLkParser.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/SemanticException.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql {

class ZSQL_ParserBase : public antlr::LLkParser {
 public:
  ZSQL_ParserBase(antlr::TokenStream& input, int lookahead);
  ZSQL_ParserBase(antlr::TokenBuffer& input, int lookahead);
  ZSQL_ParserBase(const antlr::ParserSharedInputState& state, int lookahead);

  // Forgets buffered look-ahead and the results of the last parse.
  void ResetForParse();

  void put_AllCommands(bool on) { mAllCommands = on; }
  bool get_AllCommands() const { return mAllCommands; }
  void put_StartOffset(std::uint32_t offset) { mStartOffset = offset; }
  std::uint32_t get_StartOffset() const { return mStartOffset; }
  void put_TextStart(const char* start) { mTextStart = start; }
  const char* get_TextStart() const { return mTextStart; }

  // Start and end of each statement, in pairs of 1-based positions in UTF-16
  // units of the scanned text; the end is one past the statement.
  const std::vector<std::uint32_t>& get_StatementPositions() const { return mPositions; }
  // Where the last statement ended in the scanned text, in bytes (one past
  // its last token), or null when no statement end was recorded.
  const char* get_LastStatementEnd() const { return mLastStatementEnd; }
  bool get_Stopped() const { return mStop; }

  // "p:q", with q the start position of the last token matched.
  std::string SourceRangeText(std::uint32_t p) const;
  // Whether text, lowered ASCII letter by letter, equals the lowercase word.
  static bool IsWord(std::string_view text, std::string_view word);

  void consume() override;

 protected:
  static const ParserToken& Tok(const antlr::RefToken& t) { return static_cast<const ParserToken&>(*t); }
  std::uint32_t tokenStart(const antlr::RefToken& t) const { return Tok(t).get_StartPosition(); }
  std::uint32_t lastEndPosition() const { return mLastEnd; }
  void appendPosition(std::uint32_t p) { mPositions.push_back(p); }
  // Appends the end of the last token matched as a statement's end.
  void recordStatementEnd();
  // Notes where the last statement ended in bytes, without a position.
  void noteStatementEnd() { mLastStatementEnd = mLastEndByte; }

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

  bool mAllCommands = true;
  bool mStatementOpen = false;
  bool mTerminated = false;
  bool mStop = false;
  std::uint32_t mStartOffset = 0;
  std::uint32_t mStatementCount = 0;
  std::vector<std::uint32_t> mPositions;
  const char* mTextStart = nullptr;

 private:
  std::uint32_t mLastStart = 0;
  std::uint32_t mLastEnd = 0;
  const char* mLastEndByte = nullptr;
  const char* mLastStatementEnd = nullptr;
};

}  // namespace tqr::zsql
