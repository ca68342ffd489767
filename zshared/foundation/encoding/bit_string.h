// Bytes as strings of "0" and "1", most significant bit first, and back.
#pragma once

#include <cstdint>

namespace tqr {

class String;

String DataToBinString(const uint8_t* data, uint32_t length);

// Writes 8 * length characters into buffer and sets length to that count;
// a null data pointer does nothing.
void DataToBinString(const uint8_t* data, char16_t* buffer, uint32_t& length);

// On entry length counts characters, on return whole bytes (length / 8):
// each "1" sets its bit, any other character leaves it clear, and trailing
// characters that do not fill a byte are ignored. The array forms return a
// new array (release with delete[]), or null for a null text.
uint8_t* DataFromBinString(const char16_t* text, uint32_t& length);
void DataFromBinString(const char16_t* text, uint8_t* buffer, uint32_t& length);
uint8_t* DataFromBinString(const char* text, uint32_t& length);

}  // namespace tqr
