// Test support: a text parsed by one grammar rule and its tree walked by one
// walker rule, as the SQL layer does; the answer is the node the rule built.
#pragma once

#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <functional>
#include <memory>
#include <string>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "recorded_nodes.h"
#include "support/kernel_environment.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql::test {

class WalkerFixture : public ::testing::Test {
 protected:
  using GrammarRule = void (ZSQL_Parser::*)();
  template <class Result>
  using WalkerRule = std::function<Result(ZSQL_TreeParser&, antlr::RefAST)>;

  // The grammar rule's tree for the whole text.
  antlr::RefAST Tree(std::string const& sql, GrammarRule rule) {
    mText = sql;
    mStream = std::make_unique<ZLexerToAntlr>(mText.data(), mText.data() + mText.size());
    mParser = std::make_unique<ZSQL_Parser>(*mStream);
    mParser->initializeASTFactory(mFactory);
    mParser->setASTFactory(&mFactory);
    // The golden texts call "myagg" as a user-defined aggregate.
    if (mParserUdfAggregates)
      mParser->put_UdfAggregateTest([](std::string_view name) { return name == "myagg"; });
    mParser->ResetForParse();
    ((*mParser).*rule)();
    EXPECT_EQ(mParser->LA(1), ZSQL_Parser::EOF_) << "the grammar left part of: " << sql;
    return mParser->getAST();
  }

  // The walker rule's answer over the grammar rule's tree.
  template <class Result>
  Result Walk(std::string const& sql, GrammarRule rule, WalkerRule<Result> walk) {
    antlr::RefAST const tree = Tree(sql, rule);
    return walk(mWalker, tree);
  }

  // A value expression, as every operand and argument is walked.
  ENodePtr Expression(std::string const& sql) {
    return Walk<ENodePtr>(sql, &ZSQL_Parser::expr, [](ZSQL_TreeParser& w, antlr::RefAST t) {
      return w.parenthesized_value_expression(t);
    });
  }
  ENodePtr Literal(std::string const& sql) {
    return Walk<ENodePtr>(sql, &ZSQL_Parser::literal,
                          [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.literal(t); });
  }

  bool mParserUdfAggregates = false;
  std::string mText;
  antlr::ASTFactory mFactory;
  std::unique_ptr<ZLexerToAntlr> mStream;
  std::unique_ptr<ZSQL_Parser> mParser;
  ZSQL_TreeParser mWalker;
};

// The node as one of its classes, or null.
template <class Node>
Node* As(ENodePtr const& node) {
  return dynamic_cast<Node*>(node.get());
}

inline std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

// The shape of a node as text: a recorded node as its class and its
// operands, a descriptor as its name, a constant as its value.
inline std::string Shape(I_ENode* node) {
  if (!node) return "none";
  if (tqr::test::RecordedNode* recorded = tqr::test::Recorded(node)) {
    if (recorded->mClassName == "ENode_Truth_Value") return "truth " + std::to_string(recorded->mCode);
    std::string text = recorded->mClassName + "(";
    for (size_t i = 0; i < recorded->mOperands.size(); ++i)
      text += (i ? ", " : "") + Shape(recorded->mOperands[i].get());
    return text + ")";
  }
  if (auto* descriptor = dynamic_cast<ENode_Field_Desc*>(node)) return Utf8(descriptor->get_Name());
  if (dynamic_cast<ENode_Null*>(node)) return "NULL";
  if (dynamic_cast<ENode_Default*>(node)) return "DEFAULT";
  if (auto* type = dynamic_cast<ENode_TypeDef*>(node)) return "type " + std::to_string(type->mDataType);
  if (dynamic_cast<ENode_Str*>(node)) return "'" + Utf8(node->get_String(0, -1)) + "'";
  return Utf8(node->get_String(0, -1));
}

}  // namespace tqr::zsql::test
