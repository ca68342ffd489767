#include "zshared/foundation/packets/memory_packet_snd.h"

#include <algorithm>
#include <cstring>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/wire_format.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

void MemoryPacketSnd::Append(const void* bytes, size_t length) {
  if (length == 0) return;
  const auto* p = static_cast<const uint8_t*>(bytes);
  mBody.insert(mBody.end(), p, p + length);
}

template <typename T>
void MemoryPacketSnd::AppendNumber(T value) {
  uint8_t bytes[sizeof(T)];
  wire::StoreBigEndian(value, bytes);
  Append(bytes, sizeof(T));
  ++mParamCount;
}

void MemoryPacketSnd::put_BinaryParam(const void* bytes, uint32_t length) {
  Append(bytes, length);
  ++mParamCount;
}

void MemoryPacketSnd::put_BoolParam(bool value) {
  AppendNumber<uint8_t>(value ? 1 : 0);
}
void MemoryPacketSnd::put_ByteParam(uint8_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_CharParam(int8_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_UCharParam(char16_t value) {
  AppendNumber<uint16_t>(value);
}
void MemoryPacketSnd::put_ShortParam(int16_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_UShortParam(uint16_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_LongParam(int32_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_ULongParam(uint32_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_ObjectParam(uint32_t objectId) {
  AppendNumber(objectId);
}
void MemoryPacketSnd::put_FloatParam(float value) {
  AppendNumber(std::bit_cast<uint32_t>(value));
}
void MemoryPacketSnd::put_DoubleParam(double value) {
  AppendNumber(std::bit_cast<uint64_t>(value));
}
void MemoryPacketSnd::put_LLongParam(int64_t value) {
  AppendNumber(value);
}
void MemoryPacketSnd::put_ULLongParam(uint64_t value) {
  AppendNumber(value);
}

bool MemoryPacketSnd::get_IsSingleByteEncoding() const {
  return mConverter && mConverter->get_IsNotUTF16();
}

void MemoryPacketSnd::AppendText(const char16_t* text, uint32_t count) {
  if (!mConverter || count == 0) return AppendUtf16(text, count);
  // Converted first: a text the converter refuses leaves nothing behind.
  const bool utf16 = !mConverter->get_IsNotUTF16();
  const uint64_t capacity =
      utf16 ? uint64_t{count} * 2 : uint64_t{count} * std::max(1, mConverter->get_MaxCharSize());
  if (capacity > INT32_MAX || count > INT32_MAX)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::PacketSnd::put_UCharStrParam_Algorithm", __LINE__,
                       "PacketSnd::put_UCharStrParam_Algorithm() -> fromUChars()");
  std::vector<char> area(capacity, 0);
  int32_t status = 0;
  const int produced = mConverter->FromUnicode(area.data(), static_cast<int>(capacity), text,
                                               static_cast<int>(count), &status);
  if (status > 0 || produced < 0 || static_cast<uint64_t>(produced) > capacity)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::PacketSnd::put_UCharStrParam_Algorithm", __LINE__,
                       "PacketSnd::put_UCharStrParam_Algorithm() -> fromUChars()");
  // A UTF-16 form keeps the count of code units and all 2n bytes of the area.
  const uint32_t bytes = utf16 ? static_cast<uint32_t>(capacity) : static_cast<uint32_t>(produced);
  uint8_t head[4];
  wire::StoreBigEndian(utf16 ? count : bytes, head);
  Append(head, 4);
  if (bytes > 0) {
    mBody.push_back(utf16 ? wire::kKindUtf16 : wire::kKindBytes);
    Append(area.data(), bytes);
  }
  ++mParamCount;
}

void MemoryPacketSnd::AppendUtf16(const char16_t* text, uint32_t count) {
  uint8_t head[4];
  wire::StoreBigEndian(count, head);
  Append(head, 4);
  if (count > 0) {
    mBody.push_back(wire::kKindUtf16);
    for (uint32_t i = 0; i < count; ++i) {
      mBody.push_back(static_cast<uint8_t>(text[i] & 0xFF));
      mBody.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
  }
  ++mParamCount;
}

void MemoryPacketSnd::put_StringParam(const String& text) {
  const char16_t* units = text.c_str();
  AppendText(units, units ? static_cast<uint32_t>(text.length()) : 0);
}

void MemoryPacketSnd::put_UCharStrParam(const char16_t* text, int32_t length) {
  uint32_t count = 0;
  if (text)
    count = length < 0 ? static_cast<uint32_t>(std::char_traits<char16_t>::length(text))
                       : static_cast<uint32_t>(length);
  AppendText(text, count);
}

void MemoryPacketSnd::put_CharStrParam(const char* text, int32_t length) {
  uint32_t count = 0;
  if (text) count = length < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(length);
  uint8_t head[4];
  wire::StoreBigEndian(count, head);
  Append(head, 4);
  if (count > 0) {
    mBody.push_back(wire::kKindBytes);
    Append(text, count);
  }
  ++mParamCount;
}

}  // namespace tqr
