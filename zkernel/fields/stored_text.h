// The stored form of the text fields' values. Without a storage converter
// (or with one of the UTF-16 forms) a text is stored as its UTF-16 units, two
// bytes each in the machine's order; with one it is stored as the
// converter's bytes, without a terminator. The text fields (String,
// VarChar, Text, JSON) all encode and decode through these two functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The converter that changes the units, or null for the UTF-16 forms.
I_Converter* StoredTextConverter(I_Converter* converter);

// The stored bytes of `count` units. Sized by the encoding's bytes per
// character, so a multi-byte character is never cut. Throws the internal
// error ERR_INTERNAL_DATA_CORRUPTED naming `owner` when the text does not
// convert.
std::vector<char> EncodeStoredText(I_Converter* converter, char16_t const* units, uint32_t count,
                                   String const& owner);

// The units of stored bytes; an odd last byte of UTF-16 is no unit. Throws
// as EncodeStoredText for bytes that do not convert.
std::u16string DecodeStoredText(I_Converter* converter, char const* bytes, size_t size, String const& owner);

}  // namespace tqr
