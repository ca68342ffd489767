// Test support for the walker's conditional, string-function and predicate
// rules: recording makers for the classes those rules ask for, and the shape
// of a built tree as text, so that a test compares the class, the operands in
// order, the NOT flag and the operator code in one string.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recorded_nodes.h"
#include "walker_fixture.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/type_nodes/enode_typedef.h"

namespace tqr::zsql::test {

// The classes these rules ask for, and those of the conditions around them.
inline constexpr auto kConditionClasses = std::to_array<std::string_view>({
    "ENode_Func_NullIf",      "ENode_Func_Coalesce",  "ENode_Func_SimpleCase", "ENode_Func_SearchedCase",
    "ENode_Func_If",          "ENode_Func_Cast",      "ENode_Func_Locate",     "ENode_Func_Length",
    "ENode_Func_OctetLength", "ENode_Func_BitLength", "ENode_Func_SubStr",     "ENode_Func_Upper",
    "ENode_Func_Lower",       "ENode_Func_Trim",      "ENode_Func_LTrim",      "ENode_Func_RTrim",
    "ENode_Func_Plus",        "ENode_Func_Concat",    "ENode_Pred_Expr",       "ENode_Pred_And",
    "ENode_Pred_Or",          "ENode_Pred_Not",       "MakeCmpPredicate",      "ENode_Pred_Between",
    "ENode_Pred_In",          "ENode_Pred_IsNull",    "ENode_Pred_Like",       "ENode_Pred_ILike",
    "ENode_Pred_RegEx",       "ENode_Pred_Row_Cmp",   "ENode_Pred_Row_IsNull", "ENode_Pred_Row_Between",
    "ENode_Pred_Row_In",      "ENode_Pred_FtsMatch",
});

template <size_t kIndex>
smart_ptr<I_ENode> MakeConditionNode(ENodeMakeRequest& request) {
  return smart_ptr<I_ENode>(
      static_cast<ENode*>(new tqr::test::RecordedNode(kConditionClasses[kIndex], request)));
}

// For the scope's life every class of kConditionClasses is recorded; the
// former makers come back after it.
class RecordedConditionsScope {
 public:
  RecordedConditionsScope() { Install(std::make_index_sequence<kConditionClasses.size()>()); }
  ~RecordedConditionsScope() {
    for (auto const& [name, maker] : mPrevious) SetENodeMaker(name, maker);
  }
  RecordedConditionsScope(RecordedConditionsScope const&) = delete;
  RecordedConditionsScope& operator=(RecordedConditionsScope const&) = delete;

 private:
  template <size_t... kIndex>
  void Install(std::index_sequence<kIndex...>) {
    (mPrevious.emplace_back(kConditionClasses[kIndex],
                            SetENodeMaker(kConditionClasses[kIndex], &MakeConditionNode<kIndex>)),
     ...);
  }

  std::vector<std::pair<std::string_view, ENodeMaker>> mPrevious;
};

// A recorded node as its class, "#code" when it has one, " NOT" when its flag
// is set, and its operands; an array as [items]; a descriptor as its name; a
// type as its code; a constant as its value; no node as "none".
inline std::string ShapeOf(I_ENode* node) {
  if (!node) return "none";
  if (auto* recorded = tqr::test::Recorded(node)) {
    std::string text = recorded->mClassName;
    if (recorded->mCode) text += "#" + std::to_string(recorded->mCode);
    if (recorded->mFlag) text += " NOT";
    text += "(";
    for (size_t i = 0; i < recorded->mOperands.size(); ++i)
      text += (i ? ", " : "") + ShapeOf(recorded->mOperands[i].get());
    return text + ")";
  }
  if (auto* array = dynamic_cast<ENode_Array*>(node)) {
    std::string text = "[";
    ArrayOfENodes* items = array->get_Elements();
    for (uint32_t i = 1; items && i <= items->get_Count(); ++i)
      text += (i > 1 ? ", " : "") + ShapeOf(items->get_ItemAt(i).get());
    return text + "]";
  }
  if (auto* descriptor = dynamic_cast<ENode_Field_Desc*>(node)) return Utf8(descriptor->get_Name());
  if (dynamic_cast<ENode_Null*>(node)) return "NULL";
  if (auto* type = dynamic_cast<ENode_TypeDef*>(node)) return "type " + std::to_string(type->mDataType);
  if (dynamic_cast<ENode_Str*>(node)) return "'" + Utf8(node->get_String(0, -1)) + "'";
  return Utf8(node->get_String(0, -1));
}

// A fixture whose expressions and conditions are recorded.
class RecordedConditions : public WalkerFixture {
 protected:
  ENodePtr Condition(std::string const& sql) {
    return Walk<ENodePtr>(sql, &ZSQL_Parser::search_condition,
                          [](ZSQL_TreeParser& w, antlr::RefAST t) { return w.search_condition(t); });
  }
  std::string ExpressionShape(std::string const& sql) { return ShapeOf(Expression(sql).get()); }
  std::string ConditionShape(std::string const& sql) { return ShapeOf(Condition(sql).get()); }

  RecordedConditionsScope mNodes;
};

}  // namespace tqr::zsql::test
