// Runs one grammar rule over a text and gives its tree as text.
#pragma once

#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "zkernel/sql/parser/parser_test_support.h"
#include "zkernel/sql/parser/syntax_node.h"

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

  // The rule's tree as antlr writes it, without its leading blank; built of
  // the SyntaxNodes that the SQL facade's parser makes when `syntaxNodes`.
  std::string ParseList(const std::string& sql, Rule rule, bool syntaxNodes = false) {
    Run(sql, rule, true, syntaxNodes);
    const antlr::RefAST tree = mParser->getAST();
    const std::string list = tree ? tree->toStringList() : std::string();
    return list.empty() ? list : list.substr(1);
  }

  std::string Remaining() { return Name(mParser->LA(1)); }
  const std::vector<std::uint32_t>& StatementPositions() const { return mParser->get_StatementPositions(); }

  std::string mText;
  antlr::ASTFactory mFactory;
  antlr::ASTFactory mSyntaxNodeFactory{SyntaxNode::kTypeName, &SyntaxNode::factory};
  std::unique_ptr<ZLexerToAntlr> mStream;
  std::unique_ptr<ZSQL_Parser> mParser;

 private:
  void Run(const std::string& sql, Rule rule, bool allCommands, bool syntaxNodes = false) {
    mText = sql;
    mStream = std::make_unique<ZLexerToAntlr>(mText.data(), mText.data() + mText.size());
    mParser = std::make_unique<ZSQL_Parser>(*mStream);
    antlr::ASTFactory& factory = syntaxNodes ? mSyntaxNodeFactory : mFactory;
    mParser->initializeASTFactory(factory);
    mParser->setASTFactory(&factory);
    mParser->put_SyntaxNodes(syntaxNodes);
    mParser->put_AllCommands(allCommands);
    mParser->put_UdfAggregateTest([](std::string_view name) { return name == kUdfAggregate; });
    mParser->ResetForParse();
    ((*mParser).*rule)();
  }
};

}  // namespace tqr::zsql::test
