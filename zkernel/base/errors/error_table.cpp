// Lookups over the error catalogue.
#include "zkernel/base/errors/error_table.h"

#include <algorithm>
#include <iterator>

namespace tqr {
namespace {

template <std::size_t N>
const ErrorTableRow* FindIn(const ErrorTableRow (&table)[N], uint32_t code) noexcept {
  const ErrorTableRow* row = std::lower_bound(std::begin(table), std::end(table), code,
                                              [](const ErrorTableRow& r, uint32_t c) { return r.code < c; });
  return row != std::end(table) && row->code == code ? row : nullptr;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

template <std::size_t N>
const ErrorTableRow* FindNameIn(const ErrorTableRow (&table)[N], std::string_view name) noexcept {
  for (const ErrorTableRow& row : table)
    if (EqualsIgnoringCase(row.name, name)) return &row;
  return nullptr;
}

}  // namespace

const ErrorTableRow* FindErrorRow(uint32_t code) noexcept {
  if (const ErrorTableRow* row = FindIn(gKernelErrorTable, code)) return row;
  return FindIn(gSqlErrorTable, code);
}

const ErrorTableRow* FindErrorRowByName(std::string_view name) noexcept {
  if (const ErrorTableRow* row = FindNameIn(gKernelErrorTable, name)) return row;
  return FindNameIn(gSqlErrorTable, name);
}

}  // namespace tqr
