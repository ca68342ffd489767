// The full-text engine the kernel indexes and searches text through. The
// engine is not part of the kernel: it implements I_FtsExtension and
// installs itself with SetFtsExtension. For each index the kernel asks it
// for a runtime (FtsStorageRuntimeContract) over the table's storage and the
// index's storage id, and drives that runtime in the order the full-text
// manager makes its calls. The engine keeps its index files in the table's
// embedded full-text store (FtsEmbeddedStore) under the index's namespace,
// with the manifest state the kernel hands it, so that the kernel's catalog
// and the engine's files share one store state.
//
// Without an installed engine every full-text operation that needs one
// fails with xFeatureError ERR_FEATURE_NOT_SUPPORTED. The registry is read
// and written under the global engine lock its callers hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

struct FtsManifestState;
class I_Field;
class I_Set;
class I_Storage;

// The engine's text analyzer and its language, as an index definition keeps
// them.
struct FtsAnalyzerPolicy {
  std::string mAnalyzer = "icu";
  std::string mLanguage = "root";

  friend bool operator==(FtsAnalyzerPolicy const&, FtsAnalyzerPolicy const&) = default;
};

// One record's texts for one index: a pair (field key, text) per indexed
// field, in the index's field order; empty for a deletion.
using FtsDocument = std::vector<std::pair<std::string, std::string>>;

// One field offered to a search: its key in the index, its name (UTF-8) and
// its weight.
struct FtsSearchFieldSpec {
  std::string mFieldKey;
  std::string mFieldName;
  double mBoost = 1.0;
};

// One record an engine's search found; what the score means is the engine's.
struct FtsSearchHit {
  uint32_t mRecID = 0;
  double mScore = 0;
};
using FtsSearchResult = std::vector<FtsSearchHit>;

// The indexed fields of an index, in its definition's order.
using FtsIndexFields = std::vector<smart_ptr<I_Field>>;

// The engine's runtime of one index. The kernel owns it and deletes it
// through the virtual destructor.
class FtsStorageRuntimeContract {
 public:
  virtual ~FtsStorageRuntimeContract() = default;

  // A new index that is not built over the table's records.
  virtual void CreateEmptyIndex() = 0;
  // Once, right after the runtime was made for a search or for changes.
  virtual void OpenIndex() = 0;
  // Indexes every record of the table, over the fields given.
  virtual void BuildIndex(FtsIndexFields const* fields) = 0;
  // The queued changes of one batch, at most one call per record, in
  // ascending RecID order; CommitChanges (0) ends the batch.
  virtual void AddDocument(uint32_t recID, FtsDocument const& document) = 0;
  virtual void UpdateDocument(uint32_t recID, FtsDocument const& document) = 0;
  virtual void DeleteDocument(uint32_t recID) = 0;
  virtual void CommitChanges(int32_t flags) = 0;
  // `query` is UTF-8 of `queryLength` bytes; `limit` is the engine's to read.
  virtual void SearchIndex(FtsSearchResult& result, char const* query, size_t queryLength, int32_t limit,
                           std::vector<FtsSearchFieldSpec> const& fields) = 0;
  // The records of `candidates` (every record when null) that match the
  // query over the fields; null when none.
  virtual smart_ptr<I_Set> MatchRecords(std::string_view query, std::vector<FtsSearchFieldSpec> const& fields,
                                        I_Set const* candidates) = 0;
  // Each time the kernel hands out a runtime it kept.
  virtual void RefreshIndex() = 0;

 protected:
  FtsStorageRuntimeContract() = default;
  FtsStorageRuntimeContract(FtsStorageRuntimeContract const&) = default;
  FtsStorageRuntimeContract& operator=(FtsStorageRuntimeContract const&) = default;
};

class I_FtsExtension : public I_Unknown {
 public:
  // The policy to store in the index definition; an invalid policy throws a
  // standard exception whose text says why.
  virtual FtsAnalyzerPolicy NormalizeAnalyzerPolicy(FtsAnalyzerPolicy policy) = 0;
  // A new runtime of the index `storageId` of the table storage, keeping its
  // files in an FtsEmbeddedStore over that storage with the index's
  // namespace and `state`.
  virtual std::unique_ptr<FtsStorageRuntimeContract> OpenIndexRuntime(smart_ptr<I_Storage> storage,
                                                                      uint64_t storageId,
                                                                      FtsAnalyzerPolicy policy,
                                                                      FtsManifestState* state) = 0;

 protected:
  I_FtsExtension() = default;
  I_FtsExtension(I_FtsExtension const&) = default;
  I_FtsExtension& operator=(I_FtsExtension const&) = default;
};

// Installs the engine (null uninstalls it) and lets the one before go.
void SetFtsExtension(smart_ptr<I_FtsExtension> extension);
// The installed engine; null when none.
smart_ptr<I_FtsExtension> GetFtsExtension();
// The installed engine, valid while it stays installed; without one
// xFeatureError ERR_FEATURE_NOT_SUPPORTED "FTS operation without a loaded
// extension".
I_FtsExtension& RequireFtsExtension();

}  // namespace tqr
