// A client handler that answers what the test sets.
#pragma once

#include "zkernel/base/context/i_client_handler.h"

namespace tqr::test {

class FakeClientHandler : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return backup; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return order; }
  uint32_t get_LanguageID() override { return language; }

  smart_ptr<I_Location> backup;
  EDumpSortOrder order = kSorted;
  uint32_t language = 1;
};

}  // namespace tqr::test
