// The common implementation of every key-value store: a unique index finds
// a key's record number, the record number selects the value's record in a
// VarChar file, a bit in a map of used record numbers and, for a long value,
// a chain in a segment file. Values of any type are stored as the raw bytes
// of one variant value holder. KeyValue_OnIndex is the store whose key is
// one text of at most 127 characters; stores with a structured key build on
// the same class (key_value_with_key.h).
//
// Files. Five embedded files of volume 1 of the database's storage, each
// named by an owner ID and a kind word (key_value_files.h): part 0 the map,
// 1 the key index, 2 the VarChar file, 3 its companion, 4 the segment file.
// A store in memory keeps five memory files instead.
//
// Part 0, the map file, in the byte order of its volume:
//   offset 0      4   pair count (u32)
//   offset 4      4   last record number in use (u32), 0 when none
//   offset 8      ceil(last / 8) bytes: bit (n - 1) mod 8 (least significant
//                 first) of byte 8 + (n - 1) div 8 is 1 while record n is used
// Part 2 keeps one record per record number (var_char_file.h):
//   empty                          the value is NULL
//   1 to 4088 bytes                the holder's raw bytes, inline
//   2 to 10 bytes: varint 101, then the varint of a segment number
//                                  the value lives in the chain starting there
// An inline value that would read as such a reference is written as a chain
// instead, so a reference is never mistaken for a value.
// Part 4 (segment_file.h, 1024-byte segments): a chain holds the raw bytes,
// or their zlib stream (zip_stream.h) when the first segment's owner flag is
// 1; the owner's length is then the raw length, and 0 for a plain chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/files/logical_file.h"
#include "zkernel/storage/records/segment_file.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/compression/compressor.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr {

class I_DatabaseEx;
class VolumeOnFile;

// Schema property rows of a stored store.
inline constexpr uint32_t kKeyValueIdRow = 184;
inline constexpr uint32_t kKeyValueNameRow = 185;
inline constexpr uint32_t kKeyValueKindRow = 186;
inline constexpr uint32_t kKeyValueKeyStructureRow = 187;
inline constexpr uint32_t kKeyValueCompressedRow = 188;

// How long one regular-expression match of DeleteByRegEx may run, in the
// match engine's time units (about a millisecond each).
inline constexpr int32_t kKeyValueRegExTimeLimit = 1000;

// Abstract: the concrete classes add the attachment base and the interface
// table. The reference count lives here, so a concrete class joins this one
// with its further faces: UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp>.
//
// The database finds its stores by name and ID through their identity face,
// as its other schema objects; a store without it would keep its entry in
// the name map after it has gone.
class KeyValue_OnIndex_imp : public UnknownImpl<I_KeyValueEx, I_Storage>,
                             public I_SchemaStorable_Impl,
                             public I_SchemaObjectIdentity {
 public:
  static constexpr uint32_t kMaxKeyLength = 127;
  static constexpr uint32_t kMaxInlineValue = 4088;
  static constexpr uint32_t kSegmentSize = 1024;
  static constexpr uint32_t kKeyHolderLength = 2044;
  static constexpr uint16_t kMapHeaderSize = 8;
  static constexpr uint8_t kSegmentRefMark = 101;

  // The database is not referenced: it outlives its stores. `inMemory`
  // keeps the files in memory (also when the database lives in memory).
  KeyValue_OnIndex_imp(I_Database* database, int32_t id, String name, bool inMemory);
  ~KeyValue_OnIndex_imp() override;
  KeyValue_OnIndex_imp(KeyValue_OnIndex_imp const&) = delete;
  KeyValue_OnIndex_imp& operator=(KeyValue_OnIndex_imp const&) = delete;

  // ---- storage
  bool get_Exists() const override;
  bool get_IsOpen() const override;
  bool get_IsReadOnly() const override;
  [[noreturn]] void put_IsReadOnly(bool readOnly) override;
  uint64_t get_Size() const override;
  void Create() override;
  void Open() override;
  void Close() override;
  void Flush() override;
  void ThrowOut() override;

  // ---- the store's identity in its database's collections
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mID; }

  // ---- the store
  I_Database* get_Database() const override { return mDatabase; }
  int32_t get_ID() const override { return mID; }
  bool get_Compressed() const override { return mCompressor != nullptr; }
  void put_Compressed(bool compressed) override;
  bool get_IsTemporary() const override { return mID < 0 || mInMemory; }
  smart_ptr<KeyStructure> get_KeyStructure() const override { return mKeyStructure; }
  EKeyValueKind get_Kind() const override { return kKeyValue_Default; }
  String const& get_Name() const override { return mName; }
  uint64_t get_PairCount() const override { return mPairCount; }
  smart_ptr<I_Value> MakeNewKeyByStructure() override;

  smart_ptr<I_Value> Get(String const& key) override;
  smart_ptr<I_Value> Get(I_Value const* key) override;
  void Insert(String const& key, I_Value const* value) override;
  void Insert(I_Value const* key, I_Value const* value) override;
  void Update(String const& key, I_Value const* value) override;
  void Update(I_Value const* key, I_Value const* value) override;
  void Upsert(String const& key, I_Value const* value) override;
  void Upsert(I_Value const* key, I_Value const* value) override;
  bool Delete(String const& key) override;
  bool Delete(I_Value const* key) override;

  bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) override;
  bool Diagnose(I_OStream* stream, EVerboseLevel level) override;
  bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level, Node_Explain* explain) override;
  bool Diagnose(I_OStream* stream, EVerboseLevel level, Node_Explain* explain) override;

  // ---- the kernel's operations
  void InitKeyStructure(smart_ptr<KeyStructure> structure) override;
  smart_ptr<I_Value> MakeNewKeyHolder() override;
  smart_ptr<I_KeyValueIterator> MakeNewIterator() override;
  void InsertPair(I_Value const* key, Value_Variant const& holder) override;
  void UpdatePair(I_Value const* key, Value_Variant const& holder) override;
  void UpsertPair(I_Value const* key, Value_Variant const& holder) override;
  Value_Variant* GetPair(I_Value const* key) override;
  uint64_t DeleteByKeyPattern(String const& pattern) override;
  uint64_t DeleteByKeyMask(I_Value const* mask) override;
  uint64_t DeleteByRegEx(String const& pattern) override;
  uint64_t DeleteAll() override;
  smart_ptr<KeyValueVariants> GetValuesByKeyMask(I_Value const* mask) override;
  void GetPairsByKeyPattern(KeyValuePairs& result, String const& pattern, int64_t limit,
                            int64_t offset) override;
  uint32_t GetRecIDByKey(I_Value const* key) override;
  Value_Variant* GetValueByRecID(uint32_t recID) override;
  smart_ptr<I_Value> MakeKeyFromString(String const& text) override;
  String KeyToString(I_Value const* key) override;
  void Compact() override;

  // ---- the store's own hooks, which the kinds replace
  // Throws xKeyValueError ERR_KEYVALUE_BAD_KEY when the store cannot hold the key.
  virtual void CheckKey(I_Value const* key);
  // The key's record number and whether the key is new.
  virtual uint32_t AllocRecIDForKey(I_Value const& key, bool& isNew);
  // The kind's own key structure: none for a store whose key is one text.
  virtual void InitDefaultKeyStructure();
  // Makes the key index over the part-1 file.
  virtual void MakeKeyIndex(smart_ptr<I_File> file);

  // ---- where the files go. A store owned by a table or a link names its
  // files by the owner's ID too; its own ID must then lie within
  // -0xFFFF..0xFFFF and not be 0 (xKeyValueError ERR_KEYVALUE_ID_LIMIT).
  // Set before the files are made.
  void put_FileOwner(uint16_t fileClass, int32_t ownerId);
  uint16_t get_FileClass() const { return mFileClass; }
  int32_t get_FileOwnerID() const { return mOwnerID; }
  bool get_InMemory() const { return mInMemory; }

  // ---- stored values and records (the iterator, diagnose and the kinds)
  // Reads the value of record n into the holder (NULL for an empty record).
  void ReadValue(uint32_t recID, Value_Variant& holder);
  // Writes the holder as the value of record n, freeing a chain it replaces.
  void WriteValue(uint32_t recID, Value_Variant const& holder);
  // The first segment record n refers to; 0 for none or an unreadable record.
  uint32_t GetFirstSegment(uint32_t recID);
  // Frees the value of record n and its number: the pair is gone once the
  // index no longer holds its key.
  void ReleaseRecord(uint32_t recID);
  // While a change journal is current (faces/schema/change_journal.h) each
  // change of a pair notes how to take it back: the pair of `key` added,
  // about to be overwritten or about to go (its value read from record n),
  // every pair about to go at once.
  void NotePairAdded(I_Value const& key);
  void NotePairChanging(I_Value const& key, uint32_t recID);
  void NoteEveryPair();
  I_Index* get_KeyIndex() const { return mIndex.get(); }
  VarCharFile* get_VarCharFile() const { return mVarChar.get(); }
  SegmentFile* get_SegmentFile() const { return mSegments.get(); }
  FileOfBits* get_MapFile() const { return mMap.get(); }
  uint32_t get_LastRecID() const { return mLastRecID; }
  Value_Variant& get_ValueHolder() const { return *mHolder; }
  // The time limit of each match of DeleteByRegEx (0: none); a match that
  // runs out of it throws xKeyValueError ERR_KEYVALUE_REGEX_TIMEOUT.
  void put_RegExTimeLimit(int32_t limit) { mRegExTimeLimit = limit; }
  I_DatabaseEx* get_DatabaseEx() const;
  // The database's key delimiter; ':' without a database.
  char16_t get_KeyDelimiter() const;

  // ---- schema hooks
  bool get_IsPersistent() const override { return !get_IsTemporary(); }
  // Reads the definition properties of a stored store and opens its files.
  void LoadOwnProperties();
  void FinishLoad();

 protected:
  void StoreDefinition() override;
  void LoadDefinition() override;

  // The file of a part: an embedded file of volume 1, or a memory file.
  virtual smart_ptr<I_File> MakePartFile(uint16_t part);
  void MakeFiles();
  void OpenFiles();
  void DropFiles();
  void ReadMapHeader();
  void WriteMapHeader();
  [[noreturn]] void ThrowCorrupted(char const* function) const;
  // A closed store has no files to write to: xOSFileError
  // ERR_OS_FILE_NOT_OPEN with the store's name.
  void RequireOpen() const;

  I_Database* mDatabase;
  String mName;
  int32_t mID;
  uint16_t mFileClass = kKeyValueFileClass_Database;
  int32_t mOwnerID = 0;
  bool mInMemory;
  smart_ptr<KeyStructure> mKeyStructure;
  uint32_t mPairCount = 0;
  uint32_t mLastRecID = 0;
  smart_ptr<FileOfBits> mMap;
  smart_ptr<I_Index> mIndex;
  smart_ptr<LogicalFile_Imp> mCompanion;
  smart_ptr<VarCharFile> mVarChar;
  smart_ptr<SegmentFile> mSegments;
  smart_ptr<I_Compressor> mCompressor;
  smart_ptr<Value_Variant> mHolder;
  int32_t mRegExTimeLimit = kKeyValueRegExTimeLimit;

 private:
  void WriteChain(uint32_t recID, char const* bytes, uint32_t size, bool compress, uint32_t old);
  std::vector<char> ReadRecord(uint32_t recID);
  std::vector<char> ReadChain(uint32_t first);
  void CompressRecord(uint32_t recID);
  void DecompressRecord(uint32_t recID);
  void CompressAll();
  void DecompressAll();
  std::vector<uint32_t> RecIDsInKeyOrder();
  void LowerLastRecID(uint32_t recID);
  void WriteCompressedProperty(bool on);
  bool DiagnoseMap(I_OStream* stream, EVerboseLevel level);
  bool DiagnoseSegments(I_OStream* stream, EVerboseLevel level);
};

// Whether the page size and the inventory count at the start of the
// VarChar file (page_file.h) agree with the file's length.
bool VarCharHeaderFits(VarCharFile& file);

// The store whose key is one text: answers 1101, 1151 and 1902 on itself,
// 1952 on the schema-storage base and 608 on the attachment base.
class KeyValue_OnIndex final : public UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp> {
 public:
  KeyValue_OnIndex(I_Database* database, int32_t id, String name, bool inMemory)
      : UnknownJoined(database, id, std::move(name), inMemory) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override;
};

// The interface table of a store class (1101, 1151, 1902, 1952, 608).
template <class Store>
INTERFACE_ITEM const* KeyValueInterfaceTable(Store const* self) {
  static INTERFACE_ITEM const kTable[] = {{kIID_KeyValue, FaceOffset<I_KeyValue>(self)},
                                          {kIID_KeyValueEx, FaceOffset<I_KeyValueEx>(self)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_Storage>(self)},
                                          {kIID_I_SchemaStorable, FaceOffset<I_SchemaStorable>(self)},
                                          {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(self)},
                                          {0, 0}};
  return kTable;
}

}  // namespace tqr
