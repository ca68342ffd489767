// Dumps of one table: the formats a database knows, what a dump holds and
// the line ends of its text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zshared/foundation/files/i_file.h"

namespace tqr {

// The format byte of DumpTable and LoadTableDump. The SQL form is written by
// the SQL layer's database; the kernel writes the XML form through its
// installed XML table engine.
inline constexpr uint8_t kDumpSql = 1;
inline constexpr uint8_t kDumpXml = 2;

enum EDumpData : int32_t { kDumpStructureOnly = 1, kDumpStructureAndRecords = 2, kDumpRecordsOnly = 3 };

enum OS_Type : int32_t { kOS_Default = 0, kOS_Mac = 1, kOS_Windows = 2, kOS_Unix = 3 };

// Runs the work over the open file of a dump, an export or an import and
// closes the file whatever happens; what the work answers comes back.
template <class Work>
auto CloseAfter(I_File& file, Work work) -> decltype(work()) {
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      file.Close();
      return;
    } else {
      auto result = work();
      file.Close();
      return result;
    }
  } catch (...) {
    file.Close();
    throw;
  }
}

}  // namespace tqr
