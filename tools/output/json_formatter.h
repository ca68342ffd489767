// Results for programs: a JSON array with one object per row; every value a
// string, only a NULL the literal null.
#pragma once

#include <string>

#include "tools/output/formatter.h"

namespace ZCLI {

class ZCLI_JSONFormatter : public ZCLI_TextFormatterBase {
 public:
  ZCLI_EBinaryEncoding binaryEncoding() const override { return ZCLI_EBinaryEncoding::Base64; }
  void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) override;
  static void render(ZCLI_FormattedCursor const& cursor);
};

// Units below 0x20 as \u00xx (lower-case), a backslash before ", / and \;
// for a terminal also DEL and the C1 controls as their escapes.
std::u16string jsonEscaped(std::u16string_view text, bool forTerminal = false);

}  // namespace ZCLI
