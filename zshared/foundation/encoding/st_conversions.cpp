#include "zshared/foundation/encoding/st_conversions.h"

#include <limits>
#include <string>
#include <type_traits>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();

[[noreturn]] void Fail(char const* function, unsigned line) {
  ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, function, line);
}

// Runs a conversion of `length` source units into `local`, or into a heap
// block when the result needs more room, and retries with the size the
// converter asks for. Returns the zero-terminated result and sets `outLength`.
// Toward 8-bit text a unit may take up to maxCharSize bytes: a converter that
// reports a short buffer without asking for more gets that much once, and an
// error status is fatal only with a result that fit.
template <class Out, class Call>
Out* ConvertGrowing(Out (&local)[ConverterBase::LOCAL_LEN], std::unique_ptr<Out[]>& heap, int length,
                    uint8_t maxCharSize, int& outLength, Call call) {
  constexpr bool kToBytes = std::is_same_v<Out, char>;
  int64_t capacity = static_cast<int64_t>(length) + 1;
  for (;;) {
    if (capacity < 1 || capacity > kMaxCapacity) Fail(__func__, __LINE__);
    Out* buffer = local;
    if (capacity > ConverterBase::LOCAL_LEN) {
      heap = std::make_unique_for_overwrite<Out[]>(static_cast<size_t>(capacity));
      buffer = heap.get();
    }
    int32_t status = 0;
    int64_t n = call(buffer, static_cast<int>(capacity), &status);
    if (n < 0) {
      heap.reset();
      Fail(__func__, __LINE__);
    }
    // A result that fills the buffer exactly leaves no room for the terminator.
    if (status <= 0 && n < capacity) {
      outLength = static_cast<int>(n);
      buffer[n] = 0;
      return buffer;
    }
    if (status > 0 && status != kStatusBufferOverflow && (!kToBytes || n < capacity)) {
      heap.reset();
      Fail(__func__, __LINE__);
    }
    // A converter that asks for no more room than it had gets the worst case
    // once; asking again would retry the same call forever.
    if (n <= capacity - 1) {
      int64_t worst = static_cast<int64_t>(length) * (kToBytes && maxCharSize ? maxCharSize : 1) + 1;
      if (capacity >= worst) {
        heap.reset();
        Fail(__func__, __LINE__);
      }
      n = worst - 1;
    }
    heap.reset();
    capacity = n + 1;
  }
}

}  // namespace

ConverterBase::ConverterBase(char const* encoding) {
  if (!encoding) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys_Exclusive();
    mConverter = sys ? sys->get_IOConverter() : nullptr;
    if (!mConverter) {
      mOwnedConverter.reset(CreateConverter());
      mConverter = mOwnedConverter.get();
    }
  } else {
    mOwnedConverter.reset(CreateConverter(encoding));
    mConverter = mOwnedConverter.get();
  }
  int size = mConverter ? mConverter->get_MaxCharSize() : 0;
  if (size <= 0) {
    mConverter = nullptr;
    throw xInvalidCharSetError(ERR_INVALID_CHARACTER_SET);
  }
  mMaxCharSize = static_cast<uint8_t>(size > 255 ? 255 : size);
}

ConverterBase::ConverterBase(I_Converter* converter) : mConverter(converter) {
  int size = mConverter ? mConverter->get_MaxCharSize() : 0;
  mMaxCharSize = static_cast<uint8_t>(size < 0 ? 0 : (size > 255 ? 255 : size));
}

ConverterBase::~ConverterBase() = default;

// ---- StFromUTF16

StFromUTF16::StFromUTF16(String const& text, char const* encoding) : ConverterBase(encoding) {
  Convert(text);
}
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
  mHeap.reset();
  mResult = nullptr;
  mLength = 0;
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
  if (!mConverter) Fail(__func__, __LINE__);
  mResult = ConvertGrowing(mLocal, mHeap, length, mMaxCharSize, mLength,
                           [&](char* out, int capacity, int32_t* status) {
                             return mConverter->FromUnicode(out, capacity, text, length, status);
                           });
}

char* StFromUTF16::c_str_move() {
  if (!mHeap) return nullptr;
  mResult = nullptr;
  mLength = 0;
  return mHeap.release();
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
  mHeap.reset();
  mResult = nullptr;
  mLength = 0;
}

void StToUTF16::Convert(char const* text, int length) {
  Reset();
  if (!text) return;
  if (length == -1) length = static_cast<int>(std::char_traits<char>::length(text));
  if (!mConverter) Fail(__func__, __LINE__);
  mResult = ConvertGrowing(mLocal, mHeap, length, mMaxCharSize, mLength,
                           [&](char16_t* out, int capacity, int32_t* status) {
                             return mConverter->ToUnicode(out, capacity, text, length, status);
                           });
}

// ---- Wide characters

StW2U::StW2U(wchar_t const* text, int length) {
  if (!text) return;
  size_t n = length < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<size_t>(length);
  mText.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto cp = static_cast<uint32_t>(text[i]);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      mText += static_cast<char16_t>(0xD800 + (cp >> 10));
      mText += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      mText += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
    }
  }
}

StU2W::StU2W(char16_t const* text, int length) {
  if (!text) return;
  size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
  mText.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    mText += static_cast<wchar_t>(cp);
  }
}

StU2W::StU2W(String const& text) : StU2W(text.getBuffer(), text.getBuffer() ? text.length() : 0) {}

}  // namespace tqr
