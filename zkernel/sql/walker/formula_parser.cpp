#include "zkernel/sql/walker/formula_parser.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <antlr/NoViableAltException.hpp>
#include <string>
#include <vector>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/parser/sql_parser.h"
#include "zkernel/sql/parser/token_stream.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace zsql {

namespace {

// Owns a syntax tree and takes it apart node by node when it goes: released
// whole, a tree is freed recursively, as deep as an operator chain is long.
class TreeOwner {
 public:
  TreeOwner() = default;
  ~TreeOwner() {
    std::vector<antlr::RefAST> pending{std::move(mTree)};
    while (!pending.empty()) {
      antlr::RefAST node = std::move(pending.back());
      pending.pop_back();
      if (!node) continue;
      if (antlr::RefAST child = node->getFirstChild()) {
        node->setFirstChild(antlr::nullAST);
        pending.push_back(std::move(child));
      }
      if (antlr::RefAST next = node->getNextSibling()) {
        node->setNextSibling(antlr::nullAST);
        pending.push_back(std::move(next));
      }
    }
  }
  TreeOwner(TreeOwner const&) = delete;
  TreeOwner& operator=(TreeOwner const&) = delete;

  void put(antlr::RefAST tree) { mTree = std::move(tree); }
  antlr::RefAST const& get() const { return mTree; }

 private:
  antlr::RefAST mTree;
};

// The condition's tree, handed to `owner` also when more text follows it.
void ParseCondition(I_Database* database, std::string const& utf8, antlr::ASTFactory& factory,
                    TreeOwner& owner) {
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
  // The error's tokens read their text from the scanner's buffer: it is
  // written out while the scanner still lives.
  try {
    parser.search_condition();
    owner.put(parser.getAST());
    // A condition followed by more text is no condition.
    if (parser.LA(1) != ZSQLTokenTypes::EOF_) throw antlr::NoViableAltException(parser.LT(1), std::string());
  } catch (antlr::ANTLRException const& e) {
    throw xSQLParserError(ERR_SQL_PARSER_ERROR, e.toString());
  }
}

// The primary of a condition that is one value and nothing more: each level
// has one member, without NOT or IS, and the primary is no predicate. Null
// for any other condition.
antlr::RefAST LoneValue(antlr::RefAST level) {
  using T = ZSQLTokenTypes;
  while (level && level->getType() == T::NODE_PRED_BOOL_OR) {
    antlr::RefAST const term = level->getFirstChild();
    if (!term || term->getNextSibling() || term->getType() != T::NODE_PRED_BOOL_AND) return antlr::nullAST;
    antlr::RefAST const factor = term->getFirstChild();
    if (!factor || factor->getNextSibling() || factor->getType() != T::NODE_PRED_BOOL_NOT)
      return antlr::nullAST;
    antlr::RefAST const test = factor->getFirstChild();
    if (!test || test->getNextSibling() || test->getType() != T::NODE_PRED_BOOL_TEST) return antlr::nullAST;
    antlr::RefAST const primary = test->getFirstChild();
    if (!primary || primary->getNextSibling()) return antlr::nullAST;
    level = primary;
  }
  if (!level) return antlr::nullAST;
  switch (level->getType()) {
    case T::NODE_PRED_BETWEEN:
    case T::NODE_PRED_COMPARE:
    case T::NODE_PRED_COMPARE_QUANTIFIED:
    case T::NODE_PRED_ILIKE:
    case T::NODE_PRED_IN:
    case T::NODE_PRED_LIKE:
    case T::NODE_PRED_FTS_MATCH:
    case T::NODE_PRED_MATCH:
    case T::NODE_PRED_NULL:
    case T::NODE_PRED_OVERLAPS:
    case T::NODE_PRED_REGEX:
    case T::LITERAL_exists:
    case T::LITERAL_unique:
      return antlr::nullAST;
    default:
      return level;
  }
}

smart_ptr<I_ENode> Compile(I_Database* database, String const& text, bool valueUnwrapped) {
  std::string utf8;
  Utf16ToUtf8(text.view(), utf8);
  try {
    antlr::ASTFactory factory;
    TreeOwner owner;
    ParseCondition(database, utf8, factory, owner);
    antlr::RefAST const& tree = owner.get();
    ZSQL_TreeParser walker;
    walker.put_Database(database);
    walker.put_InFormula(true);
    // A lone value is walked as the value: its condition wrapper would only
    // be taken off again.
    if (valueUnwrapped)
      if (antlr::RefAST const value = LoneValue(tree)) return walker.value_expression_primary(value);
    return walker.boolean_value_expression(tree);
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
