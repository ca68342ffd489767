// Results for people: a bordered table at natural widths or fitted to the
// terminal, or one record block per row, long values wrapped and cut.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/output/display_text.h"
#include "tools/output/formatter.h"

namespace ZCLI {

class ZCLI_TableFormatter : public ZCLI_TextFormatterBase {
 public:
  ZCLI_EBinaryEncoding binaryEncoding() const override { return ZCLI_EBinaryEncoding::Hex; }
  void render(ZCLI_FormattedCursor const& cursor, ZCLI_Args& args) override;

  // The layout's pieces, given the options and the terminal width.
  struct Layout {
    ZCLI_EOutputFormat format = ZCLI_EOutputFormat::Auto;
    bool noHeader = false;
    ZCLI_CellLimits limits;
    std::optional<unsigned> terminalWidth;
  };
  static void render(ZCLI_FormattedCursor const& cursor, Layout const& layout);
  static std::vector<uint32_t> computeColumnWidths(ZCLI_FormattedCursor const& cursor, Layout const& layout);
  static std::vector<uint32_t> fitColumnWidths(ZCLI_FormattedCursor const& cursor, Layout const& layout,
                                               uint32_t target);
};

}  // namespace ZCLI
