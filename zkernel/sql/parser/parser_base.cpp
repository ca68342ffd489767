#include "zkernel/sql/parser/parser_base.h"

#include <antlr/RecognitionException.hpp>

#include "ZSQLTokenTypes.hpp"

namespace tqr::zsql {

ZSQL_ParserBase::ZSQL_ParserBase(antlr::TokenStream& input, int lookahead)
    : antlr::LLkParser(input, lookahead) {}
ZSQL_ParserBase::ZSQL_ParserBase(antlr::TokenBuffer& input, int lookahead)
    : antlr::LLkParser(input, lookahead) {}
ZSQL_ParserBase::ZSQL_ParserBase(const antlr::ParserSharedInputState& state, int lookahead)
    : antlr::LLkParser(state, lookahead) {}

void ZSQL_ParserBase::ResetForParse() {
  inputState->reset();
  mPositions.clear();
  mStatementOpen = false;
  mTerminated = false;
  mStop = false;
  mStatementCount = 0;
  mLastStart = 0;
  mLastEnd = 0;
  mLastEndByte = nullptr;
  mLastStatementEnd = nullptr;
}

void ZSQL_ParserBase::consume() {
  const ParserToken& t = Tok(LT(1));
  mLastStart = t.get_StartPosition();
  mLastEnd = t.get_EndPosition();
  mLastEndByte = t.get_Source() ? t.get_Source()->end : nullptr;
  antlr::LLkParser::consume();
}

void ZSQL_ParserBase::recordStatementEnd() {
  appendPosition(mLastEnd);
  mLastStatementEnd = mLastEndByte;
}

std::string ZSQL_ParserBase::SourceRangeText(std::uint32_t p) const {
  return std::to_string(p) + ":" + std::to_string(mLastStart);
}

bool ZSQL_ParserBase::IsWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != word[i]) return false;
  }
  return true;
}

antlr::RefAST ZSQL_ParserBase::makeNode(int type) {
  const char* name = getTokenName(type);
  return astFactory->create(type, name ? name : "");
}

antlr::RefAST ZSQL_ParserBase::makeNode(int type, const std::string& text) {
  return astFactory->create(type, text);
}

antlr::RefAST ZSQL_ParserBase::makeRoot(int type, const antlr::RefAST& children) {
  antlr::RefAST root = makeNode(type);
  if (children) root->setFirstChild(children);
  return root;
}

std::string ZSQL_ParserBase::astText(const antlr::RefAST& node) {
  return node ? node->getText() : std::string();
}

bool ZSQL_ParserBase::isAssignmentStart() {
  using T = ZSQLTokenTypes;
  switch (LA(1)) {
    case T::IDENT:
    case T::DELIMITED:
    case T::LITERAL_x:
    case T::LITERAL_new:
    case T::LITERAL_old:
    case T::LITERAL_set:
      break;
    default:
      return false;
  }
  switch (LA(2)) {
    case T::IDENT:
    case T::DELIMITED:
    case T::LITERAL_x:
    case T::DOT:
    case T::COMMA:
    case T::LBRACK:
    case T::ARROW:
    case T::LITERAL_new:
    case T::LITERAL_old:
    case T::EQUAL:
    case T::ASSIGN:
      return true;
    default:
      return false;
  }
}

bool ZSQL_ParserBase::notSupportedYet(const char* what) {
  const antlr::RefToken t = LT(1);
  throw antlr::RecognitionException(std::string("statement not supported yet: ") + what, getFilename(),
                                    t->getLine(), t->getColumn());
}

}  // namespace tqr::zsql
