// Waits for a group of workers and collects their errors. Callers register
// every worker before they wait; each worker unregisters when it ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class ResourceMonitor : public UnknownImpl<I_Unknown> {
 public:
  ResourceMonitor() = default;

  void Register();
  void UnRegister();
  // Returns once the worker count has dropped to 0.
  void Wait();
  int32_t get_ResourceCount() const;

  void RegisterError(const xException& error);
  uint32_t get_ErrorCount() const;
  // i from 1 to the error count; null otherwise.
  const xException* get_Error(uint32_t i) const;

  const INTERFACE_ITEM* GetInterfaceTable() const override;

 private:
  mutable std::mutex mLock;
  std::condition_variable mIdle;
  int32_t mCount = 0;
  std::deque<xException> mErrors;  // a deque keeps handed-out pointers valid
};

}  // namespace tqr
