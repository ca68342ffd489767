// A reference-counted growable array of smart pointers that crosses the
// interfaces as an argument or result: it holds one reference per non-null
// item. Positions count from 1. The block comes from the process heap
// (realloc, also for the first block) and never shrinks before destruction;
// ArrayOfSmartPtrsWithRoom starts in a room of slots inside the object.
// Not synchronised: one thread changes it at a time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

// Requests of this many slots or more fail as an exhausted heap would.
inline constexpr uint32_t kMaxArraySlots = 1u << 30;

// The block (null for none) moved to newBytes by realloc, its bytes past
// oldBytes zeroed; null when the heap is exhausted, the block then kept.
void* ResizeSlotBlock(void* block, std::size_t oldBytes, std::size_t newBytes);

template <class T>  // T is a smart_ptr<X>
class ArrayOfSmartPtrs : public UnknownImpl<I_Unknown> {
  // A slot is a smart_ptr whose zero bytes are a null pointer; slots are
  // relocated bytewise when the block moves.
  static_assert(sizeof(T) == sizeof(void*), "items are smart pointers");

 public:
  explicit ArrayOfSmartPtrs(uint32_t capacity = 10) { Reserve(capacity); }
  ~ArrayOfSmartPtrs() override {
    ReleaseFrom(0);
    if (mFirst != mRoom) std::free(mFirst);
  }
  ArrayOfSmartPtrs(const ArrayOfSmartPtrs&) = delete;
  ArrayOfSmartPtrs& operator=(const ArrayOfSmartPtrs&) = delete;

  uint32_t get_Count() const { return static_cast<uint32_t>(mEnd - mFirst); }
  uint32_t get_Capacity() const { return static_cast<uint32_t>(mStorageEnd - mFirst); }

  // position from 1 to get_Count(); not checked.
  T& get_ItemAt(uint32_t position) const { return mFirst[position - 1]; }

  void AddItem(const T& item) { Append(T(item)); }
  // Takes over the caller's reference; the source is left null.
  void AddItem(T&& item) { Append(T(std::move(item))); }

  // Inserts behind the first min(n, count) items.
  void InsertItem(const T& item, uint32_t n) {
    T copy(item);  // the item may live in this array
    Grow();
    const uint32_t at = n < get_Count() ? n : get_Count();
    std::memmove(static_cast<void*>(mFirst + at + 1), static_cast<void*>(mFirst + at),
                 (get_Count() - at) * sizeof(T));
    new (mFirst + at) T(std::move(copy));
    ++mEnd;
  }

  // Removes the first item with the same pointer.
  void RemoveItem(const T& item) {
    auto* wanted = item.get();
    for (T* slot = mFirst; slot != mEnd; ++slot)
      if (slot->get() == wanted) return RemoveItemAt(static_cast<uint32_t>(slot - mFirst) + 1);
  }

  // Removes the item at position from 1 to get_Count(); not checked. The
  // item is released once the array holds the items behind it.
  void RemoveItemAt(uint32_t position) {
    T* slot = mFirst + position - 1;
    T gone(std::move(*slot));
    slot->~T();
    std::memmove(static_cast<void*>(slot), static_cast<void*>(slot + 1),
                 static_cast<size_t>(mEnd - slot - 1) * sizeof(T));
    --mEnd;
    std::memset(static_cast<void*>(mEnd), 0, sizeof(T));
  }

  // New positions hold null items; dropped items are released first to last.
  void SetItemsCount(uint32_t n) {
    const uint32_t count = get_Count();
    if (n > count) {
      Reserve(n);
      std::memset(static_cast<void*>(mFirst + count), 0, (n - count) * sizeof(T));
      mEnd = mFirst + n;
    } else if (n < count) {
      ReleaseFrom(n);
    }
  }

  void Clear() { ReleaseFrom(0); }

  void Reserve(uint32_t n) {
    if (n == 0 || n <= get_Capacity()) return;
    if (n >= kMaxArraySlots) throw std::bad_alloc();
    const uint32_t count = get_Count();
    const uint32_t old = get_Capacity();
    const bool inRoom = mFirst != nullptr && mFirst == mRoom;
    void* block = ResizeSlotBlock(inRoom ? nullptr : mFirst, old * sizeof(T), n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    if (inRoom) std::memcpy(block, static_cast<void*>(mRoom), old * sizeof(T));
    mFirst = static_cast<T*>(block);
    mEnd = mFirst + count;
    mStorageEnd = mFirst + n;
  }

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }

 protected:
  // Starts the array, still empty and without a block, in the caller's
  // room of slots; it moves to the heap once it outgrows them.
  void StartInRoom(void* room, uint32_t slots) {
    std::memset(room, 0, slots * sizeof(T));
    mRoom = mFirst = mEnd = static_cast<T*>(room);
    mStorageEnd = mFirst + slots;
  }

 private:
  // The item is taken out of its source before the block may move.
  void Append(T&& item) {
    Grow();
    new (mEnd) T(std::move(item));
    ++mEnd;
  }

  void Grow() {
    if (mEnd == mStorageEnd) Reserve(get_Count() == 0 ? 10 : get_Count() * 2);
  }

  // Releases the items from position n + 1 on, first to last, and leaves n items.
  void ReleaseFrom(uint32_t n) {
    T* keep = mFirst + n;
    for (T* slot = keep; slot != mEnd; ++slot) {
      *slot = nullptr;
      slot->~T();
    }
    if (mFirst != nullptr) mEnd = keep;
  }

  T* mStorageEnd = nullptr;
  T* mFirst = nullptr;
  T* mEnd = nullptr;
  T* mRoom = nullptr;  // the slots inside a derived object, if any
};

// An array whose first N slots are part of the object: one that a statement
// makes and drops with its tree costs no heap block while it holds few items.
template <class T, uint32_t N>
class ArrayOfSmartPtrsWithRoom : public ArrayOfSmartPtrs<T> {
 public:
  explicit ArrayOfSmartPtrsWithRoom(uint32_t capacity = N) : ArrayOfSmartPtrs<T>(0) {
    this->StartInRoom(mSlots, N);
    this->Reserve(capacity);
  }
  // The items go while their room is still part of a whole object.
  ~ArrayOfSmartPtrsWithRoom() override { this->Clear(); }

 private:
  alignas(T) unsigned char mSlots[N * sizeof(T)];
};

}  // namespace tqr
