// The count-and-capacity arrays of the foundation: reference-counted, passed
// across the interfaces inside a smart_ptr. An item policy decides what an
// item is:
//   ArrayOfPtrs<T*>    raw pointers, deleted on drop only when the array owns them;
//   ArrayOfClasses<T>  objects by value, moved (never deep-copied) when the block changes;
//   ArrayOfSimples<T>  plain values.
// Positions count from 1; 0 stands for no position. Capacities grow 10, 20,
// 40, ...; Clear and Resize(0) give the block back. Not synchronised.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

template <class T>
struct PtrItems {
  static_assert(std::is_pointer_v<T>, "ArrayOfPtrs holds pointers: ArrayOfPtrs<Foo*>");
  static std::unique_ptr<T[]> NewBlock(uint32_t n) { return std::make_unique<T[]>(n); }
  static void Drop(T& item, bool owns) {
    if (owns && item != nullptr) delete item;
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T>
struct ClassItems {
  static std::unique_ptr<T[]> NewBlock(uint32_t n) { return std::make_unique_for_overwrite<T[]>(n); }
  static void Drop(T&, bool) {}
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T>
struct NativeItems {
  static std::unique_ptr<T[]> NewBlock(uint32_t n) { return std::make_unique<T[]>(n); }
  static void Drop(T&, bool) {}
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T, class Policy>
class Array : public UnknownImpl<I_Unknown>, private Policy {
 public:
  explicit Array(uint32_t capacity = 10, int32_t ownership = 0) : mOwns(ownership) {
    if (capacity != 0) Resize(capacity);
  }
  ~Array() override { Clear(); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  uint32_t get_Count() const { return mCount; }
  uint32_t get_Capacity() const { return mCapacity; }

  // position from 1 to get_Count(); not checked.
  T& get_ItemAt(uint32_t position) const { return mItems[position - 1]; }

  void Append(T item) {
    if (mCount == mCapacity) Resize(mCapacity == 0 ? 10 : mCapacity * 2);
    mItems[mCount++] = std::move(item);
  }

  // The position of the first equal item, 0 when there is none.
  uint32_t FindIndex(const T& item) const {
    for (uint32_t i = 0; i < mCount; ++i)
      if (Policy::Equal(mItems[i], item)) return i + 1;
    return 0;
  }

  // Removes the item at position (deleting it when owned); 0 or past the
  // count does nothing.
  void RemoveAt(uint32_t position) requires std::is_pointer_v<T> {
    if (position == 0 || position > mCount) return;
    T gone = mItems[position - 1];
    for (uint32_t i = position; i < mCount; ++i) mItems[i - 1] = mItems[i];
    mItems[--mCount] = nullptr;
    Policy::Drop(gone, mOwns != 0);
  }

  // Takes the last item out without deleting it: it now belongs to the caller.
  void RemoveLast() requires std::is_pointer_v<T> {
    if (mCount > 0) mItems[--mCount] = nullptr;
  }

  // Makes the capacity exactly n; items past n leave the array (an owning
  // pointer array does not delete them).
  void Resize(uint32_t n) {
    if (n == 0) {
      Clear();
      return;
    }
    if (n >= kMaxArraySlots) throw std::bad_alloc();
    std::unique_ptr<T[]> block = Policy::NewBlock(n);
    const uint32_t kept = mCount < n ? mCount : n;
    for (uint32_t i = 0; i < kept; ++i) block[i] = std::move(mItems[i]);
    mItems = std::move(block);
    mCount = kept;
    mCapacity = n;
  }

  void Clear() {
    for (uint32_t i = 0; i < mCount; ++i) Policy::Drop(mItems[i], mOwns != 0);
    mItems.reset();
    mCount = 0;
    mCapacity = 0;
  }

  int32_t get_Ownership() const { return mOwns; }

  const INTERFACE_ITEM* GetInterfaceTable() const override {
    static const INTERFACE_ITEM table[] = {{1, 0}, {0, 0}};
    return table;
  }

 private:
  uint32_t mCount = 0;
  uint32_t mCapacity = 0;
  int32_t mOwns;
  std::unique_ptr<T[]> mItems;
};

template <class T>
class ArrayOfPtrs : public Array<T, PtrItems<T>> {
 public:
  using Array<T, PtrItems<T>>::Array;
};

template <class T>
class ArrayOfClasses : public Array<T, ClassItems<T>> {
 public:
  using Array<T, ClassItems<T>>::Array;
};

template <class T>
class ArrayOfSimples : public Array<T, NativeItems<T>> {
 public:
  using Array<T, NativeItems<T>>::Array;
};

}  // namespace tqr
