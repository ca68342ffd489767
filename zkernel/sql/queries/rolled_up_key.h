// A grouping key as HAVING reads it over ROLLUP: the key's own value in an
// ordinary group, NULL in a row that rolls the key up, as the select list
// shows it there. The grouping executor wraps HAVING's references to a key
// column in one of these and tells each wrapper, row by row, whether its key
// is rolled up.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/amounts.h"
#include "zkernel/sql/functions/base/enode_func.h"

namespace tqr::zsql {

class ENode_RolledUpKey final : public ENode_Func, public AmountNode {
 public:
  // `key`: the 0-based position of the key in GROUP BY.
  ENode_RolledUpKey(smart_ptr<I_ENode> reference, size_t key);
  smart_ptr<I_Node> Clone() const override;

  size_t get_Key() const { return mKey; }
  void put_RolledUp(bool rolledUp) { mRolledUp = rolledUp; }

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
  ENode_RolledUpKey(ENode_RolledUpKey const& other);

  size_t mKey;
  bool mRolledUp = false;
};

}  // namespace tqr::zsql
