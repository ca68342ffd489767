// Beside the named schema objects: an index style, a stand-in index and a
// client handler that answers only its dump order.
#pragma once

#include <string>

#include "support/fake_schema.h"
#include "support/index_stand_in.h"
#include "support/named_schema_objects.h"
#include "zkernel/base/context/i_client_handler.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/trigger_kinds.h"
#include "zshared/foundation/files/file_ram.h"

namespace tqr::test {

class NamedIndexStyle final : public FakeIndexStyle, public Identity {
 public:
  using Identity::Identity;
};

inline smart_ptr<I_Index> NamedIndex(char16_t const* name) {
  IndexCreation creation;
  creation.mFile = smart_ptr<I_File>(new File_RAM());
  creation.mName = String(name);
  return smart_ptr<I_Index>(new IndexStandIn(creation));
}

// A connection's handler that answers only its dump order.
class OrderHandler : public I_ClientHandler {
 public:
  smart_ptr<I_Location> GetSystemBackupFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSystemProjectFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetSqliteSystemFolderLocation() override { return nullptr; }
  smart_ptr<I_Location> GetDuckDBSystemFolderLocation() override { return nullptr; }
  EDumpSortOrder get_DumpSortOrder() override { return order; }
  uint32_t get_LanguageID() override { return 1; }

  EDumpSortOrder order = kSchemaDefined;
};

}  // namespace tqr::test
