// The cursor stub's ReduceSelection: the request carries two u32 that the
// kernel's native cursor does not take; they are read so that the request is
// consumed whole, and the kernel reduces its selection by its own rule.
#include "zserver/stubs/cursor_stub.h"

namespace tqr::zsql {

void ZSRV_Gen_Cursor::Handle_ReduceSelection(PacketRcv& request, PacketSnd& reply) {
  (void)request.get_ULongParam();
  (void)request.get_ULongParam();
  if (mConnection->get_IsTracing()) mConnection->TraceCall("I_Cursor", TraceName(), "ReduceSelection");
  mKernel->ReduceSelection();
  BeginReply(request, reply);
}

}  // namespace tqr::zsql
