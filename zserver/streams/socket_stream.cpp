#include "zserver/streams/socket_stream.h"

namespace tqr {

I_IStream* CreateSocketStream(uint32_t timeoutSeconds, bool tls) {
  if (tls) return new TLS_Socket_Stream(timeoutSeconds);
  return new Plain_Socket_Stream(timeoutSeconds);
}

}  // namespace tqr
