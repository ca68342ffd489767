#include "zshared/foundation/encoding/bit_string.h"

#include <cstring>
#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

template <typename Char>
void ReadBits(const Char* text, uint8_t* out, uint32_t bytes) {
  std::memset(out, 0, bytes);
  for (uint32_t i = 0; i < bytes * 8; ++i)
    if (text[i] == Char('1')) out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
}

template <typename Char>
uint8_t* ReadBitsToArray(const Char* text, uint32_t& length) {
  if (text == nullptr) return nullptr;
  const uint32_t bytes = length / 8;
  uint8_t* out = new uint8_t[bytes == 0 ? 1 : bytes];
  ReadBits(text, out, bytes);
  length = bytes;
  return out;
}

}  // namespace

String DataToBinString(const uint8_t* data, uint32_t length) {
  if (data == nullptr) length = 0;
  std::u16string bits(static_cast<size_t>(length) * 8, u'0');
  DataToBinString(data, bits.data(), length);
  return String(bits.data(), static_cast<int>(bits.size()));
}

void DataToBinString(const uint8_t* data, char16_t* buffer, uint32_t& length) {
  if (data == nullptr || buffer == nullptr) return;
  for (uint32_t i = 0; i < length; ++i)
    for (int bit = 0; bit < 8; ++bit) buffer[i * 8 + bit] = (data[i] & (0x80u >> bit)) ? u'1' : u'0';
  length *= 8;
}

uint8_t* DataFromBinString(const char16_t* text, uint32_t& length) {
  return ReadBitsToArray(text, length);
}

void DataFromBinString(const char16_t* text, uint8_t* buffer, uint32_t& length) {
  if (text == nullptr || buffer == nullptr) return;
  length /= 8;
  ReadBits(text, buffer, length);
}

uint8_t* DataFromBinString(const char* text, uint32_t& length) {
  return ReadBitsToArray(text, length);
}

}  // namespace tqr
