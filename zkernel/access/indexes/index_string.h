// The string index: the non-unique page layout with entries of variable size,
// for strings, varchars, texts and variable binaries. Keys compare through
// the key value's own comparison (collation for texts); with a storage
// converter the stored keys are 8-bit text of the storage encoding
// (zshared/values/string/string_format.h), made and read by the key value. In
// by-words mode every distinct word of a text is a key of its own, cut by the
// engine's one word splitter (zkernel/text/strings/word_splitter.h). A key
// keeps only the first units of a long text: a unique index lists one record
// under a key, or several whose whole texts differ and share the key.
//
// Data page layout (4096 bytes; every number in the file's byte order; key
// images are written by the value type and never reordered):
//   bytes 0-1     u16 ValuesCount V: entries (distinct keys) on the page
//   bytes 2-3     u16 RecIDsCount R: record ids on the page (sum of counts)
//   bytes 4 ..    V entries back to back, sorted ascending by key, no two
//                 keys equal; entry = key image, then u32 count (at least 1)
//                 of the entry's record ids on this page. Key image = a length
//                 prefix and L data bytes: the prefix is one byte holding L,
//                 except for binary keys whose first byte has its high bit
//                 set: then L is a varint (big-endian 7-bit groups, high bit
//                 on every byte but the last) and the prefix is its bytes.
//   ...           zero
//   4096 - 4R ..  the record-id area, u32 each: slot s (from 0) at byte
//                 4092 - 4s; entry i's list is the slots from the sum of the
//                 counts before it on, ascending by record id.
// A key whose list does not fit one page fills a run of big pages of its own
// (inventory flags, index_inventory.h): each big page holds that one entry
// and a slice of at most (4096 - 4 - (key image + 4)) / 4 record ids.
//
// Key rules in the index header (KeyRules, index_imp.h): 0 unless the index
// is by words with an ignore length or ignore words, keeps its keys in its
// field's storage encoding, orders its texts by a collation other than the
// system's default one, or (a compound) has a real part; then the 64-bit FNV-1a hash, over little-endian
// bytes, of (by words) the u32 ignore length followed by each ignore word's
// UTF-16 units (u16 each) and a u16 0xFFFF after each word, in list order,
// then (field encoding) a u16 0xFFFE and the encoding's name in UTF-16 units
// as the localizable gives it ("UTF-8"), then (collation, key_collation.h) a
// u16 0xFFFD, the locale's name in its 8-bit characters and a zero byte, and
// the collator's eight attributes 0 to 7 as i32 each (-1 for one it cannot
// tell, every one -1 without a collator), then (a real part) a u16 0xFFFC;
// a hash of 0 is written as 1. A file
// made under other rules holds keys these rules would not make: it is rebuilt
// before use. A file of a field with an 8-bit storage encoding whose word
// leaves out the encoding was written before keys took it: its keys are the
// values' own bytes, and it is read so until it is made again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/access/indexes/index_page.h"
#include "zkernel/access/indexes/text_key_ranks.h"
#include "zkernel/text/strings/word_splitter.h"
#include "zshared/foundation/enums/value_types.h"

namespace tqr {

class ArraySet;
class I_Collator;
class I_Converter;
class I_IndexStyle;
class I_Localizable;
class I_PropertyContainer;
class Index_String_Page;
class Value_string;

// The key image of a key longer than this is refused (ERR_INDEX_ERROR): a
// page must hold the entry and a few record ids beside it.
inline constexpr uint32_t kMaxStringKeyImage = 4096 - 4 - 4 - 4 * 16;

class Index_String : public Index_Imp, public I_WordKeyedIndex {
 public:
  // Options (may be null): "bywords" (boolean), and in by-words mode
  // "ignorelength" (integer) and "ignorewords" (text). In by-words mode an
  // option the container does not give comes from the index style's
  // properties ("IgnoreLength", "IgnoreWords"), when there is a style.
  // `fieldLocale` (may be null) is the field's: when the key value's own
  // locale stores UTF-16 and the field stores its texts in an 8-bit encoding,
  // new files keep their keys in that encoding, through a converter of the
  // index's own.
  Index_String(I_Value const* value, I_Field* field, smart_ptr<I_File> file, int32_t id, String const& name,
               uint32_t option, bool unique, I_PropertyContainer const* options = nullptr,
               I_IndexStyle* style = nullptr, I_Localizable* fieldLocale = nullptr);
  ~Index_String() override;

  bool get_IsUnique() const override { return mUnique; }
  bool get_IsByWords() const override { return mSplitter != nullptr; }
  bool get_KeysAreValues() const override { return !get_IsByWords(); }
  // A record stands under each of its words, in no order of its own.
  bool get_ListsInKeyOrder() const override { return !get_IsByWords(); }
  WordSplitter const* get_WordSplitter() const override { return mSplitter.get(); }
  // Null when the keys are stored as the value type writes them.
  I_Converter* get_StorageConverter() const { return mConverter; }
  // Keys in an 8-bit encoding keep a text whole up to 255 bytes and cut a
  // longer one after 127, maybe inside a character: whether texts of `chars`
  // units may have their keys cut, and whether the value's key may be such a
  // cut's whole characters or sort against a cut otherwise than the texts do
  // (it holds as many bytes as a cut may keep, or more). False for keys of
  // UTF-16 units, whose cut the callers tell by units.
  bool EncodedKeysMayBeCut(uint32_t chars) const;
  bool EncodedKeyMayMeetCut(I_Value const& value);
  // Whether the value holds a character that the keys' 8-bit encoding has
  // no form for: its key there holds the encoding's substitute, which may
  // be another text's key (U+001A, which collations pass over, '?',
  // U+FFFD), while every text a record holds converts whole. False for keys
  // of UTF-16 units.
  bool EncodedKeyLosesCharacters(I_Value const& value);
  // A unique index's page takes another record under a present key: the
  // records under it hold other whole texts.
  bool get_AdmitsPresentKey() const { return mAdmitsPresentKey; }
  // A clone of the key value that keeps its characters in single bytes, for
  // reading and writing converted keys.
  smart_ptr<I_Value> MakeConvertedKeyValue() const override;

  // RecID 0 is refused. In by-words mode each kept word is a key; the record
  // count moves by one per call either way.
  void Insert(I_Value const* value, uint32_t recID);
  void Remove(I_Value const* value, uint32_t recID);
  void InsertKey(I_Value const& value, uint32_t recID) override { Insert(&value, recID); }
  void RemoveKey(I_Value const& value, uint32_t recID) override { Remove(&value, recID); }
  void InsertRecords(I_Value const* value, I_Set const* set) override;

  // A key keeps only the first units of a long text: the first record under
  // the value's key, other than `except`, that holds the same whole value
  // (one that cannot tell counts); 0 when none does.
  uint32_t FindWholeValueHolder(I_Value const& value, uint32_t except);

  // The records whose texts start with the prefix; under a collation, where
  // one key stands for texts of other units, every record whose key may
  // start so: the caller tests each record's own text.
  smart_ptr<BitSet> FindStartsWith(String const& prefix, uint32_t physicalCount) override;
  smart_ptr<BitSet> FindEndsWith(String const& suffix, uint32_t physicalCount) override;
  smart_ptr<BitSet> FindContains(String const& fragment, uint32_t physicalCount) override;
  uint32_t get_WordCount(String const& text) const override;
  // The text's kept words in collation order joined by single spaces.
  String GetWords(String const& text) const;

  smart_ptr<IndexIterator_Imp> get_IndexIterator() override;
  void SearchPages(SearchContext& context, bool addKeyPoints) override;
  void NarrowByCurrentPage(SearchContext& context) override;
  // The file's key rules also tell in which encoding its keys are.
  uint32_t ReadHeader() override;

 protected:
  smart_ptr<Index_Page_imp> MakeIndexPage() override;
  uint64_t get_ExpectedKeyRules() const override;
  uint64_t get_KeyRulesBeforeRealOrder() const override { return KeyRulesOf(mFieldKeys, false); }
  void BeginNewFile() override;
  bool get_AppendsSortedValues() const override { return true; }
  bool AppendImageRuns(SortedValues& items, std::vector<size_t> const& runEnds,
                       uint32_t const* recIDs) override;
  bool MakeKeyImage(I_Value const& key, std::vector<char>& image) const override;
  // A value the records' whole values are read into, as the index's value
  // gives them (null when no column can give them), and the reading of
  // record `recID`'s (false when its columns cannot give it).
  virtual smart_ptr<I_Value> NewWholeValue() const;
  virtual bool ReadWholeValue(uint32_t recID, I_Value& value);

 private:
  // The keys of a present value: its words, or the value itself.
  std::vector<smart_ptr<I_Value>> KeysOf(I_Value const& value) const;
  template <class Test>
  smart_ptr<BitSet> ScanKeys(uint32_t maxRecID, Test test);
  // The prefix search of keys compared by a collator: the records of every
  // key that may stand for a text starting with the prefix, more than those.
  smart_ptr<BitSet> FindCollatedPrefix(I_Value const& prefix, I_Collator& collator, uint32_t physicalCount);
  // Takes the field's storage encoding for the keys when it is an 8-bit one.
  void AdoptFieldEncoding(I_Localizable* fieldLocale);
  // The keys of the file are in the field's encoding, or the values' own.
  void UseFieldKeys(bool fieldKeys);
  uint64_t KeyRulesOf(bool fieldKeys, bool realOrder = true) const;
  // On a unique index a present key refuses the value only when a record
  // under it holds an equal whole value. False when the key is absent, or
  // when the records cannot tell.
  bool SharesOnlyTheKey(I_Value const& value, uint32_t recID);
  // The records under the value's key; null when there are none.
  smart_ptr<ArraySet> KeyHolders(I_Value const& value);
  // Whether the record holds the whole value, compared as its columns
  // compare it; a record that cannot tell holds it.
  bool HoldsWholeValue(uint32_t recID, I_Value const& whole, I_Value& scratch);

  bool mUnique;
  bool mAdmitsPresentKey = false;
  std::unique_ptr<WordSplitter> mSplitter;
  I_Converter* mConverter = nullptr;
  // The field's 8-bit storage encoding, when the keys may take it.
  std::unique_ptr<I_Converter> mFieldConverter;
  std::u16string mFieldEncoding;
  bool mFieldKeys = false;
  // Whether every ASCII text converts whole in the keys' encoding, found
  // for the converter named beside it.
  I_Converter const* mAsciiCheckedFor = nullptr;
  bool mKeepsAscii = false;
};

class Index_String_Page : public Index_ListPage<Index_String_Page> {
 public:
  // The most record ids a page can hold (the self-check's header bound).
  static constexpr uint32_t kMostRecIDs = (4096 - 4 - 4) / 4;
  uint32_t get_MaxRecIDs() const { return kMostRecIDs; }
  // Decides for entry n of the loaded page whether its records are taken.
  using EntryFilter = std::function<bool(uint32_t entry)>;

  // `ownKeySizes`: the layout sizes its key images itself (KeyImageSize);
  // otherwise an image is a length byte and that many bytes, unless binary.
  explicit Index_String_Page(Index_Imp* index, bool ownKeySizes = false);

  // The hooks a page of a derived layout replaces, in this order.
  // Bytes of entry n: key image and count.
  virtual uint32_t get_EntrySize(uint32_t n) const;
  // Bytes of the stored key image at `key`; damaged when it passes `end`.
  virtual uint32_t KeyImageSize(char const* key, char const* end) const;
  virtual char* CountAddress(uint32_t n) const;
  virtual bool CollectRange(RecIDSink& sink, RangeBounds const& bounds);
  virtual bool CollectRangeFiltered(RecIDSink& sink, RangeBounds const& bounds, EntryFilter const& keep);
  // Bytes the value's key image takes.
  virtual uint32_t KeyImageSizeOf(I_Value const& value) const;
  // Reads the offsets of the loaded page's entries anew (damaged: the
  // corrupted-index error).
  virtual void RebuildOffsets();
  // Compares a key with entry n; `comparedLength` other than 0 compares only
  // that many leading characters of both.
  virtual int CompareKey(I_Value const& value, uint32_t n, uint32_t comparedLength = 0) const;
  // CompareKey with the compares of one search settled through it.
  int CompareKeyIn(TextKeyRanks::Search const& search, I_Value const& value, uint32_t n,
                   uint32_t comparedLength) const;
  // Writes the value's key image at `at`; returns its bytes.
  virtual uint32_t WriteKey(I_Value const& value, char* at) const;
  // Reads entry n's key into the value.
  virtual void ReadKey(uint32_t n, I_Value& value) const;

  // The bulk build's face (Index_ListIterator): the bytes of the value's
  // entry (a key image beyond kMaxStringKeyImage: ERR_INDEX_ERROR); the
  // value's entry with no record ids after the last one; a copy of entry n;
  // the page made to hold only that entry, with no record ids.
  uint32_t NewEntrySize(I_Value const& value) const;
  // The bytes the context's key takes as an entry (the page search).
  uint32_t EntrySizeFor(SearchContext const& context) const;
  void AppendEntry(I_Value const& value, uint32_t entrySize);
  // The value's entry with its `count` record ids (at least one) after the
  // last one, as AppendEntry and then each record id would leave them; false,
  // the page untouched, where they do not all fit.
  bool AppendEntryWithRecIDs(I_Value const& value, uint32_t entrySize, uint32_t const* recIDs,
                             uint32_t count);
  std::vector<char> CopyOfEntry(uint32_t n) const;
  void PutOnlyEntry(std::vector<char> const& entry);

  uint32_t get_V() const;
  void put_VR(uint32_t values, uint32_t recIDs);
  // Entry n; a number beyond the page is ERR_INDEX_PAGE_CORRUPTED.
  char* EntryAt(uint32_t n) const;
  // The key points follow a change of the loaded page's first key.
  void TellFirstKeyChanged();
  // Bytes of the entries (the end of the last one, from byte 4).
  uint32_t get_EntriesSize() const;
  // The entry that starts at byte offset `offset` (from byte 4), -1 for the
  // end of the entries or an offset that starts none.
  int64_t EntryOfOffset(uint32_t offset) const;
  uint32_t CountAt(uint32_t n) const;
  void put_CountAt(uint32_t n, uint32_t count);
  // The counts of the entries before entry n added up (the first slot of
  // its list); n past the entries is ERR_INDEX_PAGE_CORRUPTED.
  uint64_t CountsBefore(uint32_t n) const;
  // Positions for the prefix search: the first entry whose leading
  // characters are not below the value, the last whose are not above it.
  PagePosition PrefixLeft(I_Value const& value, uint32_t comparedLength);
  PagePosition PrefixRight(I_Value const& value, uint32_t comparedLength);

  uint32_t get_FreeSpace() const override;
  uint32_t get_ValueCount() const override { return get_V(); }
  void put_ValueCount(uint32_t count) override { put_VR(count, get_R()); }
  void InsertPair(SearchContext& context) override;
  void Compare(SearchContext& context) override;
  uint32_t get_NeededSpace(SearchContext const& context) const override;
  bool FindRange(RecIDSink& sink, RangeBounds const& bounds) override { return CollectRange(sink, bounds); }
  PagePosition LeftPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  PagePosition RightPosition(I_Value const& value, bool inclusive, uint32_t lowPage) override;
  void AttachData(char* bytes, bool afterSplit) override;
  bool GetFirstKey(std::vector<char>& image) override;
  bool GetLastKey(std::vector<char>& image) override;
  bool DiagnoseSelf(I_OStream* stream, int32_t level) override;

  void InsertAt(SearchContext& context) override;
  void RemoveAt(SearchContext& context) override;
  bool FindPosition(SearchContext& context) override;
  bool IsAfterLastPage(SearchContext const& context) override;
  void MoveUpperPart(char* buffer) override;
  void AppendFrom(char const* buffer, uint32_t physical) override;

 protected:
  // Offsets (from byte 4) of the entries of a page image into `offsets`,
  // checked against its record-id area; answers the bytes of the entries.
  uint32_t ScanEntries(char const* page, std::vector<uint32_t>& offsets) const;

 private:
  // The self-check's words for String keys n and n + 1 out of order: each
  // key's image size and text.
  void PutKeysOutOfOrder(I_OStream* stream, uint32_t n) const;
  // Rebuilds the offsets when the loaded bytes are not the ones they were
  // made for.
  void EnsureOffsets() const;
  // Where entry n ends (from byte 4); the offsets are made.
  uint32_t EntryEnd(uint32_t n) const { return n + 1 < mOffsets.size() ? mOffsets[n + 1] : mEntriesSize; }
  void OpenSlot(uint32_t slot, uint32_t recID);
  // Loads data page `page` and answers its entry count; a page without
  // record ids is a damaged index.
  uint32_t LoadEntries(uint32_t page);
  // Binary search over the data pages: the first page whose last key is
  // not below (or above, `strict`) the value, in the leading characters.
  uint32_t FirstPageNotBelow(I_Value const& value, uint32_t comparedLength, bool strict);
  uint32_t LastPageNotAbove(I_Value const& value, uint32_t comparedLength, bool strict);
  PagePosition PrefixLeftOrExact(I_Value const& value, uint32_t comparedLength, bool inclusive);
  PagePosition PrefixRightOrExact(I_Value const& value, uint32_t comparedLength, bool inclusive);

  // The index's key value when its keys are 8-bit text of a storage
  // encoding (it makes and reads their images), else null.
  Value_string const* EncodedKeys() const;

  VALUE_CATEGORY mCategory;
  // Every key image is a length byte and its bytes: every load reads its
  // page's entries, and this spares each entry a call.
  bool mByteLengths;
  Index_String const* mStrings = nullptr;
  Value_string const* mText = nullptr;
  // Settles most compares of texts without the collator.
  mutable TextKeyRanks mRanks;
  mutable std::vector<uint32_t> mOffsets;
  mutable uint32_t mEntriesSize = 0;
  mutable char const* mOffsetsData = nullptr;
  mutable uint32_t mOffsetsPage = 0;
};

class Index_String_Iterator
    : public Index_ListIterator<Index_String_Iterator, Index_String, Index_String_Page> {
 public:
  explicit Index_String_Iterator(Index_String* index) : Index_ListIterator(index) {}
};

}  // namespace tqr
