// A result column's alias as HAVING reads it: the value the row being made
// shows in that column, NULL where ROLLUP rolls it up. HAVING is tested on
// grouped rows, whose columns the select list names, so an unqualified name
// that a select item's alias gives stands for that column, before any FROM
// table's column of the name. The
// grouping executor puts one of these in place of each such name before
// HAVING is prepared and hands it the row's value before HAVING is tested.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

class ENode_HavingAlias final : public ENode_Func, public AmountNode {
 public:
  // `item`: the 0-based select item.
  explicit ENode_HavingAlias(size_t item);
  smart_ptr<I_Node> Clone() const override;

  size_t get_Item() const { return mItem; }
  // The select item, whose kind of result this one takes.
  void put_ItemNode(I_ENode* node);
  // The row's value of the column; null reads as NULL.
  void put_RowValue(smart_ptr<I_Value> value) { mValue = std::move(value); }

  // Bound already: the name is the column's.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t get_Stability() const override { return kStability_PerEvaluation; }
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // A MONEY value's amount.
  int64_t get_Amount(uint32_t record) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  void InitStringKind() override;
  int32_t CalcStringLength(uint32_t record) override;
  ResultType CalcResultType() override;

 private:
  ENode_HavingAlias(ENode_HavingAlias const& other);
  // The value, or null for NULL (the null flag set).
  I_Value* Current();

  size_t mItem;
  ResultType mItemType = kResult_NULL;
  int32_t mItemStringKind = kStringKind_Variable;
  smart_ptr<I_Value> mValue;
};

}  // namespace tqr::zsql
