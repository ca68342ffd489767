// Every golden expression, condition and data type of the grammar walks:
// into a node, or refused by name where the kernel has no node yet, or by
// the catalogue for a function it does not know. A shape error would mean
// the walker and the grammar disagree about a tree; the walker refuses only
// the predicate kinds it does not take and array types without a size.
#include <antlr/RecognitionException.hpp>
#include <map>
#include <string>

#include "walker_fixture.h"
#include "zkernel/sql/parser/golden/all_tables.h"

namespace tqr::zsql::test {
namespace {

// The shapes the walker does not take from the grammar.
bool RefusedShape(golden::GoldenTree const& tree, std::string const& outcome) {
  if (outcome.rfind("shape error", 0) != 0) return false;
  for (char const* kind : {"NODE_PRED_DISTINCT", "NODE_PRED_LIKE_REGEX", "NODE_PRED_MEMBER", "NODE_PRED_SET",
                           "NODE_PRED_SIMILAR", "NODE_PRED_SUBMULTISET", "NODE_PRED_TYPE"})
    if (outcome.find(kind) != std::string::npos) return true;
  std::string const sql = tree.sql;
  return std::string(tree.rule) == "data_type" && sql.find(" array") != std::string::npos &&
         sql.find('[') == std::string::npos;
}

class GoldenWalk : public WalkerFixture {
 protected:
  // What walking the text gave: "node", or the error.
  std::string Outcome(golden::GoldenTree const& tree) {
    static std::map<std::string, std::pair<GrammarRule, WalkerRule<ENodePtr>>> const rules = {
        {"expr",
         {&ZSQL_Parser::expr,
          [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.parenthesized_value_expression(t); }}},
        {"search_condition",
         {&ZSQL_Parser::search_condition,
          [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.boolean_value_expression(t); }}},
        {"column_reference",
         {&ZSQL_Parser::column_reference,
          [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.column_reference(t); }}},
        {"data_type",
         {&ZSQL_Parser::data_type,
          [](ZSQL_TreeParser& w, antlr::RefAST t) { return ENodePtr(w.data_type(t)); }}},
    };
    auto const rule = rules.find(tree.rule);
    if (rule == rules.end()) return "skipped";
    try {
      ENodePtr node = Walk<ENodePtr>(tree.sql, rule->second.first, rule->second.second);
      return node ? "node" : "none";
    } catch (antlr::ANTLRException const& e) {
      return "shape error: " + e.toString();
    } catch (xException const& e) {
      uint32_t const code = e.get_ErrorCode();
      if (code == ERR_FEATURE_NOT_SUPPORTED || code == ERR_METHOD_NOT_FOUND) return "refused";
      return "error " + std::to_string(code);
    }
  }

  tqr::test::RecordedNodesScope mNodes;
};

TEST_F(GoldenWalk, EveryGoldenExpressionConditionAndTypeWalks) {
  mParserUdfAggregates = true;
  int walked = 0;
  for (golden::GoldenTable const& table : golden::kGoldenTables) {
    for (golden::GoldenTree const& tree : table.trees) {
      std::string const outcome = Outcome(tree);
      if (outcome == "skipped") continue;
      ++walked;
      SCOPED_TRACE(std::string(table.name) + " " + tree.rule + ": " + tree.sql);
      EXPECT_TRUE(outcome == "node" || outcome == "refused" || RefusedShape(tree, outcome)) << outcome;
    }
  }
  EXPECT_GT(walked, 150) << "the golden tables hold that many expressions, conditions and types";
}

}  // namespace
}  // namespace tqr::zsql::test
