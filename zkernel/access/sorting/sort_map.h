// Sort maps: a 32-bit key per record id whose unsigned order is the order of
// one field's values (or one index's keys), so that sorting compares plain
// integers.
//
// - A field map reads the key from the field itself: non-nullable integers,
//   unsigned integers, dates and times of at most 4 bytes. Unsigned types give
//   the value; signed ones the value with its sign bit flipped (2^31 added
//   modulo 2^32), so that unsigned order is signed order.
// - A rank map keeps the dense rank of each record's value in index order: 1
//   for the smallest value, equal values share a rank, 0 for a record the
//   index does not hold (a NULL value), so NULL sorts as a group of its own.
//   It lives in memory or in a sort-map file, 1, 2 or 4 bytes a key; a
//   narrow map whose ranks would not fit is made 4 bytes wide instead.
//
// Sort-map file (no header): the key of record r at byte offset (r - 1) *
// width, width 1, 2 or 4, unsigned, in the volume's byte order (little-endian,
// big-endian in a volume of swapped order); the file is count * width bytes.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "zkernel/access/sorting/sort_source.h"
#include "zkernel/storage/files/logical_file.h"
#include "zshared/foundation/files/i_storage.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

class I_Value;

// A map copied into memory for a fast key fill.
struct LoadFileToRamBufferResult {
  std::unique_ptr<uint8_t[]> mData;
  uint32_t mReserved = 0;
  uint64_t mSize = 0;
  bool mUnsigned = true;
  uint32_t mKeyWidth = 4;
};

inline constexpr uint64_t kUnknownStamp = std::numeric_limits<uint64_t>::max();

class I_SM : public I_Storage {
 public:
  static constexpr uint32_t kInterfaceId = kIID_SM;

  virtual uint32_t get_Count() const = 0;
  virtual bool get_Flag() const = 0;
  virtual uint32_t get_KeyWidth() const = 0;
  virtual bool get_NeedsFill() const = 0;
  // Record ids outside 1..count raise ERR_INDEX_CORRUPTED.
  virtual uint32_t get_Key(uint32_t recID) = 0;
  virtual void put_Key(uint32_t recID, uint32_t key) = 0;
  virtual smart_ptr<ArraySet> MakeInverseArraySet() = 0;
  virtual bool OnValueInserted(uint32_t recID, bool newValue, uint32_t source) = 0;
  virtual bool get_LoadToRamPreferred(uint32_t n) const = 0;
  virtual LoadFileToRamBufferResult LoadToRam() = 0;
  virtual bool get_CanWriteAll(uint32_t n) const = 0;
  virtual void WriteAll(uint32_t const* keys, uint32_t n) = 0;
  // The index change stamp the keys were made at; kUnknownStamp for a map
  // whose keys were not made in this session (such keys are not trusted).
  virtual uint64_t get_SourceStamp() const = 0;
  virtual void put_SourceStamp(uint64_t stamp) = 0;
};

class SM_Imp : public UnknownImpl<I_SM> {
 public:
  SM_Imp(uint32_t count, uint32_t width, bool readOnly) : mCount(count), mWidth(width), mReadOnly(readOnly) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  void put_IsReadOnly(bool readOnly) override;
  uint32_t get_Count() const override { return mCount; }
  bool get_Flag() const override { return false; }
  uint32_t get_KeyWidth() const override { return mWidth; }
  bool get_NeedsFill() const override { return true; }
  smart_ptr<ArraySet> MakeInverseArraySet() override;
  bool OnValueInserted(uint32_t recID, bool newValue, uint32_t source) override;
  bool get_LoadToRamPreferred(uint32_t) const override { return false; }
  LoadFileToRamBufferResult LoadToRam() override { return {}; }
  bool get_CanWriteAll(uint32_t) const override { return false; }
  void WriteAll(uint32_t const*, uint32_t) override {}
  uint64_t get_SourceStamp() const override { return mStamp; }
  void put_SourceStamp(uint64_t stamp) override { mStamp = stamp; }

 protected:
  void CheckRecID(uint32_t recID) const;
  // The largest key the width holds.
  uint32_t MaxKey() const { return mWidth >= 4 ? 0xFFFFFFFFu : (1u << (8 * mWidth)) - 1; }
  void CheckKey(uint32_t key) const;

  uint32_t mCount;
  uint32_t mWidth;
  bool mReadOnly;
  uint64_t mStamp = kUnknownStamp;
};

// A rank map in memory, T of 1, 2 or 4 bytes.
template <class T>
class SM_OnArray_T final : public SM_Imp {
 public:
  explicit SM_OnArray_T(uint32_t count) : SM_Imp(count, sizeof(T), false) {}
  bool get_Exists() const override { return mKeys != nullptr; }
  bool get_IsOpen() const override { return mKeys != nullptr; }
  bool get_IsReadOnly() const override { return false; }
  uint64_t get_Size() const override { return uint64_t{mCount} * sizeof(T); }
  void Create() override { mKeys = std::make_unique<T[]>(mCount); }
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override { mKeys.reset(); }
  uint32_t get_Key(uint32_t recID) override {
    CheckRecID(recID);
    return mKeys[recID - 1];
  }
  void put_Key(uint32_t recID, uint32_t key) override {
    CheckRecID(recID);
    CheckKey(key);
    mKeys[recID - 1] = static_cast<T>(key);
  }

 private:
  std::unique_ptr<T[]> mKeys;
};

// A rank map in a sort-map file, T of 1, 2 or 4 bytes.
template <class T>
class SM_OnFile_T final : public SM_Imp {
 public:
  SM_OnFile_T(uint32_t count, smart_ptr<I_LogicalFile> file) : SM_Imp(count, sizeof(T), false), mFile(file) {}
  ~SM_OnFile_T() override;
  bool get_Exists() const override { return mFile && mFile->get_Exists(); }
  bool get_IsOpen() const override { return mFile && mFile->get_IsOpen(); }
  bool get_IsReadOnly() const override;
  uint64_t get_Size() const override { return mFile ? mFile->get_Size() : 0; }
  void Create() override;
  void Open() override;
  void Close() override { mFile->Close(); }
  void Flush() override { mFile->Flush(); }
  void ThrowOut() override { mFile->ThrowOut(); }
  uint32_t get_Key(uint32_t recID) override;
  void put_Key(uint32_t recID, uint32_t key) override;
  bool get_LoadToRamPreferred(uint32_t n) const override;
  LoadFileToRamBufferResult LoadToRam() override;
  bool get_CanWriteAll(uint32_t n) const override;
  void WriteAll(uint32_t const* keys, uint32_t n) override;

 private:
  smart_ptr<I_LogicalFile> mFile;
};

using SM_OnFile_1 = SM_OnFile_T<uint8_t>;
using SM_OnFile_2 = SM_OnFile_T<uint16_t>;
using SM_OnFile_4 = SM_OnFile_T<uint32_t>;

// A field map: keys read from the field's stored values. The source keeps
// the map as its companion, so the map holds the source uncounted (a counted
// reference back would keep both alive for ever); whoever reads the map holds
// the source.
class SM_OnFieldFile final : public SM_Imp {
 public:
  explicit SM_OnFieldFile(I_SortSource* source);
  bool get_Exists() const override { return mSource != nullptr; }
  bool get_IsOpen() const override { return mSource != nullptr; }
  bool get_IsReadOnly() const override;
  uint64_t get_Size() const override { return 0; }
  void Create() override {}
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void ThrowOut() override {}
  bool get_NeedsFill() const override { return false; }
  uint32_t get_Key(uint32_t recID) override;
  void put_Key(uint32_t, uint32_t) override {}
  // A copy of the column pays when more than a quarter of its records are
  // asked for and it is at most a twentieth of the memory; never for a
  // nullable field.
  bool get_LoadToRamPreferred(uint32_t n) const override;
  LoadFileToRamBufferResult LoadToRam() override;
  bool get_IsUnsigned() const { return mUnsigned; }

 private:
  I_SortSource* mSource;
  smart_ptr<I_Value> mWork;
  bool mUnsigned;
  uint32_t mColumnWidth;
};

// The key of a signed 32-bit value: its sign bit flipped.
inline uint32_t BiasedKey(int32_t value) {
  return static_cast<uint32_t>(value) ^ 0x80000000u;
}

// 1 for Byte; 2 for Short and UShort; 4 for the other 4-byte integers, dates
// and times and record pointers; 0 for every other type.
uint32_t SortMapKeyWidth(uint32_t typeCode);

// The map kinds; each registers the new map as the source's companion.
smart_ptr<I_SM> MakeNewFieldSortMap(smart_ptr<I_SortSource> const& source);
smart_ptr<I_SM> MakeNewRankSortMap(smart_ptr<I_SortSource> const& source, uint32_t width);
smart_ptr<I_SM> MakeNewArraySortMap(smart_ptr<I_SortSource> const& source, uint32_t width);
smart_ptr<I_SM> MakeNewFileSortMap(smart_ptr<I_SortSource> const& source, uint32_t width);
// A rank map of a compound index: always 4 bytes wide.
smart_ptr<I_SM> MakeNewIndexSortMap(smart_ptr<I_SortSource> const& source);

// Keeps the map only while it exists, holds an entry for every record id and
// was made at the index's current change stamp (field maps read the values
// themselves and stay valid); a stale map is closed and thrown out.
smart_ptr<I_SM> ValidateSortMap(smart_ptr<I_SM> map, uint32_t recordCount, uint64_t stamp);

// Ranks from the index walk; record ids outside 1..count raise
// ERR_INDEX_CORRUPTED, ranks beyond the map's width ERR_INDEX_BUILD.
void FillSortMapFromIndex(I_KeyWalk& walk, I_SM& map);

// A valid map of the source, reused, validated or built; none when the
// source cannot be sorted through a map (no index for a rank map).
smart_ptr<I_SM> GetFieldSortMap(smart_ptr<I_SortSource> const& source);
smart_ptr<I_SM> GetIndexSortMap(smart_ptr<I_SortSource> const& source);

}  // namespace tqr
