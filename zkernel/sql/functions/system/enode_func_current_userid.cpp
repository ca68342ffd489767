#include "zkernel/sql/functions/system/enode_func_current_userid.h"

#include "zkernel/base/context/client_context.h"

namespace tqr {

ENode_Func_Current_UserID::ENode_Func_Current_UserID() {
  Describe("Current_UserID", kFuncCat_Service, 0, 0, u"", u"Returns current UserID.");
}

int64_t ENode_Func_Current_UserID::get_LLong(uint32_t) {
  ClientContext const* context = GetClientContext();
  if (context->ConnectionId == 0) return Null(int64_t{0});
  mIsNull = false;
  return int64_t{context->ConnectionSerial};
}

}  // namespace tqr
