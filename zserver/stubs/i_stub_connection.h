// What a stub needs of the connection it serves, and nothing more: the live
// proxies by id (object arguments), the registry of served kernel interfaces
// and the proxy factory (reference results), and the trace line; and what a
// proxy needs: its entry in the set of live proxies and the error line of a
// request it does not know. The client handler implements it (the lines
// through stub_trace.h); tests give a double.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class String;
class ZSRV_Remote_Cmd_Target;

// The kinds of proxy a reference result asks the factory for.
enum class ProxyKind : uint8_t { kDatabase, kTable, kField, kLink, kType, kIndexStyle, kKeyValue };

class I_StubConnection {
 public:
  virtual ~I_StubConnection() = default;

  // The kernel object of the live proxy of this connection with the id; an id
  // of 0 or one that names no live proxy raises xConnectionError
  // ERR_CONNECTION_INVALID_IDENTIFIER before any kernel call.
  virtual smart_ptr<I_Unknown> get_WrappedObject(uint32_t proxyId) = 0;
  // The id of the proxy that serves the kernel interface pointer, 0 for none.
  virtual uint32_t FindProxy(const void* kernelInterface) = 0;
  // A new proxy of the kind over the kernel object, owned by owner; its id.
  virtual uint32_t MakeProxy(ProxyKind kind, I_Unknown* owner, I_Unknown* kernelObject) = 0;

  // The trace line is written only when it is enabled; the object's name is
  // fetched only then.
  virtual bool get_IsTracing() const = 0;
  virtual void TraceCall(const char* interfaceName, const String& objectName, const char* operation) = 0;

  // Enters a proxy into the set of live proxies under a new id from the
  // connection's counter (never 0, never reused) and answers the id; the
  // proxy's kernel object is then what get_WrappedObject gives for it. The
  // proxy calls it while it is being made: the connection keeps the pointer
  // and calls nothing of the proxy yet.
  virtual uint32_t RegisterProxy(ZSRV_Remote_Cmd_Target* proxy) = 0;
  // Takes the id out of the set; an id not in it changes nothing.
  virtual void UnregisterProxy(uint32_t proxyId) = 0;
  // The error line of a request that no part of a proxy took ("Wrong
  // request"), written only when errors are logged.
  virtual void LogWrongRequest() = 0;

 protected:
  I_StubConnection() = default;
  I_StubConnection(const I_StubConnection&) = default;
  I_StubConnection& operator=(const I_StubConnection&) = default;
};

}  // namespace tqr
