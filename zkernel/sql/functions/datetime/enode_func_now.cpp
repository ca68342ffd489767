#include "zkernel/sql/functions/datetime/enode_func_now.h"

#include "zshared/values/date/current_date.h"

namespace tqr {

ENode_Func_Now::ENode_Func_Now() {
  Describe("Now", kFuncCat_DateTime, 0, 0, u"", u"Returns the current date and time.");
  mResultType = kResult_DATETIME;
}

int64_t ENode_Func_Now::get_LLong(uint32_t) {
  mIsNull = false;
  return GetCurrentDateTime();
}

}  // namespace tqr
