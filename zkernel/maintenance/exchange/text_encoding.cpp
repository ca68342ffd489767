#include "zkernel/maintenance/exchange/text_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

bool IsHighSurrogate(uint32_t c) {
  return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(uint32_t c) {
  return c >= 0xDC00 && c < 0xE000;
}

std::string UpperAscii(String const& name) {
  std::string text = name.getBufferUtf8();
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

ETextForm FormOf(String const& name) {
  std::string const upper = UpperAscii(name);
  if (upper.empty() || upper == "UTF-8" || upper == "UTF8") return ETextForm::kUtf8;
  if (upper == "UTF-16" || upper == "UTF16" || upper == "UTF-16LE" || upper == "UTF16LE")
    return ETextForm::kUtf16LE;
  if (upper == "UTF-16BE" || upper == "UTF16BE") return ETextForm::kUtf16BE;
  return ETextForm::kLibrary;
}

// A converter of the library that stops at what it cannot convert, in both
// directions.
UConverter* OpenStopping(char const* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_SUCCESS(status)) {
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) {
    if (converter) ucnv_close(converter);
    throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET, name);
  }
  return converter;
}

bool IsConversionStop(UErrorCode status) {
  return status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND || status == U_TRUNCATED_CHAR_FOUND;
}

[[noreturn]] void LibraryFailure(UErrorCode status) {
  throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET, u_errorName(status));
}

constexpr size_t kPiece = 4096;

}  // namespace

// ---- writing

TextEncoder::TextEncoder(String const& name) : mForm(FormOf(name)) {
  if (mForm != ETextForm::kLibrary) return;
  mConverter = OpenStopping(std::string(name.getBufferUtf8()).c_str());
  UErrorCode status = U_ZERO_ERROR;
  mRoundTrip = uset_openEmpty();
  ucnv_getUnicodeSet(mConverter, mRoundTrip, UCNV_ROUNDTRIP_SET, &status);
  if (U_FAILURE(status)) {
    uset_close(mRoundTrip);
    mRoundTrip = nullptr;
  }
}

TextEncoder::~TextEncoder() {
  if (mRoundTrip) uset_close(mRoundTrip);
  if (mConverter) ucnv_close(mConverter);
}

std::string_view TextEncoder::get_Signature() const {
  switch (mForm) {
    case ETextForm::kUtf8:
      return "\xEF\xBB\xBF";
    case ETextForm::kUtf16LE:
      return "\xFF\xFE";
    default:
      return {};
  }
}

std::optional<uint32_t> TextEncoder::Append(std::string& out, std::u16string_view text) {
  if (mForm == ETextForm::kUtf16LE || mForm == ETextForm::kUtf16BE) {
    bool const little = mForm == ETextForm::kUtf16LE;
    for (char16_t c : text) {
      out += static_cast<char>(little ? c & 0xFF : c >> 8);
      out += static_cast<char>(little ? c >> 8 : c & 0xFF);
    }
    return std::nullopt;
  }
  if (mForm == ETextForm::kUtf8) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint32_t c = text[i];
      // A pair becomes one character; a lone surrogate keeps its unit.
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return std::nullopt;
  }
  // The library holds back a surrogate at the end of a piece for the next
  // one; a lone one is refused here, so that the refusal names its own value.
  // Its converters skip the characters without a form that Unicode lets a
  // renderer ignore (U+FEFF, U+200B, ...) instead of stopping at them: a
  // character must come back as itself.
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (IsHighSurrogate(c) || IsLowSurrogate(c))
      return c;
    if (mRoundTrip && !uset_contains(mRoundTrip, static_cast<UChar32>(c))) return c;
  }
  UChar const* source = text.data();
  UChar const* const sourceLimit = source + text.size();
  std::array<char, kPiece> buffer;
  for (;;) {
    char* target = buffer.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(mConverter, &target, buffer.data() + buffer.size(), &source, sourceLimit, nullptr, false,
                     &status);
    out.append(buffer.data(), static_cast<size_t>(target - buffer.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (IsConversionStop(status)) {
      std::array<UChar, 8> bad{};
      int8_t length = static_cast<int8_t>(bad.size());
      UErrorCode query = U_ZERO_ERROR;
      ucnv_getInvalidUChars(mConverter, bad.data(), &length, &query);
      ucnv_resetFromUnicode(mConverter);
      if (U_FAILURE(query) || length < 1) return 0xFFFD;
      if (length >= 2 && IsHighSurrogate(bad[0]) && IsLowSurrogate(bad[1]))
        return 0x10000 + ((static_cast<uint32_t>(bad[0]) - 0xD800) << 10) + (bad[1] - 0xDC00);
      return bad[0];
    }
    if (U_FAILURE(status)) LibraryFailure(status);
    return std::nullopt;
  }
}

void TextEncoder::Finish(std::string& out) {
  if (!mConverter) return;
  std::array<char, kPiece> buffer;
  UChar const* source = nullptr;
  for (;;) {
    char* target = buffer.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(mConverter, &target, buffer.data() + buffer.size(), &source, source, nullptr, true,
                     &status);
    out.append(buffer.data(), static_cast<size_t>(target - buffer.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) LibraryFailure(status);
    return;
  }
}

// ---- reading

TextDecoder::TextDecoder(String const& name) : mForm(FormOf(name)) {
  if (mForm == ETextForm::kLibrary) Open(std::string(name.getBufferUtf8()).c_str());
}

TextDecoder::~TextDecoder() {
  if (mConverter) ucnv_close(mConverter);
}

void TextDecoder::Open(char const* name) {
  UConverter* converter = OpenStopping(name);
  if (mConverter) ucnv_close(mConverter);
  mConverter = converter;
  mForm = ETextForm::kLibrary;
}

size_t TextDecoder::TakeSignature(unsigned char const* bytes, size_t count) {
  auto starts = [&](char const* signature, size_t length) {
    return count >= length && std::memcmp(bytes, signature, length) == 0;
  };
  // The four-byte forms first: FF FE 00 00 also begins like UTF-16.
  if (starts("\xFF\xFE\0\0", 4)) {
    Open("UTF-32LE");
    return 4;
  }
  if (starts("\0\0\xFE\xFF", 4)) {
    Open("UTF-32BE");
    return 4;
  }
  ETextForm form = mForm;
  size_t length = 0;
  if (starts("\xEF\xBB\xBF", 3)) {
    form = ETextForm::kUtf8;
    length = 3;
  } else if (starts("\xFF\xFE", 2)) {
    form = ETextForm::kUtf16LE;
    length = 2;
  } else if (starts("\xFE\xFF", 2)) {
    form = ETextForm::kUtf16BE;
    length = 2;
  }
  if (length && mConverter) {
    ucnv_close(mConverter);
    mConverter = nullptr;
  }
  mForm = form;
  if (length) return length;
  // The other signatures a writer puts first (SCSU, BOCU-1 and the like)
  // name their encoding too: read with the passed one, the signature and
  // the text after it would come out as other characters.
  UErrorCode status = U_ZERO_ERROR;
  int32_t found = 0;
  char const* name = ucnv_detectUnicodeSignature(reinterpret_cast<char const*>(bytes),
                                                 static_cast<int32_t>(count), &found, &status);
  if (U_FAILURE(status) || !name || found <= 0) return 0;
  Open(name);
  return static_cast<size_t>(found);
}

std::optional<size_t> TextDecoder::Decode(std::string& pending, bool last, std::u16string& units) {
  if (mForm == ETextForm::kUtf8) return DecodeUtf8(pending, last, units);
  if (mForm == ETextForm::kLibrary) return DecodeLibrary(pending, last, units);
  auto const* b = reinterpret_cast<unsigned char const*>(pending.data());
  size_t const n = pending.size();
  size_t i = 0;
  bool const little = mForm == ETextForm::kUtf16LE;
  for (; i + 1 < n; i += 2)
    units += static_cast<char16_t>(little ? b[i] | (b[i + 1] << 8) : (b[i] << 8) | b[i + 1]);
  pending.erase(0, i);
  if (last && !pending.empty()) return i;
  return std::nullopt;
}

std::optional<size_t> TextDecoder::DecodeUtf8(std::string& pending, bool last, std::u16string& units) {
  auto const* b = reinterpret_cast<unsigned char const*>(pending.data());
  size_t const n = pending.size();
  size_t i = 0;
  std::optional<size_t> damaged;
  while (i < n) {
    unsigned char const lead = b[i];
    size_t const size = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
    if (size == 0) {
      damaged = i;
      break;
    }
    if (i + size > n) break;
    uint32_t c = size == 1 ? lead : lead & (0xFF >> (size + 1));
    for (size_t k = 1; k < size && !damaged; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) damaged = i;
      c = (c << 6) | (b[i + k] & 0x3F);
    }
    if (damaged) break;
    if ((size == 3 && c < 0x800) || (size == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      damaged = i;
      break;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
    i += size;
  }
  pending.erase(0, i);
  if (!damaged && last && !pending.empty()) damaged = i;
  return damaged;
}

std::optional<size_t> TextDecoder::DecodeLibrary(std::string& pending, bool last, std::u16string& units) {
  char const* const begin = pending.data();
  char const* source = begin;
  char const* const sourceLimit = begin + pending.size();
  std::array<UChar, kPiece> buffer;
  for (;;) {
    UChar* target = buffer.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(mConverter, &target, buffer.data() + buffer.size(), &source, sourceLimit, nullptr, last,
                   &status);
    units.append(buffer.data(), static_cast<size_t>(target - buffer.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (IsConversionStop(status)) {
      std::array<char, 32> bad{};
      int8_t length = static_cast<int8_t>(bad.size());
      UErrorCode query = U_ZERO_ERROR;
      ucnv_getInvalidChars(mConverter, bad.data(), &length, &query);
      auto const consumed = static_cast<size_t>(source - begin);
      size_t const badLength = U_SUCCESS(query) && length > 0 ? static_cast<size_t>(length) : 0;
      // The bytes may have begun in the piece before.
      size_t const offset = consumed >= badLength ? consumed - badLength : 0;
      pending.clear();
      return offset;
    }
    if (U_FAILURE(status)) LibraryFailure(status);
    // The library keeps a character cut at the end for the next piece.
    pending.clear();
    return std::nullopt;
  }
}

}  // namespace tqr
