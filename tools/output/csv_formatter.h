// Results for programs: comma-separated lines. A NULL is an empty field.
// The separator is the first character of the option's value (a comma when
// it is empty), so that a separator outside ASCII works as typed.
#pragma once

#include <string>
#include <string_view>

#include "tools/output/formatter.h"

namespace ZCLI {

class ZCLI_CSVFormatter : public ZCLI_TextFormatterBase {
 public:
  ZCLI_EBinaryEncoding binaryEncoding() const override { return ZCLI_EBinaryEncoding::Hex; }
  void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) override;
  // The separator is one character: one UTF-16 unit, or a surrogate pair.
  static void render(ZCLI_FormattedCursor const& cursor, std::u16string_view separator, bool noHeader);
  static void render(ZCLI_FormattedCursor const& cursor, char16_t separator, bool noHeader) {
    render(cursor, std::u16string_view(&separator, 1), noHeader);
  }
};

// A rule of zcli's options: a separator that is a double quote, CR or LF
// makes lines that no CSV reader splits back into their fields, so it is
// refused before the run.
bool checkCsvSeparator(ZCLI_Args& args, std::string& failure);

std::u16string quoteCsvField(std::u16string_view text, std::u16string_view separator);
inline std::u16string quoteCsvField(std::u16string_view text, char16_t separator) {
  return quoteCsvField(text, std::u16string_view(&separator, 1));
}

}  // namespace ZCLI
