// What a stub needs of the connection it serves, and nothing more: the live
// proxies by id (object arguments), the registry of served kernel interfaces
// and the proxy factory (reference results), and the trace line. The client
// handler implements it; tests give a double.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class String;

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

 protected:
  I_StubConnection() = default;
  I_StubConnection(const I_StubConnection&) = default;
  I_StubConnection& operator=(const I_StubConnection&) = default;
};

}  // namespace tqr
