// Runs one grammar rule over a text and gives its tree as text.
#pragma once

#include "zkernel/sql/parser/parser_test_support.h"

#include <antlr/ASTFactory.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tqr::zsql::test {

class GrammarFixture : public ::testing::Test
{
protected:
    using Rule = void (ZSQL_Parser::*)();

    // The rule's tree; remaining() tells what the rule left unread.
    std::string Parse(const std::string& sql, Rule rule, bool allCommands = true)
    {
        text_ = sql;
        stream_ = std::make_unique<ZLexerToAntlr>(text_.data(), text_.data() + text_.size());
        parser_ = std::make_unique<ZSQL_Parser>(*stream_);
        parser_->initializeASTFactory(factory_);
        parser_->setASTFactory(&factory_);
        parser_->put_AllCommands(allCommands);
        parser_->ResetForParse();
        ((*parser_).*rule)();
        return Tree(parser_->getAST());
    }

    std::string Remaining() { return Name(parser_->LA(1)); }
    const std::vector<std::uint32_t>& StatementPositions() const { return parser_->get_StatementPositions(); }

    std::string text_;
    antlr::ASTFactory factory_;
    std::unique_ptr<ZLexerToAntlr> stream_;
    std::unique_ptr<ZSQL_Parser> parser_;
};

} // namespace tqr::zsql::test
