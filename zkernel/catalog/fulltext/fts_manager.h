// The kernel's manager of one table's full-text indexes: it creates, drops
// and rebuilds them through the installed engine, keeps one entry with the
// engine's runtime per index it opened, queues record changes per index and
// hands them to the engine in batches, and runs searches.
//
// Two kinds exist. A statement (create, drop, rebuild, conversion) makes a
// manager over the table for one operation; it works with a fresh runtime on
// every use. Each table also keeps a manager of its own for record changes
// and searches (Fts_GetMaintenanceManager), which keeps its runtimes. Before
// any manager creates, drops, rebuilds or flushes, the table's own manager,
// when it is another one, is flushed and let go
// (ResetTableFtsMaintenanceManager), so that one manager works on a table's
// indexes at a time.
//
// The catalog marks an index while the engine may lag behind the table's
// records: from its creation until it is built, during a rebuild, and from a
// record change until the flush that hands the change over. A marked index
// is rebuilt before it is searched or prepared.
//
// No lock of its own: every operation runs under the global engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_extension.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

class I_TableEx;

class FtsManager {
 public:
  // The table's own manager flushes once this many changes are queued.
  static constexpr uint32_t kFlushThreshold = 100;

  // One queued change of one record for one index.
  struct PendingOp {
    // 0 addition, 1 update, 2 deletion.
    int32_t kind = 0;
    uint32_t recId = 0;
    FtsDocument document;
  };

  using SearchFieldSpec = FtsSearchFieldSpec;

  // One open index.
  struct IndexEntry {
    uint64_t storageId = 0;
    std::string name;
    FtsIndexFields fields;
    std::vector<uint16_t> fieldIds;
    FtsAnalyzerPolicy analyzerPolicy;
    std::vector<PendingOp> pendingOps;
    std::unique_ptr<FtsStorageRuntimeContract> runtime;
    // The catalog marked the index when the entry was opened.
    bool needsRebuild = false;
  };

  // The input of CreateIndex.
  struct CreateIndexRequest {
    FtsIndexFields fields;
    std::string name;
    // Index the table's records now; else an empty index is made.
    bool populate = true;
    std::string analyzer = "icu";
    std::string language = "root";
  };

  // A statement's manager, which holds the table.
  explicit FtsManager(smart_ptr<I_TableEx> table);
  // The table's own manager; the table holds it.
  explicit FtsManager(I_TableEx* table);
  // Deletes the runtimes; flushes nothing.
  ~FtsManager();
  FtsManager(FtsManager const&) = delete;
  FtsManager& operator=(FtsManager const&) = delete;

  I_TableEx* get_Table() const { return mTable; }
  bool get_IsMaintenanceManager() const { return mIsMaintenanceManager; }
  void put_IsMaintenanceManager(bool own) { mIsMaintenanceManager = own; }
  uint32_t get_PendingChangeCount() const { return mPendingChangeCount; }
  size_t get_IndexEntryCount() const { return mEntries.size(); }
  std::map<std::string, IndexEntry> const& get_IndexEntries() const { return mEntries; }

  // ---- the life of an index
  void CreateIndex(CreateIndexRequest request);
  void DropIndex(std::string const& name);
  // Rebuilds the index when the catalog marks it; nothing for a name the
  // catalog does not know.
  void EnsureIndexReady(std::string const& name);
  void RebuildAllIndexes();
  void RebuildIndexesOfField(uint16_t fieldId);
  // One entry per catalog definition; with `prepare` the marked indexes are
  // rebuilt and the others opened once.
  void LoadIndexEntries(bool prepare);
  // The conversion of the table's indexes from the older full-text format.
  void ConvertFormat_31_32();

  // ---- entries and fields
  IndexEntry* FindIndexEntry(std::string const& name);
  IndexEntry* FindOrOpenIndexEntry(std::string const& name, bool* needsRebuild);
  IndexEntry& RegisterIndexEntry(uint64_t storageId, FtsIndexFields const& fields,
                                 FtsAnalyzerPolicy const& policy, std::string const& name);
  void PrepareIndexEntry(IndexEntry& entry, bool needsRebuild);
  void RebuildIndexEntry(IndexEntry& entry);
  FtsStorageRuntimeContract& EnsureRuntime(IndexEntry& entry);
  bool IsIndexMarkedForRebuild(std::string const& name);
  void CheckRebuildState(IndexEntry& entry, bool& needsRebuild, std::string const& name);
  smart_ptr<I_Field> GetField(uint16_t fieldId) const;
  FtsIndexFields ResolveFieldIds(std::vector<uint16_t> const& fieldIds) const;
  uint16_t FieldIdOf(I_Field const* field) const;
  std::vector<uint16_t> FieldIdsOf(FtsIndexFields const& fields) const;

  // ---- record changes (fts_manager_changes.cpp)
  void onAfterAddRecord(uint32_t recId);
  void onAfterUpdateRecord(uint32_t recId);
  void onAfterDeleteRecord(uint32_t recId);
  void FlushAll();
  void FlushIndexEntry(IndexEntry& entry);

  // ---- searching
  void SearchByName(FtsSearchResult& result, char const* name, size_t nameLength, char const* query,
                    size_t queryLength, int32_t limit);
  FtsIndexFields SearchFields(IndexEntry& entry, std::vector<uint16_t> const& fieldIds) const;
  std::vector<SearchFieldSpec> MakeSearchFieldSpecs(FtsIndexFields const& fields) const;
  FtsStorageRuntimeContract& GetRuntimeForSearch(IndexEntry& entry, bool needsRebuild,
                                                 std::string const& name);

 private:
  smart_ptr<I_Storage> Storage() const;
  FtsCatalog Catalog() const;
  // The engine's new runtime for the entry's index.
  std::unique_ptr<FtsStorageRuntimeContract> OpenRuntime(IndexEntry const& entry) const;
  void ConvertDatabaseFormat() const;
  IndexEntry& AddIndexDefinition(CreateIndexRequest const& request, uint64_t& storageId);
  void BuildNewIndex(IndexEntry& entry, bool populate);
  void RollbackIndexCreation(uint64_t storageId, std::string const& name);
  void RebuildEntries(std::function<bool(IndexEntry const&)> const& which);

  void MarkAllIndexesStale();
  void WithRecord(uint32_t recId, std::function<void()> const& action);
  // One pair (field key, stored text of the record) per field.
  FtsDocument MakeDocumentTexts(FtsIndexFields const& fields, uint32_t recId) const;
  std::string StoredText(I_Field& field, uint32_t recId) const;
  void QueueChange(uint32_t recId, int32_t kind);
  static void CoalescePendingOperations(IndexEntry& entry);

  smart_ptr<I_TableEx> mTableRef;
  I_TableEx* mTable = nullptr;
  FtsManifestState* mManifestState = nullptr;
  std::map<std::string, IndexEntry> mEntries;
  bool mIsMaintenanceManager = false;
  uint32_t mPendingChangeCount = 0;
  // A flush that runs; a flush asked for meanwhile (through a reset of the
  // table's manager from inside it) has nothing to add.
  bool mFlushing = false;
};

}  // namespace tqr
