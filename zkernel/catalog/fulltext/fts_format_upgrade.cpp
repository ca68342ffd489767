#include "zkernel/catalog/fulltext/fts_format_upgrade.h"

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_extension.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/volume_on_file.h"

namespace tqr {
namespace {

// Set while this thread converts: the managers the conversion makes ask for
// it again before they open a runtime.
thread_local bool tConverting = false;

}  // namespace

void ConvertFtsFormat_31_32(I_DatabaseEx& database) {
  DbStorage* storage = database.get_Storage();
  if (!storage || !storage->get_IsOpen()) return;
  if (storage->get_IsReadOnly() || tConverting) return;
  DatabaseHeader& header = storage->Header();
  if (header.get_FormatVersion() != kFtsOlderFormatVersion) return;
  // Without an engine the older data stays as it is, for an open with one.
  if (!GetFtsExtension()) return;
  tConverting = true;
  try {
    for (uint32_t position = 1; position <= database.get_TableCount(); ++position) {
      smart_ptr<I_Table> const table = database.get_Table(position);
      auto* kernel =
          table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
      if (!kernel || !kernel->get_TableStorage()) continue;
      FtsManager manager{smart_ptr<I_TableEx>(kernel)};
      manager.ConvertFormat_31_32();
    }
    // Only a whole conversion moves the version on: a failure starts again
    // with the first table.
    header.put_FormatVersion(kFtsCurrentFormatVersion);
    database.Flush();
  } catch (...) {
    tConverting = false;
    throw;
  }
  tConverting = false;
}

void StampFtsFormatVersion(I_TableEx& table) {
  I_DatabaseEx* database = table.get_DatabaseEx();
  if (!database) return;
  ConvertFtsFormat_31_32(*database);
  DbStorage* storage = database->get_Storage();
  if (!storage || !storage->get_IsOpen() || storage->get_IsReadOnly()) return;
  DatabaseHeader& header = storage->Header();
  if (header.get_FormatVersion() >= kFtsCurrentFormatVersion) return;
  header.put_FormatVersion(kFtsCurrentFormatVersion);
  if (VolumeOnFile* volume = storage->get_Volume(0)) volume->WriteHeader();
}

}  // namespace tqr
