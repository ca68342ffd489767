#include "zkernel/base/errors/error_message_formatter.h"

#include <unicode/ustring.h>

#include <array>
#include <cstring>
#include <string>

#include "zkernel/base/errors/error_table.h"
#include "zkernel/base/errors/message_language.h"
#include "zkernel/base/errors/message_parameters.h"
#include "zshared/foundation/hooks/hooks.h"

namespace tqr {
namespace {

const char* ChooseText(const ErrorTableRow& row, uint32_t language) noexcept {
  if (language == kLanguageRussian && row.textRussian) return row.textRussian;
  return row.textEnglish;
}

// A catalogue text decoded to UTF-16; short texts (all of today's) stay on
// the stack. UTF-16 never needs more code units than UTF-8 needs bytes.
class DecodedText {
 public:
  explicit DecodedText(const char* utf8) {
    const auto bytes = static_cast<int32_t>(std::strlen(utf8));
    char16_t* out = mInline.data();
    if (static_cast<std::size_t>(bytes) > mInline.size()) {
      mHeap.resize(static_cast<std::size_t>(bytes));
      out = mHeap.data();
    }
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out, bytes, &length, utf8, bytes, 0xFFFD, nullptr, &status);
    mView = U_SUCCESS(status) ? std::u16string_view(out, static_cast<std::size_t>(length))
                              : std::u16string_view();
  }
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;

  std::u16string_view view() const noexcept { return mView; }

 private:
  std::array<char16_t, 512> mInline;
  std::u16string mHeap;
  std::u16string_view mView;
};

String MakeString(std::u16string_view text) {
  return String(text.data(), text.data() + text.size());
}

}  // namespace

String FormatErrorMessageU(uint32_t code, char16_t const* const params[4]) {
  const ErrorTableRow* row = FindErrorRow(code);
  if (!row) return params[0] ? String(params[0]) : String();

  const DecodedText text(ChooseText(*row, GetCurrentLanguageID()));
  if (!params[0] && !params[1] && !params[2] && !params[3]) return MakeString(text.view());
  std::u16string message;
  message.reserve(text.view().size() + 64);
  AppendWithMessageParameters(message, text.view(), params);
  return MakeString(message);
}

void InstallErrorMessageFormatter() noexcept {
  gpFormatErrorMessage = &FormatErrorMessageU;
}

}  // namespace tqr
