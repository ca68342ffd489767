#include "zkernel/catalog/fulltext/fts_embedded_store.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/storage/cache/make_file_iterator.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The table storage's file kind of the store's files.
constexpr uint16_t kFtsEmbeddedFileKind = 21;

int64_t SecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FtsManifestState::~FtsManifestState() {
  for (auto& [slot, iterator] : mIterators) {
    if (!iterator || mBorrowed.contains(slot)) continue;
    smart_ptr<I_File> file = iterator->get_File();
    // The iterator writes what it holds as it goes; the file closes after.
    iterator = nullptr;
    CloseFtsEmbeddedFileNoThrow(file.get());
  }
}

smart_ptr<I_File> MakeFtsEmbeddedFile(I_Storage* storage, uint16_t slot) {
  if (auto* stored = dynamic_cast<TableStorage_Imp*>(storage))
    return stored->MakeFile(kFtsEmbeddedFileKind, slot);
  return nullptr;
}

void CloseFtsEmbeddedFileNoThrow(I_File* file) {
  try {
    if (file && file->get_IsOpen()) file->Close();
  } catch (...) {  // closing is best effort: the file's pages were written as they changed
  }
}

I_TableEx* FtsTableOfStorage(I_Storage* storage) {
  auto* stored = dynamic_cast<TableStorage_Imp*>(storage);
  return stored ? dynamic_cast<I_TableEx*>(stored->get_Host()) : nullptr;
}

FtsManifestState* ResolveTableManifestState(I_Storage* storage) {
  I_TableEx* table = FtsTableOfStorage(storage);
  return table ? table->Fts_GetManifestState() : nullptr;
}

// ---- construction

FtsEmbeddedStore::FtsEmbeddedStore(smart_ptr<I_Storage> storage, std::string_view nameSpace)
    : FtsEmbeddedStore(storage, nameSpace, ResolveTableManifestState(storage.get())) {}

FtsEmbeddedStore::FtsEmbeddedStore(smart_ptr<I_Storage> storage, std::string_view nameSpace,
                                   FtsManifestState* state)
    : mStorage(std::move(storage)), mNamespace(nameSpace), mState(state) {
  if (!mStorage) throw xInternalError(ERR_INTERNAL_ERROR, "FTS storage: no table storage");
  if (!mNamespace.empty()) mNamespace += '/';
  if (!mState) {
    mOwnedState = std::make_unique<FtsManifestState>();
    mOwnedState->mTime = SecondsNow();
    mState = mOwnedState.get();
  }
  LoadManifest();
}

FtsEmbeddedStore::~FtsEmbeddedStore() = default;

// ---- names

std::string FtsEmbeddedStore::MakeStorageName(std::string_view name) const {
  std::string storageName = mNamespace;
  storageName += name;
  return storageName;
}

std::string FtsEmbeddedStore::MakePublicName(std::string_view storageName) const {
  if (!BelongsToNamespace(storageName)) return std::string();
  return std::string(storageName.substr(mNamespace.size()));
}

bool FtsEmbeddedStore::BelongsToNamespace(std::string_view storageName) const {
  return storageName.starts_with(mNamespace);
}

bool FtsEmbeddedStore::Exists(std::string_view name) const {
  return mState->mNames.contains(MakeStorageName(name));
}

bool FtsEmbeddedStore::FindFileIndex(std::string_view name, uint16_t& slot) const {
  auto const found = mState->mNames.find(MakeStorageName(name));
  if (found == mState->mNames.end()) return false;
  slot = found->second;
  return true;
}

uint16_t FtsEmbeddedStore::RequireFileIndex(std::string_view name) const {
  uint16_t slot = 0;
  if (!FindFileIndex(name, slot)) throw xIndexError(ERR_INDEX_FTS_EMB_FILE_NOT_FOUND, std::string(name));
  return slot;
}

uint32_t FtsEmbeddedStore::get_FileCount() const {
  uint32_t count = 0;
  for (auto const& entry : mState->mNames)
    if (BelongsToNamespace(entry.first)) ++count;
  return count;
}

std::vector<std::pair<std::string, uint16_t>> FtsEmbeddedStore::NamespaceFiles() const {
  std::vector<std::pair<std::string, uint16_t>> files;
  for (auto const& entry : mState->mNames)
    if (BelongsToNamespace(entry.first)) files.push_back(entry);
  std::sort(files.begin(), files.end());
  return files;
}

// ---- slots

uint16_t FtsEmbeddedStore::AllocateIndex() {
  FtsManifestState& state = *mState;
  while (!state.mFreeSlots.empty()) {
    uint16_t const slot = state.mFreeSlots.back();
    state.mFreeSlots.pop_back();
    if (slot != 0 && !state.mUsed.test(slot)) return slot;
  }
  if (state.mNextSlotHint == 0) state.mNextSlotHint = 1;
  for (uint32_t tries = 0; tries < 65535; ++tries) {
    uint16_t const candidate = state.mNextSlotHint;
    state.mNextSlotHint = candidate == 65535 ? 1 : static_cast<uint16_t>(candidate + 1);
    if (candidate != 0 && !state.mUsed.test(candidate)) return candidate;
  }
  throw xIndexError(ERR_INDEX_FTS_EMB_STORE_EXHAUSTED_SPACE);
}

void FtsEmbeddedStore::ReleaseIndex(uint16_t slot) {
  if (slot == 0 || !mState->mUsed.test(slot)) return;
  mState->mUsed.reset(slot);
  mState->mFreeSlots.push_back(slot);
}

bool FtsEmbeddedStore::IsIndexUsed(uint16_t slot) const {
  return slot == 0 || mState->mUsed.test(slot);
}

uint16_t FtsEmbeddedStore::FindOrCreateFileIndex(std::string_view name) {
  std::string storageName = MakeStorageName(name);
  if (auto const found = mState->mNames.find(storageName); found != mState->mNames.end())
    return found->second;
  uint16_t const slot = AllocateIndex();
  mState->mNames.emplace(std::move(storageName), slot);
  mState->mUsed.set(slot);
  mState->mDirty = true;
  SaveIfDue();
  return slot;
}

// ---- files and iterators

smart_ptr<I_File> FtsEmbeddedStore::MakeFile(uint16_t slot) const {
  if (auto const found = mState->mIterators.find(slot); found != mState->mIterators.end() && found->second)
    return found->second->get_File();
  return MakeFtsEmbeddedFile(mStorage.get(), slot);
}

smart_ptr<I_FileIterator> FtsEmbeddedStore::EnsureIterator(uint16_t slot) {
  if (auto const found = mState->mIterators.find(slot); found != mState->mIterators.end() && found->second)
    return found->second;
  smart_ptr<I_File> file = MakeFile(slot);
  if (!file) throw xIndexError(ERR_INDEX_FTS_EMB_FILE_CANNOT_BE_CREATED);
  if (file->get_Exists())
    file->Open();
  else
    file->Create();
  smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(1, file);
  if (!iterator) {
    CloseFtsEmbeddedFileNoThrow(file.get());
    throw xIndexError(ERR_INDEX_FTS_EMB_FILE_CANNOT_BE_CREATED);
  }
  mState->mIterators[slot] = iterator;
  mState->mBorrowed.erase(slot);
  return iterator;
}

void FtsEmbeddedStore::CloseAndEvictFile(uint16_t slot) {
  auto const found = mState->mIterators.find(slot);
  if (found == mState->mIterators.end()) return;
  smart_ptr<I_File> file = found->second ? found->second->get_File() : nullptr;
  bool const borrowed = mState->mBorrowed.erase(slot) != 0;
  mState->mIterators.erase(found);
  if (!borrowed) CloseFtsEmbeddedFileNoThrow(file.get());
}

void FtsEmbeddedStore::CloseAllFiles() {
  std::vector<uint16_t> slots;
  for (auto const& entry : mState->mIterators) slots.push_back(entry.first);
  for (uint16_t slot : slots) CloseAndEvictFile(slot);
  mState->mIterators.clear();
}

void FtsEmbeddedStore::WriteSlot(uint16_t slot, std::span<uint8_t const> bytes, uint32_t shortWriteCode) {
  smart_ptr<I_FileIterator> iterator = EnsureIterator(slot);
  smart_ptr<I_File> file = iterator->get_File();
  size_t written = 0;
  if (!bytes.empty()) {
    iterator->MoveToStart();
    while (written < bytes.size()) {
      uint32_t const part = static_cast<uint32_t>(std::min<size_t>(bytes.size() - written, 1u << 30));
      uint32_t const done = iterator->Write(bytes.data() + written, part);
      written += done;
      if (done != part) break;
    }
    if (written != bytes.size()) throw xIndexError(shortWriteCode);
  }
  // What lay past the new end goes, from the cache first.
  iterator->OnTruncate(bytes.size());
  file->put_Length(bytes.size(), true);
}

void FtsEmbeddedStore::WriteFileData(uint16_t slot, std::span<uint8_t const> bytes) {
  WriteSlot(slot, bytes, ERR_INDEX_FTS_EMB_FILE_WRITE_ERROR);
}

// ---- reading and writing

uint64_t FtsEmbeddedStore::Length(std::string_view name) {
  smart_ptr<I_FileIterator> iterator = EnsureIterator(RequireFileIndex(name));
  return iterator->get_File()->get_Length();
}

std::vector<uint8_t> FtsEmbeddedStore::Read(std::string_view name) {
  smart_ptr<I_FileIterator> iterator = EnsureIterator(RequireFileIndex(name));
  uint64_t const length = iterator->get_File()->get_Length();
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (bytes.empty()) return bytes;
  iterator->MoveToStart();
  size_t done = 0;
  while (done < bytes.size()) {
    uint32_t const part = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
    uint32_t const got = iterator->Read(bytes.data() + done, part);
    done += got;
    if (got != part) break;
  }
  if (done != bytes.size()) throw xIndexError(ERR_INDEX_FTS_EMB_FILE_READ_ERROR);
  return bytes;
}

void FtsEmbeddedStore::Write(std::string_view name, std::span<uint8_t const> bytes) {
  WriteFileData(FindOrCreateFileIndex(name), bytes);
}

void FtsEmbeddedStore::CreateFile(std::string_view name, bool* created) {
  if (created) *created = false;
  uint16_t slot = 0;
  if (FindFileIndex(name, slot)) {
    EnsureIterator(slot);
    return;
  }
  FtsManifestState& state = *mState;
  bool const wasDirty = state.mDirty;
  if (state.mNames.empty()) state.mNames.reserve(16);
  slot = AllocateIndex();
  std::string const storageName = MakeStorageName(name);
  state.mNames.emplace(storageName, slot);
  try {
    state.mUsed.set(slot);
    state.mDirty = true;
    SaveIfDue();
    smart_ptr<I_FileIterator> iterator = EnsureIterator(slot);
    if (!iterator->get_File()) throw xIndexError(ERR_INDEX_FTS_EMB_FILE_CANNOT_BE_CREATED);
  } catch (...) {
    state.mNames.erase(storageName);
    ReleaseIndex(slot);
    state.mDirty = wasDirty;
    throw;
  }
  if (created) *created = true;
}

// ---- removing and renaming

void FtsEmbeddedStore::ForgetEntry(std::string const& storageName, uint16_t slot) {
  ReleaseIndex(slot);
  mState->mNames.erase(storageName);
  mState->mDirty = true;
}

void FtsEmbeddedStore::ResetEmptyState() {
  mState->mUsed.reset();
  mState->mFreeSlots.clear();
  mState->mNextSlotHint = 1;
  RemoveManifestFile();
  mState->mDirty = false;
}

void FtsEmbeddedStore::RemoveManifestFile() {
  CloseAndEvictFile(kManifestSlot);
  if (smart_ptr<I_File> file = MakeFile(kManifestSlot); file && file->get_Exists()) file->ThrowOut();
}

bool FtsEmbeddedStore::Remove(std::string_view name) {
  std::string const storageName = MakeStorageName(name);
  auto const found = mState->mNames.find(storageName);
  if (found == mState->mNames.end()) return false;
  uint16_t const slot = found->second;
  CloseAndEvictFile(slot);
  // The file goes before its entry: a failed delete leaves the map as it was.
  if (smart_ptr<I_File> file = MakeFile(slot); file && file->get_Exists()) file->ThrowOut();
  ForgetEntry(storageName, slot);
  if (mState->mNames.empty()) {
    ResetEmptyState();
    mState->mTime = SecondsNow();
  } else {
    SaveIfDue();
  }
  return true;
}

bool FtsEmbeddedStore::Rename(std::string_view from, std::string_view to) {
  std::string const source = MakeStorageName(from);
  std::string const target = MakeStorageName(to);
  if (source == target) return Exists(from);
  auto const found = mState->mNames.find(source);
  if (found == mState->mNames.end()) return false;
  uint16_t const slot = found->second;
  bool replaced = false;
  uint16_t targetSlot = 0;
  if (auto const existing = mState->mNames.find(target); existing != mState->mNames.end()) {
    targetSlot = existing->second;
    CloseAndEvictFile(targetSlot);
    if (smart_ptr<I_File> file = MakeFile(targetSlot); file && file->get_Exists()) file->ThrowOut();
    mState->mNames.erase(existing);
    replaced = true;
  }
  mState->mNames.erase(source);
  mState->mNames.emplace(target, slot);
  mState->mDirty = true;
  if (replaced) ReleaseIndex(targetSlot);
  SaveIfDue();
  return true;
}

bool FtsEmbeddedStore::ThrowOutFiles(std::vector<std::pair<std::string, uint16_t>> const& files) {
  for (auto const& file : files) CloseAndEvictFile(file.second);
  bool all = true;
  for (auto const& [storageName, slot] : files) {
    try {
      if (smart_ptr<I_File> file = MakeFile(slot); file && file->get_Exists()) file->ThrowOut();
    } catch (xOSFileError const&) {
      // A write the disk refused may have stopped the throw-out half way,
      // its segments partly freed: the caller hears it.
      throw;
    } catch (std::exception const&) {
      // This file stays with its entry; the others still go.
      all = false;
      continue;
    }
    if (IsIndexUsed(slot)) ReleaseIndex(slot);
    mState->mNames.erase(storageName);
    mState->mDirty = true;
  }
  return all;
}

void FtsEmbeddedStore::RemoveManifestEntries(std::vector<std::string> const& storageNames) {
  for (std::string const& storageName : storageNames)
    if (auto const found = mState->mNames.find(storageName); found != mState->mNames.end())
      ForgetEntry(storageName, found->second);
}

void FtsEmbeddedStore::SaveClearManifest() {
  if (mState->mNames.empty())
    ResetEmptyState();
  else
    SaveIfDue();
}

bool FtsEmbeddedStore::Clear() {
  bool const all = ThrowOutFiles(NamespaceFiles());
  SaveClearManifest();
  return all;
}

bool FtsEmbeddedStore::Sync(std::vector<std::string> const& names) {
  for (std::string const& name : names) {
    uint16_t slot = 0;
    if (!FindFileIndex(name, slot)) return false;
    smart_ptr<I_FileIterator> iterator = EnsureIterator(slot);
    iterator->Flush();
    iterator->get_File()->Flush();
  }
  mState->mTime = SecondsNow();
  SaveIfDue();
  return true;
}

bool FtsEmbeddedStore::Visit(std::function<bool(std::string const& name)> const& callback) {
  // A copy: the callback may change the store.
  std::vector<std::string> names;
  for (auto const& file : NamespaceFiles()) names.push_back(MakePublicName(file.first));
  for (std::string const& name : names)
    if (!callback(name)) return false;
  return true;
}

// ---- the forms that answer false for any failure

bool FtsEmbeddedStore::ClearNoThrow() {
  try {
    return Clear();
  } catch (...) {  // the contract of the NoThrow forms: a failure is false
    return false;
  }
}

bool FtsEmbeddedStore::RemoveNoThrow(std::string_view name) {
  try {
    return Remove(name);
  } catch (...) {  // the contract of the NoThrow forms: a failure is false
    return false;
  }
}

bool FtsEmbeddedStore::RenameNoThrow(std::string_view from, std::string_view to) {
  try {
    return Rename(from, to);
  } catch (...) {  // the contract of the NoThrow forms: a failure is false
    return false;
  }
}

bool FtsEmbeddedStore::SyncNoThrow(std::vector<std::string> const& names) {
  try {
    return Sync(names);
  } catch (...) {  // the contract of the NoThrow forms: a failure is false
    return false;
  }
}

// ---- batches and saving

void FtsEmbeddedStore::SaveIfDue() {
  if (mState->mDirty && mState->mBatchDepth == 0) SaveManifest();
}

bool FtsEmbeddedStore::FinishManifestBatchNoThrow() {
  if (mState->mBatchDepth > 0) --mState->mBatchDepth;
  if (mState->mBatchDepth > 0 || !mState->mDirty) return true;
  return SaveManifestNoThrow();
}

void FtsEmbeddedStore::CancelManifestBatch() {
  if (mState->mBatchDepth > 0) --mState->mBatchDepth;
}

bool FtsEmbeddedStore::FlushManifestStateNoThrow() {
  if (!mState->mDirty) return true;
  if (mState->mBatchDepth > 0) return false;
  return SaveManifestNoThrow();
}

void FtsEmbeddedStore::SaveManifest() {
  std::vector<uint8_t> const bytes = MakeManifestData();
  WriteSlot(kManifestSlot, bytes, ERR_INDEX_FTS_EMB_MANIFEST_WRITE_ERROR);
  mState->mTime = SecondsNow();
  mState->mDirty = false;
}

void FtsEmbeddedStore::SaveManifestIfDirty() {
  SaveIfDue();
}

bool FtsEmbeddedStore::SaveManifestNoThrow() {
  try {
    SaveManifest();
    return true;
  } catch (...) {  // the contract of the NoThrow forms: a failure is false
    return false;
  }
}

bool FtsEmbeddedStore::SaveManifestIfDirtyNoThrow() {
  if (!mState->mDirty || mState->mBatchDepth > 0) return true;
  return SaveManifestNoThrow();
}

}  // namespace tqr
