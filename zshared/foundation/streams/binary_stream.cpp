#include "zshared/foundation/streams/binary_stream.h"

#include <cstring>
#include <string>

namespace tqr {

namespace {

template <class Char>
uint32_t TextLength(const Char* text, int length) {
  if (length >= 0) return static_cast<uint32_t>(length);
  return static_cast<uint32_t>(std::char_traits<Char>::length(text));
}

}  // namespace

I_IStream& Binary_Stream::get(char16_t* buffer, int count) {
  if (count <= 0) return *this;
  return get(static_cast<void*>(buffer), static_cast<uint32_t>(count) * 2);
}

I_IStream& Binary_Stream::get(bool& value) {
  uint8_t byte = 0;
  get(&byte, 1);
  value = byte != 0;
  return *this;
}

I_IStream& Binary_Stream::get(void* buffer, uint32_t bytes) {
  mLastCount = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = GetWBack(out, bytes);
  for (int call = 0; done < bytes; ++call) {
    if (call > 0 && !CanRead()) break;
    int64_t got = DoGet(out + done, bytes - done);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  mLastCount = done;
  return *this;
}

I_IStream& Binary_Stream::get(I_OStream& target) {
  uint8_t block[4096];
  for (;;) {
    get(block, sizeof block);
    uint32_t n = get_LastCount();
    if (n == 0) break;
    target.put(static_cast<const void*>(block), n);
    if (target.get_LastCount() != n) break;
  }
  return *this;
}

I_OStream& Binary_Stream::put(const char* text, int length) {
  if (!text) return *this;
  return put(static_cast<const void*>(text), TextLength(text, length));
}

I_OStream& Binary_Stream::put(const char16_t* text, int length) {
  if (!text) return *this;
  return put(static_cast<const void*>(text), TextLength(text, length) * 2);
}

I_OStream& Binary_Stream::put(bool value) {
  uint8_t byte = value ? 1 : 0;
  return put(&byte, 1);
}

I_OStream& Binary_Stream::put(I_IStream& source) {
  source.get(static_cast<I_OStream&>(*this));
  return *this;
}

I_OStream& Binary_Stream::put(const void* buffer, uint32_t bytes) {
  int64_t written = DoPut(buffer, bytes);
  mLastCount = written > 0 ? static_cast<uint32_t>(written) : 0;
  if (written < static_cast<int64_t>(bytes)) mLastError = static_cast<int>(ERR_STREAM_WRITE_ERROR);
  return *this;
}

uint8_t* Binary_Stream::AllocSpaceWBack(uint32_t n) {
  const size_t rest = mBack.size() - mBackPos;
  std::vector<uint8_t> block(n + rest);
  if (rest) std::memcpy(block.data() + n, mBack.data() + mBackPos, rest);
  mBack.swap(block);
  mBackPos = 0;
  return mBack.data();
}

uint32_t Binary_Stream::GetWBack(void* buffer, uint32_t bytes) {
  size_t left = mBack.size() - mBackPos;
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(left, bytes));
  if (n == 0) return 0;
  std::memcpy(buffer, mBack.data() + mBackPos, n);
  mBackPos += n;
  if (mBackPos == mBack.size()) {
    mBack.clear();
    mBack.shrink_to_fit();
    mBackPos = 0;
  }
  return n;
}

}  // namespace tqr
