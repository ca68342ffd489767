// The predicates whose tested operand is a row of several values, with SQL's
// three-valued answers (CompareRows gives the comparison of two rows):
//
//   row op row               the rows compare; both as long, else
//                            xCardinalitySQLError ERR_FIELD_COUNT when prepared.
//   row op (SELECT ...)      the same against the query's one row: no row
//                            fails with ERR_SUBQUERY_RETURN_NO_CURSOR, more with
//                            ERR_SUBQUERY_RETURN_TOO_MUCH_ROWS.
//   row IS [NOT] NULL        every value is NULL (IS NOT NULL: none is).
//   row [NOT] BETWEEN a AND b   row >= a and row <= b.
//   row [NOT] IN (r1, ...)   some item equals the row; else unknown when
//                            some compares unknown; else false.
//
// The walker hands each row over as an ENode_Array; the node keeps the rows'
// values as its arguments, one row after the other.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/predicates/subquery/subquery_predicates.h"

namespace tqr::zsql {

class ENode_Pred_Row_Cmp final : public ENode_Pred_Primary_Sql {
 public:
  // A right row of one scalar subquery compares with the subquery's row.
  ENode_Pred_Row_Cmp(ArrayOfENodes const& left, ArrayOfENodes const& right, uint32_t comparison);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Row_Cmp(*this); }
  int32_t get_Long(uint32_t record) override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void PrintJoinIndex(I_OStream& stream) override;

 protected:
  uint32_t LeftCount() const override { return mLeftCount; }
  bool get_QueryOptional() const override { return true; }

 private:
  ENode_Pred_Row_Cmp(ENode_Pred_Row_Cmp const& other) = default;
  uint32_t mLeftCount;
  uint32_t mComparison;
  std::vector<smart_ptr<I_Value>> mRight;
};

// IS NULL, BETWEEN and IN over rows: `rows` rows of `width` values each.
class ENode_Pred_Row_Test final : public ENode_Pred_Primary_Sql {
 public:
  enum Kind : uint8_t { kIsNull, kBetween, kIn };
  ENode_Pred_Row_Test(Kind kind, std::vector<ArrayOfENodes const*> const& rows, bool isNot);
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Row_Test(*this); }
  int32_t get_Long(uint32_t record) override;
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  void PrintJoinIndex(I_OStream& stream) override;

 protected:
  uint32_t LeftCount() const override { return mWidth; }
  bool get_QueryOptional() const override { return true; }

 private:
  ENode_Pred_Row_Test(ENode_Pred_Row_Test const& other) = default;
  TruthValue Evaluate(uint32_t record);

  Kind mKind;
  bool mIsNot;
  uint32_t mWidth = 0;
  uint32_t mRowCount = 0;
  // Each row's width as written; checked when prepared.
  std::vector<uint32_t> mWidths;
  std::vector<smart_ptr<I_Value>> mOther;
};

// Installs the makers of the row predicate classes.
void RegisterRowPredicateClasses();

}  // namespace tqr::zsql
