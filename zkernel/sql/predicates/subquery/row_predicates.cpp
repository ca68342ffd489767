#include "zkernel/sql/predicates/subquery/row_predicates.h"

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/predicates/subquery/enode_qexpr.h"
#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/queries/select_list.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"

namespace tqr::zsql {
namespace {

smart_ptr<ArrayOfENodes> Concatenated(std::vector<ArrayOfENodes const*> const& rows) {
  smart_ptr<ArrayOfENodes> all(new ArrayOfENodes());
  for (ArrayOfENodes const* row : rows)
    for (uint32_t i = 1; row && i <= row->get_Count(); ++i) all->AddItem(row->get_ItemAt(i));
  return all;
}

// The right row without its one scalar subquery.
bool IsSubqueryRow(ArrayOfENodes const& row) {
  return row.get_Count() == 1 && dynamic_cast<ENode_QExpr*>(row.get_ItemAt(1).get()) != nullptr;
}

smart_ptr<Node_QueryExpr> QueryOfRow(ArrayOfENodes const& row) {
  if (!IsSubqueryRow(row)) return nullptr;
  smart_ptr<Node_QueryExpr> query(static_cast<ENode_QExpr*>(row.get_ItemAt(1).get())->get_Query());
  if (!query) throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
  return query;
}

TruthValue And(TruthValue a, TruthValue b) {
  if (a == kTruth_False || b == kTruth_False) return kTruth_False;
  if (a == kTruth_Unknown || b == kTruth_Unknown) return kTruth_Unknown;
  return kTruth_True;
}

TruthValue Negated(TruthValue truth) {
  if (truth == kTruth_Unknown) return truth;
  return truth == kTruth_True ? kTruth_False : kTruth_True;
}

ArrayOfENodes const& ElementsOf(smart_ptr<I_ENode> const& operand) {
  static ArrayOfENodes const kNone;
  auto* row = dynamic_cast<ENode_Array*>(operand.get());
  return row && row->get_Elements() ? *row->get_Elements() : kNone;
}

// A list item that is no row stands for a row of one value.
struct RowOperand {
  ArrayOfENodes const* elements;
  smart_ptr<ArrayOfENodes> single;
};

RowOperand AsRow(smart_ptr<I_ENode> const& operand) {
  if (auto* row = dynamic_cast<ENode_Array*>(operand.get()); row && row->get_Elements())
    return {row->get_Elements(), nullptr};
  smart_ptr<ArrayOfENodes> single(new ArrayOfENodes());
  single->AddItem(operand);
  return {single.get(), single};
}

smart_ptr<I_ENode> MakeRowCmp(ENodeMakeRequest& request) {
  if (request.mOperands.size() != 2) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  return smart_ptr<I_ENode>(new ENode_Pred_Row_Cmp(ElementsOf(request.mOperands[0]),
                                                   ElementsOf(request.mOperands[1]), request.mCode));
}

smart_ptr<I_ENode> MakeRowTest(ENode_Pred_Row_Test::Kind kind, ENodeMakeRequest& request) {
  std::vector<RowOperand> operands;
  for (smart_ptr<I_ENode> const& operand : request.mOperands) operands.push_back(AsRow(operand));
  std::vector<ArrayOfENodes const*> rows;
  for (RowOperand const& operand : operands) rows.push_back(operand.elements);
  return smart_ptr<I_ENode>(new ENode_Pred_Row_Test(kind, rows, request.mFlag || request.mCode != 0));
}

smart_ptr<I_ENode> MakeRowIsNull(ENodeMakeRequest& request) {
  return MakeRowTest(ENode_Pred_Row_Test::kIsNull, request);
}
smart_ptr<I_ENode> MakeRowBetween(ENodeMakeRequest& request) {
  return MakeRowTest(ENode_Pred_Row_Test::kBetween, request);
}
smart_ptr<I_ENode> MakeRowIn(ENodeMakeRequest& request) {
  return MakeRowTest(ENode_Pred_Row_Test::kIn, request);
}

}  // namespace

// ---- comparison

ENode_Pred_Row_Cmp::ENode_Pred_Row_Cmp(ArrayOfENodes const& left, ArrayOfENodes const& right,
                                       uint32_t comparison)
    : ENode_Pred_Primary_Sql(Concatenated({&left, IsSubqueryRow(right) ? nullptr : &right}),
                             QueryOfRow(right)),
      mLeftCount(left.get_Count()),
      mComparison(comparison) {
  Describe("Row_Cmp", kFuncCat_Predicates, 1, 0xFFFF, u"arg1, arg2, arg3", u"");
}

smart_ptr<I_ENode> ENode_Pred_Row_Cmp::Preprocess_alg(Environment* environment) {
  if (!mQuery && get_ArgCount() != 2 * mLeftCount) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  smart_ptr<I_ENode> replacement = ENode_Pred_Primary_Sql::Preprocess_alg(environment);
  // Two values of a pair are compared as values of one kind: rows whose
  // pairs differ in kind are refused rather than compared by conversion.
  // A NULL and a variant take the kind of the other side.
  auto loose = [](I_ENode::ResultType type) {
    return type == I_ENode::kResult_NULL || type == I_ENode::kResult_VARIANT;
  };
  smart_ptr<Node_SelectList> list = mQuery ? mQuery->get_SelectList() : nullptr;
  for (uint32_t i = 1; i <= mLeftCount; ++i) {
    I_ENode* left = get_Arg(i);
    I_ENode* right = nullptr;
    if (!mQuery) {
      right = get_Arg(mLeftCount + i);
    } else if (list && i <= list->get_Count()) {
      auto* element = dynamic_cast<SelectList_Elem_Expr*>(list->get_Element(i));
      if (!element) continue;
      right = element->mExpression.get();
    } else {
      // The query's columns are known when it runs.
      continue;
    }
    if (!left || !right) throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
    I_ENode::ResultType const a = left->get_ResultType(), b = right->get_ResultType();
    if (a != b && !loose(a) && !loose(b)) throw xDataSQLError(ERR_CONVERT_NOT_ALLOWED);
  }
  return replacement;
}

int32_t ENode_Pred_Row_Cmp::get_Long(uint32_t record) {
  mIsNull = false;
  if (mQuery) {
    SubqueryRows const& result = RowsFor(record);
    if (result.rows.empty()) throw xCardinalitySQLError(ERR_SUBQUERY_RETURN_NO_CURSOR);
    if (result.rows.size() > 1) throw xCardinalitySQLError(ERR_SUBQUERY_RETURN_TOO_MUCH_ROWS);
    return Answer(CompareRows(LeftValues(record), result.rows.front(), mComparison));
  }
  std::vector<smart_ptr<I_Value>> const& left = LeftValues(record);
  ArgumentValues(record, mLeftCount + 1, mLeftCount, mRight);
  return Answer(CompareRows(left, mRight, mComparison));
}

void ENode_Pred_Row_Cmp::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred_Primary_Sql::PrintJoinIndex(stream);
  PrintNodeValueIfSet(stream, mComparison, "mComp");
}

// ---- IS NULL, BETWEEN, IN

ENode_Pred_Row_Test::ENode_Pred_Row_Test(Kind kind, std::vector<ArrayOfENodes const*> const& rows, bool isNot)
    : ENode_Pred_Primary_Sql(Concatenated(rows), nullptr), mKind(kind), mIsNot(isNot) {
  mWidth = rows.empty() || !rows.front() ? 0 : rows.front()->get_Count();
  mRowCount = static_cast<uint32_t>(rows.size());
  for (ArrayOfENodes const* row : rows) mWidths.push_back(row ? row->get_Count() : 0);
  switch (kind) {
    case kIsNull:
      Describe(isNot ? "Row_Is_Not_Null" : "Row_Is_Null", kFuncCat_Predicates, 1, 0xFFFF, u"arg1", u"");
      break;
    case kBetween:
      Describe(isNot ? "Row_Not_Between" : "Row_Between", kFuncCat_Predicates, 1, 0xFFFF, u"arg1, arg2, arg3",
               u"");
      break;
    case kIn:
      Describe(isNot ? "Row_Not_In" : "Row_In", kFuncCat_Predicates, 1, 0xFFFF, u"arg1, arg2", u"");
      break;
  }
}

smart_ptr<I_ENode> ENode_Pred_Row_Test::Preprocess_alg(Environment* environment) {
  bool const shapeFits =
      mKind == kIsNull ? mRowCount == 1 : (mKind == kBetween ? mRowCount == 3 : mRowCount >= 2);
  if (!shapeFits) throw xCardinalitySQLError(ERR_CARDINALITY_VIOLATION);
  for (uint32_t width : mWidths)
    if (width != mWidth) throw xCardinalitySQLError(ERR_FIELD_COUNT);
  return ENode_Pred_Primary_Sql::Preprocess_alg(environment);
}

TruthValue ENode_Pred_Row_Test::Evaluate(uint32_t record) {
  std::vector<smart_ptr<I_Value>> const& row = LeftValues(record);
  switch (mKind) {
    case kIsNull: {
      size_t nulls = 0;
      for (smart_ptr<I_Value> const& value : row) nulls += !value || value->get_IsNull() ? 1 : 0;
      // Each form asks about every value: NOT NULL is not the negation of NULL.
      return (mIsNot ? nulls == 0 : nulls == row.size()) ? kTruth_True : kTruth_False;
    }
    case kBetween: {
      ArgumentValues(record, mWidth + 1, mWidth, mOther);
      TruthValue const above = CompareRows(row, mOther, kPred_GreaterEqual);
      ArgumentValues(record, 2 * mWidth + 1, mWidth, mOther);
      TruthValue const truth = And(above, CompareRows(row, mOther, kPred_LessEqual));
      return mIsNot ? Negated(truth) : truth;
    }
    case kIn: {
      TruthValue truth = kTruth_False;
      for (uint32_t item = 1; item < mRowCount && truth != kTruth_True; ++item) {
        ArgumentValues(record, item * mWidth + 1, mWidth, mOther);
        TruthValue const match = CompareRows(row, mOther, kPred_Equal);
        if (match != kTruth_False) truth = match;
      }
      return mIsNot ? Negated(truth) : truth;
    }
  }
  return kTruth_Unknown;
}

int32_t ENode_Pred_Row_Test::get_Long(uint32_t record) {
  mIsNull = false;
  return Answer(Evaluate(record));
}

void ENode_Pred_Row_Test::PrintJoinIndex(I_OStream& stream) {
  ENode_Pred_Primary_Sql::PrintJoinIndex(stream);
  PrintNodeValueIfSet(stream, mIsNot ? 1 : 0, "mIsNot");
}

void RegisterRowPredicateClasses() {
  SetENodeMaker("ENode_Pred_Row_Cmp", &MakeRowCmp);
  SetENodeMaker("ENode_Pred_Row_IsNull", &MakeRowIsNull);
  SetENodeMaker("ENode_Pred_Row_Between", &MakeRowBetween);
  SetENodeMaker("ENode_Pred_Row_In", &MakeRowIn);
}

}  // namespace tqr::zsql
