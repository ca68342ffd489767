// A byte buffer that grows without holding its bytes twice. A small one lives
// on the heap; past a mebibyte it moves into a mapping of its own, which
// grows by remapping its pages, never by a copy, and whose bytes take memory
// only once written. A vector's growth held the old block beside the new one
// and wrote zeros over all of the new one: a sorter's buffer of 9 MiB of
// items took 18 MiB at its last growth.
#pragma once

#include <cstdint>

namespace tqr {

class GrowingBytes {
 public:
  // From this size on the bytes live in a mapping of their own.
  static constexpr uint64_t kMappedFrom = uint64_t{1} << 20;

  GrowingBytes() = default;
  GrowingBytes(GrowingBytes const&) = delete;
  GrowingBytes& operator=(GrowingBytes const&) = delete;
  ~GrowingBytes() { Release(); }

  uint8_t* data() const { return mData; }
  // The bytes usable from data(): at least what the last Grow asked for.
  uint64_t size() const { return mSize; }
  // Makes at least `bytes` usable, the bytes held kept in place at the
  // front; those beyond are unset. Throws std::bad_alloc when the system
  // refuses the room.
  void Grow(uint64_t bytes);
  // Gives every byte back.
  void Release();

 private:
  uint8_t* mData = nullptr;
  uint64_t mSize = 0;
  bool mMapped = false;
};

}  // namespace tqr
