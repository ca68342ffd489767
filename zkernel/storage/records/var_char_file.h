// One variable-length value per record id, packed into the 4096-byte pages
// of a page file; each page holds a run of consecutive record ids and a
// small ref file lists the first record id of every logical page.
//
// Page image (P = 4096; counts and offsets are u16 in the volume's byte
// order, value bytes are never swapped):
//   0 ..           value bytes of the items, packed in item order
//   P - 2   2      item count c
//   P - 4 - 2j     offset entry e[j], j = 0..c: e[0] the start of item 0,
//                  e[j + 1] the end of item j
// Item j holds record first + j; free space is P - 4 - 2c - e[c]; a page
// holds at most 2046 items. Ref file: u32 at 4 * (k - 1) is the first record
// id of logical page k, in the volume's byte order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zkernel/storage/cache/file_aspect_cached.h"
#include "zkernel/storage/records/page_file.h"

namespace tqr {

// What a VarChar file asks of its table: whether a record exists, and how
// many records the table holds physically.
struct VarCharTableView {
  std::function<bool(uint32_t)> mRecordExists;
  uint32_t mPhysicalRecordCount = 0;
};

class VarCharFile;

class VarCharPage_2 final : public Page {
 public:
  explicit VarCharPage_2(VarCharFile* owner);

  void OnLock() override;
  void OnUnlock() override;

  uint16_t get_ItemCount() const;
  void put_ItemCount(uint16_t count);
  uint32_t get_MaxItemCount() const { return (mOwner->get_PageSize() - 4) / 2; }
  uint32_t get_FirstRecID() const { return mFirstRecID; }
  void put_FirstRecID(uint32_t first) { mFirstRecID = first; }
  uint32_t get_LastRecID() const { return mFirstRecID + get_ItemCount() - 1; }
  uint32_t AppendEmpty(uint32_t count);
  void AppendItem(char const* bytes, uint32_t length);
  bool HasRoomFor(uint32_t length) const;
  uint32_t ReadItem(uint32_t recID, char* buffer, uint32_t length);
  bool CanReplace(uint32_t recID, uint32_t length);
  bool Contains(uint32_t recID) const;
  void ReplaceItem(uint32_t recID, char const* bytes, uint32_t length);
  // Whether the count and offsets describe a possible page.
  bool get_IsSound() const { return mSound; }
  // How many times the page was locked from unlocked: a page held since a
  // count was taken is the one held then.
  uint64_t get_Locks() const { return mLocks; }
  uint16_t Entry(uint32_t j) const;
  void put_Entry(uint32_t j, uint16_t value);
  int64_t FreeSpace() const;
  void CheckLayout();
  bool ClearDeletedValues(VarCharTableView const& table, uint32_t maxLength);
  bool Diagnose_Records(I_OStream* stream, int32_t level, VarCharTableView const* table, uint32_t maxLength);

 private:
  void SwapEntries();
  void CheckSound() const;
  // A page of the processor's order is read as it is stored.
  bool get_ReadsInPlace() const override;

  // The owner as its own class: every read of the page asks its page size
  // and byte order, which it answers without a dispatch.
  VarCharFile* mFile;
  uint32_t mFirstRecID = 0;
  uint64_t mLocks = 0;
  bool mSound = true;
};

class VarCharFile final : public PageFile {
 public:
  explicit VarCharFile(smart_ptr<I_File> file);

  void put_RefFile(smart_ptr<LogicalFile_Imp> refFile) {
    ForgetFirsts();
    mRefFile = std::move(refFile);
  }
  LogicalFile_Imp* get_RefFile() const { return mRefFile.get(); }
  void put_FieldInfo(uint16_t fieldID, std::string fieldName) {
    mFieldID = fieldID;
    mFieldName = std::move(fieldName);
  }

  void MakeNewPages() override;
  void DestroyPages() override;

  uint32_t WriteValue(uint32_t recID, char const* bytes, uint32_t length);
  // Loads and locks the page whose range covers the record.
  void LoadPageOf(uint32_t recID);
  // The record's value into the buffer; the bytes copied.
  uint32_t ReadValue(uint32_t recID, char* buffer, uint32_t length);
  // Leaves the file as a read of the record's value would, reading nothing
  // where the read would only put the held last page down for an earlier
  // one: the next record added then finds no last page held, and packs its
  // value as it would after the read.
  void ReadAside(uint32_t recID);
  // Grows or cuts the pages to `count` records; the count they held before.
  uint32_t SetRecordCount(uint32_t count);
  // The last record id the pages hold, 0 when none.
  uint32_t get_RecordCount();
  // Whether the last page, still held from the last change, ends with the
  // record: known without a load. A value written for the next record then
  // goes after it, or starts a new last page where it has no room.
  bool HeldLastEndsWith(uint32_t recID) const;
  uint32_t BinarySearch(uint32_t left, uint32_t right, uint32_t recID);
  VarCharPage_2* get_VarCharPage() const { return mVarCharPage.get(); }
  // Empties the values of records the table no longer has.
  void ClearDeletedValues(VarCharTableView const& table, uint32_t maxLength);
  using PageFile::Diagnose;
  // True when sound; texts at level High and above. `table` may be null.
  bool Diagnose(I_OStream* stream, int32_t level, VarCharTableView const* table, uint32_t maxLength);

 private:
  bool LoadPage(uint32_t logical);
  // LoadPage with the page's first id as the search just read it.
  bool LoadPage(uint32_t logical, uint32_t first);
  void AppendLogicalPage(uint32_t position, uint32_t first);
  bool CoversRecID(uint32_t recID);
  uint32_t SearchRemembered(uint32_t left, uint32_t right, uint32_t recID);
  bool RememberFirsts(uint32_t pages);
  void ForgetFirsts();
  // Whether the remembered first ids are the ref file's own still: its
  // cache's change stamp has not moved since they were read or last
  // followed a change made here.
  bool FirstsCurrent() const;
  // After this file changed the ref file and the remembered ids followed
  // the change: they are the file's own when they were before it, and
  // are forgotten otherwise.
  void FirstsFollowed(bool wereCurrent);
  bool PageHolds(uint32_t logical, uint32_t pages, uint32_t recID);
  void SplitUntilFits(uint32_t recID, uint32_t length);
  void Split(uint32_t recID, uint32_t length);
  [[noreturn]] void ThrowCorrupted(char const* function, std::string const& text);

  smart_ptr<VarCharPage_2> mVarCharPage;
  smart_ptr<LogicalFile_Imp> mRefFile;
  // The ref file's first ids as last read, to guide a search. While the
  // change stamp below stands they are trusted; otherwise the page a search
  // finds is checked against the ref file itself, so a stale copy costs a
  // reread, never a wrong page.
  std::vector<uint32_t> mFirsts;
  // The ref file's cache aspect as the first ids were read (null for a
  // file without one, whose ids are always checked), and its change stamp
  // then.
  smart_ptr<File_Aspect_Cached> mRefAspect;
  uint64_t mFirstsStamp = 0;
  // The first id of the page the last BinarySearch found, as it read it
  // from the ref file.
  uint32_t mFoundFirst = 0;
  // Set by ReadAside while the last page stays held where the read would
  // have put it down: the page's lock count then, and whether it counts.
  uint64_t mAsideLocks = 0;
  bool mAside = false;
  uint16_t mFieldID = 0;
  std::string mFieldName;
};

}  // namespace tqr
