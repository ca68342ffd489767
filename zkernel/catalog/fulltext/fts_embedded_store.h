// A small file system of named byte files inside one table's storage, for
// the full-text engine's index files and the kernel's full-text catalog.
//
// Each file is an embedded file of the table storage (kind 21, numbered by
// its 16-bit slot); slot 0 holds the manifest that maps file names to slots
// (fts_manifest.h). A store object looks at the files of one namespace: the
// storage name of a file is the namespace, "/" and the file's public name
// (the public name alone for the empty namespace, which sees every file).
// All store objects of one table share the table's FtsManifestState, so
// that what one writes every other sees at once and files stay open between
// calls; a store over a storage without a table makes a state of its own.
//
// The store takes no lock: its callers hold the global engine lock.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zkernel/storage/cache/i_file_iterator.h"
#include "zshared/foundation/files/i_file.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/logs/i_log_file.h"

namespace tqr {

class I_TableEx;

// The shared state of one table's store.
struct FtsManifestState {
  FtsManifestState() = default;
  // Closes the files of the slots it keeps open, except borrowed ones.
  ~FtsManifestState();
  FtsManifestState(FtsManifestState const&) = delete;
  FtsManifestState& operator=(FtsManifestState const&) = delete;

  // One entry per file: storage name to slot. Its size is the record count
  // of the manifest.
  std::unordered_map<std::string, uint16_t> mNames;
  // Slots released by removals, reused last first.
  std::vector<uint16_t> mFreeSlots;
  // Bit n is set while slot n is given to a name; bit 0 never is.
  std::bitset<65536> mUsed;
  // Where the circular search for a free slot starts; 0 means 1.
  uint16_t mNextSlotHint = 0;
  uint32_t mBatchDepth = 0;
  bool mLoaded = false;
  // The name map differs from the manifest file.
  bool mDirty = false;
  // Seconds since 1970 (UTC) of the last manifest save, sync or emptying.
  int64_t mTime = 0;
  // The cached read-write iterator, and with it the open file, of each slot
  // in use.
  std::unordered_map<uint16_t, smart_ptr<I_FileIterator>> mIterators;
  // Slots whose iterator is a clone of another state's: their files belong
  // to that state and stay open when this one goes.
  std::unordered_set<uint16_t> mBorrowed;
};

// The table storage's embedded file of kind 21 numbered by the slot; null
// for a null storage and for storages that keep no embedded files.
smart_ptr<I_File> MakeFtsEmbeddedFile(I_Storage* storage, uint16_t slot);
// Closes a file that is open; every exception is ignored.
void CloseFtsEmbeddedFileNoThrow(I_File* file);
// The table whose storage it is; null when the storage serves no table.
I_TableEx* FtsTableOfStorage(I_Storage* storage);
// The table's shared state (Fts_GetManifestState of the storage's table);
// null when the storage has no table.
FtsManifestState* ResolveTableManifestState(I_Storage* storage);

class FtsEmbeddedStore {
 public:
  static constexpr uint32_t kIOBufferSize = 65536;
  // Slot 0 holds the manifest.
  static constexpr uint16_t kManifestSlot = 0;

  // Uses the table's shared state, or an owned one when the storage has no
  // table, and loads the manifest (whose errors leave the constructor). A
  // null storage is xInternalError ERR_INTERNAL_ERROR "FTS storage: no table
  // storage". A non-empty namespace gets "/" appended.
  FtsEmbeddedStore(smart_ptr<I_Storage> storage, std::string_view nameSpace);
  // The same over the given state (an owned one when null).
  FtsEmbeddedStore(smart_ptr<I_Storage> storage, std::string_view nameSpace, FtsManifestState* state);
  ~FtsEmbeddedStore();
  FtsEmbeddedStore(FtsEmbeddedStore const&) = delete;
  FtsEmbeddedStore& operator=(FtsEmbeddedStore const&) = delete;

  smart_ptr<I_Storage> const& get_TableStorage() const { return mStorage; }
  FtsManifestState& get_State() const { return *mState; }
  std::string const& get_Namespace() const { return mNamespace; }

  // ---- files by public name
  bool Exists(std::string_view name) const;
  bool FindFileIndex(std::string_view name, uint16_t& slot) const;
  // A name without a file is xIndexError ERR_INDEX_FTS_EMB_FILE_NOT_FOUND.
  uint64_t Length(std::string_view name);
  std::vector<uint8_t> Read(std::string_view name);
  // Replaces the whole content; makes the file when needed.
  void Write(std::string_view name, std::span<uint8_t const> bytes);
  // Makes sure the file exists; `created` tells whether it was made now.
  void CreateFile(std::string_view name, bool* created = nullptr);
  // False when the name has no file.
  bool Remove(std::string_view name);
  // Moves the file, replacing an existing target; false when `from` has none.
  bool Rename(std::string_view from, std::string_view to);
  // Flushes the files (false at the first name without one), then saves a
  // dirty manifest.
  bool Sync(std::vector<std::string> const& names);
  // Calls the callback with each public name; false when it stopped the walk.
  bool Visit(std::function<bool(std::string const& name)> const& callback);
  // Deletes every file of the namespace; false when one could not go. A
  // write or read the disk refuses throws.
  bool Clear();
  uint32_t get_FileCount() const;
  int64_t get_Time() const { return mState->mTime; }
  smart_ptr<I_FileIterator> EnsureIterator(uint16_t slot);

  bool ClearNoThrow();
  bool RemoveNoThrow(std::string_view name);
  bool RenameNoThrow(std::string_view from, std::string_view to);
  bool SyncNoThrow(std::vector<std::string> const& names);

  // ---- manifest batches: while one is open a change only marks the state
  // dirty; the last finish saves it.
  void BeginManifestBatch() { ++mState->mBatchDepth; }
  bool FinishManifestBatchNoThrow();
  void CancelManifestBatch();
  bool FlushManifestStateNoThrow();

  // ---- the manifest (fts_manifest.cpp)
  std::vector<uint8_t> MakeManifestData() const;
  // Fills the state from slot 0 once; a failure is logged and passes.
  void LoadManifest();
  // Empty when slot 0 has no file.
  std::vector<uint8_t> ReadManifestData();
  std::vector<uint8_t> ReadOpenManifestData();
  void ParseManifestData(std::span<uint8_t const> bytes);
  // The detail text of the last manifest error.
  std::string const& get_ManifestErrorDetail() const { return mManifestError; }
  void SaveManifest();
  void SaveManifestIfDirty();
  bool SaveManifestNoThrow();
  bool SaveManifestIfDirtyNoThrow();

  // ---- diagnosis (fts_store_diagnosis.cpp)
  // Checks the manifest of the storage's store and every file it names,
  // without disturbing the running store; `report` is replaced. True when
  // the check passed.
  static bool DiagnoseManifest(smart_ptr<I_Storage> storage, std::string& report, EVerboseLevel level);

  // ---- the steps the operations are made of
  std::string MakeStorageName(std::string_view name) const;
  std::string MakePublicName(std::string_view storageName) const;
  bool BelongsToNamespace(std::string_view storageName) const;
  uint16_t RequireFileIndex(std::string_view name) const;
  uint16_t FindOrCreateFileIndex(std::string_view name);
  void WriteFileData(uint16_t slot, std::span<uint8_t const> bytes);
  smart_ptr<I_File> MakeFile(uint16_t slot) const;
  // Storage names and slots of the namespace.
  std::vector<std::pair<std::string, uint16_t>> NamespaceFiles() const;
  bool ThrowOutFiles(std::vector<std::pair<std::string, uint16_t>> const& files);
  void RemoveManifestEntries(std::vector<std::string> const& storageNames);
  void SaveClearManifest();
  void CloseAndEvictFile(uint16_t slot);
  void CloseAllFiles();
  uint16_t AllocateIndex();
  void ReleaseIndex(uint16_t slot);
  bool IsIndexUsed(uint16_t slot) const;
  void RemoveManifestFile();

 private:
  // Saves when the state is dirty and no batch is open.
  void SaveIfDue();
  // Frees the slot of an entry that goes and marks the state dirty.
  void ForgetEntry(std::string const& storageName, uint16_t slot);
  // The map is empty: the slots start afresh and the manifest file goes.
  void ResetEmptyState();
  void WriteSlot(uint16_t slot, std::span<uint8_t const> bytes, uint32_t shortWriteCode);

  smart_ptr<I_Storage> mStorage;
  std::string mNamespace;
  FtsManifestState* mState = nullptr;
  std::unique_ptr<FtsManifestState> mOwnedState;
  std::string mManifestError;
};

}  // namespace tqr
