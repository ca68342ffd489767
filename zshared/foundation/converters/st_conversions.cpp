#include "zshared/foundation/converters/st_conversions.h"

#include <limits>
#include <string>

#include "zshared/foundation/converters/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();

[[noreturn]] void Fail(char const* function, unsigned line) {
  ThrowInternalError(0x99000, __FILE__, function, line);
}

}  // namespace

ConverterBase::ConverterBase(char const* encoding) {
  if (!encoding) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    converter_ = sys ? sys->get_IOConverter() : nullptr;
    if (!converter_) {
      converter_ = CreateConverter();
      owned_ = true;
    }
  } else {
    converter_ = CreateConverter(encoding);
    owned_ = true;
  }
  int size = converter_ ? converter_->get_MaxCharSize() : 0;
  if (size <= 0) {
    if (owned_) delete converter_;
    converter_ = nullptr;
    throw xInvalidCharSetError(0x2C000u);
  }
  maxCharSize_ = static_cast<uint8_t>(size > 255 ? 255 : size);
}

ConverterBase::ConverterBase(I_Converter* converter) : converter_(converter) {
  int size = converter_ ? converter_->get_MaxCharSize() : 0;
  maxCharSize_ = static_cast<uint8_t>(size < 0 ? 0 : (size > 255 ? 255 : size));
}

ConverterBase::~ConverterBase() {
  if (owned_) delete converter_;
}

// ---- StFromUTF16

StFromUTF16::StFromUTF16(String const& text, char const* encoding) : ConverterBase(encoding) { Convert(text); }
StFromUTF16::StFromUTF16(String const& text, I_Converter* converter) : ConverterBase(converter) {
  Convert(text);
}
StFromUTF16::StFromUTF16(char16_t const* text, int length, char const* encoding) : ConverterBase(encoding) {
  Convert(text, length);
}
StFromUTF16::StFromUTF16(char16_t const* text, int length, I_Converter* converter)
    : ConverterBase(converter) {
  Convert(text, length);
}
StFromUTF16::StFromUTF16(char16_t const* first, char16_t const* last, char const* encoding)
    : ConverterBase(encoding) {
  Convert(first, last);
}
StFromUTF16::StFromUTF16(char16_t const* first, char16_t const* last, I_Converter* converter)
    : ConverterBase(converter) {
  Convert(first, last);
}
StFromUTF16::StFromUTF16(I_Converter* converter) : ConverterBase(converter) {}

void StFromUTF16::Reset() {
  heap_.reset();
  result_ = nullptr;
  length_ = 0;
}

void StFromUTF16::Convert(char16_t const* first, char16_t const* last) {
  if (first && last < first) Fail(__func__, __LINE__);
  Convert(first, first ? static_cast<int>(last - first) : 0);
}

void StFromUTF16::Convert(String const& text) {
  char16_t const* buffer = text.getBuffer();
  Convert(buffer ? buffer : u"", buffer ? text.length() : 0);
}

void StFromUTF16::Convert(char16_t const* text, int length) {
  Reset();
  if (!text) return;
  if (length == -1) length = static_cast<int>(std::char_traits<char16_t>::length(text));
  if (!converter_) Fail(__func__, __LINE__);
  int64_t capacity = static_cast<int64_t>(length) + 1;
  for (;;) {
    if (capacity < 1 || capacity > kMaxCapacity) Fail(__func__, __LINE__);
    char* buffer = local_;
    if (capacity > LOCAL_LEN) {
      heap_.reset(new char[static_cast<size_t>(capacity)]);
      buffer = heap_.get();
    }
    int32_t status = 0;
    int64_t n = converter_->FromUnicode(buffer, static_cast<int>(capacity), text, length, &status);
    if (n < 0) {
      heap_.reset();
      Fail(__func__, __LINE__);
    }
    if (status <= 0 && n < capacity) {
      result_ = buffer;
      length_ = static_cast<int>(n);
      buffer[n] = 0;
      return;
    }
    if (status > 0 && status != kStatusBufferOverflow && n < capacity) {
      heap_.reset();
      Fail(__func__, __LINE__);
    }
    if (n <= capacity - 1) n = capacity * (maxCharSize_ ? maxCharSize_ : 1);
    heap_.reset();
    capacity = n + 1;
  }
}

char* StFromUTF16::c_str_move() {
  if (!heap_) return nullptr;
  result_ = nullptr;
  length_ = 0;
  return heap_.release();
}

// ---- StToUTF16

StToUTF16::StToUTF16(char const* text, int length, char const* encoding) : ConverterBase(encoding) {
  Convert(text, length);
}
StToUTF16::StToUTF16(char const* text, int length, I_Converter* converter) : ConverterBase(converter) {
  Convert(text, length);
}
StToUTF16::StToUTF16(char const* first, char const* last, char const* encoding) : ConverterBase(encoding) {
  if (first && last < first) Fail(__func__, __LINE__);
  Convert(first, first ? static_cast<int>(last - first) : 0);
}
StToUTF16::StToUTF16(char const* first, char const* last, I_Converter* converter) : ConverterBase(converter) {
  if (first && last < first) Fail(__func__, __LINE__);
  Convert(first, first ? static_cast<int>(last - first) : 0);
}
StToUTF16::StToUTF16(int, char const* encoding) : ConverterBase(encoding) {}
StToUTF16::StToUTF16(int, I_Converter* converter) : ConverterBase(converter) {}

void StToUTF16::Reset() {
  heap_.reset();
  result_ = nullptr;
  length_ = 0;
}

void StToUTF16::Convert(char const* text, int length) {
  Reset();
  if (!text) return;
  if (length == -1) length = static_cast<int>(std::char_traits<char>::length(text));
  if (!converter_) Fail(__func__, __LINE__);
  int64_t capacity = static_cast<int64_t>(length) + 1;
  for (;;) {
    if (capacity < 1 || capacity > kMaxCapacity) Fail(__func__, __LINE__);
    char16_t* buffer = local_;
    if (capacity > LOCAL_LEN) {
      heap_.reset(new char16_t[static_cast<size_t>(capacity)]);
      buffer = heap_.get();
    }
    int32_t status = 0;
    int64_t n = converter_->ToUnicode(buffer, static_cast<int>(capacity), text, length, &status);
    if (n < 0) {
      heap_.reset();
      Fail(__func__, __LINE__);
    }
    // A result that fills the buffer exactly leaves no room for the terminator.
    if (status <= 0 && n < capacity) {
      result_ = buffer;
      length_ = static_cast<int>(n);
      buffer[n] = 0;
      return;
    }
    if (status > 0 && status != kStatusBufferOverflow) {
      heap_.reset();
      Fail(__func__, __LINE__);
    }
    heap_.reset();
    capacity = n + 1;
  }
}

// ---- Wide characters

StW2U::StW2U(wchar_t const* text, int length) {
  if (!text) return;
  size_t n = length < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<size_t>(length);
  text_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto cp = static_cast<uint32_t>(text[i]);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      text_ += static_cast<char16_t>(0xD800 + (cp >> 10));
      text_ += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      text_ += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
    }
  }
}

StU2W::StU2W(char16_t const* text, int length) {
  if (!text) return;
  size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
  text_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    text_ += static_cast<wchar_t>(cp);
  }
}

StU2W::StU2W(String const& text) : StU2W(text.getBuffer(), text.getBuffer() ? text.length() : 0) {}

}  // namespace tqr
