#include "zserver/stubs/stub_registry.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {
uintptr_t KeyOf(const void* pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}
}  // namespace

uint32_t ProxyIds::Next() {
  if (mLast == UINT32_MAX)
    throw xConnectionError(ERR_CONNECTION_INTERNAL_SERVER_ERROR, "The connection has no proxy id left.");
  return ++mLast;
}

void StubRegistry::Add(const void* kernelInterface, uint32_t proxyId) {
  std::lock_guard lock(mMutex);
  mRows[KeyOf(kernelInterface)] = proxyId;
}

void StubRegistry::Remove(const void* kernelInterface, uint32_t proxyId) {
  std::lock_guard lock(mMutex);
  const auto found = mRows.find(KeyOf(kernelInterface));
  if (found != mRows.end() && found->second == proxyId) mRows.erase(found);
}

uint32_t StubRegistry::Find(const void* kernelInterface) const {
  std::lock_guard lock(mMutex);
  const auto found = mRows.find(KeyOf(kernelInterface));
  return found == mRows.end() ? 0 : found->second;
}

size_t StubRegistry::get_Count() const {
  std::lock_guard lock(mMutex);
  return mRows.size();
}

}  // namespace tqr
