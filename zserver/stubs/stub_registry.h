// Which proxy of a connection serves which kernel interface, and the ids of
// the connection's proxies. An id comes from a per-connection counter: never
// 0 (0 names no object), never handed out twice while the connection lives,
// whatever the width of an address. Keys are the kernel interface pointers
// as whole addresses, so two interfaces never share a row.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace tqr {

class ProxyIds {
 public:
  // The next id; a connection that used up every id raises
  // xConnectionError ERR_CONNECTION_INTERNAL_SERVER_ERROR.
  uint32_t Next();

 private:
  uint32_t mLast = 0;
};

class StubRegistry {
 public:
  // One row per served interface pointer; a second Add for the same pointer
  // replaces the row.
  void Add(const void* kernelInterface, uint32_t proxyId);
  // Removes the row only when it still names this proxy.
  void Remove(const void* kernelInterface, uint32_t proxyId);
  // The id serving the pointer, 0 for none.
  uint32_t Find(const void* kernelInterface) const;
  size_t get_Count() const;

 private:
  mutable std::mutex mMutex;
  std::unordered_map<uintptr_t, uint32_t> mRows;
};

}  // namespace tqr
