// The SQLite engine extension over SQLCipher: the engine that the kernel's
// SQLite factory hands its work to once it is installed.
#pragma once

#include "zshared/values/extensions/engine_extensions.h"

namespace tqr::zsql {

class SqliteExtension_Imp : public UnknownImpl<I_SqliteExtension> {
 public:
  const INTERFACE_ITEM* GetInterfaceTable() const override;

  char const* get_LibraryVersion() override;
  smart_ptr<I_SqliteDatabase> CreateDatabase(smart_ptr<I_Location> location, int32_t busySeconds,
                                             int32_t cacheMebibytes) override;
  int32_t get_CurrentStatus(int32_t counter) override;
  int32_t get_HighestStatus(int32_t counter) override;
  bool IsMemoryPath(String const& path) override;
  // An array of rows, each an array of the row's values, for a cursor of
  // this engine; null for any other object.
  smart_ptr<I_Unknown> get_CursorRecords(smart_ptr<I_Unknown> cursor) override;
};

// Puts the engine into the process's SQLite slot.
void InstallSqliteEngine();

}  // namespace tqr::zsql
