// Runs one grammar rule over a text and gives its tree as text.
#pragma once

#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <memory>
#include <string>

#include "zkernel/sql/parser/parser_test_support.h"

namespace tqr::zsql::test {

class GrammarFixture : public ::testing::Test {
 protected:
  using Rule = void (ZSQL_Parser::*)();

  // The rule's tree; remaining() tells what the rule left unread.
  std::string Parse(const std::string& sql, Rule rule, bool allCommands = true) {
    mText = sql;
    mStream = std::make_unique<ZLexerToAntlr>(mText.data(), mText.data() + mText.size());
    mParser = std::make_unique<ZSQL_Parser>(*mStream);
    mParser->initializeASTFactory(mFactory);
    mParser->setASTFactory(&mFactory);
    mParser->put_AllCommands(allCommands);
    mParser->ResetForParse();
    ((*mParser).*rule)();
    return Tree(mParser->getAST());
  }

  std::string Remaining() { return Name(mParser->LA(1)); }
  const std::vector<std::uint32_t>& StatementPositions() const { return mParser->get_StatementPositions(); }

  std::string mText;
  antlr::ASTFactory mFactory;
  std::unique_ptr<ZLexerToAntlr> mStream;
  std::unique_ptr<ZSQL_Parser> mParser;
};

}  // namespace tqr::zsql::test
