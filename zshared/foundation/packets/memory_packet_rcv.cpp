#include "zshared/foundation/packets/memory_packet_rcv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace {
[[noreturn]] void ThrowBrokenPacket() {
  throw xConnectionError(ERR_CONNECTION_BROKEN_RECEIVED_PACKET, "Received packet is broken.");
}
}  // namespace

const uint8_t* MemoryPacketRcv::Take(size_t length) {
  if (length > mBody.size() - mPos) ThrowBrokenPacket();
  const uint8_t* p = mBody.data() + mPos;
  mPos += length;
  return p;
}

template <typename T>
T MemoryPacketRcv::TakeNumber() {
  return wire::LoadBigEndian<T>(Take(sizeof(T)));
}

void MemoryPacketRcv::get_BinaryParam(void* destination, uint32_t length) {
  const uint8_t* p = Take(length);
  if (destination && length) std::memcpy(destination, p, length);
}

bool MemoryPacketRcv::get_BoolParam() {
  return TakeNumber<uint8_t>() != 0;
}
uint8_t MemoryPacketRcv::get_ByteParam() {
  return TakeNumber<uint8_t>();
}
int8_t MemoryPacketRcv::get_CharParam() {
  return TakeNumber<int8_t>();
}
char16_t MemoryPacketRcv::get_UCharParam() {
  return static_cast<char16_t>(TakeNumber<uint16_t>());
}
int16_t MemoryPacketRcv::get_ShortParam() {
  return TakeNumber<int16_t>();
}
uint16_t MemoryPacketRcv::get_UShortParam() {
  return TakeNumber<uint16_t>();
}
int32_t MemoryPacketRcv::get_LongParam() {
  return TakeNumber<int32_t>();
}
uint32_t MemoryPacketRcv::get_ULongParam() {
  return TakeNumber<uint32_t>();
}
uint32_t MemoryPacketRcv::get_ObjectParam() {
  return TakeNumber<uint32_t>();
}
float MemoryPacketRcv::get_FloatParam() {
  return std::bit_cast<float>(TakeNumber<uint32_t>());
}
double MemoryPacketRcv::get_DoubleParam() {
  return std::bit_cast<double>(TakeNumber<uint64_t>());
}
int64_t MemoryPacketRcv::get_LLongParam() {
  return TakeNumber<int64_t>();
}
uint64_t MemoryPacketRcv::get_ULLongParam() {
  return TakeNumber<uint64_t>();
}

uint32_t MemoryPacketRcv::TakeTextHeader(uint8_t& kind) {
  const size_t start = mPos;
  const uint32_t count = TakeNumber<uint32_t>();
  kind = wire::kKindUtf16;
  if (count == 0) return 0;
  kind = TakeNumber<uint8_t>();
  const uint64_t payload = kind == wire::kKindUtf16 ? uint64_t{count} * 2 : uint64_t{count};
  if (kind > wire::kKindBytes || payload > mBody.size() - mPos) {
    mPos = start;
    ThrowBrokenPacket();
  }
  return count;
}

bool MemoryPacketRcv::get_IsSingleByteEncoding() const {
  return mConverter && mConverter->get_IsNotUTF16();
}

uint32_t MemoryPacketRcv::TakeUtf16(uint32_t count, uint8_t kind, char16_t* out) {
  const bool singleByte = get_IsSingleByteEncoding();
  const bool viaConverter = mConverter && (kind == wire::kKindUtf16 ? !singleByte : singleByte);
  const size_t bytes = kind == wire::kKindUtf16 ? size_t{count} * 2 : size_t{count};
  const uint8_t* p = Take(bytes);
  if (viaConverter) {
    int32_t status = 0;
    const int produced = mConverter->ToUnicode(out, static_cast<int>(count), reinterpret_cast<const char*>(p),
                                               static_cast<int>(bytes), &status);
    if (status > 0 || produced < 0)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::PacketRcv::get_UCharStrParam_Algorithm",
                         __LINE__);
    return std::min(static_cast<uint32_t>(produced), count);
  }
  // A kind the connection's converter does not speak: UTF-16 little-endian as
  // a converter-less peer sends it, 8-bit text as Latin-1.
  if (kind == wire::kKindUtf16) {
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  } else {
    for (uint32_t i = 0; i < count; ++i) out[i] = p[i];
  }
  return count;
}

void MemoryPacketRcv::get_StringParam(String& out) {
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) {
    out.setTo(u"", 0);
    return;
  }
  std::vector<char16_t> units(count);
  const uint32_t produced = TakeUtf16(count, kind, units.data());
  out.setTo(units.data(), static_cast<int32_t>(produced));
}

void MemoryPacketRcv::get_UCharStrParam(char16_t* buffer, uint32_t capacity) {
  const size_t start = mPos;
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) return;
  if (!buffer || uint64_t{count} + 1 > capacity) {
    mPos = start;
    ThrowBrokenPacket();
  }
  buffer[TakeUtf16(count, kind, buffer)] = 0;
}

char16_t* MemoryPacketRcv::get_NewUCharStrParam() {
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) return nullptr;
  auto text = std::make_unique<char16_t[]>(size_t{count} + 1);
  text[TakeUtf16(count, kind, text.get())] = 0;
  return text.release();
}

void MemoryPacketRcv::get_CharStrParam(char* buffer, uint32_t capacity) {
  const size_t start = mPos;
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) return;
  if (kind != wire::kKindBytes || !buffer || uint64_t{count} + 1 > capacity) {
    mPos = start;
    ThrowBrokenPacket();
  }
  std::memcpy(buffer, Take(count), count);
  buffer[count] = 0;
}

char* MemoryPacketRcv::get_NewCharStrParam() {
  const size_t start = mPos;
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) return nullptr;
  if (kind != wire::kKindBytes) {
    mPos = start;
    ThrowBrokenPacket();
  }
  auto text = std::make_unique<char[]>(size_t{count} + 1);
  std::memcpy(text.get(), Take(count), count);
  text[count] = 0;
  return text.release();
}

void MemoryPacketRcv::get_StringParamA(String& out) {
  const size_t start = mPos;
  uint8_t kind;
  const uint32_t count = TakeTextHeader(kind);
  if (count == 0) {
    out.setTo(u"", 0);
    return;
  }
  if (kind != wire::kKindBytes) {
    mPos = start;
    ThrowBrokenPacket();
  }
  const auto* p = reinterpret_cast<const char*>(Take(count));
  out.setTo(p, static_cast<int32_t>(count));
}

}  // namespace tqr
