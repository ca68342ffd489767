#include "zkernel/sql/expressions/environment/compile_table_expression.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zkernel/sql/predicates/truth_tests.h"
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

// A compiled tree over a table, evaluated over the values its fields hold
// now: record 0 makes each field reference read its field's current value.
class TableExpression_SQL final : public UnknownImpl<I_TableExpression> {
 public:
  explicit TableExpression_SQL(smart_ptr<I_ENode> node) : mNode(std::move(node)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{1, FaceOffset<I_TableExpression>(this)}, {0, 0}};
    return kTable;
  }
  bool get_DependsOnFields() const override { return mNode->get_HasFieldReference(); }
  void EvaluateInto(I_Value& value) const override {
    // The values read for the last evaluation are not the record's now.
    mNode->put_ValueLoaded(false);
    EvaluateNodeIntoValue(value, mNode.get(), 0, false);
  }
  void EvaluateIntoColumn(I_Value& value) const override {
    mNode->put_ValueLoaded(false);
    if (!zsql::EvaluateIntoIntegerValue(value, *mNode)) EvaluateNodeIntoValue(value, mNode.get(), 0, false);
  }

 private:
  smart_ptr<I_ENode> mNode;
};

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
  // A condition's wrapper only turns a value into a truth: the field and the
  // check want the value itself (a comparison, not its wrapper).
  if (auto const* wrapper = dynamic_cast<ENode_Pred_Expr const*>(node.get());
      wrapper && wrapper->get_ArgCount())
    if (I_ENode* wrapped = wrapper->get_Arg(1)) node = smart_ptr<I_ENode>(wrapped);
  goods.insert(goods.end(), environment.get_GoodsUsed().begin(), environment.get_GoodsUsed().end());
  return node;
}

smart_ptr<I_TableExpression> CompileSqlTableExpression(I_Table* table, String const& text,
                                                       std::vector<smart_ptr<I_Unknown>>& readObjects) {
  if (!table) return nullptr;
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> node = CompileTableExpression(*table, goods, text);
  if (!node) return nullptr;
  for (I_Goods* used : goods) readObjects.emplace_back(used);
  for (uint16_t position = 1; position <= table->get_FieldCount(); ++position)
    if (smart_ptr<I_Field> field = table->get_Field(position); field && node->UsesField(field.get()))
      readObjects.emplace_back(field.get());
  return smart_ptr<I_TableExpression>(new TableExpression_SQL(std::move(node)));
}

}  // namespace tqr
