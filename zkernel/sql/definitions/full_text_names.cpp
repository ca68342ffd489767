#include "zkernel/sql/definitions/full_text_names.h"

#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/faces/schema/i_table_ex.h"

namespace tqr::zsql {

namespace {

// The catalogue's own spelling of the table's index of that name, or empty.
std::string FullTextIndexOf(I_TableEx& table, std::string const& name) {
  if (!table.Fts_HasIndexes()) return std::string();
  for (FtsCatalog::Definition const& index :
       FtsCatalog(table.get_TableStorage(), table.Fts_GetManifestState()).LoadEntries())
    if (FtsNamesEqualNoCase(index.name, name)) return index.name;
  return std::string();
}

}  // namespace

bool IsFullTextIndexName(I_DatabaseEx const& database, String const& name) {
  ArrayOfTables const* tables = database.get_Tables();
  if (!tables || name.isEmpty()) return false;
  std::string const wanted = name.getBufferUtf8();
  for (uint32_t i = 1; i <= tables->get_Count(); ++i) {
    I_Table* table = tables->get_ItemAt(i).get();
    auto* kernel = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
    if (kernel && !kernel->get_IsTemporary() && !FullTextIndexOf(*kernel, wanted).empty()) return true;
  }
  return false;
}

bool HasFullTextIndexNamed(I_TableEx& table, String const& name) {
  return !FullTextIndexOf(table, name.getBufferUtf8()).empty();
}

bool DropFullTextIndexNamed(I_TableEx& table, String const& name) {
  std::string const found = FullTextIndexOf(table, name.getBufferUtf8());
  if (found.empty()) return false;
  FtsManager(smart_ptr<I_TableEx>(&table)).DropIndex(found);
  return true;
}

}  // namespace tqr::zsql
