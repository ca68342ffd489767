// A parenthesised query used as a value: a scalar subquery. Its value is the
// one column of the query's one row; no row gives a NULL of the column's
// type, more than one row fails with xCardinalitySQLError
// ERR_CARDINALITY_VIOLATION, more than one column with ERR_FIELD_COUNT.
//
// An uncorrelated subquery runs at its first read in an execution and its
// value serves every later read until the statement's caches are reset; a
// correlated one runs for every outer record it is read for.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/predicates/subquery/correlated_aggregate.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

class ENode_QExpr final : public ENode,
                          public ZSQL_NodePredicateImp,
                          public AmountNode,
                          public HeldUnsignedNode {
 public:
  explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);

  smart_ptr<I_Node> Clone() const override;
  // "ENode_QueryExpr", then the query one level deeper.
  void Print(I_OStream& stream) override;

  Node_QueryExpr* get_Query() const { return mQuery.get(); }
  // Whether the select element holds bytes that spell no number (a binary
  // column), known at preparation; false before it.
  bool get_HoldsBytesWithoutNumber() const { return mHoldsBytes; }
  // Whether the select element holds bytes (a binary column or literal),
  // which the cell then gives as they are; false before preparation.
  bool get_HoldsRawBytes() const { return mHoldsRawBytes; }
  // Whether those bytes are a BLOB's, of no bound (GivesBlobBytes of the
  // select element); false before preparation.
  bool get_HoldsBlobBytes() const { return mHoldsBlobBytes; }
  // Whether the select element is a hexadecimal literal (or such a query
  // of one), which a column takes as the literal itself; false before
  // preparation.
  bool get_SpellsLiteral() const { return mSpellsLiteral; }
  // The literal's cell for the outer record, a constant of its bytes that
  // reads as the literal does; null when the query spells none or gives
  // NULL.
  I_ENode* get_LiteralCell(uint32_t record) { return mSpellsLiteral ? EnsureValue(record) : nullptr; }

  // The select element's result type; NULL before preparation.
  ResultType get_ResultType() const override;
  // The items of an array column, known before the query runs, as the
  // column's own reads know them (a comparison and a copy of rows are made
  // from them); NULL and 0 for another column.
  ResultType get_ElementResultType() const override { return mItemType; }
  uint32_t get_ElementCount() const override { return mItemCount; }
  // Never folded into a constant.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  bool get_IsSimple() const override { return false; }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY cell's amount.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  smart_ptr<I_Value> get_Array(uint32_t record) override;
  smart_ptr<I_Value> get_Variant(uint32_t record) override;
  // The cell's bytes when the element holds bytes; null otherwise.
  uint8_t const* get_Bytes(uint32_t record) override;
  int32_t CalcStringLength(uint32_t record) override;
  uint32_t get_StorageValueType(uint32_t* length, smart_ptr<PropertyContainer>* properties) override;
  // The select element's enumeration, so that an item reads and compares by
  // its name; null for another column.
  smart_ptr<I_Type> get_UserType() const override;
  int32_t get_MaxStringLength(uint32_t record) override;
  // The value of the current row (the last one evaluated); null before one.
  smart_ptr<I_Value> get_Value() override;
  // Whether the last row's cell is an unsigned 64-bit number its column's
  // type did not tell: a VARIANT's, which would read as a negative one.
  bool get_HoldsUnsigned64() const override;

  // Outside an SQL statement (a calculated field, say): xFeatureError
  // "Using subqueries in methods".
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void PreprocessSql(SqlEnvironment& environment);
  // Forgets the value: the next read runs the query again.
  void Reset() override;
  // The row of the enclosing join the next read is for.
  void BindJoinRow(std::span<uint32_t const> row) override { StoreOuterJoinRow(row); }

  // The value for the outer record: the query's cell, NULL, or an error.
  smart_ptr<I_Value> Evaluate(uint32_t record);
  // The cell's bytes and their count from one run, where get_Bytes and a
  // length asked apart would each run a correlated query again; null when
  // the cell holds no bytes. The bytes stay until the next read.
  uint8_t const* ReadBytes(uint32_t record, int32_t& count);

 private:
  ENode_QExpr(ENode_QExpr const& other);
  I_ENode* EnsureValue(uint32_t record);
  void Run();
  // mVariantBytes converted into the type (one of the standard numbers), as
  // the VARIANT column's value converts into a column of it: bytes into a
  // number read as 8-bit text.
  smart_ptr<I_Value> VariantBytesAs(uint32_t type) const;
  // The bytes the cell holds, of a binary column or a VARIANT, that read as
  // their own text; null for any other cell.
  I_Value* HeldBytes() const;
  // The value from the gathered inner rows; false where the query must run.
  bool Answer(uint64_t execution);

  smart_ptr<Node_QueryExpr> mQuery;
  ResultType mColumnType = kResult_NULL;
  // The type of a set operation's column, which both operands fit, where
  // the left one's element misstates it: numbers, and a column of bytes
  // beside another type; 0 otherwise, and for any other query.
  uint32_t mSetColumnType = 0;
  ResultType mItemType = kResult_NULL;
  uint32_t mItemCount = 0;
  bool mHoldsBytes = false;
  bool mHoldsRawBytes = false;
  bool mHoldsBlobBytes = false;
  bool mSpellsLiteral = false;
  bool mHasValue = false;
  // The run the value was computed in.
  uint64_t mValueExecution = 0;
  smart_ptr<I_Value> mValue;
  smart_ptr<I_ENode> mConstant;
  // The bytes the VARIANT cell holds, null for any other cell.
  smart_ptr<I_Value> mVariantBytes;
  // The FLOAT, DOUBLE or DECIMAL the cell is or holds in a VARIANT, null for
  // any other cell. Its text is its column's: the constant, a double, read
  // a FLOAT's 0.1 as 0.10000000149011612 and lost a declared scale.
  smart_ptr<I_Value> mReal;
  // The bytes the last read of them gave.
  std::vector<uint8_t> mBytes;
  // Answers a correlated aggregate without running its query, in a value
  // of the type the query's last run gave (0 before one).
  CorrelatedAggregate mAggregate;
  uint32_t mAggregateType = 0;
};

}  // namespace tqr::zsql
