// The stored form of the text fields' values. Without a storage converter
// (or with UTF-16 that marks its order by a byte-order mark) a text is
// stored as its UTF-16 units, two bytes each in the machine's order; with
// one it is stored as the converter's bytes, without a terminator; UTF-16BE
// and UTF-16LE are such converters and store their named order whatever the
// machine's. The text fields (String, VarChar, Text, JSON) all encode and
// decode through these functions.
//
// A conversion never substitutes: a character the encoding has no form for
// fails the write, and bytes that are no text in the encoding fail the read,
// so that no text is ever stored or shown other than it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// The converter that changes the units, or null when the stored bytes are
// the machine's UTF-16 units.
I_Converter* StoredTextConverter(I_Converter* converter);
// A converter of its own for an encoding name whose stored bytes are not the
// machine's UTF-16 units; null for those and for no name.
std::unique_ptr<I_Converter> MakeStoredTextConverter(char const* name);

// Bytes the stored form takes per UTF-16 unit at most: 2 for the machine's
// units, else the encoding's widest character.
uint32_t StoredBytesPerUnit(I_Converter* converter);

// Whether the stored form is UTF-16 in a named byte order (UTF-16BE or
// UTF-16LE): its text ends at a zero unit, not at a zero byte.
bool IsStoredUtf16(I_Converter* converter);

// Whether the encoding's text may hold a zero byte, so that a zero byte
// cannot end it (UTF-32, and the UTF-16 forms).
bool StoredTextHoldsZeroBytes(I_Converter* converter);

// The stored bytes of `count` units. Sized by the encoding's bytes per
// character, so a multi-byte character is never cut. Throws xFieldError
// ERR_FIELD_VALUE_NOT_CONVERTED naming what `owner` gives (asked only then:
// every write passes here), the record and the first character that the
// encoding has no form for.
std::vector<char> EncodeStoredText(I_Converter* converter, char16_t const* units, uint32_t count,
                                   std::function<String()> const& owner, uint32_t recID);

// The units of stored bytes; an odd last byte of the machine's units is no
// unit. Throws the internal error ERR_INTERNAL_DATA_CORRUPTED naming what
// `owner` gives (asked only then: every read passes here) for bytes that are
// no text in the encoding.
std::u16string DecodeStoredText(I_Converter* converter, char const* bytes, size_t size,
                                std::function<String()> const& owner);

}  // namespace tqr
