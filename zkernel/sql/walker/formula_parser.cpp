#include "zkernel/sql/walker/formula_parser.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/NoViableAltException.hpp>
#include <string>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "zkernel/functions/function_registry.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace zsql {

namespace {

antlr::RefAST ParseCondition(I_Database* database, std::string const& utf8, antlr::ASTFactory& factory) {
  ZLexerToAntlr stream(utf8.data(), utf8.data() + utf8.size());
  SqlGrammarParser parser(stream);
  parser.initializeASTFactory(factory);
  factory.setMaxNodeType(SqlParser::kAstFactorySize - 1);
  parser.setASTFactory(&factory);
  parser.put_UdfAggregateTest([database](std::string_view name) {
    return IsExtensionAggregateName(std::string(name).c_str(), database);
  });
  parser.ResetForParse();
  parser.put_TextStart(utf8.data());
  parser.search_condition();
  // A condition followed by more text is no condition.
  if (parser.LA(1) != ZSQLTokenTypes::EOF_) throw antlr::NoViableAltException(parser.LT(1), std::string());
  return parser.getAST();
}

smart_ptr<I_ENode> Compile(I_Database* database, String const& text, bool valueUnwrapped) {
  std::string utf8;
  Utf16ToUtf8(text.view(), utf8);
  try {
    antlr::ASTFactory factory;
    antlr::RefAST const tree = ParseCondition(database, utf8, factory);
    ZSQL_TreeParser walker;
    walker.put_Database(database);
    smart_ptr<I_ENode> condition = walker.boolean_value_expression(tree);
    if (valueUnwrapped)
      if (smart_ptr<I_ENode> value = walker.get_WrappedValue(condition.get())) return value;
    return condition;
  } catch (antlr::ANTLRException const& e) {
    throw xSQLParserError(ERR_SQL_PARSER_ERROR, e.toString());
  }
}

}  // namespace

smart_ptr<I_ENode> CompileConditionText(I_Database* database, String const& text) {
  return Compile(database, text, false);
}

}  // namespace zsql

smart_ptr<I_ENode> ParseTableExpressionText(I_Database* database, String const& text) {
  return zsql::Compile(database, text, true);
}

smart_ptr<I_ENode> ParseFormulaExpression(I_Database* database, String const& text) {
  try {
    return zsql::CompileConditionText(database, text);
  } catch (xException const&) {
    // The contract: a formula that does not compile has no tree, and the
    // caller says so to its own caller. Memory errors pass.
    return nullptr;
  }
}

}  // namespace tqr
