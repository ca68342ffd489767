// The error catalogue: two constant tables giving each error code its name
// and its English and Russian message texts (UTF-8). Each table is sorted by
// code, strictly ascending, and no code or name (ignoring case) appears twice
// across them; the catalogue is listed kernel table first, then SQL table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tqr {

struct ErrorTableRow {
  uint32_t code;
  const char* name;         // "ERR_..."
  const char* textEnglish;  // never null
  const char* textRussian;  // null where the English text serves both
};

inline constexpr std::size_t kKernelErrorTableSize = 474;
inline constexpr std::size_t kSqlErrorTableSize = 90;

// Classes 0x00 to 0x99 and 0xF0.
extern const ErrorTableRow gKernelErrorTable[kKernelErrorTableSize];
// Classes of the SQL layer.
extern const ErrorTableRow gSqlErrorTable[kSqlErrorTableSize];

// The row of `code`, searched in the kernel table and then the SQL table;
// null when neither holds it.
const ErrorTableRow* FindErrorRow(uint32_t code) noexcept;

// The row whose name equals `name` without regard to ASCII case; null if none.
const ErrorTableRow* FindErrorRowByName(std::string_view name) noexcept;

}  // namespace tqr
