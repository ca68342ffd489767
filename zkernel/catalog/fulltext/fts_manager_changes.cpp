// The full-text manager's record changes and searches. A change marks the
// manager's indexes in the catalog (once per batch: a marked index costs no
// further write) and queues one operation per index, with the record's
// stored texts read without moving the table; a flush reduces each
// queue to one operation per record in ascending RecID order, hands it to
// the engine and clears the mark. A flush that fails is answered by a
// rebuild of the index, which reads the records as they are now.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/fulltext/fts_manager.h"
#include "zkernel/catalog/fulltext/fts_table_hooks.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

constexpr int32_t kAdd = 0;
constexpr int32_t kUpdate = 1;
constexpr int32_t kDelete = 2;

// FNV-1a over the four bytes of a RecID.
struct RecIdHash {
  size_t operator()(uint32_t recId) const noexcept {
    uint32_t hash = 2166136261u;
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (recId >> shift) & 0xFF;
      hash *= 16777619u;
    }
    return hash;
  }
};

// Empties the queue when the flush ends, however it ends.
struct QueueEmptier {
  std::vector<FtsManager::PendingOp>& queue;
  ~QueueEmptier() { queue.clear(); }
};

}  // namespace

// ---- record changes

void FtsManager::MarkAllIndexesStale() {
  if (mEntries.empty()) return;
  ResetTableFtsMaintenanceManager(mTable, this);
  std::vector<std::string> names;
  for (auto const& entry : mEntries) names.push_back(entry.second.name);
  Catalog().MarkDefinitionsStale(names);
}

void FtsManager::WithRecord(uint32_t recId, std::function<void()> const& action) {
  if (recId == 0) throw xInternalError(ERR_INTERNAL_ERROR, "FTS: zero REC_ID");
  if (!mTable->get_RecordExists(recId)) {
    String id;
    id.setUInt(recId);
    throw xTableError(ERR_TABLE_RECORD_NOT_FOUND, id.c_str(), mTable->get_Name().c_str());
  }
  action();
}

std::string FtsManager::StoredText(I_Field& field, uint32_t recId) const {
  // The stored value is read into a value of its own: the table's record
  // buffer, which the record operation that called may still be using,
  // stays as it is.
  if (auto* kernel = static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx))) {
    smart_ptr<I_Value> const current = field.get_Value();
    smart_ptr<I_Value> value = current ? current->Clone(false) : nullptr;
    if (value) {
      kernel->ReadValueInto(recId, *value);
      return value->get_IsNull() ? std::string() : FtsValueText(value, field.get_Name());
    }
  }
  // A field of another kind is read on the current record.
  uint32_t const previous = mTable->get_RecID();
  if (previous != recId && !mTable->put_RecID(recId)) return std::string();
  std::string text;
  try {
    text = field.get_IsNull() ? std::string() : FtsValueText(field.get_Value(), field.get_Name());
  } catch (...) {
    RestoreFtsManagerRecID(mTable, previous);
    throw;
  }
  RestoreFtsManagerRecID(mTable, previous);
  return text;
}

FtsDocument FtsManager::MakeDocumentTexts(FtsIndexFields const& fields, uint32_t recId) const {
  FtsDocument document;
  document.reserve(fields.size());
  for (smart_ptr<I_Field> const& field : fields) {
    if (!field) throw xIndexError(ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
    std::string key = MakeFtsFieldName(field->get_ID());
    document.emplace_back(std::move(key), StoredText(*field, recId));
  }
  return document;
}

void FtsManager::QueueChange(uint32_t recId, int32_t kind) {
  MarkAllIndexesStale();
  WithRecord(recId, [this, kind, recId] {
    for (auto& [name, entry] : mEntries)
      entry.pendingOps.push_back(PendingOp{kind, recId, MakeDocumentTexts(entry.fields, recId)});
  });
  ++mPendingChangeCount;
}

void FtsManager::onAfterAddRecord(uint32_t recId) {
  QueueChange(recId, kAdd);
}

void FtsManager::onAfterUpdateRecord(uint32_t recId) {
  QueueChange(recId, kUpdate);
}

void FtsManager::onAfterDeleteRecord(uint32_t recId) {
  if (recId == 0) throw xInternalError(ERR_INTERNAL_ERROR, "FTS: zero REC_ID");
  MarkAllIndexesStale();
  for (auto& [name, entry] : mEntries) entry.pendingOps.push_back(PendingOp{kDelete, recId, {}});
  ++mPendingChangeCount;
}

void FtsManager::CoalescePendingOperations(IndexEntry& entry) {
  std::unordered_set<uint32_t, RecIdHash> added;
  // The records whose first change in the batch is their addition: the
  // index has no document of theirs. A deleted record's id, added again,
  // is not one of them: the index still has the deleted record's document.
  std::unordered_set<uint32_t, RecIdHash> fresh;
  std::map<uint32_t, PendingOp> last;
  for (PendingOp& op : entry.pendingOps) {
    if (op.kind == kAdd) added.insert(op.recId);
    auto const [at, first] = last.try_emplace(op.recId);
    if (first && op.kind == kAdd) fresh.insert(op.recId);
    at->second = std::move(op);
  }
  std::vector<PendingOp> kept;
  kept.reserve(last.size());
  for (auto& [recId, op] : last) {
    // Added and deleted in one batch: the index never saw the record.
    if (op.kind == kDelete && fresh.contains(recId)) continue;
    if (op.kind == kUpdate && added.contains(recId)) op.kind = kAdd;
    kept.push_back(std::move(op));
  }
  entry.pendingOps = std::move(kept);
}

void FtsManager::FlushIndexEntry(IndexEntry& entry) {
  if (entry.pendingOps.empty()) return;
  QueueEmptier const emptier{entry.pendingOps};
  if (entry.needsRebuild) {
    // The rebuild reads the records as they are now: it covers the queue.
    entry.runtime.reset();
    RebuildIndexEntry(entry);
    entry.needsRebuild = false;
    mPendingChangeCount = 0;
    return;
  }
  try {
    FtsStorageRuntimeContract& runtime = EnsureRuntime(entry);
    CoalescePendingOperations(entry);
    for (PendingOp const& op : entry.pendingOps) {
      if (op.kind == kAdd)
        runtime.AddDocument(op.recId, op.document);
      else if (op.kind == kUpdate)
        runtime.UpdateDocument(op.recId, op.document);
      else
        runtime.DeleteDocument(op.recId);
    }
    runtime.CommitChanges(0);
    entry.pendingOps.clear();
    Catalog().SetDefinitionState(entry.name, false);
    entry.needsRebuild = false;
    mPendingChangeCount = 0;
    return;
  } catch (...) {  // a batch the engine did not take is made good by a rebuild, just below
  }
  entry.runtime.reset();
  RebuildIndexEntry(entry);
  entry.needsRebuild = false;
  mPendingChangeCount = 0;
}

void FtsManager::FlushAll() {
  // A flush asked for from inside this one finds the same queues.
  if (mFlushing) return;
  mFlushing = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } const done{mFlushing};
  if (mTable) ResetTableFtsMaintenanceManager(mTable, this);
  for (auto& [name, entry] : mEntries) FlushIndexEntry(entry);
}

// ---- searching

void FtsManager::SearchByName(FtsSearchResult& result, char const* name, size_t nameLength, char const* query,
                              size_t queryLength, int32_t limit) {
  bool needsRebuild = false;
  IndexEntry* entry =
      FindOrOpenIndexEntry(std::string(name ? name : "", name ? nameLength : 0), &needsRebuild);
  if (!entry) return;
  FtsStorageRuntimeContract& runtime = GetRuntimeForSearch(*entry, needsRebuild, entry->name);
  std::vector<SearchFieldSpec> const specs = MakeSearchFieldSpecs(entry->fields);
  runtime.SearchIndex(result, query, queryLength, limit, specs);
}

FtsStorageRuntimeContract& FtsManager::GetRuntimeForSearch(IndexEntry& entry, bool needsRebuild,
                                                           std::string const& name) {
  if (needsRebuild) {
    try {
      CheckRebuildState(entry, needsRebuild, name);
      if (needsRebuild) {
        entry.runtime.reset();
        RebuildIndexEntry(entry);
        entry.needsRebuild = false;
      }
    } catch (...) {
      // Whatever failed on the way, the index is made again from the records.
      entry.runtime.reset();
      RebuildIndexEntry(entry);
      entry.needsRebuild = false;
    }
  }
  return EnsureRuntime(entry);
}

FtsIndexFields FtsManager::SearchFields(IndexEntry& entry, std::vector<uint16_t> const& fieldIds) const {
  FtsIndexFields fields;
  for (uint16_t id : fieldIds) {
    if (std::find(entry.fieldIds.begin(), entry.fieldIds.end(), id) == entry.fieldIds.end()) {
      smart_ptr<I_Field> const field = GetField(id);
      throw xIndexError(ERR_INDEX_FTS_MANAGER_SEARCH_FIELD_NOT_PART_OF_INDEX, field->get_Name().c_str(),
                        FtsTextOfUtf8(entry.name).c_str());
    }
    fields.push_back(GetField(id));
  }
  if (fields.empty()) throw xIndexError(ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
  return fields;
}

std::vector<FtsManager::SearchFieldSpec> FtsManager::MakeSearchFieldSpecs(
    FtsIndexFields const& fields) const {
  std::vector<SearchFieldSpec> specs;
  specs.reserve(fields.size());
  for (smart_ptr<I_Field> const& field : fields) {
    if (!field) throw xIndexError(ERR_INDEX_FTS_MANAGER_INVALID_FIELDS);
    specs.push_back(
        SearchFieldSpec{MakeFtsFieldName(field->get_ID()), FtsUtf8OfText(field->get_Name()), 1.0});
  }
  return specs;
}

}  // namespace tqr
