#include "zkernel/text/strings/converter_icu.h"

#include <unicode/uloc.h>

#include <string>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/text/strings/ascii_text.h"
#include "zkernel/text/strings/icu_status.h"

namespace tqr {

template <class Call>
int Converter_ICU::Run(int32_t* status, Call call) const {
  if (mConverter) return WithIcuStatus(status, call);
  if (status) *status = U_ILLEGAL_ARGUMENT_ERROR;
  return 0;
}

Converter_ICU::Converter_ICU(char const* name) {
  UErrorCode status = U_ZERO_ERROR;
  mConverter = ucnv_open(name, &status);
  mOpenStatus = status;
  if (U_FAILURE(status)) {
    mConverter = nullptr;
    return;
  }
  UConverterType type = ucnv_getType(mConverter);
  mNotUTF16 = !(type == UCNV_UTF16_BigEndian || type == UCNV_UTF16_LittleEndian || type == UCNV_UTF16);
  mAsciiAsIs = type == UCNV_UTF8 || type == UCNV_US_ASCII || type == UCNV_LATIN_1;
}

Converter_ICU::~Converter_ICU() {
  if (mConverter) ucnv_close(mConverter);
}

String const& Converter_ICU::get_DisplayName() {
  constexpr int32_t kMax = 63;
  UChar name[kMax + 1];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = mConverter ? ucnv_getDisplayName(mConverter, uloc_getDefault(), name, kMax, &status) : 0;
  if (!mConverter || U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n > kMax) {
    mDisplayName.clear();
  } else {
    mDisplayName.setTo(name, n);
  }
  return mDisplayName;
}

int Converter_ICU::get_Type() const {
  return mConverter ? ucnv_getType(mConverter) : -1;
}

int Converter_ICU::get_MaxCharSize() const {
  return mConverter ? ucnv_getMaxCharSize(mConverter) : 0;
}

int Converter_ICU::FromUnicode(char* destination, int capacity, char16_t const* source, int length,
                               int32_t* status) {
  return Run(status, [&](UErrorCode* code) {
    return ucnv_fromUChars(mConverter, destination, capacity, source, length, code);
  });
}

void Converter_ICU::ToUnicodeStream(char16_t** target, char16_t const* targetLimit, char const** source,
                                    char const* sourceLimit, bool flush, int32_t* status) {
  Run(status, [&](UErrorCode* code) {
    ucnv_toUnicode(mConverter, target, targetLimit, source, sourceLimit, nullptr, flush, code);
    return 0;
  });
}

namespace {

// Widens text of bytes below 0x80 that fits the destination as ICU's
// one-shot conversion does (terminated where room is left); false, with the
// destination left to ICU, for any other.
bool WidenedAscii(char16_t* destination, int capacity, char const* source, int length, UErrorCode* code) {
  if (!destination || !source || length <= 0 || length > capacity) return false;
  if (!IsAscii(source, static_cast<size_t>(length))) return false;
  WidenAscii(source, static_cast<size_t>(length), destination);
  if (length < capacity)
    destination[length] = 0;
  else
    *code = U_STRING_NOT_TERMINATED_WARNING;
  return true;
}

}  // namespace

int Converter_ICU::ToUnicode(char16_t* destination, int capacity, char const* source, int length,
                             int32_t* status) {
  return Run(status, [&](UErrorCode* code) {
    // Most text written is ASCII: ICU's call costs many times the copy.
    if (mAsciiAsIs && WidenedAscii(destination, capacity, source, length, code)) {
      ucnv_resetToUnicode(mConverter);
      return length;
    }
    return ucnv_toUChars(mConverter, destination, capacity, source, length, code);
  });
}

namespace {

// Stops a converter at the first character it cannot carry while alive, then
// gives it back the callbacks it had.
class StStopCallbacks {
 public:
  explicit StStopCallbacks(UConverter* converter) : mConverter(converter) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(mConverter, UCNV_FROM_U_CALLBACK_STOP, nullptr, &mFromAction, &mFromContext,
                          &status);
    ucnv_setToUCallBack(mConverter, UCNV_TO_U_CALLBACK_STOP, nullptr, &mToAction, &mToContext, &status);
  }
  ~StStopCallbacks() {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(mConverter, mFromAction, mFromContext, nullptr, nullptr, &status);
    ucnv_setToUCallBack(mConverter, mToAction, mToContext, nullptr, nullptr, &status);
  }
  StStopCallbacks(StStopCallbacks const&) = delete;
  StStopCallbacks& operator=(StStopCallbacks const&) = delete;

 private:
  UConverter* mConverter;
  UConverterFromUCallback mFromAction = nullptr;
  void const* mFromContext = nullptr;
  UConverterToUCallback mToAction = nullptr;
  void const* mToContext = nullptr;
};

}  // namespace

int Converter_ICU::FromUnicodeStrict(char* destination, int capacity, char16_t const* source, int length,
                                     int32_t* status) {
  return Run(status, [&](UErrorCode* code) {
    StStopCallbacks const stop(mConverter);
    return ucnv_fromUChars(mConverter, destination, capacity, source, length, code);
  });
}

int Converter_ICU::ToUnicodeStrict(char16_t* destination, int capacity, char const* source, int length,
                                   int32_t* status) {
  return Run(status, [&](UErrorCode* code) {
    StStopCallbacks const stop(mConverter);
    return ucnv_toUChars(mConverter, destination, capacity, source, length, code);
  });
}

I_Converter* CreateConverter_ICU() {
  return new Converter_ICU(nullptr);
}

I_Converter* CreateConverter_ICU(char const* name) {
  auto* converter = new Converter_ICU(name);
  if (name && converter->get_OpenStatus() == U_AMBIGUOUS_ALIAS_WARNING && gWarningsMode.Get() != 0) {
    std::string const warning = std::string("ICU ambiguous alias warning for encoding: ") + name;
    LogWarning(warning.c_str(), static_cast<char const*>(nullptr));
  }
  return converter;
}

}  // namespace tqr
