// What the sorters need of a field, or of a compound index that stands for a
// run of sort keys: its values, its index walked in key order, the place for a
// sort-map file and the companion map the index keeps. A field (or an index
// with its table) offers this face to the sorters; tests offer their own.
#pragma once

#include <cstdint>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {

class I_SM;
class I_Value;

// An index walked in key order.
class I_KeyWalk : public I_Unknown {
 public:
  // The first record id, 0 when the index holds none.
  virtual uint32_t First() = 0;
  // The next record id, 0 after the last; `keyChanged` tells whether its key
  // differs from the previous record's.
  virtual uint32_t Next(bool* keyChanged) = 0;
  // Reads up to `count` record ids of the whole index in key order into
  // `recIDs` (only those `filter` holds, when given), setting bit j of
  // `keyStarts` (word j / 32, zeroed by the caller) where a key begins; the
  // number read. 0 when the walk has no bulk read: the caller steps instead.
  virtual uint32_t BulkRead(uint32_t* recIDs, uint32_t* keyStarts, uint32_t count, BitSet const* filter) {
    (void)recIDs;
    (void)keyStarts;
    (void)count;
    (void)filter;
    return 0;
  }
};

class FileOfBits;
class VarCharFile;

// A column of fixed-width numbers (Byte, Short, UShort, Long, ULong, LLong,
// ULLong, Float, Double) whose stored items are the values.
struct StoredNumbers {
  // The item of record r at (r - 1) * mWidth.
  I_LogicalFile* mData = nullptr;
  // Null when the column cannot hold NULL.
  FileOfBits* mNulls = nullptr;
  uint32_t mType = 0;
  uint32_t mWidth = 0;
  // The items are in the other byte order.
  bool mSwap = false;
};

// A column of texts whose stored items are the machine's UTF-16 units of
// the values, each read whole into a value of the sorted type.
struct StoredTexts {
  VarCharFile* mFile = nullptr;
  // Null when the column has no NULL map.
  FileOfBits* mNulls = nullptr;
  // The bytes of a record read at most; its units are half of those read.
  uint32_t mMaxBytes = 0;
};

class I_SortSource : public I_Unknown {
 public:
  // The source's stored items when it is such a column; false otherwise.
  virtual bool GetStoredNumbers(StoredNumbers& column) {
    (void)column;
    return false;
  }
  virtual bool GetStoredTexts(StoredTexts& column) {
    (void)column;
    return false;
  }
  // A value of the sorted type (the prototype of working values).
  virtual smart_ptr<I_Value> get_ValueModel() const = 0;
  // Whether the index keeps some texts by their first bytes only, in the
  // column's 8-bit encoding (the value model tells the cuts of UTF-16 keys).
  virtual bool get_EncodedKeysMayBeCut() const { return false; }
  virtual bool get_Nullable() const = 0;
  // Record ids of the table run from 1 to this count.
  virtual uint32_t get_PhysicalRecordCount() const = 0;
  // The stored value of the record, NULL included.
  virtual void ReadRecordValue(uint32_t recID, I_Value& value) = 0;

  // The records whose value is NULL, null when none.
  virtual smart_ptr<BitSet> FindNulls() = 0;

  // True when the field is indexed now.
  virtual bool get_Indexed() const = 0;
  // True when the source has an index (made on demand when it can).
  virtual bool EnsureIndex() = 0;
  // Rebuilds the index after it failed to give a sort map.
  virtual void Reindex() = 0;
  // The index in key order; null without an index. NULL values are not in it.
  virtual smart_ptr<I_KeyWalk> MakeKeyWalk() = 0;
  // Moves on with every change of the index (insertion, removal, update,
  // rebuild), so that a rank map made at one stamp is stale at any other.
  virtual uint64_t get_IndexChangeStamp() const = 0;

  // The sort map the index keeps as its companion.
  virtual smart_ptr<I_SM> get_SortMap() const = 0;
  virtual void put_SortMap(smart_ptr<I_SM> map) = 0;

  // 1: files in the database volume; any other mode keeps files in memory.
  virtual int32_t get_StorageMode() const = 0;
  virtual bool get_IsTemporary() const = 0;
  virtual bool get_IsReadOnly() const = 0;
  // The column file of a fixed-width field: the value of record r at
  // (r - 1) * width, in the volume's byte order; null when there is none.
  virtual smart_ptr<I_LogicalFile> get_ColumnFile() const = 0;
  // The sort-map file of the index (made when missing); null when there is
  // no place for one.
  virtual smart_ptr<I_LogicalFile> MakeSortMapFile() = 0;
};

}  // namespace tqr
