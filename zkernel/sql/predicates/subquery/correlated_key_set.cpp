#include "zkernel/sql/predicates/subquery/correlated_key_set.h"

#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/subquery/outer_row_value.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zshared/values/sets/i_set.h"

namespace tqr::zsql {
namespace {

bool IsLiteral(I_ENode const& node) {
  ENodeType const type = node.get_NodeType();
  return (type == kENode_IntConst || type == kENode_DoubleConst || type == kENode_StringConst) &&
         node.get_Stability() == kStability_Constant;
}

bool IsColumnOf(I_ENode const& node, Table const& table) {
  auto const* field = dynamic_cast<ENode_Field const*>(&node);
  return field && field->get_Table().get() == static_cast<I_Table const*>(&table);
}

// Whether the node reads nothing but the table's columns and literals,
// through arithmetic, comparisons and the connectives: its value depends on
// the inner record alone, and it runs no query and reads no variable.
bool ReadsTableAlone(I_ENode const& node, Table const& table) {
  if (IsLiteral(node) || IsColumnOf(node, table)) return true;
  if (!IsArithmetic(node) && !dynamic_cast<ENode_Pred_CmpOp const*>(&node) &&
      !dynamic_cast<ENode_Pred_And const*>(&node) && !dynamic_cast<ENode_Pred_Or const*>(&node) &&
      !dynamic_cast<ENode_Pred_Not const*>(&node))
    return false;
  if (node.get_ArgCount() == 0) return false;
  for (uint32_t i = 1; i <= node.get_ArgCount(); ++i) {
    I_ENode const* arg = node.get_Arg(i);
    if (!arg || !ReadsTableAlone(*arg, table)) return false;
  }
  return true;
}

// A whole number as the integer comparison reads it, signed.
bool IsSignedWhole(I_ENode const& node) {
  return node.get_ResultType() == I_ENode::kResult_INT && !IsUnsigned64(node);
}

// A select list whose reading can neither fail nor group: stars, columns
// and literals.
bool ListsPlainly(Node_SelectList const& list, Table const& table) {
  for (uint32_t i = 1; i <= list.get_Count(); ++i) {
    SelectList_Elem const* element = list.get_Element(i);
    if (!element || element->get_IsAggregate() || element->get_HasWindowFunction()) return false;
    if (element->get_Kind() == SelectList_Elem::kKindStar) continue;
    auto const* expression = dynamic_cast<SelectList_Elem_Expr const*>(element);
    if (!expression || !expression->mExpression ||
        !(IsLiteral(*expression->mExpression) || IsColumnOf(*expression->mExpression, table)))
      return false;
  }
  return true;
}

}  // namespace

CorrelatedKeySet::CorrelatedKeySet() = default;
CorrelatedKeySet::~CorrelatedKeySet() = default;
CorrelatedKeySet::CorrelatedKeySet(CorrelatedKeySet const&) {}

void CorrelatedKeySet::Clear() {
  mTable = nullptr;
  mInnerKey = nullptr;
  mOuterKey = nullptr;
  mLocal.clear();
  mKeys.clear();
  mExecution = 0;
}

void CorrelatedKeySet::Prepare(Node_QueryExpr& query, Table* table, uint64_t schema) {
  Clear();
  auto* select = dynamic_cast<Node_QuerySelect*>(&query);
  auto* tableExpr = select ? dynamic_cast<Node_TableExpr*>(select->mTableExpr.get()) : nullptr;
  if (!table || !tableExpr || !tableExpr->mWhere || !tableExpr->mFrom || tableExpr->mFrom->get_Count() != 1 ||
      (tableExpr->mGroupBy && tableExpr->mGroupBy->get_Count() != 0) || tableExpr->mHaving ||
      select->mWindowClause || select->mPivotFlag || select->mIntoNames || select->mIntoVariables ||
      select->mLimitRows == 0 || select->mLimitOffset != 0 || !select->mSelectList ||
      select->mSelectList->mHasAggregate || select->mSelectList->mHasWindow ||
      !ListsPlainly(*select->mSelectList, *table))
    return;
  std::vector<I_ENode*> conjuncts;
  I_ENode* const where = tableExpr->mWhere.get();
  if (dynamic_cast<ENode_Pred_And*>(where))
    for (uint32_t i = 1; i <= where->get_ArgCount(); ++i) conjuncts.push_back(where->get_Arg(i));
  else
    conjuncts.push_back(where);
  smart_ptr<I_ENode> inner;
  smart_ptr<I_ENode> outer;
  std::vector<smart_ptr<I_ENode>> local;
  for (I_ENode* conjunct : conjuncts) {
    if (!conjunct) return;
    if (auto* equal = dynamic_cast<ENode_Pred_Equal_Int*>(conjunct); equal && !outer) {
      I_ENode* left = equal->get_Left();
      I_ENode* right = equal->get_Right();
      if (left && dynamic_cast<ENode_OuterRowValue*>(left)) std::swap(left, right);
      auto* kept = right ? dynamic_cast<ENode_OuterRowValue*>(right) : nullptr;
      if (kept && left && ReadsTableAlone(*left, *table) && IsSignedWhole(*left) && IsSignedWhole(*kept) &&
          IsSignedWhole(kept->get_Expression())) {
        inner = left;
        outer = &kept->get_Expression();
        continue;
      }
    }
    if (!ReadsTableAlone(*conjunct, *table)) return;
    local.emplace_back(conjunct);
  }
  if (!outer) return;
  mTable = table;
  mInnerKey = std::move(inner);
  mOuterKey = std::move(outer);
  mLocal = std::move(local);
  mSchema = schema;
}

std::optional<bool> CorrelatedKeySet::Matches(uint64_t execution, uint64_t schema) {
  if (!mTable || execution == 0 || schema != mSchema) return std::nullopt;
  uint64_t const changes = mTable->get_DataChanges();
  if (mExecution != execution || mDataChanges != changes) {
    mExecution = execution;
    mDataChanges = changes;
    mGatherFailed = !Gather_();
  }
  if (mGatherFailed) return std::nullopt;
  // Over no records the query reads nothing of the outer row.
  if (!mHasRecords) return false;
  try {
    // Read even when no key passed: the query may compare it before the
    // conditions that fail.
    int64_t const key = mOuterKey->get_LLong(0);
    if (mOuterKey->get_IsNull()) return false;
    return mKeys.contains(key);
  } catch (...) {
    // Left to the query, which meets the error as it reads the row.
    return std::nullopt;
  }
}

bool CorrelatedKeySet::Gather_() {
  mKeys.clear();
  mHasRecords = false;
  try {
    smart_ptr<I_Set> const records = mTable->SelectAllRecordIDs();
    smart_ptr<I_SetIterator> const each = records ? records->MakeNewIterator() : nullptr;
    for (bool more = each && each->First(); more; more = each->Next()) {
      uint32_t const record = **each;
      mHasRecords = true;
      bool passes = true;
      for (smart_ptr<I_ENode> const& condition : mLocal)
        if (TruthOf(*condition, record) != kTruth_True) {
          passes = false;
          break;
        }
      if (!passes) continue;
      int64_t const key = mInnerKey->get_LLong(record);
      if (!mInnerKey->get_IsNull()) mKeys.insert(key);
    }
  } catch (...) {
    // Left to the query, which raises the error only where it reads the row.
    mKeys.clear();
    return false;
  }
  return true;
}

}  // namespace tqr::zsql
