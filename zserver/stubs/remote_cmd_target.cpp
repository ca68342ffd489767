#include "zserver/stubs/remote_cmd_target.h"

#include "zserver/stubs/stub_frame.h"

namespace tqr {

ZSRV_Remote_Cmd_Target::ZSRV_Remote_Cmd_Target(I_StubConnection* connection)
    : mConnection(connection), mId(connection->RegisterProxy(this)) {}

ZSRV_Remote_Cmd_Target::~ZSRV_Remote_Cmd_Target() {
  mConnection->UnregisterProxy(mId);
}

const INTERFACE_ITEM* ZSRV_Remote_Cmd_Target::GetInterfaceTable() const {
  static const INTERFACE_ITEM kTable[] = {{I_RemoteProxy::kInterfaceId, FaceOffset<I_RemoteProxy>(this)},
                                          {0, 0}};
  return kTable;
}

void ZSRV_Remote_Cmd_Target::RaiseWrongRequest(const PacketRcv& request) const {
  mConnection->LogWrongRequest();
  tqr::RaiseWrongRequest(request.get_MethodID());
}

}  // namespace tqr
