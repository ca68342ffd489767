// The part every index kind shares: a page file of 4096-byte pages with the
// index header, the counters, the search for a key's page, insertion with
// splits, removal with merges, the set-returning searches and diagnosis.
//
// File layout (every word in the file's byte order, see page_file.h):
//   offset 0   u32  page size (4096)
//   offset 4   u32  inventory page count
//   offset 8   u32  SpecialPageCount: leading logical pages that are not data
//                   pages (1: the catalog page, which these kinds leave empty)
//   offset 12  u32  RecordCount: (value, record id) pairs counted, NULLs too
//   offset 16  u32  DistinctValueCount: distinct values stored in the pages
//   offset 20  u64  KeyRules: what made the stored keys beyond the value
//                   type; 0 for keys that are the values (every kind but a
//                   string index by words with ignore options, one whose
//                   keys are in its field's storage encoding, or one whose
//                   texts are ordered by a collation other than the
//                   system's default, and keys that are or hold real
//                   numbers), else the string index's fingerprint of its
//                   word rules, key encoding and collation (index_string.h);
//                   for real keys (FLOAT, DOUBLE, or a compound with such a
//                   part, key_collation.h), ordered with NaN above every
//                   number, the same hash also takes a u16 0xFFFC (so the
//                   other kinds write the hash of 0xFFFC alone)
//   offset 28  u32  BuildState: bit 0 set while a build is under way; the
//                   other bits are zero and kept as read
//   offset 32  zero up to 4096
// Files written before these two words had a meaning hold zeros there: keys
// that are the values, no build under way. A file of real keys written
// before their order was fixed holds the rules without 0xFFFC: its keys
// stand in that order unless it holds a NaN, which the older order put
// anywhere; it is rebuilt when it opens writable, and used as it is when
// read-only (diagnosis reports it).
// A build sets BuildState bit 0 in the header of the new file before its
// first sync, and clears it only after its pages were flushed, so a file
// whose build broke off (by an error or a crash) says so when it is opened
// again; its owner rebuilds it then (get_IsValid is false).
// then the inventory pages (index_inventory.h) and the data pages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_inventory.h"
#include "zkernel/access/indexes/index_page.h"
#include "zkernel/access/indexes/key_points.h"
#include "zkernel/base/reporting/statistics.h"
#include "zkernel/faces/schema/i_schema_storable.h"
#include "zkernel/storage/records/page_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/thread_mutex.h"

namespace tqr {

class I_SM;
class IndexIterator_Imp;
class MapSet;

struct IndexHeader {
  static constexpr uint64_t kOffset = 8;
  static constexpr uint32_t kSize = 24;

  uint32_t mSpecialPageCount = 0;
  uint32_t mRecordCount = 0;
  uint32_t mDistinctValueCount = 0;
  uint64_t mKeyRules = 0;
  uint32_t mBuildState = 0;

  // BuildState bit 0.
  static constexpr uint32_t kBuildUnderway = 1;
};

class Index_Imp : public UnknownJoined<PageFile, I_Index> {
 public:
  static constexpr uint32_t kPageSize = 4096;

  Index_Imp(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id, String const& name,
            uint32_t option);
  ~Index_Imp() override;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Storage faces (the logical file's and the index's are one).
  bool get_IsOpen() const override { return PageFile::get_IsOpen(); }
  // The file's size plus the sort-map companion's.
  uint64_t get_Size() const override;
  bool get_IsEmpty() const override;
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;

  // Page-file face.
  uint32_t get_MinPhysicalPageCount() const override { return 2; }
  uint32_t ReadHeader() override;
  uint32_t WriteHeader() override;
  void MakeNewPages() override;
  void DestroyPages() override;
  void InitOnOpen() override;
  bool Diagnose(I_OStream* stream, int32_t level) override;
  bool Diagnose_Pages(I_OStream* stream, int32_t level) override;

  // The least index face.
  bool get_IsUniqueIndex() const override { return get_IsUnique(); }
  I_Value* get_PageValue() const override { return mKeyValue.get(); }
  uint32_t get_CreationOption() const override { return mOption; }
  String const& get_IndexFileName() const override { return mName; }
  void AttachFieldView(I_Field* field) override { mFieldView = field; }
  void ReleaseFieldView(I_Field*) override { mFieldView = nullptr; }
  using PageFile::get_LogicalFile;
  I_LogicalFile* get_LogicalFile() const override { return const_cast<Index_Imp*>(this); }
  void InsertKey(I_Value const& value, uint32_t recID) override { Insert(&value, recID); }
  void RemoveKey(I_Value const& value, uint32_t recID) override { Remove(&value, recID); }
  // By key and record id from the last: each pair mostly lies on the page the
  // one before left loaded, which its search asks first, and leaves at the
  // end of its list.
  void RemoveKeys(std::span<RecordKey> keys) override;
  void RemoveWholeKeys(std::span<WholeKey> keys, I_Value const& like) override;
  uint32_t get_KeyCount() const override { return get_RecordCount(); }
  uint32_t get_KeyRecordCount(I_Value const& value) const override;
  smart_ptr<BitSet> FindValue(I_Value const& value, uint32_t physicalCount) override {
    return FindAsBitSet(value, physicalCount);
  }
  smart_ptr<BitSet> FindNotValue(I_Value const& value, uint32_t physicalCount) override;
  smart_ptr<BitSet> FindRange(Range const& range, uint32_t physicalCount) override {
    return FindAsBitSet(range, physicalCount);
  }
  smart_ptr<ArraySet> FindRangeAsArraySet(Range const& range, uint32_t physicalCount) override;
  bool FindRangeInKeyOrder(Range const& range, uint32_t physicalCount, bool descending,
                           smart_ptr<ArraySet>& found) override;
  smart_ptr<BitSet> FindRanges(RangeList const& ranges, uint32_t physicalCount) override {
    return FindAsBitSet(ranges, physicalCount);
  }
  smart_ptr<BitSet> FindValues(SearchValueList const& values, uint32_t physicalCount) override {
    return FindAsBitSet(values, physicalCount);
  }
  smart_ptr<BitSet> FindValuesAndRanges(SearchValueList const& values, RangeList const& ranges,
                                        uint32_t physicalCount) override {
    return FindAsBitSet(values, ranges, physicalCount);
  }
  smart_ptr<BitSet> FindLike(String const& pattern, char16_t escape, bool caseInsensitive,
                             uint32_t physicalCount) override;
  smart_ptr<BitSet> FindRegEx(String const& pattern, uint32_t physicalCount) override;
  smart_ptr<BitSet> FindStartsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindEndsWith(String const&, uint32_t) override { return nullptr; }
  smart_ptr<BitSet> FindContains(String const&, uint32_t) override { return nullptr; }
  bool ValueExists(I_Value const& value, uint32_t* count) override;
  uint32_t get_WordCount(String const&) const override { return 0; }

  // The index proper.
  int32_t get_ID() const { return mID; }
  I_Value* get_Value() const { return mKeyValue.get(); }
  I_Field* get_Field() const { return mField; }
  String const& get_Name() const { return mName; }
  void put_Name(String const& name) { mName = name; }
  uint32_t get_SpecialPageCount();
  uint32_t get_DataPageCount();
  uint32_t get_DistinctValueCount();
  uint32_t get_RecordCount() const;
  virtual bool get_IsUnique() const { return false; }
  virtual bool get_HasUniqueKeys() const { return get_IsUnique(); }
  // Whether a walk meets the keys in their order and each key's records by
  // ascending record id; the kinds that do say so.
  virtual bool get_ListsInKeyOrder() const { return false; }
  bool get_IsMarked() const { return mMarked; }
  void put_IsMarked(bool marked) { mMarked = marked; }
  [[noreturn]] void put_IsReadOnly(bool readOnly) override;
  Index_Statistics& get_Statistics() { return mStatistics; }
  I_KeyPoints* get_KeyPoints() const { return mKeyPoints.get(); }
  Index_Page_Inventory* get_IndexInventory() const { return mInventory; }
  Index_Page_imp* get_KindPage() const { return mKindPage.get(); }
  bool get_IsPageValid() const { return mPageValid; }
  void put_IsPageValid(bool valid) { mPageValid = valid; }
  uint32_t get_KeySize() const { return mKeySize; }

  // False from the start of a bulk build until it completes: an index whose
  // build broke off misses records, so its searches refuse it
  // (ERR_INDEX_BUILD) until a build completes or Create empties it.
  // The mark is kept in the file too (BuildState) whenever the file is open
  // and writable, so that it outlives the process; an open file whose header
  // is not read yet is read to answer (a header that cannot be read, or
  // that is refused, answers false, so that the owner rebuilds the file;
  // a use that reads it reports the damage).
  bool get_IsValid() const;
  void put_IsValid(bool valid);
  // Create for a build: the new file carries the build mark from its first
  // sync on, and the index is invalid until put_IsValid(true).
  void CreateForBuild();
  // The header's KeyRules word as read or to be written.
  uint64_t get_KeyRules() const { return mHeader.mKeyRules; }
  // Moves on with every change of the keys or the counters (insert, remove,
  // create, open, bulk build, validity); stamps are never repeated in a
  // process, not even by another index, so a stamp names one state.
  uint64_t get_ChangeStamp() const { return mChangeStamp; }

  // The sort map kept as companion: told of every inserted value, created,
  // flushed and closed with the index. Null when none.
  smart_ptr<I_SM> get_SortMap() const;
  void put_SortMap(smart_ptr<I_SM> map);
  // Opens the companion when its storage exists, else forgets it.
  void OpenSortMap(I_Field* field);
  // Closes, throws out and forgets a companion whose storage exists.
  void DropSortMap(I_Field* field);
  // The object that keeps the index's definition in the schema; the index
  // owns it. None until one is given.
  void put_SchemaStorable(std::unique_ptr<I_SchemaStorable> storable) {
    mSchemaStorable = std::move(storable);
  }
  I_SchemaStorable* get_SchemaStorable() const { return mSchemaStorable.get(); }
  // The key value in the encoding of the index's converter; none for kinds
  // that compare keys as they are.
  virtual smart_ptr<I_Value> MakeConvertedKeyValue() const { return nullptr; }
  // Whether the keys are the indexed values themselves, in their order. Only
  // such an index may order records or take its keys from a sorted map; a
  // hash index keeps hashes and a by-words index words.
  virtual bool get_KeysAreValues() const { return true; }

  void Lock();
  void Unlock();

  // Runs one change of the pages and passes its result on. A failure that
  // is not the index's own verdict on the change (a file, cache or journal
  // error) can strike between two writes of it: when the pages had begun to
  // change (BeginPageChange), the index holds part of the change and is
  // marked invalid, so that it is rebuilt before it answers again. The
  // failure itself goes on to the caller.
  template <class Change>
  decltype(auto) ChangePages(Change&& change) {
    uint64_t const before = mPageChanges;
    try {
      return change();
    } catch (xIndexError const&) {
      throw;
    } catch (...) {
      if (mPageChanges != before) MarkHalfChanged();
      throw;
    }
  }
  // Where a change starts to touch the pages, past the checks that refuse
  // it untouched.
  void BeginPageChange() { ++mPageChanges; }

  // RecID 0 is refused; a missing or NULL value is only counted.
  void Insert(I_Value const* value, uint32_t recID);
  void Remove(I_Value const* value, uint32_t recID);
  // Remove of the first of `recIDs` (of the key, descending), taking with it
  // those after it that its page holds beside it; answers how many went.
  uint32_t RemoveOfKey(I_Value const& value, std::span<uint32_t const> recIDs);
  bool InsertPair(I_Value const* value, uint32_t recID);
  // `lower`: see SearchContext::mLowerOfKey; how many of them went into
  // `lowerRemoved`.
  bool RemovePair(I_Value const* value, uint32_t recID, std::span<uint32_t const> lower = {},
                  uint32_t* lowerRemoved = nullptr);
  // Whether RemoveKeys may hand a key's record ids to its pages together:
  // the kind removes pairs through Remove and its pages take out the lower
  // ones of a key (RemoveLowerOfKey).
  virtual bool get_RemovesRunsOfKey() const { return false; }
  // The removal of `count` keys in order where the kind removes runs of a
  // key: keyAt(n) is the n-th key, recIDAt(n) its record id, sameKey(a, b)
  // whether two hold the same key.
  template <class SameKey, class KeyAt, class RecIDAt>
  void RemoveRunsOfKey(size_t count, SameKey const& sameKey, KeyAt const& keyAt, RecIDAt const& recIDAt);
  // Where the last search by one key found it: its entry on a data page.
  // When the search gave its record ids (FindInto), the next removal of one
  // of those pairs starts there instead of descending again; the page is
  // asked whether it still holds the pair.
  void NoteFoundEntry(uint32_t logical, uint32_t position) { mFound = {logical, position, 0, 0}; }
  void AddToRecordCount(int32_t delta);
  void AddToDistinctValueCount(int32_t delta);
  // Each id n of the set, as an unsigned 32-bit key, for the record.
  void InsertValues(I_Set const* set, uint32_t recID);
  // The value for each record of the set.
  virtual void InsertRecords(I_Value const* value, I_Set const* set);
  // Fills an index without data pages from a map set sorted by key (and by
  // record id within a key), one run of equal keys per value, through the
  // kind's appending iterator. Signed types come back from their biased
  // keys. A unique index refuses a map with a repeated key before anything
  // is written; an index that holds data refuses any map (ERR_INDEX_BUILD).
  virtual void BuildFromSortedMap(MapSet& map);
  // A bulk build's values in the order a sort of them gave: item n's record
  // id, whether it is NULL, and its value put where the source keeps it
  // (valid until the next item is asked for).
  class SortedValues {
   public:
    virtual ~SortedValues() = default;
    virtual size_t get_Count() const = 0;
    virtual uint32_t RecIDAt(size_t n) const = 0;
    virtual bool IsNullAt(size_t n) const = 0;
    virtual I_Value const& ValueAt(size_t n) = 0;
    // How item n's key ranks against item n - 1's (n at least 1), as the
    // index's comparison of their images ranks them, where the source knows
    // it without making the values: negative, 0 or positive; kOrderUnknown
    // where it does not.
    static constexpr int kOrderUnknown = 2;
    virtual int KeyOrderAt(size_t n) {
      (void)n;
      return kOrderUnknown;
    }
    // Item n's key image as the pages of the index store it (its value's
    // own image, in the index's byte order), where the source holds it so,
    // unchanged while the source lives; empty where only the value gives it.
    virtual std::span<uint8_t const> KeyImageAt(size_t n) {
      (void)n;
      return {};
    }
  };

  // Fills an index without data pages from sorted values, as
  // BuildFromSortedMap fills it from a map: each run of items whose keys the
  // index holds equal becomes one entry, its record ids ascending, and every
  // item is counted. Answers false with nothing written when that does not
  // give what inserting them one by one gives, which the caller does then:
  // the kind does not append so, the index holds data or has a sort map to
  // tell, an item is NULL or has record id 0, a key ranks below the one
  // before it (a sort by the values need not be the keys' order: a key may
  // cut a long text, or hold it in another encoding), a key is too long for
  // a page, or a unique index meets a key twice.
  bool AppendSortedValues(SortedValues& items);
  // None for 0; the n-th field of a compound index while n is within its
  // list, else the one field for any other n.
  I_Field* get_Field(uint32_t n) const {
    if (n == 0) return nullptr;
    if (!mFields.empty()) return n <= mFields.size() ? mFields[n - 1] : nullptr;
    return mField;
  }
  uint32_t get_FieldCount() const {
    return !mFields.empty() ? static_cast<uint32_t>(mFields.size()) : (mField ? 1 : 0);
  }
  bool HasField(I_Field const* field) const;
  // The fields of a compound index, in key order; the factories give them.
  void put_CompoundFields(std::vector<I_Field*> fields) { mFields = std::move(fields); }
  // Loads every data page in turn; the page kinds here merge nothing more.
  void Compact();
  // Prints every data page through the kind's page object.
  void Dump(I_OStream* stream);

  // Null when nothing is found (never an empty set).
  smart_ptr<BitSet> FindAsBitSet(I_Value const& value, uint32_t maxRecID);
  smart_ptr<BitSet> FindAsBitSet(Range const& range, uint32_t maxRecID);
  smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, uint32_t maxRecID);
  smart_ptr<BitSet> FindAsBitSet(SearchValueList const& values, uint32_t maxRecID);
  smart_ptr<BitSet> FindAsBitSet(SearchValueList const& values, RangeList const& ranges, uint32_t maxRecID);
  // In key order; a limit of 0xFFFFFFFF means every record.
  smart_ptr<ArraySet> FindAsArraySet(Range const& range, uint32_t limit);
  smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, uint32_t limit);
  // The ids of a key up to `maxRecID`, ascending, into `ids`, which is
  // emptied first and keeps its room: a caller that searches key after key
  // reuses one set. Answers their count. At most `limit` ids are taken.
  uint32_t FindInto(I_Value const& value, ArraySet& ids, uint32_t maxRecID, uint32_t limit = 0xFFFFFFFFu);
  virtual uint32_t FindFirstRecID(I_Value const& value);
  smart_ptr<ArraySet> FindFirstN(uint32_t count, bool fromEnd);

  virtual smart_ptr<IndexIterator_Imp> get_IndexIterator() = 0;

  // Loads into the kind's page object the data page that holds the key or
  // should receive it; nothing is loaded when there is no data page.
  virtual void Locate(SearchContext& context, bool addKeyPoints);
  virtual void QuickLocate(SearchContext& context, bool addKeyPoints);
  virtual void NarrowByCurrentPage(SearchContext& context);
  virtual void NarrowByKeyPoints(SearchContext& context);
  virtual void SearchPages(SearchContext& context, bool addKeyPoints);
  // Inserts logical page n mapped to a new physical page and loads it zeroed.
  virtual void AppendFirstPage(SearchContext& context, uint32_t logical);
  bool IsDataPage(uint32_t logical);
  bool IsSpecialPage(uint32_t logical);
  // Loads a logical page into the kind's page object or throws the
  // corrupted-index error.
  void LoadPageOrThrow(uint32_t logical, bool addKeyPoints);
  void RangeToBounds(Range const& range, RangeBounds& bounds);

  // The value in the key's own type (a converted copy kept in `holder` when
  // the types differ), as the page comparisons need it.
  I_Value const* AsKey(I_Value const& value, smart_ptr<I_Value>& holder) const;
  [[noreturn]] void ThrowIndexError(uint32_t code) const;
  // Reads the header on first use.
  void EnsureRead();

 protected:
  virtual smart_ptr<Index_Page_imp> MakeIndexPage() = 0;
  virtual void InitNewFile();
  void SetSpecialPageCount(uint32_t count) {
    mHeader.mSpecialPageCount = count;
    mHeaderChanged = true;
  }
  // The special pages a file of this kind has.
  virtual uint32_t get_ExpectedSpecialPageCount() const { return 1; }
  // What this object would write as KeyRules: a file whose word differs
  // holds keys cut by other rules and needs a rebuild.
  virtual uint64_t get_ExpectedKeyRules() const;
  // The rules the same index wrote before real keys had their order: equal
  // to get_ExpectedKeyRules for keys without a real number.
  virtual uint64_t get_KeyRulesBeforeRealOrder() const { return 0; }
  // A new file is about to be laid out: the kind settles how its keys are
  // made before the header takes get_ExpectedKeyRules.
  virtual void BeginNewFile() {}
  // Whether AppendSortedValues may fill the kind: its iterator appends keys
  // in order, each key the value's own with its list ascending.
  virtual bool get_AppendsSortedValues() const { return false; }
  // Appends the runs of equal keys, in order, as data pages after the last
  // one, pages as the kind's iterator appends them, each page made whole in
  // memory and written once (AppendDataPage): run k holds the items from the
  // end of run k - 1 (0 for the first) to runEnds[k], its key the image of
  // its first item (KeyImageAt, which each gives), its record ids those of
  // `recIDs` there, ascending. False, nothing written, where the kind
  // appends only through its iterator.
  virtual bool AppendImageRuns(SortedValues& items, std::vector<size_t> const& runEnds,
                               uint32_t const* recIDs) {
    (void)items;
    (void)runEnds;
    (void)recIDs;
    return false;
  }
  // A new last data page holding `bytes`, with those inventory flags.
  void AppendDataPage(char const* bytes, uint32_t flags);
  // The key's image as the pages store it, in the file's byte order, into
  // `image`; false when a page could not hold it.
  virtual bool MakeKeyImage(I_Value const& key, std::vector<char>& image) const;

 private:
  bool FindRangeInto(Range const& range, RecIDSink& sink);
  bool FindValueInto(I_Value const& value, RecIDSink& sink);
  template <class Test>
  smart_ptr<BitSet> ScanValues(uint32_t maxRecID, Test test);
  // The checks of Diagnose, inside its report section.
  bool DiagnoseFile(I_OStream* stream, int32_t level);
  // The loaded data page n keeps the order of the keys after the page
  // before, whose last key image is `before`.
  bool FollowsPageBefore(I_OStream* stream, int32_t level, uint32_t n, std::vector<char> const& before);
  // Refuses a search of an index whose build has not completed.
  void CheckValid() const;
  void CreateFile(bool forBuild);
  // Writes the validity mark into the header of an open, writable file and
  // syncs it.
  void StoreValidity();
  // The validity a freshly read header gives.
  void TakeValidityFromHeader();
  void Touch();
  // Marks the index invalid after a change that failed half-way.
  void MarkHalfChanged();
  // Stands the context at the pair the last search found, which it forgets;
  // false when that is not the context's pair or the page holds it no more.
  bool PlaceAtFoundEntry(SearchContext& context);

  // The first and last record ids are those the search gave, none (0)
  // when it gave them elsewhere.
  struct FoundEntry {
    uint32_t logical = 0;
    uint32_t position = 0;
    uint32_t firstRecID = 0;
    uint32_t lastRecID = 0;
  };

  int32_t mID;
  String mName;
  I_Field* mField;
  std::vector<I_Field*> mFields;
  I_Field* mFieldView = nullptr;
  uint32_t mOption;
  bool mMarked = false;
  smart_ptr<I_Value> mKeyValue;
  // mKeyValue's type and whether it is a real number, asked by every search.
  uint32_t mKeyType = 0;
  bool mKeyIsReal = false;
  uint32_t mKeySize;
  Thread_Mutex_Win mSection;
  int32_t mSectionDepth = 0;
  Index_Statistics mStatistics;
  smart_ptr<I_KeyPoints> mKeyPoints;
  IndexHeader mHeader;
  Index_Page_Inventory* mInventory = nullptr;
  smart_ptr<Index_Page_Catalog> mCatalogPage;
  smart_ptr<Index_Page_imp> mKindPage;
  FoundEntry mFound;
  bool mPageValid = true;
  bool mValid = true;
  // Counts the changes that began to touch the pages.
  uint64_t mPageChanges = 0;
  // While RemoveKeys runs: a removal's search asks the loaded page first.
  bool mRemovingInOrder = false;
  uint64_t mChangeStamp;
  smart_ptr<I_SM> mSortMap;
  std::unique_ptr<I_SchemaStorable> mSchemaStorable;

  // Removal at the database's teardown.
 public:
  // Set where the index is made for one life of its database only: the
  // database's destruction takes a flagged index off its index list.
  bool get_RemoveOnClose() const { return mRemoveOnClose != 0; }
  void put_RemoveOnClose(bool remove) { mRemoveOnClose = remove ? 1 : 0; }

 private:
  uint8_t mRemoveOnClose = 0;
};

// Types whose bulk-build keys are the numbers themselves; the others' keys
// carry a flipped sign bit (Index_Imp::BuildFromSortedMap).
bool BulkKeysAreUnsigned(uint32_t type);

}  // namespace tqr
