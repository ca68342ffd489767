// A heap buffer of a fixed number of items that frees itself.
#pragma once

#include <cstddef>
#include <memory>

namespace tqr {

template <typename T>
class MemPtr {
 public:
  explicit MemPtr(size_t length) : mItems(std::make_unique<T[]>(length)), mLength(length) {}

  T* get() const { return mItems.get(); }
  size_t length() const { return mLength; }

 private:
  std::unique_ptr<T[]> mItems;
  size_t mLength;
};

}  // namespace tqr
