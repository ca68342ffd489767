// Small stand-ins for a volume and its embedded files, enough for the page
// cache: a file kept in memory that answers the embedded-file face, a volume
// that records what its journal was handed and when it was synced, and a
// byte swapper that reverses every 4-byte word of a page.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zkernel/storage/cache/i_page_byte_swapper.h"
#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zkernel/storage/volumes/i_volume.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/aspects.h"

namespace tqr::test {

class FakeVolume final : public UnknownImpl<I_Volume> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Volume::kInterfaceId, FaceOffset<I_Volume>(this)}, {0, 0}};
    return kTable;
  }

  // What the journal was given: file offset → the page's bytes as on disk.
  std::map<uint64_t, std::string> journaled() const {
    std::lock_guard lock(mMutex);
    return mJournaled;
  }
  // Records handed over and not yet synced.
  bool get_JournalPending() const {
    std::lock_guard lock(mMutex);
    return !mUnsynced.empty();
  }
  // The old content of the page at that file offset waits for its sync.
  bool IsUnsynced(uint64_t offset) const {
    std::lock_guard lock(mMutex);
    return mUnsynced.count(offset) != 0;
  }
  uint32_t get_SyncCount() const { return mSyncs.load(); }
  // A new transaction: the journal takes every page's old content again.
  void ForgetJournal() {
    std::lock_guard lock(mMutex);
    mJournaled.clear();
    mUnsynced.clear();
  }
  bool mNeedSwap = false;
  uint32_t mSegmentSize = 32768;

  uint32_t get_SegmentSize() const override { return mSegmentSize; }
  bool get_NeedByteSwap() const override { return mNeedSwap; }
  void JournalDataPage(void const* data, I_File_Embedded* file, uint64_t offset) override {
    std::string page(4096, '\0');
    if (data) {
      std::memcpy(page.data(), data, page.size());
    } else if (auto* plain =
                   file ? static_cast<I_File*>(file->QueryInterface(I_File::kInterfaceId)) : nullptr) {
      // Without bytes the page is taken as the file holds it.
      plain->Read(page.data(), offset, static_cast<uint32_t>(page.size()));
    }
    std::lock_guard lock(mMutex);
    // Like the journal: only the first old content of a page counts.
    if (mJournaled.emplace(offset, page).second) mUnsynced.insert(offset);
  }
  void FlushJournal() override {
    std::lock_guard lock(mMutex);
    if (mUnsynced.empty()) return;
    mUnsynced.clear();
    ++mSyncs;
  }

  // The rest is not the cache's business.
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return 0; }
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}
  smart_ptr<I_Location> get_Location() const override { return nullptr; }
  void put_Location(smart_ptr<I_Location>) override {}
  void put_SegmentSize(uint32_t size) override { mSegmentSize = size; }
  bool get_SwappedByteOrder() const override { return mNeedSwap; }
  void put_SwappedByteOrder(bool swapped) override { mNeedSwap = swapped; }
  bool get_ZeroNewSegments() const override { return false; }
  void put_ZeroNewSegments(bool) override {}
  bool get_ZeroMovedSegments() const override { return false; }
  void put_ZeroMovedSegments(bool) override {}
  void put_HeaderCustom(I_VolumeHeaderCustom*) override {}
  uint16_t get_Index() const override { return 0; }
  void put_AllowMissingFiles(bool) override {}
  bool get_AllowMissingFiles() const override { return false; }
  void Compact() override {}
  bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { return true; }
  bool CheckIntegrity(String&, uint32_t&, uint32_t&) override { return true; }
  void WriteHeader() override {}
  smart_ptr<I_File> CreateEmbeddedFile(uint64_t) override { return nullptr; }
  void Reload() override {}
  void put_Journal(RollbackJournal*) override {}

 private:
  mutable std::mutex mMutex;
  std::map<uint64_t, std::string> mJournaled;
  std::set<uint64_t> mUnsynced;
  std::atomic<uint32_t> mSyncs{0};
};

// An embedded file kept in memory. Thread-safe, like a file read and written
// with positioned calls. Every write checks the write-ahead rule: nothing
// handed to the journal for the pages written may still wait for its sync.
class FakeEmbeddedFile final : public UnknownImpl<I_File, AspectHost_imp, I_File_Embedded> {
 public:
  explicit FakeEmbeddedFile(FakeVolume* volume = nullptr) : UnknownImpl(uint16_t{3}), mVolume(volume) {}
  ~FakeEmbeddedFile() override { ReleaseAspects(); }

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_File::kInterfaceId, FaceOffset<I_File>(this)},
        {I_AspectHost::kInterfaceId, FaceOffset<I_AspectHost>(this)},
        {I_File_Embedded::kInterfaceId, FaceOffset<I_File_Embedded>(this)},
        {0, 0}};
    return kTable;
  }

  std::string bytes() const {
    std::lock_guard lock(mMutex);
    return mBytes;
  }
  void put_Bytes(std::string bytes) {
    std::lock_guard lock(mMutex);
    mBytes = std::move(bytes);
    mLength = mBytes.size();
  }
  uint32_t get_WriteCount() const { return mWrites.load(); }
  uint32_t get_ReadCount() const { return mReads.load(); }
  // Writes made while the journal still waited for its sync.
  uint32_t get_WritesAheadOfJournal() const { return mWritesAhead.load(); }
  std::vector<std::pair<uint64_t, uint64_t>> ensured() const {
    std::lock_guard lock(mMutex);
    return mEnsured;
  }
  std::atomic<bool> mFailReads{false};
  std::atomic<bool> mFailWrites{false};
  FileRecord mRecord;

  // I_File
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override { return false; }
  void put_IsReadOnly(bool) override {}
  uint64_t get_Size() const override { return get_Length(); }
  void Create() override {}
  void Open() override {}
  void Close() override { SendMessageToAll(1, nullptr); }
  void Flush() override {}
  void ThrowOut() override {}
  smart_ptr<I_Location> get_Location() const override { return nullptr; }
  void put_Location(smart_ptr<I_Location>) override {}
  uint64_t get_Length() const override {
    std::lock_guard lock(mMutex);
    return mLength;
  }
  void put_Length(uint64_t length, bool resize) override {
    std::lock_guard lock(mMutex);
    mLength = length;
    if (resize) mBytes.resize(length);
  }
  bool get_IsEmpty() const override { return get_Length() == 0; }
  bool get_IsOpenExternally() const override { return false; }
  uint32_t Read(void* buffer, uint64_t position, uint32_t count) override {
    if (mFailReads) throw xOSFileError(ERR_OS_FILE_EOF);
    ++mReads;
    std::lock_guard lock(mMutex);
    if (position >= mBytes.size()) return 0;
    uint32_t const n = static_cast<uint32_t>(std::min<uint64_t>(count, mBytes.size() - position));
    std::memcpy(buffer, mBytes.data() + position, n);
    return n;
  }
  uint32_t Write(void const* buffer, uint64_t position, uint32_t count) override {
    if (mFailWrites) throw xOSFileError(ERR_OS_FILE_READ_ONLY);
    // Every page the write touches must have its old content synced.
    if (mVolume)
      for (uint64_t page = position - position % 4096; page < position + count; page += 4096)
        if (mVolume->IsUnsynced(page)) {
          ++mWritesAhead;
          break;
        }
    ++mWrites;
    std::lock_guard lock(mMutex);
    if (mBytes.size() < position + count) mBytes.resize(position + count);
    std::memcpy(mBytes.data() + position, buffer, count);
    mLength = std::max<uint64_t>(mLength, position + count);
    return count;
  }
  void EnsureLength(uint64_t length, bool) override {
    std::lock_guard lock(mMutex);
    mLength = std::max(mLength, length);
  }

  // I_File_Embedded
  uint32_t EnsureSegments(uint64_t offset, uint64_t count) override {
    std::lock_guard lock(mMutex);
    mEnsured.emplace_back(offset, count);
    uint32_t const size = mVolume ? mVolume->get_SegmentSize() : 32768;
    uint32_t const need = static_cast<uint32_t>((offset + count + size - 1) / size);
    uint32_t const added = need > mRecord.mSegmentCount ? need - mRecord.mSegmentCount : 0;
    mRecord.mSegmentCount += added;
    return added;
  }
  I_Volume* get_Volume() const override { return mVolume; }
  bool get_NeedByteSwap() const override { return mVolume && mVolume->get_NeedByteSwap(); }
  uint64_t get_InternalName() const override { return mRecord.get_Name(); }
  bool put_InternalName(uint64_t name) override {
    mRecord.put_Name(name);
    return true;
  }
  FileRecord& get_Record() override { return mRecord; }
  int32_t get_RecordIndex() const override { return 0; }
  void put_RecordIndex(int32_t) override {}
  RBTree_Node* get_RootNode() const override { return nullptr; }
  RBTree_Node* put_RootNode(RBTree_Node*) override { return nullptr; }
  bool get_PagesTagged() const override { return false; }
  void put_PagesTagged(bool) override {}
  void get_SearchCache(uint32_t& key, uint32_t& segment) const override { key = segment = 0; }
  void put_SearchCache(uint32_t, uint32_t) override {}
  void put_UserFlag(bool flag) override { mUserFlag = flag; }
  bool get_UserFlag() const override { return mUserFlag; }
  smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const override {
    return direction == I_Encryptor::kEncrypt ? mEncryptor : mDecryptor;
  }
  void put_Encryptor(smart_ptr<I_Encryptor> encryptor, int32_t direction) override {
    (direction == I_Encryptor::kEncrypt ? mEncryptor : mDecryptor) = std::move(encryptor);
  }
  void ApplyEncryptors() override {}

 private:
  FakeVolume* mVolume;
  mutable std::mutex mMutex;
  std::string mBytes;
  uint64_t mLength = 0;
  std::vector<std::pair<uint64_t, uint64_t>> mEnsured;
  std::atomic<uint32_t> mWrites{0};
  std::atomic<uint32_t> mReads{0};
  std::atomic<uint32_t> mWritesAhead{0};
  bool mUserFlag = false;
  smart_ptr<I_Encryptor> mEncryptor;
  smart_ptr<I_Encryptor> mDecryptor;
};

// Aspect 1 of a file whose pages are arrays of 32-bit numbers.
class WordSwapper final : public UnknownImpl<I_Aspect, I_Page_ByteSwapper> {
 public:
  explicit WordSwapper(I_AspectHost* host) : mHost(host) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {I_Aspect::kInterfaceId, FaceOffset<I_Aspect>(this)},
        {I_Page_ByteSwapper::kInterfaceId, FaceOffset<I_Page_ByteSwapper>(this)},
        {0, 0}};
    return kTable;
  }
  uint16_t get_ID() const override { return I_Page_ByteSwapper::kAspectId; }
  smart_ptr<I_AspectHost> get_Host() const override { return smart_ptr<I_AspectHost>(mHost); }
  int OnMessage(int, void*) override { return 0; }
  void SwapToNative(PageView const& view) override { Swap(view.mData); }
  void SwapFromNative(PageView const& view) override { Swap(view.mData); }

  static void Swap(char* data) {
    for (uint32_t i = 0; i < 4096; i += 4) {
      std::swap(data[i], data[i + 3]);
      std::swap(data[i + 1], data[i + 2]);
    }
  }

 private:
  I_AspectHost* mHost;
};

}  // namespace tqr::test
