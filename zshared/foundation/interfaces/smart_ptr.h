// Owning pointer to a reference-counted interface: holds one reference on a
// non-null pointee for as long as it points at it.
#pragma once

#include <cstddef>
#include <utility>

namespace tqr {

template <class T>
class smart_ptr {
 public:
  smart_ptr() noexcept = default;
  smart_ptr(std::nullptr_t) noexcept {}
  smart_ptr(T* p) noexcept : mP(p) {
    if (mP) mP->AddRef();
  }
  smart_ptr(smart_ptr const& other) noexcept : smart_ptr(other.mP) {}
  smart_ptr(smart_ptr&& other) noexcept : mP(std::exchange(other.mP, nullptr)) {}
  template <class U>
  smart_ptr(smart_ptr<U> const& other) noexcept : smart_ptr(other.get()) {}
  ~smart_ptr() {
    if (mP) mP->Release();
  }

  // AddRef the new pointee before releasing the old one: self-assignment is safe.
  smart_ptr& operator=(T* p) noexcept {
    if (p) p->AddRef();
    T* old = std::exchange(mP, p);
    if (old) old->Release();
    return *this;
  }
  smart_ptr& operator=(smart_ptr const& other) noexcept { return *this = other.mP; }
  smart_ptr& operator=(smart_ptr&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(mP, std::exchange(other.mP, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  smart_ptr& operator=(std::nullptr_t) noexcept { return *this = static_cast<T*>(nullptr); }

  T* get() const noexcept { return mP; }
  T* operator->() const noexcept { return mP; }
  T& operator*() const noexcept { return *mP; }
  explicit operator bool() const noexcept { return mP != nullptr; }

  // Hands the reference to the caller; the pointer becomes null.
  T* detach() noexcept { return std::exchange(mP, nullptr); }
  // Takes over a reference the caller already owns (no AddRef).
  void attach(T* p) noexcept {
    T* old = std::exchange(mP, p);
    if (old) old->Release();
  }

  friend bool operator==(smart_ptr const& a, smart_ptr const& b) noexcept { return a.mP == b.mP; }
  friend bool operator==(smart_ptr const& a, std::nullptr_t) noexcept { return a.mP == nullptr; }

 private:
  T* mP = nullptr;
};

}  // namespace tqr
