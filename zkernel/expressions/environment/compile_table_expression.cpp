#include "zkernel/expressions/environment/compile_table_expression.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "zkernel/context/client_context.h"
#include "zkernel/expressions/environment/environment.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {

namespace {

// Installed once at kernel start, read by any thread afterwards.
std::atomic<ExpressionTextParser> gParser{nullptr};

std::recursive_mutex& ParserSection() {
  static std::recursive_mutex section;
  return section;
}

smart_ptr<I_ENode> Parse(ExpressionTextParser parser, I_Database* database, String const& text) {
  try {
    return parser(database, text);
  } catch (xException const&) {
    // A text that is not an expression compiles to nothing: the caller tells
    // that from a null tree. Other failures (memory) pass on.
    return nullptr;
  }
}

}  // namespace

ExpressionTextParser SetExpressionTextParser(ExpressionTextParser parser) {
  return gParser.exchange(parser);
}

smart_ptr<I_ENode> ParseExpressionText(I_Database* database, String const& text) {
  ExpressionTextParser parser = gParser.load();
  if (!parser)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Parsing an SQL expression without the SQL layer");
  if (gKernelInServerMode || gGlobalThreadSafe) return Parse(parser, database, text);
  std::lock_guard<std::recursive_mutex> lock(ParserSection());
  return Parse(parser, database, text);
}

smart_ptr<I_ENode> CompileTableExpression(I_Table& table, std::vector<I_Goods*>& goods, String const& text) {
  auto const* tableEx = static_cast<I_TableEx const*>(table.QueryInterface(kIID_TableEx));
  I_Database* database = tableEx ? tableEx->get_DatabasePtr() : nullptr;
  SetCurrentDb(database);
  Environment environment(smart_ptr<I_Database>(database), nullptr, nullptr);
  environment.get_Tables().AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(&table))));
  smart_ptr<I_ENode> node = ParseExpressionText(database, text);
  if (!node) return nullptr;
  if (smart_ptr<I_ENode> bound = node->Preprocess(&environment)) node = std::move(bound);
  goods.insert(goods.end(), environment.get_GoodsUsed().begin(), environment.get_GoodsUsed().end());
  return node;
}

}  // namespace tqr
