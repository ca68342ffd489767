#include "zkernel/sql/queries/pivot.h"

#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/functions/conditional/conditional_functions.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

String PivotText(std::string const& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

// agg(IF(column = 'value', argument, NULL)): the same function with the same
// options over the value's rows only.
smart_ptr<I_ENode> PivotAggregate(I_ENode& aggregate, String const& column, String const& value) {
  smart_ptr<I_ENode> copy = aggregate.CloneENode();
  smart_ptr<I_ENode> argument = copy->get_Arg(1);
  ENodeMakeRequest equality;
  equality.mOperands = {smart_ptr<I_ENode>(new ENode_Field_Desc(column)),
                        smart_ptr<I_ENode>(new ENode_Str(value))};
  equality.mCode = 6;
  smart_ptr<I_ENode> condition = MakeENodeOfClass(kCmpPredicateMaker, std::move(equality));
  smart_ptr<I_ENode> chosen(
      new ENode_Func_If(std::move(condition), argument, smart_ptr<I_ENode>(new ENode_Null())));
  copy->put_Arg(1, std::move(chosen));
  return copy;
}

}  // namespace

Node_Table_Pivot::Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                   String pivotColumn, std::vector<String> values, String alias)
    : mSource(std::move(source)),
      mAggregate(std::move(aggregate)),
      mPivotColumn(std::move(pivotColumn)),
      mValues(std::move(values)),
      mAlias(std::move(alias)) {}

Node_Table_Pivot::Node_Table_Pivot(Node_Table_Pivot const& other)
    : I_Unknown(other),
      Node_TableRef(other),
      mPivotColumn(other.mPivotColumn),
      mValues(other.mValues),
      mAlias(other.mAlias) {
  NodeCloneRegistries& registries = GetNodeCloneRegistries();
  registries.CloneParsedNode(mSource, other.mSource.get());
  registries.CloneNode(mAggregate, other.mAggregate.get());
}

smart_ptr<I_Node> Node_Table_Pivot::Clone() const {
  return new Node_Table_Pivot(*this);
}

void Node_Table_Pivot::Print(I_OStream& stream) {
  PrintNodeText(stream, "Table_Pivot");
  stream.IndentRight();
  if (mSource) mSource->Print(stream);
  PrintParsedNode(stream, mAggregate.get());
  PrintNodeText(stream, mPivotColumn);
  for (String const& value : mValues) PrintNodeText(stream, value);
  PrintNodeText(stream, mAlias);
  stream.IndentLeft();
}

void Node_Table_Pivot::PreprocessSql(SqlEnvironment&) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Such nesting for the pivot statement");
}

void RewritePivot(Node_TableExpr& tableExpr, Node_SelectList& selectList) {
  for (uint32_t i = 1; tableExpr.mFrom && i <= tableExpr.mFrom->get_Count(); ++i) {
    auto* pivot = dynamic_cast<Node_Table_Pivot*>(tableExpr.mFrom->get_ItemAt(i).get());
    if (!pivot) continue;
    // A pivot over something that is no aggregate rewrites nothing.
    if (pivot->mAggregate && pivot->mAggregate->get_HasAggregate() &&
        dynamic_cast<ENode_AgrFunc_Base*>(pivot->mAggregate.get()))
      for (String const& value : pivot->mValues)
        for (uint32_t e = 1; e <= selectList.get_Count(); ++e) {
          auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(e));
          auto* named = element ? dynamic_cast<ENode_Field_Desc*>(element->mExpression.get()) : nullptr;
          if (!named || named->get_Name() != value || !named->get_DescQualifier().isEmpty()) continue;
          selectList.mElements->get_ItemAt(e) = smart_ptr<SelectList_Elem>(new SelectList_Elem_Expr(
              PivotAggregate(*pivot->mAggregate, pivot->mPivotColumn, value), value));
          selectList.mHasAggregate = true;
        }
    smart_ptr<Node_TableRef> source = pivot->mSource;
    tableExpr.mFrom->get_ItemAt(i) = source;
    // The plain columns left are the groups.
    for (uint32_t e = 1; e <= selectList.get_Count(); ++e) {
      auto* element = dynamic_cast<SelectList_Elem_Expr*>(selectList.get_Element(e));
      auto* named = element ? dynamic_cast<ENode_Field_Desc*>(element->mExpression.get()) : nullptr;
      if (!named || named->get_ColumnNumber() != 0) continue;
      if (!tableExpr.mGroupBy) tableExpr.mGroupBy = new ArrayOfENodes();
      tableExpr.mGroupBy->AddItem(
          smart_ptr<I_ENode>(new ENode_Field_Desc(named->get_DescQualifier(), named->get_Name())));
    }
  }
}

smart_ptr<Node_TableRef> CreateNode_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<I_ENode> aggregate,
                                                std::string const& pivotColumn,
                                                smart_ptr<ColumnName_List> values, std::string const& alias) {
  std::vector<String> names = values ? values->get_Names() : std::vector<String>();
  return smart_ptr<Node_TableRef>(new Node_Table_Pivot(
      std::move(source), std::move(aggregate), PivotText(pivotColumn), std::move(names), PivotText(alias)));
}

void MarkPivotQuery(smart_ptr<Node_QueryExpr> const& query) {
  if (auto* select = dynamic_cast<Node_QuerySelect*>(query.get())) select->mPivotFlag = true;
}

}  // namespace tqr::zsql
