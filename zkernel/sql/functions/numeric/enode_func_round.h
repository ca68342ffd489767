// ROUND and TRUNC: a number rounded (half toward positive infinity) or cut
// toward zero to D decimals; a negative D zeroes digits of the integer part.
// One class serves both, told apart by its truncate flag.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class ENode_Func_Round final : public ENode_Func_Double {
 public:
  // "Trunc" when `truncate` is set, else "Round"; 1 to 2 arguments.
  explicit ENode_Func_Round(bool truncate = false);
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Round(*this)); }

  // NULL when X or D is NULL. D is the low 32 bits of the second argument's
  // integer, 0 without one.
  double get_Double(uint32_t record) override;
  // Refuses an argument of bytes (ERR_CONVERT_NOT_ALLOWED).
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  // The catalogue makes every ROUND and TRUNC node through one maker and then
  // gives it its row's description: the display name "Trunc" makes the node
  // truncate, any other rounds.
  void put_Description(FuncInfo const& description) override;

  bool get_IsTrunc() const { return mIsTrunc; }

 private:
  ENode_Func_Round(ENode_Func_Round const&) = default;

  bool mIsTrunc;
};

// X rounded or truncated to `decimals` decimals, as the SQL functions compute it.
double RoundToDecimals(double x, int32_t decimals, bool truncate);

}  // namespace tqr
