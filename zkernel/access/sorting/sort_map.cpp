#include "zkernel/access/sorting/sort_map.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

constexpr uint32_t kFileMapThreshold = 100000;

template <class T>
T Swapped(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else {
    T out = 0;
    for (size_t i = 0; i < sizeof(T); ++i) out = static_cast<T>((out << 8) | ((value >> (8 * i)) & 0xFF));
    return out;
  }
}

uint32_t WidthOfValueSize(uint32_t allocated) {
  return allocated == 1 ? 1 : allocated == 2 ? 2 : 4;
}

bool IsUnsignedType(uint32_t type) {
  return type == kTypeByte || type == kTypeUShort || type == kTypeUMedium || type == kTypeULong ||
         type == kTypeULLong || type == kTypeTime;
}

// The whole file in memory as native numbers of `width` bytes; no data when
// it cannot be read whole.
LoadFileToRamBufferResult LoadWholeFile(I_LogicalFile& file, uint32_t width, bool isUnsigned) {
  LoadFileToRamBufferResult result;
  result.mUnsigned = isUnsigned;
  result.mKeyWidth = width;
  uint64_t const size = file.get_Length();
  result.mSize = size;
  if (size > 0xFFFFFFFFu) return result;
  auto data = std::make_unique<uint8_t[]>((size + 3) / 4 * 4);
  try {
    if (file.Read(reinterpret_cast<char*>(data.get()), 0, static_cast<uint32_t>(size)) != size) return result;
  } catch (xException const&) {
    return result;  // the caller then reads key by key, which reports the error
  }
  // The copy is read as native numbers: turn a swapped volume's items round.
  if (file.get_NeedByteSwap() && width > 1)
    for (uint64_t at = 0; at + width <= size; at += width)
      std::reverse(data.get() + at, data.get() + at + width);
  result.mData = std::move(data);
  return result;
}

}  // namespace

// --- SM_Imp -----------------------------------------------------------------

INTERFACE_ITEM const* SM_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_SM::kInterfaceId, FaceOffset<I_SM>(this)},
                                          {I_Storage::kInterfaceId, FaceOffset<I_SM>(this)},
                                          {0, 0}};
  return kTable;
}

void SM_Imp::put_IsReadOnly(bool) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular sort-map");
}

void SM_Imp::CheckRecID(uint32_t recID) const {
  if (recID == 0 || recID > mCount)
    throw xIndexError(ERR_INDEX_CORRUPTED, "sort map", "record id outside the map");
}

void SM_Imp::CheckKey(uint32_t key) const {
  if (key > MaxKey()) throw xIndexError(ERR_INDEX_BUILD, "sort map", "key wider than the map");
}

smart_ptr<ArraySet> SM_Imp::MakeInverseArraySet() {
  std::vector<uint32_t> items(mCount, 0);
  for (uint32_t recID = 1; recID <= mCount; ++recID) {
    uint32_t const key = get_Key(recID);
    if (key == 0) continue;
    if (key > mCount) throw xIndexError(ERR_INDEX_CORRUPTED, "sort map", "rank above the record count");
    items[key - 1] = recID;
  }
  smart_ptr<ArraySet> set(new ArraySet(mCount));
  set->AppendItems(items.data(), mCount);
  return set;
}

bool SM_Imp::OnValueInserted(uint32_t recID, bool newValue, uint32_t source) {
  if (mReadOnly) return true;
  if (newValue || source == 0) return false;
  // A record the map has no entry for makes the map too short: drop it.
  if (recID == 0 || recID > mCount || source > mCount) return false;
  put_Key(recID, get_Key(source));
  return true;
}

// --- SM_OnFile_T ------------------------------------------------------------

template <class T>
SM_OnFile_T<T>::~SM_OnFile_T() {
  try {
    if (mFile && mFile->get_IsOpen()) mFile->Close();
  } catch (...) {
    // A destructor cannot report; the file is only a cache of the index's
    // order and is validated again before any use.
  }
}

template <class T>
bool SM_OnFile_T<T>::get_IsReadOnly() const {
  if (!mFile) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-initted sort-map");
  return mFile->get_IsReadOnly();
}

template <class T>
void SM_OnFile_T<T>::Create() {
  mFile->Create();
  uint64_t const length = uint64_t{mCount} * sizeof(T);
  mFile->put_Length(length, true);
  if (length != 0) mFile->FillBy(0, length, 0);
}

template <class T>
void SM_OnFile_T<T>::Open() {
  mFile->Open();
  mCount = static_cast<uint32_t>(mFile->get_Length() / sizeof(T));
}

template <class T>
uint32_t SM_OnFile_T<T>::get_Key(uint32_t recID) {
  CheckRecID(recID);
  uint64_t const offset = uint64_t{recID - 1} * sizeof(T);
  if constexpr (sizeof(T) == 1) {
    return mFile->Read_uchar(offset);
  } else if constexpr (sizeof(T) == 2) {
    return mFile->Read_ushort(offset);
  } else {
    return mFile->Read_ulong(offset);
  }
}

template <class T>
void SM_OnFile_T<T>::put_Key(uint32_t recID, uint32_t key) {
  CheckRecID(recID);
  CheckKey(key);
  uint64_t const offset = uint64_t{recID - 1} * sizeof(T);
  if constexpr (sizeof(T) == 1) {
    mFile->Write_uchar(offset, static_cast<uint8_t>(key));
  } else if constexpr (sizeof(T) == 2) {
    mFile->Write_ushort(offset, static_cast<uint16_t>(key));
  } else {
    mFile->Write_ulong(offset, key);
  }
}

template <class T>
bool SM_OnFile_T<T>::get_LoadToRamPreferred(uint32_t n) const {
  if (!mFile || mFile->get_Size() > getTotalSystemMemory() / 10) return false;
  return n > mCount / 4;
}

template <class T>
LoadFileToRamBufferResult SM_OnFile_T<T>::LoadToRam() {
  return LoadWholeFile(*mFile, sizeof(T), true);
}

template <class T>
bool SM_OnFile_T<T>::get_CanWriteAll(uint32_t n) const {
  return uint64_t{n} * 4 <= getTotalSystemMemory() / 10;
}

template <class T>
void SM_OnFile_T<T>::WriteAll(uint32_t const* keys, uint32_t n) {
  if (n > mCount) throw xIndexError(ERR_INDEX_CORRUPTED, "sort map", "more keys than records");
  std::vector<T> narrow(n);
  bool const swap = mFile->get_NeedByteSwap();
  for (uint32_t i = 0; i < n; ++i) {
    CheckKey(keys[i]);
    narrow[i] = swap ? Swapped(static_cast<T>(keys[i])) : static_cast<T>(keys[i]);
  }
  if (n != 0) mFile->Write(reinterpret_cast<char const*>(narrow.data()), 0, n * sizeof(T));
}

template class SM_OnFile_T<uint8_t>;
template class SM_OnFile_T<uint16_t>;
template class SM_OnFile_T<uint32_t>;

// --- SM_OnFieldFile ---------------------------------------------------------

SM_OnFieldFile::SM_OnFieldFile(I_SortSource* source)
    : SM_Imp(source->get_PhysicalRecordCount(), 4, true), mSource(source) {
  smart_ptr<I_Value> model = source->get_ValueModel();
  mWork = model->Clone(true);
  mUnsigned = IsUnsignedType(model->get_Type());
  mColumnWidth = SortMapKeyWidth(model->get_Type());
}

bool SM_OnFieldFile::get_LoadToRamPreferred(uint32_t n) const {
  if (!mSource || mSource->get_Nullable() || mColumnWidth == 0) return false;
  smart_ptr<I_LogicalFile> column = mSource->get_ColumnFile();
  if (!column || !column->get_Exists()) return false;
  uint64_t const size = column->get_Length();
  if (size > getTotalSystemMemory() / 20) return false;
  return n > size / mColumnWidth / 4;
}

LoadFileToRamBufferResult SM_OnFieldFile::LoadToRam() {
  smart_ptr<I_LogicalFile> column = mSource ? mSource->get_ColumnFile() : nullptr;
  if (!column || mColumnWidth == 0) return {};
  return LoadWholeFile(*column, mColumnWidth, mUnsigned);
}

bool SM_OnFieldFile::get_IsReadOnly() const {
  if (!mSource) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "get_IsReadOnly() for not-initted sort-map");
  return mSource->get_IsReadOnly();
}

uint32_t SM_OnFieldFile::get_Key(uint32_t recID) {
  CheckRecID(recID);
  mSource->ReadRecordValue(recID, *mWork);
  return mUnsigned ? mWork->get_ULong() : BiasedKey(mWork->get_Long());
}

// --- factories --------------------------------------------------------------

uint32_t SortMapKeyWidth(uint32_t typeCode) {
  switch (typeCode) {
    case 3:
      return 1;
    case 4:
    case 5:
      return 2;
    case 6:
    case 7:
    case 8:
    case 9:
    case 16:
    case 17:
    case 28:
    case 30:
      return 4;
    default:
      return 0;
  }
}

smart_ptr<I_SM> MakeNewArraySortMap(smart_ptr<I_SortSource> const& source, uint32_t width) {
  uint32_t const count = source->get_PhysicalRecordCount();
  smart_ptr<I_SM> map;
  if (width == 1)
    map = new SM_OnArray_T<uint8_t>(count);
  else if (width == 2)
    map = new SM_OnArray_T<uint16_t>(count);
  else
    map = new SM_OnArray_T<uint32_t>(count);
  source->put_SortMap(map);
  return map;
}

smart_ptr<I_SM> MakeNewFileSortMap(smart_ptr<I_SortSource> const& source, uint32_t width) {
  if (!source->EnsureIndex()) return nullptr;
  smart_ptr<I_LogicalFile> file = source->MakeSortMapFile();
  // Without a place for the file the map lives in memory.
  if (!file) return MakeNewArraySortMap(source, width);
  uint32_t const count = source->get_PhysicalRecordCount();
  smart_ptr<I_SM> map;
  if (width == 1)
    map = new SM_OnFile_1(count, file);
  else if (width == 2)
    map = new SM_OnFile_2(count, file);
  else
    map = new SM_OnFile_4(count, file);
  source->put_SortMap(map);
  return map;
}

smart_ptr<I_SM> MakeNewRankSortMap(smart_ptr<I_SortSource> const& source, uint32_t width) {
  if (source->get_StorageMode() != 1) return MakeNewArraySortMap(source, width);
  if (source->get_IsTemporary() || source->get_IsReadOnly()) {
    if (source->get_PhysicalRecordCount() >= kFileMapThreshold) return MakeNewFileSortMap(source, width);
    return MakeNewArraySortMap(source, width);
  }
  return MakeNewFileSortMap(source, width);
}

smart_ptr<I_SM> MakeNewFieldSortMap(smart_ptr<I_SortSource> const& source) {
  smart_ptr<I_Value> model = source->get_ValueModel();
  uint32_t const allocated = model->get_Allocated();
  VALUE_CATEGORY const category = model->get_Category();
  bool const numeric = category == VALUE_CATEGORY::Integer || category == VALUE_CATEGORY::UInteger ||
                       category == VALUE_CATEGORY::Date || category == VALUE_CATEGORY::Time;
  // A NULL read from the column converts to some number and would share its
  // key with a value; nullable fields take rank maps, where NULL is key 0.
  if (allocated <= 4 && numeric && !source->get_Nullable()) {
    smart_ptr<I_SM> map(new SM_OnFieldFile(source.get()));
    source->put_SortMap(map);
    return map;
  }
  return MakeNewRankSortMap(source, WidthOfValueSize(allocated));
}

smart_ptr<I_SM> MakeNewIndexSortMap(smart_ptr<I_SortSource> const& source) {
  return MakeNewRankSortMap(source, 4);
}

smart_ptr<I_SM> ValidateSortMap(smart_ptr<I_SM> map, uint32_t recordCount, uint64_t stamp) {
  if (!map || !map->get_Exists()) return nullptr;
  if (!map->get_IsOpen()) map->Open();
  bool const fresh = !map->get_NeedsFill() || map->get_SourceStamp() == stamp;
  if (map->get_Count() == recordCount && fresh) return map;
  try {
    map->Close();
  } catch (xException const&) {
    return nullptr;  // a map that cannot even be closed is simply not used
  }
  try {
    map->ThrowOut();
  } catch (xException const&) {
    // The stale file stays behind; it is validated (and refused) again next time.
  }
  return nullptr;
}

void FillSortMapFromIndex(I_KeyWalk& walk, I_SM& map) {
  uint32_t const n = map.get_Count();
  uint32_t const width = map.get_KeyWidth();
  uint32_t const maxKey = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  auto check = [n](uint32_t recID) {
    if (recID > n) throw xIndexError(ERR_INDEX_CORRUPTED, "sort map", "index record id beyond the table");
  };
  auto checkRank = [maxKey](uint32_t rank) {
    if (rank > maxKey)
      throw xIndexError(ERR_INDEX_BUILD, "sort map", "more distinct values than the map holds");
  };
  bool changed = false;
  uint32_t rank = 1;
  if (map.get_CanWriteAll(n)) {
    std::vector<uint32_t> keys(n, 0);
    for (uint32_t recID = walk.First(); recID != 0; recID = walk.Next(&changed)) {
      check(recID);
      if (changed && recID != 0) ++rank;
      checkRank(rank);
      keys[recID - 1] = rank;
      changed = false;
    }
    map.WriteAll(keys.data(), n);
    return;
  }
  for (uint32_t recID = walk.First(); recID != 0; recID = walk.Next(&changed)) {
    check(recID);
    if (changed) ++rank;
    checkRank(rank);
    map.put_Key(recID, rank);
    changed = false;
  }
}

namespace {

void Discard(smart_ptr<I_SortSource> const& source, smart_ptr<I_SM> const& map) {
  if (source->get_SortMap().get() == map.get()) source->put_SortMap(nullptr);
  if (!map->get_NeedsFill()) return;
  try {
    if (map->get_IsOpen()) map->Close();
    map->ThrowOut();
  } catch (xException const&) {
    // The half-made map is already off the index; its storage is validated again before any use.
  }
}

smart_ptr<I_SM> BuildSortMap(smart_ptr<I_SortSource> const& source, bool indexMap) {
  if (!source->EnsureIndex()) return nullptr;
  smart_ptr<I_SM> map = indexMap ? MakeNewIndexSortMap(source) : MakeNewFieldSortMap(source);
  if (!map || !map->get_NeedsFill()) return map;
  uint64_t const stamp = source->get_IndexChangeStamp();
  for (;;) {
    smart_ptr<I_KeyWalk> walk = source->MakeKeyWalk();
    if (!walk) {
      Discard(source, map);
      return nullptr;
    }
    try {
      map->Create();
      FillSortMapFromIndex(*walk, *map);
      map->Flush();
      map->put_SourceStamp(stamp);
      return map;
    } catch (xException const& error) {
      Discard(source, map);
      // A narrow map with too many distinct values: the same map 4 bytes wide.
      if (error.get_ErrorCode() == ERR_INDEX_BUILD && map->get_KeyWidth() < 4) {
        map = MakeNewRankSortMap(source, 4);
        if (!map) return nullptr;
        continue;
      }
      throw;
    }
  }
}

smart_ptr<I_SM> GetSortMap(smart_ptr<I_SortSource> const& source, bool indexMap) {
  smart_ptr<I_SM> map = source->get_SortMap();
  if (!map) map = indexMap ? MakeNewIndexSortMap(source) : MakeNewFieldSortMap(source);
  map = ValidateSortMap(map, source->get_PhysicalRecordCount(), source->get_IndexChangeStamp());
  if (!map) map = BuildSortMap(source, indexMap);
  return map;
}

}  // namespace

smart_ptr<I_SM> GetFieldSortMap(smart_ptr<I_SortSource> const& source) {
  return GetSortMap(source, false);
}
smart_ptr<I_SM> GetIndexSortMap(smart_ptr<I_SortSource> const& source) {
  return GetSortMap(source, true);
}

}  // namespace tqr
