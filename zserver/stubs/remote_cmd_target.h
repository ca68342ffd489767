// The common part of every proxy: the object that a client names on the wire
// by its id. A proxy enters its connection's set of live proxies when it is
// made (the connection gives it its id) and leaves it when it goes, so that
// its id names nothing afterwards. The connection hands each request
// addressed to the id to Dispatch; a proxy offers it to its own handling and
// to its stubs in turn and ends the chain with RaiseWrongRequest.
#pragma once

#include <cstdint>

#include "zserver/packets/packet_rcv.h"
#include "zserver/packets/packet_snd.h"
#include "zserver/stubs/i_stub_connection.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

// The face by which the connection knows a proxy (interface id 1801).
class I_RemoteProxy : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_RemoteProxy;
};

class ZSRV_Remote_Cmd_Target : public UnknownImpl<I_RemoteProxy> {
 public:
  ~ZSRV_Remote_Cmd_Target() override;
  ZSRV_Remote_Cmd_Target(const ZSRV_Remote_Cmd_Target&) = delete;
  ZSRV_Remote_Cmd_Target& operator=(const ZSRV_Remote_Cmd_Target&) = delete;

  // 1801 and, by the table rule, 1: the proxy itself.
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  // The proxy part that owns this one (a database proxy gives itself); the
  // connection records it before each call to the proxy.
  virtual I_Unknown* get_OwnerProxy() const = 0;
  // The kernel object the proxy serves.
  virtual smart_ptr<I_Unknown> get_WrappedObject() const = 0;
  // Handles a request addressed to this proxy: true when it was handled.
  virtual bool Dispatch(PacketRcv& request, PacketSnd& reply) = 0;

  uint32_t get_ID() const { return mId; }

 protected:
  explicit ZSRV_Remote_Cmd_Target(I_StubConnection* connection);

  // The end of the chain when no part of the proxy took the request: the
  // connection's error line, then xFeatureError ERR_FEATURE_NOT_SUPPORTED
  // with the method id in decimal.
  [[noreturn]] void RaiseWrongRequest(const PacketRcv& request) const;

  I_StubConnection* mConnection;

 private:
  uint32_t mId;
};

}  // namespace tqr
