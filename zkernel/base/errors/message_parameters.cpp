#include "zkernel/base/errors/message_parameters.h"

namespace tqr {

void AppendWithMessageParameters(std::u16string& out, std::u16string_view text,
                                 char16_t const* const params[4]) {
  constexpr std::u16string_view kMarker = u"%S";
  std::size_t markers = 0;
  std::size_t pos = 0;
  for (std::size_t at; (at = text.find(kMarker, pos)) != std::u16string_view::npos;
       pos = at + kMarker.size()) {
    out.append(text.substr(pos, at - pos));
    char16_t const* param = markers < 4 ? params[markers] : nullptr;
    ++markers;
    if (param)
      out.append(param);
    else
      out.append(kMarker);
  }
  out.append(text.substr(pos));
}

String SubstituteMessageParameters(char16_t const* text, char16_t const* param1, char16_t const* param2,
                                   char16_t const* param3, char16_t const* param4) {
  if (!text) return String();
  char16_t const* const params[4] = {param1, param2, param3, param4};
  std::u16string out;
  AppendWithMessageParameters(out, text, params);
  return String(out.data(), out.data() + out.size());
}

}  // namespace tqr
