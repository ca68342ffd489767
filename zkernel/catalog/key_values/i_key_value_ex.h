// The kernel's faces of a key-value store: a named map from keys to values
// of any type, kept in files of its database beside the tables. The
// foundation knows a store only as I_KeyValue; I_KeyValueEx carries every
// operation (the public ones first, then those the kernel's owners of stores
// use), and I_KeyValueIterator walks a store in the order of its keys.
//
// Locks: the public operations (storage life, pairs by key, Diagnose without
// an EXPLAIN entry, put_Compressed, InitKeyStructure, Compact) take the
// global engine lock; the others run inside a caller that holds it. A store
// has one value holder shared by all calls: a value handed out by GetPair or
// GetValueByRecID stays valid only until the next call on the store.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/schema/i_schema_objects.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class I_Database;
class I_KeyValueIterator;
class I_Location;
class I_OStream;
class Node_Explain;
class Value_Variant;

// The kinds of stores, the answer of get_Kind.
enum KEYVALUE_KIND : int32_t {
  kKeyValue_Unknown = 0,
  kKeyValue_Default = 1,
  kKeyValue_WithKey = 2,
  kKeyValue_ForTables = 3,
  kKeyValue_ForTable = 4,
  kKeyValue_ForLink = 5
};
using EKeyValueKind = KEYVALUE_KIND;

// Creation attributes of a store (bits).
enum EKeyValueAttribute : uint32_t {
  kKeyValueAttr_None = 0,
  kKeyValueAttr_Compressed = 2,
  kKeyValueAttr_Temporary = 4,
  kKeyValueAttr_RAM = 8,
};

// File classes of the stores' embedded files: stores of a database, of a
// table, of a link (they are also the item codes the factories pass).
inline constexpr uint16_t kKeyValueFileClass_Database = 18;
inline constexpr uint16_t kKeyValueFileClass_Table = 19;
inline constexpr uint16_t kKeyValueFileClass_Link = 20;

// The value type codes of the parts of a structured key, in key order.
using KeyStructure = ArrayOfSimples<uint32_t>;

// Values read by mask, each a new nullable variant bound to the database.
using KeyValueVariants = ArrayOfSmartPtrs<smart_ptr<Value_Variant>>;

// One pair read by pattern: the stored key and a new variant of its value.
struct KeyValuePair {
  smart_ptr<I_Value> mKey;
  smart_ptr<I_Value> mValue;
};
using KeyValuePairs = std::vector<KeyValuePair>;

class I_KeyValueEx : public I_KeyValue {
 public:
  static constexpr uint32_t kInterfaceId = kIID_KeyValueEx;

  // ---- storage: the operations of I_Storage (the store answers 1902 too,
  // and one implementation serves both faces)
  // Whether the key index exists / is open; false while the store has no files.
  virtual bool get_Exists() const = 0;
  virtual bool get_IsOpen() const = 0;
  // The database's; xFeatureError for a store without a database.
  virtual bool get_IsReadOnly() const = 0;
  // Always xFeatureError: a store is read-only with its database only.
  virtual void put_IsReadOnly(bool readOnly) = 0;
  // The lengths of the store's files together.
  virtual uint64_t get_Size() const = 0;
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Empties the store and deletes its files.
  virtual void ThrowOut() = 0;

  // ---- the store
  virtual I_Database* get_Database() const = 0;
  // Negative for a temporary store.
  virtual int32_t get_ID() const = 0;
  virtual bool get_Compressed() const = 0;
  // Rewrites every value kept in a segment chain in the new form; refused
  // with xDBError ERR_DB_READ_ONLY when the store's schema is read-only.
  virtual void put_Compressed(bool compressed) = 0;
  // A negative ID or a store in memory.
  virtual bool get_IsTemporary() const = 0;
  // Null for a store whose key is one text.
  virtual smart_ptr<KeyStructure> get_KeyStructure() const = 0;
  virtual EKeyValueKind get_Kind() const = 0;
  virtual String const& get_Name() const = 0;
  virtual uint64_t get_PairCount() const = 0;
  // A new empty key of the store's structure.
  virtual smart_ptr<I_Value> MakeNewKeyByStructure() = 0;

  // ---- pairs. A key given as text is made by MakeKeyFromString. A null
  // value stands for NULL. Get answers null for an absent key, a NULL
  // value for a pair whose value is NULL, else a new value of the stored type.
  virtual smart_ptr<I_Value> Get(String const& key) = 0;
  virtual smart_ptr<I_Value> Get(I_Value const* key) = 0;
  // xKeyValueError ERR_KEYVALUE_NOT_UNIQUE_KEY for a present key.
  virtual void Insert(String const& key, I_Value const* value) = 0;
  virtual void Insert(I_Value const* key, I_Value const* value) = 0;
  // xKeyValueError ERR_KEYVALUE_KEY_NOT_FOUND for an absent key.
  virtual void Update(String const& key, I_Value const* value) = 0;
  virtual void Update(I_Value const* key, I_Value const* value) = 0;
  virtual void Upsert(String const& key, I_Value const* value) = 0;
  virtual void Upsert(I_Value const* key, I_Value const* value) = 0;
  // False for an absent key.
  virtual bool Delete(String const& key) = 0;
  virtual bool Delete(I_Value const* key) = 0;

  // ---- diagnose: true when sound; a null location or stream only answers.
  virtual bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) = 0;
  virtual bool Diagnose(I_OStream* stream, EVerboseLevel level) = 0;
  // The database's diagnose: inside the engine lock, with an EXPLAIN entry
  // (may be null) to record the steps under.
  virtual bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level, Node_Explain* explain) = 0;
  virtual bool Diagnose(I_OStream* stream, EVerboseLevel level, Node_Explain* explain) = 0;

  // ---- the kernel's operations
  // Null sets the kind's own structure; a given one is the key of a store
  // with a structured key (refused by the other kinds).
  virtual void InitKeyStructure(smart_ptr<KeyStructure> structure) = 0;
  // A key of full size, to read stored keys into.
  virtual smart_ptr<I_Value> MakeNewKeyHolder() = 0;
  // An unpositioned iterator over the pairs in key order.
  virtual smart_ptr<I_KeyValueIterator> MakeNewIterator() = 0;
  // The pair operations on a filled value holder (a variant); no key check.
  virtual void InsertPair(I_Value const* key, Value_Variant const& holder) = 0;
  virtual void UpdatePair(I_Value const* key, Value_Variant const& holder) = 0;
  virtual void UpsertPair(I_Value const* key, Value_Variant const& holder) = 0;
  // The store's value holder filled with the key's value; null when absent.
  virtual Value_Variant* GetPair(I_Value const* key) = 0;
  // The pairs whose keys begin with the pattern's parts (a structured key);
  // the number deleted.
  virtual uint64_t DeleteByKeyPattern(String const& pattern) = 0;
  // The pairs whose keys agree with the mask's leading parts; a null mask
  // empties the store. The number deleted.
  virtual uint64_t DeleteByKeyMask(I_Value const* mask) = 0;
  // The pairs whose key text contains a match of the regular expression;
  // the number deleted. A pattern that does not compile deletes nothing.
  virtual uint64_t DeleteByRegEx(String const& pattern) = 0;
  // Empties the store; the former pair count.
  virtual uint64_t DeleteAll() = 0;
  // Null when nothing agrees with the mask.
  virtual smart_ptr<KeyValueVariants> GetValuesByKeyMask(I_Value const* mask) = 0;
  // A limit of -1 takes every match from the offset on.
  virtual void GetPairsByKeyPattern(KeyValuePairs& result, String const& pattern, int64_t limit,
                                    int64_t offset) = 0;
  // 0 when the key is absent or not given.
  virtual uint32_t GetRecIDByKey(I_Value const* key) = 0;
  // The store's value holder filled from the record; null for 0.
  virtual Value_Variant* GetValueByRecID(uint32_t recID) = 0;
  // Null when the text does not give a key of the structure.
  virtual smart_ptr<I_Value> MakeKeyFromString(String const& text) = 0;
  // The parts' texts joined by the database's key delimiter; "" for no key.
  virtual String KeyToString(I_Value const* key) = 0;
  // Gives the free segments at the end of the segment file back.
  virtual void Compact() = 0;
};

// Walks a store in the order of its key index. Keys and values handed out
// are the iterator's own and are overwritten by its next move. The store
// must outlive the iterator; the walk takes no lock of its own.
class I_KeyValueIterator : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = kIID_KeyValueIterator;

  virtual bool MoveFirst() = 0;
  virtual bool GetFirst(I_Value*& key, I_Value*& value) = 0;
  // The iterator never goes to the last pair: always false.
  virtual bool MoveLast() = 0;
  virtual bool GetLast(I_Value*& key, I_Value*& value) = 0;
  virtual bool MoveNext() = 0;
  virtual bool GetNext(I_Value*& key, I_Value*& value) = 0;
  virtual bool MovePrev() = 0;
  virtual bool GetPrev(I_Value*& key, I_Value*& value) = 0;
  // As the forms above, handing out the value holder itself (a variant).
  virtual bool GetFirstVariant(I_Value*& key, I_Value*& variant) = 0;
  virtual bool GetLastVariant(I_Value*& key, I_Value*& variant) = 0;
  virtual bool GetNextVariant(I_Value*& key, I_Value*& variant) = 0;
  virtual bool GetPrevVariant(I_Value*& key, I_Value*& variant) = 0;
  // Unpositioned: the outputs stay as they are.
  virtual void get_Key(I_Value*& key) = 0;
  virtual void get_ValueVariant(I_Value*& variant) = 0;
  virtual void GetCurrentVariant(I_Value*& key, I_Value*& variant) = 0;
};

}  // namespace tqr
