#include "zkernel/catalog/fields/table_expression.h"

#include <atomic>

#include "zkernel/faces/nodes/i_method.h"

namespace tqr {

namespace {

// Installed once at kernel start, read by any thread afterwards.
std::atomic<TableExpressionCompiler> gCompiler{nullptr};
std::atomic<FieldMethodFactory> gMethodFactory{nullptr};

}  // namespace

TableExpressionCompiler SetTableExpressionCompiler(TableExpressionCompiler compiler) {
  return gCompiler.exchange(compiler);
}

smart_ptr<I_TableExpression> CompileTableExpression(I_Table* table, String const& text,
                                                    std::vector<smart_ptr<I_Unknown>>& readObjects) {
  TableExpressionCompiler compiler = gCompiler.load();
  return compiler ? compiler(table, text, readObjects) : nullptr;
}

FieldMethodFactory SetFieldMethodFactory(FieldMethodFactory factory) {
  return gMethodFactory.exchange(factory);
}

smart_ptr<I_Method> CreateFieldMethod(I_Table* table, String const& text) {
  FieldMethodFactory factory = gMethodFactory.load();
  return factory ? factory(table, text) : nullptr;
}

}  // namespace tqr
