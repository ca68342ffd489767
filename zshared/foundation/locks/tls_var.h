// A per-thread value of a small type; a thread that never wrote reads the
// default. The engine guards read their flags dozens of times per record, so a
// variable of a small trivially copyable type lives in one of a few cells of a
// thread-local table that every thread has from its start: a read is two loads
// and a compare, not a call. Each variable owns a cell number while it lives
// and stamps its writes with a generation of its own, so a variable that later
// gets the same cell reads the default on every thread that wrote the old one.
// Variables beyond the table, or of larger types, keep their value in a heap
// cell per thread reached through a thread-specific key, made on its first
// write.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tqr {

struct TlsFastCell {
  uint32_t generation;  // 0: never written by this thread
  uint32_t bits;
};

inline constexpr int kTlsFastCellCount = 16;

// Initial-exec: the table sits in the thread's static block, read at a fixed
// offset from the thread pointer without a call; 128 bytes fit the room the
// loader keeps for libraries loaded later too.
extern thread_local constinit TlsFastCell gTlsFastCells[kTlsFastCellCount]
    __attribute__((tls_model("initial-exec")));

// A free cell number and a fresh generation for it, or -1 when all cells are
// taken (the variable then keeps the heap form).
int AcquireTlsFastCell(uint32_t* generation);
void ReleaseTlsFastCell(int cell);

template <class T>
class TLS_SimpleType_Var {
  static constexpr bool kFits = std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint32_t);

 public:
  // `initial` becomes the constructing thread's value.
  explicit TLS_SimpleType_Var(T initial = T()) {
    if constexpr (kFits) mCell = AcquireTlsFastCell(&mGeneration);
    if (mCell < 0) pthread_key_create(&mKey, [](void* cell) { delete static_cast<T*>(cell); });
    Set(initial);
  }
  ~TLS_SimpleType_Var() {
    if (mCell >= 0) {
      ReleaseTlsFastCell(mCell);
      return;
    }
    delete static_cast<T*>(pthread_getspecific(mKey));
    pthread_key_delete(mKey);
  }
  TLS_SimpleType_Var(TLS_SimpleType_Var const&) = delete;
  TLS_SimpleType_Var& operator=(TLS_SimpleType_Var const&) = delete;

  T Get() const {
    if constexpr (kFits) {
      if (mCell >= 0) {
        TlsFastCell const& cell = gTlsFastCells[mCell];
        if (cell.generation != mGeneration) return T();
        T value;
        std::memcpy(&value, &cell.bits, sizeof(T));
        return value;
      }
    }
    auto* cell = static_cast<T*>(pthread_getspecific(mKey));
    return cell ? *cell : T();
  }
  void Set(T value) {
    if constexpr (kFits) {
      if (mCell >= 0) {
        TlsFastCell& cell = gTlsFastCells[mCell];
        cell.bits = 0;
        std::memcpy(&cell.bits, &value, sizeof(T));
        cell.generation = mGeneration;
        return;
      }
    }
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
  int mCell = -1;
  uint32_t mGeneration = 0;
  pthread_key_t mKey{};
};

}  // namespace tqr
