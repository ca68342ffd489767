// Helpers for the SQL front-end tests: token lists and syntax trees as text.
#pragma once

#include <gtest/gtest.h>

#include <antlr/AST.hpp>
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ZSQL_Parser.hpp"
#include "support/case_names.h"
#include "zkernel/sql/parser/token_stream.h"

namespace tqr::zsql::test {

inline std::string Name(int type) {
  const char* n = ZSQL_Parser::TokenName(type);
  return n ? n : "?";
}

// A token as NAME, or NAME(text) for tokens whose text is not their name.
inline std::string Describe(int type, std::string_view text) {
  std::string n = Name(type);
  if (type == ZSQLTokenTypes::EOF_ || (!n.empty() && (n[0] == '"' || n[0] == '\'')) ||
      n.rfind("IMG_", 0) == 0)
    return n;
  return n + "(" + std::string(text) + ")";
}

// Names a parameterised case after its SQL text: its index, then the text's
// letters and digits, so that a failing case says which text it was.
struct SqlCaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = std::to_string(info.index) + "_";
    for (const char c : std::string_view(info.param.sql)) {
      if (name.size() >= 48) break;
      if (std::isalnum(static_cast<unsigned char>(c)))
        name += c;
      else if (name.back() != '_')
        name += '_';
    }
    if (name.back() == '_') name.pop_back();
    return name;
  }
};

// The folded token list of a text, with raw token texts.
inline std::vector<std::string> TokenList(std::string_view sql) {
  ZLexerWithAllocator lexer;
  lexer.put_SqlString(sql.data(), sql.data() + sql.size());
  lexer.GetAllTokens();
  std::vector<std::string> out;
  for (const ZToken* t : lexer.get_Tokens())
    out.push_back(Describe(t->type, std::string_view(t->start, t->get_ByteLength())));
  return out;
}

// A text and the token list it must scan to, without the final EOF.
struct TokensCase {
  std::string sql;
  std::vector<std::string> tokens;
};

inline void ExpectTokens(const TokensCase& c) {
  std::vector<std::string> expected = c.tokens;
  expected.push_back("EOF");
  EXPECT_EQ(TokenList(c.sql), expected) << c.sql;
}

inline void PrintTo(const TokensCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.sql);
}

// A table of such cases; each suite names it for its own subject.
class TokensTable : public ::testing::TestWithParam<TokensCase> {};

// A tree as NAME or NAME[text], children in parentheses, siblings by spaces.
// A data type's code node, whose type is a value type code and no token,
// is written TypeValue#code.
inline std::string Tree(const antlr::RefAST& node) {
  std::string out;
  for (antlr::RefAST n = node; n; n = n->getNextSibling()) {
    if (!out.empty()) out += ' ';
    std::string name = Name(n->getType());
    std::string text = n->getText();
    if (text == "TypeValue") {
      name = text + "#" + std::to_string(n->getType());
      text = name;
    }
    out += name;
    if (text != name) out += "[" + text + "]";
    if (antlr::RefAST child = n->getFirstChild()) out += "(" + Tree(child) + ")";
  }
  return out;
}

}  // namespace tqr::zsql::test
