// Hex dumps of bytes and their reverse. Digits are upper case, taken from sHex.
#pragma once

#include <cstdint>
#include <string>

namespace tqr {

class String;

// "00" .. "FF" for the byte values 0 .. 255.
extern const char* const sHex[256];

// Lines of 16 bytes, each indented by indent + 1 tabs when indent is not 0;
// with withText every line ends in a column of the printable bytes.
String DataToHexString(const void* data, uint32_t length, bool withText, uint32_t indent);
std::string DataToHexText(const void* data, uint32_t length, bool withText, uint32_t indent);

// The bytes as hex pairs separated by single spaces.
String DataToHexString_Simple(const void* data, uint32_t length);
std::string DataToHexText_Simple(const void* data, uint32_t length);

// Reads hex pairs from the first `length` characters (white space is skipped,
// also between the two digits of a byte; a lone digit at the end is dropped).
// Returns a new array (release with delete[]) and sets length to the bytes
// produced; null text gives null and leaves length alone.
uint8_t* DataFromHexString(const char16_t* text, uint32_t& length);
uint8_t* DataFromHexString(const char* text, uint32_t& length);

}  // namespace tqr
