// Runs one grammar rule over a text and gives its tree as text.
#pragma once

#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "zkernel/sql/parser/parser_test_support.h"

namespace tqr::zsql::test {

// The user-defined aggregate of the database the grammar tests parse against.
inline constexpr std::string_view kUdfAggregate = "myagg";

class GrammarFixture : public ::testing::Test {
 protected:
  using Rule = void (ZSQL_Parser::*)();

  // The rule's tree; remaining() tells what the rule left unread.
  std::string Parse(const std::string& sql, Rule rule, bool allCommands = true) {
    Run(sql, rule, allCommands);
    return Tree(mParser->getAST());
  }

  // The rule's tree as antlr writes it, without its leading blank.
  std::string ParseList(const std::string& sql, Rule rule) {
    Run(sql, rule, true);
    const antlr::RefAST tree = mParser->getAST();
    const std::string list = tree ? tree->toStringList() : std::string();
    return list.empty() ? list : list.substr(1);
  }

  std::string Remaining() { return Name(mParser->LA(1)); }
  const std::vector<std::uint32_t>& StatementPositions() const { return mParser->get_StatementPositions(); }

  std::string mText;
  antlr::ASTFactory mFactory;
  std::unique_ptr<ZLexerToAntlr> mStream;
  std::unique_ptr<ZSQL_Parser> mParser;

 private:
  void Run(const std::string& sql, Rule rule, bool allCommands) {
    mText = sql;
    mStream = std::make_unique<ZLexerToAntlr>(mText.data(), mText.data() + mText.size());
    mParser = std::make_unique<ZSQL_Parser>(*mStream);
    mParser->initializeASTFactory(mFactory);
    mParser->setASTFactory(&mFactory);
    mParser->put_AllCommands(allCommands);
    mParser->put_UdfAggregateTest([](std::string_view name) { return name == kUdfAggregate; });
    mParser->ResetForParse();
    ((*mParser).*rule)();
  }
};

}  // namespace tqr::zsql::test
