// A client's connection to a server, as the client library implements it.
// The in-process connection answers inertly (an empty error text).
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_NotificationCenter;

class I_Connection : public I_Unknown {
 public:
  virtual void Open() = 0;
  virtual void Close(bool force) = 0;
  virtual void UseSSL() = 0;
  virtual void put_AppName(String const& name) = 0;
  virtual bool CancelOperation(int32_t connectionId, int64_t remoteObjectId) = 0;
  virtual int32_t get_ConnectionId() const = 0;
  virtual smart_ptr<I_NotificationCenter> GetNotificationCenter() = 0;
  // Text of the connection's last error.
  virtual String get_LastErrorText() const = 0;
};

}  // namespace tqr
