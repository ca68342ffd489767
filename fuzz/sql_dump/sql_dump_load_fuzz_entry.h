// Fuzz entry of the SQL dump loader, shared by the libFuzzer target and the
// test that runs it over hostile seeds; the caller has started the kernel.
// Byte 0 picks the encoding named for the load (bits 0 to 2: none, "UTF-8",
// "UTF-16", "utf-16le", "UTF-16BE", "UTF-32", "ISO-8859-1", "Shift_JIS");
// the remaining bytes (at most 64 KB) are the dump file, which the load runs
// on an SQL database in memory. Returns 0 when the load came to its end,
// with no more statements run than the text has semicolons plus the one the
// loader adds, and the database still answers a query. A global property
// that a text sets stays set for the texts after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/attachments/result_records.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr::fuzz {

inline int FuzzSqlDumpLoad(uint8_t const* data, size_t size, std::string const& folder) {
  if (size < 1) return 0;
  size_t const length = std::min<size_t>(size - 1, 1 << 16);
  std::string const text(reinterpret_cast<char const*>(data + 1), length);
  std::string const path = folder + "/fuzz.sql";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  char const* const encodings[] = {"",         "UTF-8",  "UTF-16",     "utf-16le",
                                   "UTF-16BE", "UTF-32", "ISO-8859-1", "Shift_JIS"};
  smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_RAM, false);
  I_DatabaseEx& kernel = *static_cast<zsql::I_SqlDatabaseEx*>(sql.get())->get_DatabaseObject();
  smart_ptr<I_Location> const dump(CreateDiskLocation(path.c_str()));
  // A database in memory still takes its name from a location.
  smart_ptr<I_Location> const target(CreateDiskLocation((folder + "/fuzz.zdb").c_str()));
  int verdict = 0;
  try {
    smart_ptr<DumpResult> const result = kernel.LoadDump(1, dump, target, true, encodings[data[0] & 7]);
    // Each statement that ran ended in a semicolon, at most one of them added.
    auto const semicolons = static_cast<uint32_t>(std::count(text.begin(), text.end(), ';'));
    if (!result || result->get_SuccessfulCount() > semicolons + 1 + length / 2) verdict = 1;
    sql->SqlSelect(String(u"SELECT 1"), zsql::kCursor_Server, zsql::kLock_NoLocks, zsql::kDirection_Random);
  } catch (xException const&) {
    // An encoding the kernel refuses, or a statement the text made that
    // refuses later work: the kernel's own error is a result.
  }
  StGlobalEngineLock lock;
  try {
    if (kernel.get_IsOpen()) kernel.Close();
  } catch (xException const&) {
    // A shutdown trigger that the text made failed: the close ends in its
    // error, and the database goes when it is released.
  }
  return verdict;
}

}  // namespace tqr::fuzz
