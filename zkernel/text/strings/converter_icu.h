// The kernel's encoding converter over one ICU converter. A name that ICU
// does not know still gives an object: it holds no converter, reports type
// -1 and maximum size 0, and its conversions fail with a status.
#pragma once

#include <unicode/ucnv.h>

#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Converter_ICU final : public I_Converter {
 public:
  // Null name: ICU's default converter.
  explicit Converter_ICU(char const* name);
  ~Converter_ICU() override;

  String const& get_DisplayName() override;
  bool get_IsNotUTF16() const override { return mNotUTF16; }
  int get_Type() const override;
  int get_MaxCharSize() const override;
  int FromUnicode(char* destination, int capacity, char16_t const* source, int length,
                  int32_t* status) override;
  void ToUnicodeStream(char16_t** target, char16_t const* targetLimit, char const** source,
                       char const* sourceLimit, bool flush, int32_t* status) override;
  int ToUnicode(char16_t* destination, int capacity, char const* source, int length,
                int32_t* status) override;

  // ICU's answer when the converter was opened (a warning for ambiguous aliases).
  int32_t get_OpenStatus() const { return mOpenStatus; }

  // As FromUnicode and ToUnicode, but a character the target has no form
  // for, or bytes that are no character, stop the conversion with a failure
  // status (U_INVALID_CHAR_FOUND, U_ILLEGAL_CHAR_FOUND, ...) instead of
  // being substituted. The converter's own callbacks are kept for others.
  int FromUnicodeStrict(char* destination, int capacity, char16_t const* source, int length, int32_t* status);
  int ToUnicodeStrict(char16_t* destination, int capacity, char const* source, int length, int32_t* status);

 private:
  // Runs one ICU call and reports its status; without a converter the status
  // is U_ILLEGAL_ARGUMENT_ERROR and the answer 0.
  template <class Call>
  int Run(int32_t* status, Call call) const;

  UConverter* mConverter = nullptr;
  bool mNotUTF16 = true;
  // The encoding reads each byte below 0x80 as the character of that code.
  bool mAsciiAsIs = false;
  String mDisplayName;
  int32_t mOpenStatus = 0;
};

I_Converter* CreateConverter_ICU();
// A name that ICU knows only as an ambiguous alias is reported to the
// warnings log while warnings are on.
I_Converter* CreateConverter_ICU(char const* name);

}  // namespace tqr
