#include "zkernel/sql/predicates/subquery/correlated_shape.h"

#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zkernel/sql/predicates/comparison/typed_comparisons.h"
#include "zkernel/sql/predicates/logic/connectives.h"
#include "zkernel/sql/predicates/subquery/outer_row_value.h"
#include "zkernel/sql/queries/node_query_select.h"
#include "zkernel/sql/queries/select_list.h"
#include "zkernel/sql/tables/node_table_expr.h"
#include "zshared/foundation/enums/value_types.h"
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

// Whether the node is a whole number of the table's row that a result cell
// holds as a signed whole number; `signedType`: of a signed type, as an
// aggregate must add it to keep its result signed.
bool IsWholeNumberOf(I_ENode& node, Table const& table, bool signedType) {
  if (!ReadsTableAlone(node, table) || !IsSignedWhole(node)) return false;
  uint32_t const type = node.get_ValueType();
  if (!signedType) return type >= kTypeByte && type <= kTypeLLong;
  return type == kTypeByte || type == kTypeShort || type == kTypeMedium || type == kTypeLong ||
         type == kTypeLLong;
}

// The one element of the list as a whole number of the table's row; null
// for any other list.
smart_ptr<I_ENode> ListedWholeNumber(Node_SelectList const& list, Table const& table) {
  if (list.get_Count() != 1) return nullptr;
  auto const* expression = dynamic_cast<SelectList_Elem_Expr const*>(list.get_Element(1));
  I_ENode* const node = expression ? expression->mExpression.get() : nullptr;
  if (!node || expression->get_IsAggregate() || expression->get_HasWindowFunction() ||
      !IsWholeNumberOf(*node, table, false))
    return nullptr;
  return smart_ptr<I_ENode>(node);
}

// The list as one aggregate the shape answers, with its argument (none for
// COUNT(*)); false for any other list.
bool ReadAggregate(Node_SelectList const& list, Table const& table, CorrelatedShape& shape) {
  if (list.get_Count() != 1 || list.mHasWindow) return false;
  auto const* expression = dynamic_cast<SelectList_Elem_Expr const*>(list.get_Element(1));
  auto* aggregate = expression ? dynamic_cast<ENode_AgrFunc_Base*>(expression->mExpression.get()) : nullptr;
  if (!aggregate || aggregate->get_Distinct() || aggregate->get_HasOrderBy()) return false;
  int32_t const kind = aggregate->get_Kind();
  I_ENode* const argument = aggregate->get_Arg(1);
  if (kind == kAggr_CountStar) {
    if (argument) return false;
  } else if (kind == kAggr_Count || kind == kAggr_Sum || kind == kAggr_Min || kind == kAggr_Max) {
    // An enumeration's extreme is its item, read by name.
    if (aggregate->get_ArgCount() != 1 || !argument || !IsWholeNumberOf(*argument, table, true) ||
        argument->get_UserType())
      return false;
    shape.mListed = argument;
  } else {
    return false;
  }
  shape.mAggregate = kind;
  return true;
}

// The integer comparison's operator, nothing for another comparison.
PredicateKind IntegerComparison(I_ENode const& node) {
  if (dynamic_cast<ENode_Pred_Equal_Int const*>(&node)) return kPred_Equal;
  if (dynamic_cast<ENode_Pred_Less_Int const*>(&node)) return kPred_Less;
  if (dynamic_cast<ENode_Pred_LessEqual_Int const*>(&node)) return kPred_LessEqual;
  if (dynamic_cast<ENode_Pred_Greater_Int const*>(&node)) return kPred_Greater;
  if (dynamic_cast<ENode_Pred_GreaterEqual_Int const*>(&node)) return kPred_GreaterEqual;
  return kPred_None;
}

// The operator with its operands exchanged: a < b is b > a.
PredicateKind Mirrored(PredicateKind comparison) {
  switch (comparison) {
    case kPred_Less:
      return kPred_Greater;
    case kPred_LessEqual:
      return kPred_GreaterEqual;
    case kPred_Greater:
      return kPred_Less;
    case kPred_GreaterEqual:
      return kPred_LessEqual;
    default:
      return comparison;
  }
}

}  // namespace

std::optional<CorrelatedShape> ReadCorrelatedShape(Node_QueryExpr& query, Table* table, CorrelatedList list) {
  auto* select = dynamic_cast<Node_QuerySelect*>(&query);
  auto* tableExpr = select ? dynamic_cast<Node_TableExpr*>(select->mTableExpr.get()) : nullptr;
  if (!table || !tableExpr || !tableExpr->mWhere || !tableExpr->mFrom || tableExpr->mFrom->get_Count() != 1 ||
      (tableExpr->mGroupBy && tableExpr->mGroupBy->get_Count() != 0) || tableExpr->mHaving ||
      select->mWindowClause || select->mPivotFlag || select->mIntoNames || select->mIntoVariables ||
      select->mLimitOffset != 0 || !select->mSelectList || select->mSelectList->mHasWindow ||
      select->mSelectList->mHasAggregate != (list == CorrelatedList::kAggregate))
    return std::nullopt;
  CorrelatedShape shape;
  switch (list) {
    case CorrelatedList::kPresence:
      if (select->mLimitRows == 0 || !ListsPlainly(*select->mSelectList, *table)) return std::nullopt;
      break;
    case CorrelatedList::kListed:
      shape.mListed = ListedWholeNumber(*select->mSelectList, *table);
      if (select->mLimitRows != -1 || !shape.mListed) return std::nullopt;
      break;
    case CorrelatedList::kAggregate:
      if (select->mLimitRows != -1 || !ReadAggregate(*select->mSelectList, *table, shape))
        return std::nullopt;
      break;
  }
  std::vector<I_ENode*> conjuncts;
  I_ENode* const where = tableExpr->mWhere.get();
  if (dynamic_cast<ENode_Pred_And*>(where))
    for (uint32_t i = 1; i <= where->get_ArgCount(); ++i) conjuncts.push_back(where->get_Arg(i));
  else
    conjuncts.push_back(where);
  for (I_ENode* conjunct : conjuncts) {
    if (!conjunct) return std::nullopt;
    if (PredicateKind const comparison = IntegerComparison(*conjunct);
        comparison != kPred_None && !shape.mOuter) {
      auto* operation = static_cast<ENode_Pred_CmpOp*>(conjunct);
      I_ENode* inner = operation->get_Left();
      I_ENode* outer = operation->get_Right();
      bool const mirrored = inner && dynamic_cast<ENode_OuterRowValue*>(inner);
      if (mirrored) std::swap(inner, outer);
      auto* kept = outer ? dynamic_cast<ENode_OuterRowValue*>(outer) : nullptr;
      if (kept && inner && ReadsTableAlone(*inner, *table) && IsSignedWhole(*inner) && IsSignedWhole(*kept) &&
          IsSignedWhole(kept->get_Expression())) {
        shape.mInner = inner;
        shape.mOuter = &kept->get_Expression();
        shape.mComparison = mirrored ? Mirrored(comparison) : comparison;
        continue;
      }
    }
    if (!ReadsTableAlone(*conjunct, *table)) return std::nullopt;
    shape.mLocal.emplace_back(conjunct);
  }
  if (!shape.mOuter) return std::nullopt;
  return shape;
}

CorrelatedRows::CorrelatedRows() = default;
CorrelatedRows::~CorrelatedRows() = default;
CorrelatedRows::CorrelatedRows(CorrelatedRows const&) {}

void CorrelatedRows::KeepShape(std::optional<CorrelatedShape> shape, Table* table, uint64_t schema) {
  mTable = shape ? table : nullptr;
  mShape = shape ? std::move(*shape) : CorrelatedShape();
  mSchema = schema;
  mExecution = 0;
}

bool CorrelatedRows::Ready(uint64_t execution, uint64_t schema) {
  if (!mTable || execution == 0 || schema != mSchema) return false;
  uint64_t const changes = mTable->get_DataChanges();
  if (mExecution == execution && mDataChanges == changes) return !mGatherFailed;
  mExecution = execution;
  mDataChanges = changes;
  ForgetRows();
  mHasRecords = mTable->get_RecordCount() != 0;
  mGatherFailed = false;
  try {
    smart_ptr<I_Set> const records = mTable->SelectAllRecordIDs();
    smart_ptr<I_SetIterator> const each = records ? records->MakeNewIterator() : nullptr;
    for (bool more = each && each->First(); more; more = each->Next()) {
      uint32_t const record = **each;
      bool passes = true;
      for (smart_ptr<I_ENode> const& condition : mShape.mLocal)
        if (TruthOf(*condition, record) != kTruth_True) {
          passes = false;
          break;
        }
      if (passes) TakeRecord(record);
    }
  } catch (...) {
    ForgetRows();
    mGatherFailed = true;
  }
  return !mGatherFailed;
}

std::optional<int64_t> CorrelatedRows::ReadOuterKey(bool& isNull) {
  try {
    int64_t const key = mShape.mOuter->get_LLong(0);
    isNull = mShape.mOuter->get_IsNull();
    return key;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tqr::zsql
