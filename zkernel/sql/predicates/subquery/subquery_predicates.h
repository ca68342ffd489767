// The predicates over a subquery's rows, with SQL's three-valued answers:
//
//   x [NOT] IN (SELECT y ...)   true when some y equals x; else unknown when x
//                               or some y is NULL; else false. Over no rows
//                               false, even for a NULL x. NOT IN is its negation,
//                               unknown staying unknown.
//   [NOT] EXISTS (SELECT ...)   whether the query gives a row; never unknown.
//   row op ALL | SOME | ANY (SELECT ...)
//                               ALL: false when some row compares false, else
//                               unknown when some compares unknown, else true
//                               (true over no rows). SOME and ANY: true when
//                               some row compares true, else unknown when some
//                               compares unknown, else false.
//
// A row is one value or several; the subquery gives as many columns, else
// xCardinalitySQLError ERR_FIELD_COUNT at preparation. Values compare as
// SmartCompare does. An uncorrelated subquery runs once per execution and
// its rows serve every record; a correlated one runs for every record, but
// for an EXISTS whose inner keys CorrelatedKeySet holds, an IN whose inner
// rows CorrelatedInBounds holds and a quantified comparison whose inner rows
// CorrelatedQuantified holds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zkernel/sql/predicates/enode_pred.h"
#include "zkernel/sql/predicates/subquery/correlated_in_bounds.h"
#include "zkernel/sql/predicates/subquery/correlated_key_set.h"
#include "zkernel/sql/predicates/subquery/correlated_quantified.h"
#include "zkernel/sql/predicates/subquery/subquery_index.h"
#include "zkernel/sql/predicates/subquery/subquery_scope.h"
#include "zkernel/sql/queries/node_query_expr.h"

namespace tqr::zsql {

// The rows of a subquery's result, each cell a value of its own.
struct SubqueryRows {
  // Empty for a predicate that reads no column (EXISTS): it reads `count`.
  std::vector<std::vector<smart_ptr<I_Value>>> rows;
  uint32_t count = 0;
  bool loaded = false;
  // Counts the loads, so that what is built over the rows knows them apart.
  uint64_t load = 0;
  // The run of the statement they were loaded in.
  uint64_t execution = 0;
};

// The common base: a predicate over a query, its left operands its arguments.
class ENode_Pred_Primary_Sql : public ENode_Pred, public ZSQL_NodePredicateImp {
 public:
  Node_QueryExpr* get_Query() const { return mQuery.get(); }

  // Read for every record: even an uncorrelated subquery's rows are
  // read again in the next run of the statement, so no plan may fold them.
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  // The predicate's header and operands, then the query one level deeper.
  void Print(I_OStream& stream) override;
  // The operands in the enclosing query, then the query in its own
  // environment; outside an SQL statement xFeatureError "Using subqueries in
  // methods", without a query xSyntaxOrAccessSQLError.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Forgets the rows of the last run.
  void Reset() override;
  // Hands the row of the enclosing join to the operands and keeps it for
  // the outer references.
  void BindJoinRow(std::span<uint32_t const> row) override;

 protected:
  ENode_Pred_Primary_Sql(smart_ptr<ArrayOfENodes> left, smart_ptr<Node_QueryExpr> query);
  ENode_Pred_Primary_Sql(ENode_Pred_Primary_Sql const& other);

  // The arguments that make the tested row: the first ones.
  virtual uint32_t LeftCount() const { return get_ArgCount(); }
  // The column count the query must give; 0 for any.
  virtual uint32_t ExpectedColumns() const { return LeftCount(); }
  // Whether the predicate may stand without a query (a row against rows).
  virtual bool get_QueryOptional() const { return false; }
  // The result rows for the record: those of this execution when cacheable.
  SubqueryRows const& RowsFor(uint32_t record);
  // The left operands' values for the record, one per argument of the row.
  std::vector<smart_ptr<I_Value>> const& LeftValues(uint32_t record);
  // The values of arguments first to first + count - 1 for the record, into
  // `values`, which keeps them between calls.
  void ArgumentValues(uint32_t record, uint32_t first, uint32_t count,
                      std::vector<smart_ptr<I_Value>>& values);
  // Whether the prepared query is correlated and the predicate tests one
  // value, no array: what the inner rows gathered once per run may answer.
  bool TestsOneValueCorrelated() const;
  // The predicate's truth as get_Long answers it.
  int32_t Answer(TruthValue truth);
  // The truth for the record of a correlated subquery's rows against the
  // left operands under `comparison`: `decisive` at the first row that
  // compares so, else unknown when some row compared unknown, else the other
  // truth (also over no rows). The rows are read where the cursor holds
  // them, or through the columns they show, not copied (but for BLOB-like
  // cells).
  TruthValue ScanCorrelated(uint32_t record, uint32_t comparison, TruthValue decisive);

  smart_ptr<Node_QueryExpr> mQuery;

 private:
  SubqueryRows mRows;
  std::vector<smart_ptr<I_Value>> mLeft;
};

class ENode_Pred_In_Subq final : public ENode_Pred_Primary_Sql {
 public:
  ENode_Pred_In_Subq(smart_ptr<ArrayOfENodes> left, smart_ptr<Node_QueryExpr> query, bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_In_Subq(*this); }
  bool get_IsNot() const { return mIsNot; }
  int32_t get_Long(uint32_t record) override;
  void PrintJoinIndex(I_OStream& stream) override;
  void Reset() override;
  // Then reads whether CorrelatedInBounds answers the correlated query.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The temporary index over the rows of an uncorrelated subquery of one
  // column, once a value was looked up in it.
  SubqueryValueIndex const& get_Index() const { return mIndex; }

 private:
  ENode_Pred_In_Subq(ENode_Pred_In_Subq const& other);
  // The truth through the index; none when the index does not serve.
  std::optional<TruthValue> LookUp(SubqueryRows const& result, uint32_t record);
  // The tested values for the record, an array one in the rows' own type.
  std::vector<smart_ptr<I_Value>> const& ProbeValues(SubqueryRows const& result, uint32_t record);
  // The truth for the record of a correlated subquery's rows up to the
  // first equal one (ScanCorrelated); nothing for an uncorrelated subquery,
  // whose copied rows serve every record, and for an array tested, typed by
  // the rows.
  std::optional<TruthValue> ScanCorrelatedIn(uint32_t record);

  bool mIsNot;
  std::vector<smart_ptr<I_Value>> mArrayProbe;
  SubqueryValueIndex mIndex;
  // The load of the rows the index was built (or refused) for; 0 for none.
  uint64_t mIndexedLoad = 0;
  // Answers a query correlated by one order comparison without running it.
  CorrelatedInBounds mBounds;
};

class ENode_Pred_Exists final : public ENode_Pred_Primary_Sql {
 public:
  ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query, bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Exists(*this); }
  int32_t get_Long(uint32_t record) override;
  PredicateKind GetPredicateKind() const override { return kPred_Exists; }
  // Forgets the inner keys of the last run too.
  void Reset() override;
  // A SELECT cut to no rows by LIMIT 0 is run for one: EXISTS asks only
  // whether its query has a row.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 protected:
  uint32_t ExpectedColumns() const override { return 0; }

 private:
  ENode_Pred_Exists(ENode_Pred_Exists const& other) = default;
  bool mIsNot;
  // Answers a query correlated by one equality without running it.
  CorrelatedKeySet mKeys;
};

class ENode_Pred_Row_QuantCmp final : public ENode_Pred_Primary_Sql {
 public:
  // `comparison` is the walker's operator code, `quantifier` 0 ALL, 1 SOME, 2 ANY.
  ENode_Pred_Row_QuantCmp(smart_ptr<ArrayOfENodes> left, smart_ptr<Node_QueryExpr> query, uint32_t comparison,
                          uint32_t quantifier);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Row_QuantCmp(*this); }
  uint32_t get_Comparison() const { return mComparison; }
  uint32_t get_Quantifier() const { return mQuantifier; }
  int32_t get_Long(uint32_t record) override;
  void PrintJoinIndex(I_OStream& stream) override;
  // Forgets the inner rows of the last run too.
  void Reset() override;
  // Then reads whether CorrelatedQuantified answers the correlated query.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

 private:
  ENode_Pred_Row_QuantCmp(ENode_Pred_Row_QuantCmp const& other) = default;
  uint32_t mComparison;
  uint32_t mQuantifier;
  // Answers a query correlated by one comparison without running it.
  CorrelatedQuantified mQuantified;
};

// Row against a row of values, as one comparison operator of the walker
// (1 to 6) asks; the star forms and other codes are unknown. Equality and
// inequality look at every pair (a pair that differs decides even past a
// NULL); the order comparisons go pair by pair and the first pair that is
// NULL or differs decides.
TruthValue CompareRows(std::vector<smart_ptr<I_Value>> const& left,
                       std::vector<smart_ptr<I_Value>> const& right, uint32_t comparison);

}  // namespace tqr::zsql
