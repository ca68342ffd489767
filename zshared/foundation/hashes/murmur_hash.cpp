#include "zshared/foundation/hashes/murmur_hash.h"

#include "zshared/foundation/hashes/utf8_bytes.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr uint32_t kM = 0x5BD1E995u;
constexpr int kR = 24;

inline void Mix(uint32_t& h, uint32_t k) {
  k *= kM;
  k ^= k >> kR;
  k *= kM;
  h *= kM;
  h ^= k;
}

}  // namespace

void MurMurHash::MixTail(const uint8_t*& data, int32_t& length) {
  while (length > 0 && (length < 4 || mCount != 0)) {
    mTail |= static_cast<uint32_t>(*data++) << (mCount * 8);
    ++mCount;
    --length;
    if (mCount == 4) {
      Mix(mHash, mTail);
      mTail = 0;
      mCount = 0;
    }
  }
}

void MurMurHash::Add(const void* data, int32_t length) {
  if (data == nullptr || length <= 0) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  mSize += static_cast<uint32_t>(length);
  MixTail(bytes, length);
  while (length >= 4) {
    uint32_t k = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    Mix(mHash, k);
    bytes += 4;
    length -= 4;
  }
  MixTail(bytes, length);
}

uint32_t MurMurHash::Calculate() {
  Mix(mHash, mTail);
  Mix(mHash, mSize);
  uint32_t h = mHash;
  h ^= h >> 13;
  h *= kM;
  h ^= h >> 15;
  Init();
  return h;
}

uint32_t GetMurMurHash(const String& text) {
  const std::string bytes = Utf16ToUtf8Bytes(text.getBuffer(), static_cast<size_t>(text.length()));
  MurMurHash hash;
  hash.Add(bytes.data(), static_cast<int32_t>(bytes.size()));
  return hash.Calculate();
}

}  // namespace tqr
