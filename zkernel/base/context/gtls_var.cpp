#include "zkernel/base/context/gtls_var.h"

#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {

GTLS_Var::GTLS_Var(uint16_t global) : mGlobal(global) {
  pthread_key_create(&mKey, [](void* cell) { delete static_cast<uint16_t*>(cell); });
}

GTLS_Var::~GTLS_Var() {
  delete static_cast<uint16_t*>(pthread_getspecific(mKey));
  pthread_key_delete(mKey);
}

uint16_t GTLS_Var::Get() const {
  if (!gIsThisZKernelThread.Get()) return get_Global();
  auto* cell = static_cast<uint16_t*>(pthread_getspecific(mKey));
  return cell ? *cell : 0;
}

void GTLS_Var::Set(uint16_t value) {
  if (gIsThisZKernelThread.Get())
    SetThreadCopy(value);
  else
    mGlobal.store(value, std::memory_order_release);
}

void GTLS_Var::CopyGlobalToThread() {
  SetThreadCopy(get_Global());
}

void GTLS_Var::FreeThreadCopy() {
  delete static_cast<uint16_t*>(pthread_getspecific(mKey));
  pthread_setspecific(mKey, nullptr);
}

void GTLS_Var::SetThreadCopy(uint16_t value) {
  auto* cell = static_cast<uint16_t*>(pthread_getspecific(mKey));
  if (cell)
    *cell = value;
  else
    pthread_setspecific(mKey, new uint16_t(value));
}

}  // namespace tqr
