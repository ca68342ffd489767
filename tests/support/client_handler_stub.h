// A server connection with no folders configured, the schema's own dump
// order and language 1; a test derives from it and overrides what it reads.
#pragma once

#include <cstdint>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/context/i_client_handler.h"

namespace tqr {
namespace test {

class ClientHandlerStub : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return {}; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return {}; }
  EDumpSortOrder get_DumpSortOrder() override { return kSchemaDefined; }
  uint32_t get_LanguageID() override { return 1; }
};

// The calling thread serves the given connection for one scope.
class Serving {
 public:
  explicit Serving(I_ClientHandler* handler) { GetClientContext()->ClientHandler = handler; }
  ~Serving() { ClearCurrentClientContext(); }
  Serving(Serving const&) = delete;
  Serving& operator=(Serving const&) = delete;
};

}  // namespace test
}  // namespace tqr
