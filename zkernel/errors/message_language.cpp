#include "zkernel/errors/message_language.h"

#include <atomic>

namespace tqr {
namespace {
std::atomic<uint32_t> gGlobalLanguageID{kLanguageEnglish};
}  // namespace

uint32_t GetGlobalLanguageID() noexcept {
  return gGlobalLanguageID.load(std::memory_order_relaxed);
}

void SetGlobalLanguageID(uint32_t id) noexcept {
  gGlobalLanguageID.store(id, std::memory_order_relaxed);
}

uint32_t GetCurrentLanguageID() noexcept {
  return GetGlobalLanguageID();
}

}  // namespace tqr
