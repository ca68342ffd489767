// The check of a table's embedded full-text store and the reports on its
// index files. The check reads the manifest into a state of its own, so that
// the running store is only read, never changed: a file the running store
// keeps open is read through a clone of its iterator, which sees the pages
// not yet written, and stays open after the check.
#include "zkernel/catalog/fulltext/fts_store_diagnosis.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manifest.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

std::string Decimal(uint64_t value) {
  return std::to_string(value);
}

char const* Flag(bool on) {
  return on ? "1" : "0";
}

// Puts a clone of the shared state's iterator of the slot into the check's
// own state; false when the running store keeps the slot closed.
bool BorrowIterator(FtsManifestState const* shared, FtsManifestState& own, uint16_t slot) {
  if (!shared) return false;
  auto const found = shared->mIterators.find(slot);
  if (found == shared->mIterators.end() || !found->second) return false;
  smart_ptr<I_FileIterator> clone = found->second->Clone();
  if (!clone) return false;
  own.mIterators[slot] = clone;
  own.mBorrowed.insert(slot);
  return true;
}

void CheckContents(FtsEmbeddedStore& store, FtsManifestState const* shared, bool cloned, EVerboseLevel level,
                   std::string& report, bool& sound) {
  bool const detailed = level >= kVerbose_VeryHigh;
  smart_ptr<I_File> manifest = store.MakeFile(FtsEmbeddedStore::kManifestSlot);
  if (!manifest || (!cloned && !manifest->get_Exists())) {
    report += "Manifest slot does not exist.\n";
    return;
  }
  std::vector<uint8_t> const bytes = cloned ? store.ReadOpenManifestData() : store.ReadManifestData();
  report += "Length=" + Decimal(bytes.size()) + ", limit=" + Decimal(kFtsManifestMaxBytes) +
            "; expected magic=ZFTD, version=1, minimum length=" + Decimal(kFtsManifestHeaderBytes) + "\n";
  if (detailed) report += "First bytes (hex):" + FtsFirstBytesHex(bytes) + "\n";
  if (bytes.empty()) {
    report += "Existing manifest is empty; no header or records can be checked.\n";
    sound = false;
    return;
  }
  store.ParseManifestData(bytes);
  FtsManifestState& own = store.get_State();
  report += "Manifest records=" + Decimal(own.mNames.size()) + "\n";
  if (detailed && shared && shared->mLoaded)
    report += std::string("Shared cache mapping matches manifest=") +
              (shared->mNames == own.mNames ? "yes" : "NO") + "\n";
  std::vector<std::pair<uint16_t, std::string>> entries;
  for (auto const& [name, slot] : own.mNames) entries.emplace_back(slot, name);
  std::sort(entries.begin(), entries.end());
  for (auto const& [slot, name] : entries) {
    BorrowIterator(shared, own, slot);
    smart_ptr<I_File> file = store.MakeFile(slot);
    bool const exists = file && file->get_Exists();
    if (!exists) sound = false;
    if (exists && !detailed) continue;
    report +=
        "Slot=" + Decimal(slot) + ", name=" + FtsQuotedName(name) + ", exists=" + (exists ? "yes" : "NO");
    if (exists) report += ", length=" + Decimal(file->get_Length());
    report += "\n";
  }
}

}  // namespace

bool FtsEmbeddedStore::DiagnoseManifest(smart_ptr<I_Storage> storage, std::string& report,
                                        EVerboseLevel level) {
  report.clear();
  if (!storage) {
    report = "FTS embedded manifest: no table storage.\n";
    return false;
  }
  FtsManifestState own;
  own.mLoaded = true;
  FtsEmbeddedStore store(storage, "", &own);
  FtsManifestState const* shared = ResolveTableManifestState(storage.get());
  bool const cloned = BorrowIterator(shared, own, kManifestSlot);
  std::string text = "FTS embedded manifest: table=";
  if (I_TableEx const* table = FtsTableOfStorage(storage.get()))
    text += FtsUtf8OfText(table->get_Name()) + ", tableID=" + std::to_string(table->get_ID());
  text += ", slot=0\n";
  if (level >= kVerbose_VeryHigh) {
    text += "Keep files open=1, cached iterators=1\n";
    text += std::string("Manifest source=") +
            (cloned ? "shared iterator clone" : "new embedded-file handle") + "\n";
    if (shared)
      text += std::string("Shared cache: loaded=") + Flag(shared->mLoaded) +
              ", dirty=" + Flag(shared->mDirty) + ", batch depth=" + Decimal(shared->mBatchDepth) +
              ", records=" + Decimal(shared->mNames.size()) +
              ", open iterators=" + Decimal(shared->mIterators.size()) + "\n";
  }
  bool sound = true;
  try {
    CheckContents(store, shared, cloned, level, text, sound);
  } catch (xException const& error) {
    sound = false;
    text += "Error code=" + Decimal(error.get_ErrorCode()) + ": " + FtsUtf8OfText(error.get_ErrorString()) +
            "\n" + store.get_ManifestErrorDetail() + "\n";
  } catch (std::exception const& error) {
    sound = false;
    text += std::string("Cannot read manifest: ") + error.what() + "\n";
  }
  text += sound ? "Manifest check passed.\n" : "Manifest check FAILED.\n";
  report = std::move(text);
  return sound;
}

uint64_t GetFtsEmbeddedFileCount(smart_ptr<I_Storage> storage) {
  if (!storage) return 0;
  uint64_t count = 0;
  for (FtsCatalog::Definition const& definition : FtsCatalog(storage).LoadEntries())
    count += FtsEmbeddedStore(storage, MakeFtsStorageNamespace(definition.storageId)).get_FileCount();
  return count;
}

uint64_t GetFtsEmbeddedFileSize(smart_ptr<I_Storage> storage) {
  if (!storage) return 0;
  uint64_t size = 0;
  for (FtsCatalog::Definition const& definition : FtsCatalog(storage).LoadEntries()) {
    FtsEmbeddedStore store(storage, MakeFtsStorageNamespace(definition.storageId));
    store.Visit([&](std::string const& name) {
      size += store.Length(name);
      return true;
    });
  }
  return size;
}

std::string ListFtsEmbeddedFileNames(smart_ptr<I_Storage> storage) {
  std::string list;
  if (!storage) return list;
  for (FtsCatalog::Definition const& definition : FtsCatalog(storage).LoadEntries()) {
    list += "--- " + definition.name + " (storageID=" + Decimal(definition.storageId) + ") ---\n";
    FtsEmbeddedStore store(storage, MakeFtsStorageNamespace(definition.storageId));
    store.Visit([&](std::string const& name) {
      list += "  " + name + "  (" + Decimal(store.Length(name)) + " bytes)\n";
      return true;
    });
  }
  return list;
}

}  // namespace tqr
