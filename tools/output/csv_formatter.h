// Results for programs: comma-separated lines. A NULL is an empty field.
#pragma once

#include <string>

#include "tools/output/formatter.h"

namespace ZCLI {

class ZCLI_CSVFormatter : public ZCLI_TextFormatterBase {
 public:
  ZCLI_EBinaryEncoding binaryEncoding() const override { return ZCLI_EBinaryEncoding::Hex; }
  void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) override;
  static void render(ZCLI_FormattedCursor const& cursor, char separator, bool noHeader);
};

std::u16string quoteCsvField(std::u16string_view text, char separator);

}  // namespace ZCLI
