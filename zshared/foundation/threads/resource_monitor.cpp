#include "zshared/foundation/threads/resource_monitor.h"

namespace tqr {

const INTERFACE_ITEM* ResourceMonitor::GetInterfaceTable() const {
  static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
  return table;
}

void ResourceMonitor::Register() {
  std::lock_guard guard(mLock);
  ++mCount;
}

void ResourceMonitor::UnRegister() {
  {
    std::lock_guard guard(mLock);
    if (mCount > 0) --mCount;
    if (mCount != 0) return;
  }
  mIdle.notify_all();
}

void ResourceMonitor::Wait() {
  std::unique_lock lock(mLock);
  mIdle.wait(lock, [this] { return mCount <= 0; });
}

int32_t ResourceMonitor::get_ResourceCount() const {
  std::lock_guard guard(mLock);
  return mCount;
}

void ResourceMonitor::RegisterError(const xException& error) {
  std::lock_guard guard(mLock);
  mErrors.push_back(error);
}

uint32_t ResourceMonitor::get_ErrorCount() const {
  std::lock_guard guard(mLock);
  return static_cast<uint32_t>(mErrors.size());
}

const xException* ResourceMonitor::get_Error(uint32_t i) const {
  std::lock_guard guard(mLock);
  if (i == 0 || i > mErrors.size()) return nullptr;
  return &mErrors[i - 1];
}

}  // namespace tqr
