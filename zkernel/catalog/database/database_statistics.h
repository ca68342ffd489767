// The query statistics of a monitored database, kept in a system table of
// its own with one row per distinct query text, and the names of the
// categories of the function catalogue.
//
// "__QueryStatistic__" (a system table, fields by position):
//   1 "fld_QueryDigest"  ULong, indexed: MurmurHash2A (seed 0) of the
//                        normalized text (trimmed, upper case), its first
//                        length-in-UTF-16-units bytes in the default 8-bit
//                        encoding
//   2 "fld_QueryText"    Text (segment 512): the text of the first execution
//   3 "fld_Count"        Long: executions
//   4 "fld_Min_Time"     ULLong, microseconds
//   5 "fld_Max_Time"     ULLong, microseconds
//   6 "fld_Sum_Time"     ULLong, microseconds
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

inline constexpr char16_t gSysStatisticTableName[] = u"__QueryStatistic__";

// The digest a query text is found by in the statistics table.
uint32_t QueryDigest(String const& normalizedText);

// The name of a function category ("String functions", "Operators", ...);
// empty for a code without one.
String FunctionCategoryName(uint32_t code);

}  // namespace tqr
