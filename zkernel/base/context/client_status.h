// The status of the calling thread's connection for one scope: a long
// kernel operation run for a server connection shows it in the connection's
// status, and the connection shows "Available" again when the scope ends,
// also when the operation throws. A caller inside the process has no
// connection, and nothing is shown.
#pragma once

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"

namespace tqr {

class StClientStatus {
 public:
  explicit StClientStatus(String const& status) : mHandler(GetClientContext()->ClientHandler) {
    if (mHandler) mHandler->put_Status(status);
  }
  ~StClientStatus() {
    if (mHandler) mHandler->put_Status(String(u"Available"));
  }
  StClientStatus(StClientStatus const&) = delete;
  StClientStatus& operator=(StClientStatus const&) = delete;

 private:
  I_ClientHandler* mHandler;
};

}  // namespace tqr
