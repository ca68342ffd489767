// ARRAY(query): the rows of a one-column query, in the query's own order, as
// an array value; no row gives an empty array, more than one column fails
// with xCardinalitySQLError ERR_FIELD_COUNT when the query runs. Like a
// scalar subquery, an uncorrelated one runs once per run of its statement and
// a correlated one for every outer record.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class ENode_Array_By_Query final : public ENode, public ZSQL_NodePredicateImp {
 public:
  explicit ENode_Array_By_Query(smart_ptr<Node_QueryExpr> query);

  smart_ptr<I_Node> Clone() const override;
  // "ENode_Array_By_Query", then the query one level deeper.
  void Print(I_OStream& stream) override;

  Node_QueryExpr* get_Query() const { return mQuery.get(); }

  ResultType get_ResultType() const override { return kResult_ARRAY; }
  // The query's column's type, known once prepared: the items compare as it.
  ResultType get_ElementResultType() const override { return mItemType; }
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  bool get_IsSimple() const override { return false; }

  smart_ptr<I_Value> get_Array(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // The length of the items' text, as CONCAT and || measure it before copying.
  int32_t CalcStringLength(uint32_t record) override;
  // The array for the current outer record.
  smart_ptr<I_Value> get_Value() override;

  // Outside an SQL statement: xFeatureError "Using subqueries in methods".
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void Reset() override;
  // The row of the enclosing join the next read is for.
  void BindJoinRow(std::span<uint32_t const> row) override { StoreOuterJoinRow(row); }

 private:
  ENode_Array_By_Query(ENode_Array_By_Query const& other);
  ENode_Array& EnsureArray(uint32_t record);

  smart_ptr<Node_QueryExpr> mQuery;
  smart_ptr<ENode_Array> mArray;
  ResultType mItemType = kResult_NULL;
  uint64_t mArrayExecution = 0;
};

}  // namespace tqr::zsql
