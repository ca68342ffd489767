// A per-thread value of a small type. Each thread's value lives in a heap
// cell made on its first write; a thread that never wrote reads the default.
#pragma once

#include <pthread.h>

namespace tqr {

template <class T>
class TLS_SimpleType_Var {
 public:
  // `initial` becomes the constructing thread's value.
  explicit TLS_SimpleType_Var(T initial = T()) {
    pthread_key_create(&mKey, [](void* cell) { delete static_cast<T*>(cell); });
    Set(initial);
  }
  ~TLS_SimpleType_Var() {
    delete static_cast<T*>(pthread_getspecific(mKey));
    pthread_key_delete(mKey);
  }
  TLS_SimpleType_Var(TLS_SimpleType_Var const&) = delete;
  TLS_SimpleType_Var& operator=(TLS_SimpleType_Var const&) = delete;

  T Get() const {
    auto* cell = static_cast<T*>(pthread_getspecific(mKey));
    return cell ? *cell : T();
  }
  void Set(T value) {
    auto* cell = static_cast<T*>(pthread_getspecific(mKey));
    if (cell) {
      *cell = value;
    } else {
      pthread_setspecific(mKey, new T(value));
    }
  }

  operator T() const { return Get(); }
  TLS_SimpleType_Var& operator=(T value) {
    Set(value);
    return *this;
  }

 private:
  pthread_key_t mKey{};
};

}  // namespace tqr
