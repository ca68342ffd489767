#include "zkernel/sql/windows/window_select.h"

#include <algorithm>

#include "zkernel/catalog/tables/table_indirect.h"
#include "zkernel/sql/queries/grouping_executor.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/windows/window_function.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

void CollectInNode(I_ENode* node, Node_Window* clause, SqlEnvironment& environment, WindowSpecs& specs) {
  if (!node) return;
  for (I_ENode* operand : OperandsOf(*node)) CollectInNode(operand, clause, environment, specs);
  auto* function = dynamic_cast<ENode_WindowFunc_Base*>(node);
  if (!function) return;
  smart_ptr<Node_WindowSpec> spec(function->get_WindowSpec());
  if (!function->get_WindowName().isEmpty()) {
    Node_WindowSpec* definition = clause ? clause->Find(function->get_WindowName()) : nullptr;
    if (!definition) throw xSyntaxOrAccessSQLError(ERR_WINDOW_DEF_NOT_FOUND, function->get_WindowName());
    spec = definition;
    function->BindDefinition(spec);
    if (spec->mHasDistinctFunction && spec->mOrderBy && spec->mOrderBy->get_Count() > 0)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ORDER_BY mixed with DISTINCT");
  } else if (spec && std::find(specs.begin(), specs.end(), spec) == specs.end()) {
    spec->PreprocessSql(environment);
  }
  if (spec && std::find(specs.begin(), specs.end(), spec) == specs.end()) specs.push_back(spec);
}

}  // namespace

WindowSpecs CollectWindowSpecs(Node_SelectList& selectList, Node_Window* clause,
                               SqlEnvironment& environment) {
  WindowSpecs specs;
  for (uint32_t i = 1; i <= selectList.get_Count(); ++i)
    if (auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(i)))
      CollectInNode(element->mExpression.get(), clause, environment, specs);
  return specs;
}

void ArrangeWindowSpecs(WindowSpecs const& specs, I_Cursor* cursor) {
  if (specs.empty() || !cursor) return;
  smart_ptr<I_Table> table = cursor->get_Table();
  auto* result = dynamic_cast<Table_Indirect*>(table.get());
  if (!result) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window functions over this result");
  const uint32_t current = result->get_CurrentRow();
  for (smart_ptr<Node_WindowSpec> const& spec : specs) spec->Arrange(*result);
  if (current != 0) result->put_RecID(current);
}

}  // namespace tqr::zsql
