// The encodings of the text exchange (text_format.h): UTF-8 and UTF-16 are
// written and read here, unit for unit (a lone surrogate keeps its unit, so
// that the reader gives back exactly the units written); every other
// encoding goes through a converter of the Unicode library that stops at the
// first character or byte sequence it cannot convert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zshared/foundation/strings/string.h"

struct UConverter;
struct USet;

namespace tqr {

enum class ETextForm { kUtf8, kUtf16LE, kUtf16BE, kLibrary };

// UTF-16 to the bytes of an encoding.
class TextEncoder {
 public:
  // An unknown name: xInvalidCharSetError ERR_INVALID_CHARACTER_SET.
  explicit TextEncoder(String const& name);
  ~TextEncoder();
  TextEncoder(TextEncoder const&) = delete;
  TextEncoder& operator=(TextEncoder const&) = delete;

  // The bytes that begin the file.
  std::string_view get_Signature() const;
  // Appends the text's bytes to `out`. A character the encoding has no form
  // for, or none that reads back as the same character (or a lone
  // surrogate, in another encoding than UTF-8 and UTF-16), stops
  // the conversion: its code point comes back and `out` holds the bytes
  // before it.
  std::optional<uint32_t> Append(std::string& out, std::u16string_view text);
  // The bytes that end the file (a stateful encoding's return to its
  // initial state).
  void Finish(std::string& out);

 private:
  ETextForm mForm;
  UConverter* mConverter = nullptr;
  // The characters the converter writes so that they read back as
  // themselves; null when it cannot tell.
  USet* mRoundTrip = nullptr;
};

// Bytes of an encoding to UTF-16, a piece at a time.
class TextDecoder {
 public:
  // An unknown name: xInvalidCharSetError ERR_INVALID_CHARACTER_SET.
  explicit TextDecoder(String const& name);
  ~TextDecoder();
  TextDecoder(TextDecoder const&) = delete;
  TextDecoder& operator=(TextDecoder const&) = delete;

  // Reads a Unicode signature at the start of the bytes; when there is one
  // the decoder takes the encoding it names and its length comes back, else 0.
  size_t TakeSignature(unsigned char const* bytes, size_t count);
  // Decodes the front of `pending` into `units` and erases what it took; a
  // character cut at the end of `pending` waits for the next piece unless
  // `last`. At bytes that are no text of the encoding it stops: their offset
  // in `pending` (as it was passed) comes back, the units before them are in
  // `units`.
  std::optional<size_t> Decode(std::string& pending, bool last, std::u16string& units);

 private:
  void Open(char const* name);
  std::optional<size_t> DecodeUtf8(std::string& pending, bool last, std::u16string& units);
  std::optional<size_t> DecodeLibrary(std::string& pending, bool last, std::u16string& units);

  ETextForm mForm;
  UConverter* mConverter = nullptr;
};

}  // namespace tqr
