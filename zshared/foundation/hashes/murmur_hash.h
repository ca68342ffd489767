// Incremental MurmurHash2A (seed 0): adding data in pieces gives the same
// value as adding it at once. One object belongs to one thread at a time.
#pragma once

#include <cstdint>

namespace tqr {

class String;

class MurMurHash {
 public:
  MurMurHash() { Init(); }

  void Add(const void* data, int32_t length);

  // The hash of everything added since the last reset; resets the object.
  uint32_t Calculate();

  void Init() { mHash = mTail = mCount = mSize = 0; }

 private:
  void MixTail(const uint8_t*& data, int32_t& length);

  uint32_t mHash;
  uint32_t mTail;   // pending bytes, first byte in the lowest bits
  uint32_t mCount;  // number of pending bytes, 0 to 3
  uint32_t mSize;   // total bytes added
};

// The hash of all bytes of the text's UTF-8 form.
uint32_t GetMurMurHash(const String& text);

}  // namespace tqr
