#include "zserver/streams/binary_socket_stream.h"

#include <bit>
#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/wire_format.h"

namespace tqr {

uint32_t Binary_Socket_Stream::PopZombiPacket() {
  if (mZombiPackets > 0) --mZombiPackets;
  return mZombiPackets;
}

void Binary_Socket_Stream::PushZombiPacket() {
  if (mZombiPackets < kMaxZombiPackets)
    ++mZombiPackets;
  else
    Invalidate();
}

I_IStream& Binary_Socket_Stream::get(void* buffer, uint32_t bytes) {
  mLastCount = 0;
  if (mInvalid) {
    mLastError = static_cast<int>(ERR_STREAM_READ_ERROR);
    throw xStreamError(ERR_STREAM_READ_ERROR, "Stream read error.");
  }
  if (bytes == 0) return *this;
  const int64_t got = DoGet(buffer, bytes);
  if (got > 0) mLastCount = static_cast<uint32_t>(got);
  if (got == 0) {
    mLastError = static_cast<int>(ERR_STREAM_EOF);
    throw xStreamError(ERR_STREAM_EOF, "Stream EOF reached.");
  }
  if (got < 0) {
    mLastError = static_cast<int>(ERR_STREAM_READ_ERROR);
    throw xStreamError(ERR_STREAM_READ_ERROR, "Stream read error.");
  }
  if (static_cast<uint64_t>(got) < bytes) {
    mLastError = static_cast<int>(ERR_STREAM_PARTIAL_DATA);
    throw xStreamError(ERR_STREAM_PARTIAL_DATA, "Stream partial data.");
  }
  return *this;
}

I_OStream& Binary_Socket_Stream::put(const void* buffer, uint32_t bytes) {
  mLastCount = 0;
  if (mInvalid || (bytes > 0 && DoPut(buffer, bytes) != static_cast<int64_t>(bytes))) {
    mLastError = static_cast<int>(ERR_STREAM_WRITE_ERROR);
    throw xStreamError(ERR_STREAM_WRITE_ERROR, "Stream write error.");
  }
  mLastCount = bytes;
  return *this;
}

template <typename T>
I_IStream& Binary_Socket_Stream::GetNumber(T& value) {
  uint8_t bytes[sizeof(T)];
  get(static_cast<void*>(bytes), sizeof(T));
  value = wire::LoadBigEndian<T>(bytes);
  return *this;
}

template <typename T>
I_OStream& Binary_Socket_Stream::PutNumber(T value) {
  uint8_t bytes[sizeof(T)];
  wire::StoreBigEndian(value, bytes);
  return put(static_cast<const void*>(bytes), sizeof(T));
}

// The header's inline readers and writers call these: every width is made
// here, so that no caller depends on where the compiler happens to emit them.
template I_IStream& Binary_Socket_Stream::GetNumber(uint64_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(int64_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(uint32_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(int32_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(uint16_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(int16_t&);
template I_IStream& Binary_Socket_Stream::GetNumber(char&);
template I_IStream& Binary_Socket_Stream::GetNumber(uint8_t&);
template I_OStream& Binary_Socket_Stream::PutNumber(uint64_t);
template I_OStream& Binary_Socket_Stream::PutNumber(int64_t);
template I_OStream& Binary_Socket_Stream::PutNumber(uint32_t);
template I_OStream& Binary_Socket_Stream::PutNumber(int32_t);
template I_OStream& Binary_Socket_Stream::PutNumber(uint16_t);
template I_OStream& Binary_Socket_Stream::PutNumber(int16_t);
template I_OStream& Binary_Socket_Stream::PutNumber(char);
template I_OStream& Binary_Socket_Stream::PutNumber(uint8_t);

I_IStream& Binary_Socket_Stream::get(double& value) {
  uint64_t bits = 0;
  GetNumber(bits);
  value = std::bit_cast<double>(bits);
  return *this;
}

I_IStream& Binary_Socket_Stream::get(float& value) {
  uint32_t bits = 0;
  GetNumber(bits);
  value = std::bit_cast<float>(bits);
  return *this;
}

I_OStream& Binary_Socket_Stream::put(double value) {
  return PutNumber(std::bit_cast<uint64_t>(value));
}

I_OStream& Binary_Socket_Stream::put(float value) {
  return PutNumber(std::bit_cast<uint32_t>(value));
}

I_IStream& Binary_Socket_Stream::get(bool& value) {
  uint8_t byte = 0;
  GetNumber(byte);
  value = byte != 0;
  return *this;
}

I_IStream& Binary_Socket_Stream::get(char16_t* buffer, int count) {
  if (count <= 0) return *this;
  std::vector<uint8_t> bytes(size_t(count) * 2);
  get(static_cast<void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return *this;
}

I_IStream& Binary_Socket_Stream::get(I_OStream& target) {
  // A socket has no end but the peer's close: copy until it comes.
  uint8_t block[4096];
  for (;;) {
    mLastCount = 0;
    const int64_t got = mInvalid ? -1 : DoGet(block, sizeof block);
    if (got <= 0) break;
    target.put(static_cast<const void*>(block), static_cast<uint32_t>(got));
  }
  return *this;
}

I_OStream& Binary_Socket_Stream::put(I_IStream& source) {
  source.get(static_cast<I_OStream&>(*this));
  return *this;
}

I_OStream& Binary_Socket_Stream::put(const char* text, int length) {
  uint32_t count = 0;
  if (text)
    count = length < 0 ? static_cast<uint32_t>(std::char_traits<char>::length(text)) : uint32_t(length);
  std::vector<uint8_t> bytes(4);
  wire::StoreBigEndian(count, bytes.data());
  if (count > 0) {
    bytes.push_back(wire::kKindBytes);
    bytes.insert(bytes.end(), text, text + count);
  }
  return put(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

I_OStream& Binary_Socket_Stream::put(const char16_t* text, int length) {
  uint32_t count = 0;
  if (text)
    count = length < 0 ? static_cast<uint32_t>(std::char_traits<char16_t>::length(text)) : uint32_t(length);
  std::vector<uint8_t> bytes(4);
  wire::StoreBigEndian(count, bytes.data());
  if (count > 0) {
    bytes.push_back(wire::kKindUtf16);
    for (uint32_t i = 0; i < count; ++i) {
      bytes.push_back(static_cast<uint8_t>(text[i] & 0xFF));
      bytes.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
  }
  return put(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

}  // namespace tqr
