// The segment map area of a volume seen as a file: byte k of this file is
// byte 4096 + k of the volume, for map count x segment size bytes (one
// segment more while the map grows; see segment_map.h for the records).
//
// With a cached aspect (the volume's map cache) node records are written into
// cache pages and reach the volume when the pages are flushed or evicted;
// without one every record goes straight to the volume. Either way a map page
// reaches the journal, and the journal the disk, before the page is
// overwritten. The map keeps its records decoded in memory, so reading them
// never goes through here once the volume is open.
//
// The file always exists and is open; as an embedded file it is empty: no
// segments, internal name 0, no cipher.
#pragma once

#include <cstdint>

#include "zkernel/storage/volumes/i_file_embedded.h"
#include "zshared/foundation/files/file.h"

namespace tqr {

class VolumeOnFile;

class SegmentMapFile final : public UnknownJoined<File, I_File_Embedded> {
 public:
  explicit SegmentMapFile(VolumeOnFile* volume);
  ~SegmentMapFile() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_File
  bool get_Exists() const override { return true; }
  bool get_IsOpen() const override { return true; }
  bool get_IsReadOnly() const override;
  // The map follows its volume; it cannot be made read-only by itself.
  void put_IsReadOnly(bool readOnly) override;
  // Writes the dirty cached pages; without a cache, syncs the volume file.
  void Flush() override;
  bool get_IsOpenExternally() const override { return false; }
  // Always the current map area, also while the map grows.
  uint64_t get_Length() const override;

  // I_File_Embedded
  uint32_t EnsureSegments(uint64_t, uint64_t) override { return 0; }
  I_Volume* get_Volume() const override;
  bool get_NeedByteSwap() const override { return mSwapped; }
  uint64_t get_InternalName() const override { return 0; }
  bool put_InternalName(uint64_t) override { return false; }
  FileRecord& get_Record() override { return mRecord; }
  int32_t get_RecordIndex() const override { return 0; }
  void put_RecordIndex(int32_t) override {}
  RBTree_Node* get_RootNode() const override { return nullptr; }
  RBTree_Node* put_RootNode(RBTree_Node*) override { return nullptr; }
  bool get_PagesTagged() const override { return false; }
  void put_PagesTagged(bool) override {}
  void get_SearchCache(uint32_t& key, uint32_t& segment) const override { key = segment = 0; }
  void put_SearchCache(uint32_t, uint32_t) override {}
  void put_UserFlag(bool) override {}
  bool get_UserFlag() const override { return false; }
  smart_ptr<I_Encryptor> get_Encryptor(int32_t) const override { return nullptr; }
  void put_Encryptor(smart_ptr<I_Encryptor>, int32_t) override {}
  void ApplyEncryptors() override {}

  // Takes the segment size and the byte order from the volume, which has
  // just been created or opened.
  void Prepare();
  bool get_IsCached() const;
  // Writes one 8-byte node record at map offset `offset`, through the cache
  // when there is one. Under the volume's segment lock exclusively.
  void WriteNodeRecord(uint64_t offset, uint8_t const* bytes);
  // Drops the cached pages unwritten: a rollback rewrote the map underneath.
  void DiscardCachedPages();
  // The volume is going away.
  void CutLoose() { mVolume = nullptr; }
  // "SegmentMapFile", both of them.
  String get_Name() const override;
  String get_Path() const override;

 protected:
  // Writes the cached pages back and drops them.
  void DoClose() override;
  void DoCreate() override { Prepare(); }
  void DoOpen() override { Prepare(); }
  void DoPutLength(uint64_t) override {}
  uint64_t DoGetLengthOfClosed() override { return get_Length(); }
  uint64_t DoGetLengthOfOpened() override { return get_Length(); }
  void DoThrowOut() override {}
  // Reads the volume's bytes, cut at the end of the map area.
  uint32_t DoRead(void* buffer, uint64_t position, uint32_t count) override;
  // Journals the pages first, then writes them into the volume, cut at the
  // end of the map area.
  uint32_t DoWrite(const void* buffer, uint64_t position, uint32_t count) override;

 private:
  // The part of [position, position + count) inside the map area, as a
  // volume offset and a count (0 when none).
  uint32_t Clip(uint64_t position, uint32_t count, uint64_t& at) const;

  VolumeOnFile* mVolume;
  uint32_t mSegmentSize = 0;
  bool mSwapped = false;
  FileRecord mRecord;
};

}  // namespace tqr
