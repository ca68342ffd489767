// A formatted cursor over rows the test gives; null cells are std::nullopt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/output/formatted_cursor.h"
#include "tools/output/unicode_text.h"

namespace tqr::test {

using ScriptedRow = std::vector<std::optional<std::string>>;

inline ZCLI::ZCLI_FormattedCursor ScriptedCursor(std::vector<std::string> const& names,
                                                 std::vector<ScriptedRow> const& rows) {
  std::vector<std::u16string> columns;
  for (std::string const& name : names) columns.push_back(ZCLI::utf8ToUtf16(name));
  auto at = std::make_shared<size_t>(0);
  ZCLI::ZCLI_RowSteps steps{
      [at, rows] { return !rows.empty() && (*at = 0, true); }, [at, rows] { return ++*at < rows.size(); },
      [at, rows] {
        ZCLI::ZCLI_Row row;
        for (std::optional<std::string> const& cell : rows[*at])
          row.push_back(cell ? ZCLI::ZCLI_Cell{ZCLI::utf8ToUtf16(*cell)} : ZCLI::nullCell());
        return row;
      }};
  return ZCLI::CreateFormattedCursor(std::move(columns), std::move(steps));
}

}  // namespace tqr::test
