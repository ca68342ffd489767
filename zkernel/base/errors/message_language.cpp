#include "zkernel/base/errors/message_language.h"

#include <atomic>

#include "zkernel/base/context/client_context.h"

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
  I_ClientHandler* handler = GetClientContext()->ClientHandler;
  return handler ? handler->get_LanguageID() : GetGlobalLanguageID();
}

}  // namespace tqr
