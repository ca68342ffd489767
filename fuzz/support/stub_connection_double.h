// A connection for stubs under test or fed by a fuzz entry: live proxies are
// kernel objects the caller registers under ids of its choosing, or proxies
// that register themselves; made and registered proxies get the next id, and
// the trace and error lines are recorded instead of logged. The fuzz entries
// of the stubs and the server's tests share it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zserver/stubs/i_stub_connection.h"
#include "zserver/stubs/remote_cmd_target.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::fuzz {

class StubConnectionDouble final : public I_StubConnection {
 public:
  struct Traced {
    std::string interfaceName;
    String objectName;
    std::string operation;
  };

  void AddProxy(uint32_t id, I_Unknown* kernelObject) { mProxies[id] = smart_ptr<I_Unknown>(kernelObject); }
  void put_IsTracing(bool tracing) { mTracing = tracing; }
  const std::vector<Traced>& get_Traced() const { return mTraced; }

  smart_ptr<I_Unknown> get_WrappedObject(uint32_t proxyId) override {
    if (const auto live = mLive.find(proxyId); live != mLive.end()) return live->second->get_WrappedObject();
    const auto found = mProxies.find(proxyId);
    if (proxyId == 0 || found == mProxies.end())
      throw xConnectionError(ERR_CONNECTION_INVALID_IDENTIFIER, std::to_string(proxyId).c_str());
    return found->second;
  }
  uint32_t FindProxy(const void* kernelInterface) override {
    for (const auto& [id, object] : mProxies)
      if (object.get() == kernelInterface) return id;
    return 0;
  }
  uint32_t MakeProxy(ProxyKind, I_Unknown*, I_Unknown* kernelObject) override {
    const uint32_t id = mNextId++;
    AddProxy(id, kernelObject);
    return id;
  }
  bool get_IsTracing() const override { return mTracing; }
  void TraceCall(const char* interfaceName, const String& objectName, const char* operation) override {
    mTraced.push_back({interfaceName, objectName, operation});
  }
  uint32_t RegisterProxy(ZSRV_Remote_Cmd_Target* proxy) override {
    const uint32_t id = mNextId++;
    mLive[id] = proxy;
    return id;
  }
  void UnregisterProxy(uint32_t proxyId) override { mLive.erase(proxyId); }
  void LogWrongRequest() override { ++mWrongRequests; }
  size_t get_LiveCount() const { return mLive.size(); }
  uint32_t get_WrongRequests() const { return mWrongRequests; }

 private:
  std::map<uint32_t, smart_ptr<I_Unknown>> mProxies;
  std::map<uint32_t, ZSRV_Remote_Cmd_Target*> mLive;
  uint32_t mWrongRequests = 0;
  uint32_t mNextId = 1000;
  bool mTracing = false;
  std::vector<Traced> mTraced;
};

}  // namespace tqr::fuzz
