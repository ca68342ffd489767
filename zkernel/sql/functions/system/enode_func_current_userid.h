// CURRENT_USER_ID(): the serial number of the client connection the calling
// thread serves (the number the server's log lines show as UID); NULL on a
// thread without a client connection, as when the kernel runs in the
// caller's own process.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class ENode_Func_Current_UserID final : public ENode_Func_Int {
 public:
  ENode_Func_Current_UserID();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_Current_UserID(*this)); }

  // The same for a whole statement, but never folded into a constant.
  int32_t get_Stability() const override { return kStability_PerStatement; }
  // The serial number zero-extended.
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Current_UserID(ENode_Func_Current_UserID const&) = default;
};

}  // namespace tqr
