// Results for programs: comma-separated lines. A NULL is an empty field.
// The separator is the first character of the option's value (a comma when
// it is empty), so that a separator outside ASCII works as typed.
#pragma once

#include <string>

#include "tools/output/formatter.h"

namespace ZCLI {

class ZCLI_CSVFormatter : public ZCLI_TextFormatterBase {
 public:
  ZCLI_EBinaryEncoding binaryEncoding() const override { return ZCLI_EBinaryEncoding::Hex; }
  void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) override;
  static void render(ZCLI_FormattedCursor const& cursor, char16_t separator, bool noHeader);
};

std::u16string quoteCsvField(std::u16string_view text, char16_t separator);

}  // namespace ZCLI
