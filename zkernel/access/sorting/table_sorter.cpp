#include "zkernel/access/sorting/table_sorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <queue>
#include <type_traits>
#include <utility>
#include <vector>

#include "zkernel/access/sorting/sort_first_rows.h"
#include "zkernel/access/sorting/value_sorter.h"
#include "zkernel/storage/cache/page_header.h"
#include "zkernel/storage/files/file_of_bits.h"
#include "zkernel/storage/records/var_char_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/text_keys.h"

namespace tqr {

namespace {

constexpr uint32_t kAttempts = 3;
// A selection below this share of the table's records is sorted by reading
// its values: a walk of the index costs the whole table.
constexpr uint64_t kFewShare = 32;

// The units of a stored text that a partial sort weighs as read.
using StoredUnits = std::array<char16_t, 256>;

// Texts whose index keys and sorter images may hold only their first units
// (a key keeps 127 of them): equal keys do not mean equal texts, and ties
// are ordered by comparing the texts themselves.
bool MayOutgrowKeys(I_SortSource& source) {
  smart_ptr<I_Value> model = source.get_ValueModel();
  return (model && TextKeysMayBeCut(*model)) || source.get_EncodedKeysMayBeCut();
}

bool IsNarrowInteger(uint32_t type) {
  return type == kTypeByte || type == kTypeShort || type == kTypeUShort || type == kTypeLong ||
         type == kTypeULong;
}

uint32_t Direction(SortItem const& item) {
  return item.mAscending ? 1 : 0;
}

// The selection as bits over the table's record ids.
smart_ptr<BitSet> SelectionBits(I_RowSet& selection, uint32_t physicalCount) {
  smart_ptr<BitSet> bits(new BitSet(physicalCount));
  smart_ptr<I_SetIterator> walk = selection.MakeNewIterator();
  if (walk)
    for (bool more = walk->First(); more; more = walk->Next())
      if (**walk >= 1 && **walk <= physicalCount) bits->Append(**walk);
  return bits;
}

// A real's place in the values' ascending order as an unsigned number:
// equal values (0 and -0) share a place, every NaN takes the last.
uint64_t RealPlace(double value) {
  if (std::isnan(value)) return UINT64_MAX;
  // -0 + 0 is 0.
  auto const bits = std::bit_cast<uint64_t>(value + 0.0);
  auto const sign = static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63);
  return bits ^ (sign | (uint64_t{1} << 63));
}

// A stored item's place in that order, whatever its number type.
template <class T>
uint64_t PlaceOfItem(T item) {
  if constexpr (std::is_floating_point_v<T>)
    return RealPlace(static_cast<double>(item));
  else if constexpr (std::is_signed_v<T>)
    return static_cast<uint64_t>(static_cast<int64_t>(item)) ^ (uint64_t{1} << 63);
  else
    return static_cast<uint64_t>(item);
}

// A LIMIT far below the selection reads at most this many first rows straight
// from the column.
constexpr uint64_t kFirstRowsFromColumn = 65536;
constexpr uint32_t kColumnRun = 4096;

// The records of the selection that may stand among the first `count` of
// its order: each whose value is no further from the start than the
// count-th one's, ties included. The sorter orders only those; as its order
// is total (record ids break ties), its first rows are those of the whole
// selection. Null when the column or the selection cannot be read so.
smart_ptr<ArraySet> FirstRowCandidates(I_RowSet& selection, StoredNumbers const& column, uint64_t count,
                                       bool ascending) {
  smart_ptr<I_Set> set = selection.get_Set();
  if (!set || (set->get_Kind() != kBitSetKind && set->get_Kind() != kArraySetKind)) return nullptr;
  uint32_t const total = set->get_Count();
  if (count == 0 || count > kFirstRowsFromColumn || count * 4 >= total) return nullptr;
  // A key's place from the order's start: NULL first when ascending, last
  // when descending; the smaller, the earlier.
  using Place = unsigned __int128;
  Place const one = Place{1} << 64;
  std::priority_queue<Place> best;  // the `count` earliest places seen
  std::vector<std::pair<Place, uint32_t>> kept;
  // Ties with the bound stay however many: the pruning waits for twice as
  // many as it kept, so that it costs a bounded share of the scan.
  size_t pruneAt = 2 * count + kColumnRun;
  auto bound = [&] { return best.size() < count ? ~Place{0} : best.top(); };
  auto take = [&](Place place, uint32_t recID) {
    if (best.size() < count) {
      best.push(place);
    } else if (place < best.top()) {
      best.pop();
      best.push(place);
    } else if (place > best.top()) {
      return;
    }
    kept.emplace_back(place, recID);
    if (kept.size() > pruneAt) {
      Place const limit = bound();
      std::erase_if(kept, [limit](auto const& item) { return item.first > limit; });
      pruneAt = std::max(pruneAt, 2 * kept.size());
    }
  };

  // Each run of records is read in one call and its items turned into places
  // one type at a time; a place past the bound is passed over at once.
  std::vector<char> data;
  std::vector<char> nulls;
  Place limitNow = bound();
  auto scanRun = [&]<class T>(uint32_t first, uint32_t span, uint32_t const* listed, uint32_t n) {
    char const* const items = data.data();
    uint64_t const nullBase = (uint64_t{first} - 1) / 8;
    bool anyNull = false;
    if (column.mNulls) {
      nulls.resize(static_cast<size_t>((uint64_t{first} - 1 + span - 1) / 8 - nullBase + 1));
      column.mNulls->ReadBitBytes(static_cast<uint32_t>(nullBase), static_cast<uint32_t>(nulls.size()),
                                  nulls.data());
      anyNull = std::any_of(nulls.begin(), nulls.end(), [](char byte) { return byte != 0; });
    }
    Place const nullPlace = ascending ? 0 : 2 * one;
    uint64_t const flip = ascending ? 0 : ~uint64_t{0};
    if (!listed && !anyNull) {
      for (uint32_t k = 0; k < n; ++k) {
        T item;
        std::memcpy(&item, items + size_t{k} * sizeof(T), sizeof(T));
        Place const place = one | (PlaceOfItem(item) ^ flip);
        if (place > limitNow) continue;
        take(place, first + k);
        limitNow = bound();
      }
      return;
    }
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t const recID = listed ? listed[k] : first + k;
      uint32_t const at = recID - first;
      if (anyNull) {
        uint64_t const bit = uint64_t{recID} - 1;
        if (((static_cast<uint8_t>(nulls[bit / 8 - nullBase]) >> (bit % 8)) & 1u) != 0) {
          if (nullPlace <= limitNow) {
            take(nullPlace, recID);
            limitNow = bound();
          }
          continue;
        }
      }
      T item;
      std::memcpy(&item, items + size_t{at} * sizeof(T), sizeof(T));
      Place const place = one | (PlaceOfItem(item) ^ flip);
      if (place > limitNow) continue;
      take(place, recID);
      limitNow = bound();
    }
  };
  auto readRun = [&](uint32_t first, uint32_t span, uint32_t const* listed, uint32_t n) {
    if (first == 0) return false;
    data.resize(size_t{span} * column.mWidth);
    uint64_t const offset = uint64_t{first - 1} * column.mWidth;
    if (column.mData->Read(data.data(), offset, static_cast<uint32_t>(data.size())) != data.size())
      return false;
    // The places are made from items in the processor's order.
    if (column.mSwap && column.mWidth > 1)
      for (char* item = data.data(); item != data.data() + data.size(); item += column.mWidth)
        std::reverse(item, item + column.mWidth);
    switch (column.mType) {
      case kTypeByte:
        scanRun.template operator()<uint8_t>(first, span, listed, n);
        break;
      case kTypeShort:
        scanRun.template operator()<int16_t>(first, span, listed, n);
        break;
      case kTypeUShort:
        scanRun.template operator()<uint16_t>(first, span, listed, n);
        break;
      case kTypeLong:
        scanRun.template operator()<int32_t>(first, span, listed, n);
        break;
      case kTypeULong:
        scanRun.template operator()<uint32_t>(first, span, listed, n);
        break;
      case kTypeLLong:
        scanRun.template operator()<int64_t>(first, span, listed, n);
        break;
      case kTypeULLong:
        scanRun.template operator()<uint64_t>(first, span, listed, n);
        break;
      case kTypeFloat:
        scanRun.template operator()<float>(first, span, listed, n);
        break;
      default:
        scanRun.template operator()<double>(first, span, listed, n);
        break;
    }
    return true;
  };
  if (set->get_Kind() == kBitSetKind) {
    // A window of the bits whose every bit is set is read without listing its records.
    Bits const& bits = static_cast<BitSet const&>(*set).get_Bits();
    uint32_t const maxValue = bits.get_MaxValue();
    uint32_t const lastWord = (maxValue - 1) / 32;
    uint32_t const lastMask = maxValue % 32 == 0 ? UINT32_MAX : (uint32_t{1} << (maxValue % 32)) - 1;
    std::vector<uint32_t> listed(kColumnRun);
    for (uint32_t firstWord = 0; firstWord <= lastWord; firstWord += kColumnRun / 32) {
      uint32_t const endWord = std::min(firstWord + kColumnRun / 32, lastWord + 1);
      auto wordAt = [&](uint32_t w) {
        return w == lastWord ? bits.LoadWord(w) & lastMask : bits.LoadWord(w);
      };
      uint32_t full = firstWord;
      while (full < endWord && wordAt(full) == (full == lastWord ? lastMask : UINT32_MAX)) ++full;
      uint32_t const first = firstWord * 32 + 1;
      if (full == endWord) {
        uint32_t const span = std::min<uint32_t>(kColumnRun, maxValue - first + 1);
        if (!readRun(first, span, nullptr, span)) return nullptr;
        continue;
      }
      uint32_t n = 0;
      for (uint32_t w = firstWord; w < endWord; ++w)
        for (uint32_t word = wordAt(w); word != 0; word &= word - 1)
          listed[n++] = w * 32 + 1 + static_cast<uint32_t>(std::countr_zero(word));
      if (n != 0 && !readRun(listed[0], listed[n - 1] - listed[0] + 1, listed.data(), n)) return nullptr;
    }
  } else {
    uint32_t const* const ids = static_cast<ArraySet const&>(*set).begin();
    size_t i = 0;
    while (i < total) {
      // A whole chunk of consecutive ids is told by one pass without an exit.
      size_t run = std::min<size_t>(total - i, kColumnRun);
      bool consecutive = true;
      for (size_t k = 0; k < run; ++k) consecutive &= ids[i + k] == ids[i] + k;
      if (!consecutive) {
        run = 1;
        while (i + run < total && run < kColumnRun && ids[i + run] == ids[i] + run) ++run;
      }
      if (!readRun(ids[i], static_cast<uint32_t>(run), nullptr, static_cast<uint32_t>(run))) return nullptr;
      i += run;
    }
  }
  Place const limit = bound();
  smart_ptr<ArraySet> candidates(new ArraySet(static_cast<uint32_t>(kept.size())));
  std::vector<uint32_t> chosen;
  chosen.reserve(kept.size());
  for (auto const& [place, recID] : kept)
    if (place <= limit) chosen.push_back(recID);
  std::sort(chosen.begin(), chosen.end());
  candidates->AppendItems(chosen.data(), static_cast<uint32_t>(chosen.size()));
  return candidates;
}

// NULL before every value.
int CompareWithNull(I_Value const& a, I_Value const& b) {
  bool const nullA = a.get_IsNull(), nullB = b.get_IsNull();
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  return a.Compare(b);
}

// An integer read for a sort of few records: NULL before every value, ties
// in record-id order, as CompareWithNull orders the values themselves.
template <class Key>
struct FewKey {
  bool null;
  Key key;
  uint32_t recID;
  bool SameValue(FewKey const& other) const { return null == other.null && (null || key == other.key); }
  bool operator<(FewKey const& other) const {
    if (!SameValue(other)) return null != other.null ? null : key < other.key;
    return recID < other.recID;
  }
};

// The stored items of the records of `items` as numbers of their own type,
// widened to Key, with their NULL marks. Records whose items share a page of
// the column are read in one piece; bytes past the column's end read as
// zero, as a value read does.
template <class Item, class Key>
void ReadStoredIntegers(StoredNumbers const& column, std::vector<FewKey<Key>>& items) {
  auto offsetOf = [](uint32_t recID) { return uint64_t{recID - 1} * sizeof(Item); };
  std::vector<unsigned char> run;
  size_t first = 0;
  while (first < items.size()) {
    uint64_t const page = offsetOf(items[first].recID) / kCachePageSize;
    uint64_t low = offsetOf(items[first].recID);
    uint64_t high = low;
    size_t end = first + 1;
    for (; end < items.size() && offsetOf(items[end].recID) / kCachePageSize == page; ++end) {
      low = std::min(low, offsetOf(items[end].recID));
      high = std::max(high, offsetOf(items[end].recID));
    }
    run.assign(static_cast<size_t>(high - low) + sizeof(Item), 0);
    column.mData->Read(reinterpret_cast<char*>(run.data()), low, static_cast<uint32_t>(run.size()));
    for (size_t i = first; i < end; ++i) {
      FewKey<Key>& item = items[i];
      item.null = column.mNulls && column.mNulls->get_Bit(item.recID);
      if (item.null) continue;
      unsigned char* const bytes = run.data() + (offsetOf(item.recID) - low);
      if (column.mSwap) std::reverse(bytes, bytes + sizeof(Item));
      Item number;
      std::memcpy(&number, bytes, sizeof(Item));
      item.key = static_cast<Key>(number);
    }
    first = end;
  }
}

// The reader of a stored integer column whose items keep their sign in Key;
// null for any other column, which is read through its values.
template <class Key>
using StoredIntegersRead = void (*)(StoredNumbers const&, std::vector<FewKey<Key>>&);

template <class Key>
StoredIntegersRead<Key> StoredIntegersReader(StoredNumbers const& column) {
  if (!column.mData) return nullptr;
  auto of = [&column]<class Item>() -> StoredIntegersRead<Key> {
    return column.mWidth == sizeof(Item) ? &ReadStoredIntegers<Item, Key> : nullptr;
  };
  if constexpr (std::is_signed_v<Key>) {
    switch (column.mType) {
      case kTypeShort:
        return of.template operator()<int16_t>();
      case kTypeLong:
        return of.template operator()<int32_t>();
      case kTypeLLong:
        return of.template operator()<int64_t>();
      default:
        return nullptr;
    }
  } else {
    switch (column.mType) {
      case kTypeByte:
        return of.template operator()<uint8_t>();
      case kTypeUShort:
        return of.template operator()<uint16_t>();
      case kTypeULong:
        return of.template operator()<uint32_t>();
      case kTypeULLong:
        return of.template operator()<uint64_t>();
      default:
        return nullptr;
    }
  }
}

// The records of the walk in the order of their integers, each read into
// one value (from a column of stored numbers, a page at a time) and kept as
// a plain number: no value is made per record, and no comparison goes
// through a value's virtual calls. Answers the NULLs.
template <class Key>
uint32_t SortFewIntegers(I_SetIterator& walk, I_SortSource& source, I_Value& work, uint32_t count,
                         ArraySet& result, BitSet& groups) {
  std::vector<FewKey<Key>> items;
  items.reserve(count);
  uint32_t nulls = 0;
  // A column of stored numbers is read a page at a time, without a value.
  StoredNumbers column;
  StoredIntegersRead<Key> const stored =
      source.GetStoredNumbers(column) ? StoredIntegersReader<Key>(column) : nullptr;
  for (bool more = walk.First(); more; more = walk.Next()) {
    uint32_t const recID = *walk;
    if (stored && recID != 0) {
      items.push_back({false, Key{}, recID});
      continue;
    }
    source.ReadRecordValue(recID, work);
    bool const null = work.get_IsNull();
    Key key{};
    if (!null) {
      if constexpr (std::is_signed_v<Key>)
        key = work.get_LLong();
      else
        key = work.get_ULLong();
    }
    items.push_back({null, key, recID});
  }
  if (stored) stored(column, items);
  for (FewKey<Key> const& item : items)
    if (item.null) ++nulls;
  std::sort(items.begin(), items.end());
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == 0 || !items[i].SameValue(items[i - 1])) groups.Append(static_cast<uint32_t>(i + 1));
    result.Append(items[i].recID);
  }
  return nulls;
}

}  // namespace

Sorter_OnTable::Sorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<I_RowSet> selection,
                               smart_ptr<SortOrder> order, bool keepLevelGroups, bool useCompoundIndexes,
                               bool useSortMapsOnly, smart_ptr<I_SortSources> sources)
    : mTable(std::move(table)),
      mSelection(std::move(selection)),
      mKeepLevelGroups(keepLevelGroups),
      mUseCompoundIndexes(useCompoundIndexes),
      mUseSortMapsOnly(useSortMapsOnly),
      mSources(std::move(sources)) {
  // A copy: merged compound items point at sources this sorter keeps alive,
  // which must not be left behind in the caller's order.
  if (order) {
    mOrder = makeNewSortOrder();
    for (SortItem const& item : *order) mOrder->AddSortItem(item);
  }
  if (mOrder) {
    mItemCount = static_cast<uint16_t>(mOrder->GetSortItemCount());
    if (mTable) mOrder->ResolveFieldsByIndex(mTable.get());
  }
}

INTERFACE_ITEM const* Sorter_OnTable::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_TableSorter::kInterfaceId, FaceOffset<I_TableSorter>(this)},
                                          {0, 0}};
  return kTable;
}

smart_ptr<I_SortSource> Sorter_OnTable::ItemSource(uint32_t position, bool) {
  SortItem const& item = mOrder->GetSortItem(position);
  if (item.mpIndex) return static_cast<I_SortSource*>(item.mpIndex);
  if (!item.mpField || !mSources) return nullptr;
  return mSources->FieldSource(item.mpField);
}

smart_ptr<I_SM> Sorter_OnTable::ItemMap(uint32_t position, smart_ptr<I_SortSource> const& source) {
  // A map ranks the index keys, and keys cut from long texts need not even
  // order as the texts: under a collation a difference of case within the
  // kept units ranks below one of letters past them. Such texts are
  // compared whole.
  if (!source || MayOutgrowKeys(*source)) return nullptr;
  return mOrder->GetSortItem(position).mpIndex ? GetIndexSortMap(source) : GetFieldSortMap(source);
}

uint32_t Sorter_OnTable::ItemJoinColumn(uint32_t, bool) {
  return 0;
}

uint32_t Sorter_OnTable::ValueRecID(uint32_t recID, uint32_t) {
  return recID;
}

void Sorter_OnTable::Sort() {
  uint64_t const firstRows = TakeSortFirstRows();
  mPath = Path::None;
  mMapSet = nullptr;
  mResult = nullptr;
  mGroupStarts = nullptr;
  mLevelGroups.clear();
  if (!mOrder || mItemCount == 0 || !mSelection || mSelection->get_IsEmpty()) return;
  if (mItemCount == 1 && !mKeepLevelGroups && !mUseSortMapsOnly) {
    smart_ptr<I_SortSource> source = ItemSource(1, true);
    bool const ascending = mOrder->GetSortItem(1).mAscending;
    // The shortcuts order by keys alone.
    if (source && MayOutgrowKeys(*source)) {
      if (firstRows != 0 && SortFirstByComparing(source, ascending, firstRows)) {
        mPath = Path::Values;
        return;
      }
      source = nullptr;
    }
    if (source && source->get_Indexed()) {
      if (IsFewOfTable() && SortFewByValues(source, ascending)) {
        mPath = Path::Values;
        return;
      }
      if (SortByIndex(source, ascending)) {
        mPath = Path::Index;
        return;
      }
    } else if (source && SortByValues(source, ascending, firstRows)) {
      mPath = Path::Values;
      return;
    }
  }
  SortGeneral();
}

void Sorter_OnTable::SortGeneral() {
  mPath = Path::Levels;
  mMapSet = new MapSet(mSelection->get_Count());
  mMapSet->FillRecIDs(*mSelection);
  if (mUseCompoundIndexes && mItemCount >= 2) MergeCompoundItems();
  SortByFirstItem();
}

void Sorter_OnTable::MergeCompoundItems() {
  if (!mSources) return;
  for (uint32_t d = 1; d < mItemCount; ++d) {
    SortItem const& start = mOrder->GetSortItem(d);
    if (!start.mpField || start.mpIndex) continue;
    I_Field* const first = mSources->StorageField(start.mpField);
    for (uint32_t x = 1; x <= mSources->get_CompoundIndexCount(); ++x) {
      std::vector<I_Field*> const fields = mSources->CompoundIndexFields(x);
      uint32_t const n = static_cast<uint32_t>(fields.size());
      if (n < 2 || d + n - 1 > mItemCount || fields[0] != first) continue;
      bool match = true;
      for (uint32_t k = 2; k <= n && match; ++k) {
        SortItem const& next = mOrder->GetSortItem(d + k - 1);
        match = next.mpField && next.mAscending == start.mAscending && !next.mpIndex &&
                mSources->StorageField(next.mpField) == fields[k - 1];
      }
      if (!match) continue;
      smart_ptr<I_SortSource> index = mSources->CompoundIndexSource(x);
      if (!index) continue;
      mMerged.push_back(index);
      SortItem merged;
      merged.mpIndex = index.get();
      merged.mAscending = start.mAscending;
      mOrder->GetSortItem(d) = merged;
      for (uint32_t k = n; k >= 2; --k) mOrder->RemoveSortItem(d + k - 1);
      mItemCount = static_cast<uint16_t>(mItemCount - (n - 1));
      break;
    }
  }
}

void Sorter_OnTable::SortByFirstItem() {
  for (;;) {
    smart_ptr<I_SortSource> source = ItemSource(1, true);
    if (!source)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Sorting by a column that has no sort source");
    smart_ptr<I_SM> map;
    try {
      map = ItemMap(1, source);
      uint32_t const direction = Direction(mOrder->GetSortItem(1));
      uint32_t const joinColumn = ItemJoinColumn(1, true);
      if (map) {
        mMapSet->FillKeys(map.get(), joinColumn);
        mMapSet->SortByKey(direction);
      } else {
        for (KeyRecID& pair : *mMapSet) pair.first = 0;
        SortRunsByValues(source, direction, joinColumn);
      }
      if (mItemCount >= 2) {
        mMapSet->CheckDuplicates();
        SortLevels(2);
      }
      return;
    } catch (xException const&) {
      if (++mFailures >= kAttempts) throw;
      // The map (or the index behind it) is suspect: drop it, rebuild the
      // index and try again.
      smart_ptr<I_SM> stale = map ? map : source->get_SortMap();
      source->put_SortMap(nullptr);
      if (stale) {
        try {
          if (stale->get_IsOpen() && !stale->get_IsReadOnly()) {
            stale->Close();
            stale->ThrowOut();
          }
        } catch (xException const&) {
          // The stale map is off the index already; its storage is checked again before any use.
        }
      }
      source->Reindex();
    }
  }
}

void Sorter_OnTable::SortLevels(uint32_t firstLevel) {
  for (uint32_t level = firstLevel; level <= mItemCount; ++level) {
    if (mKeepLevelGroups) mLevelGroups.push_back(get_GroupStarts());
    if (mMapSet->get_DuplicatesKnown() && !mMapSet->get_HasDuplicates()) break;
    SortByItem(level);
  }
}

bool Sorter_OnTable::SortByItem(uint32_t position) {
  SortItem const& item = mOrder->GetSortItem(position);
  smart_ptr<I_SortSource> source = ItemSource(position, false);
  // A level that cannot be sorted must not leave groups that look sorted.
  if (!source) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Sorting by a column that has no sort source");
  uint32_t const joinColumn = ItemJoinColumn(position, false);
  smart_ptr<I_SM> map = ItemMap(position, source);
  if (map)
    mMapSet->SubSort(map.get(), Direction(item), joinColumn);
  else
    SortRunsByValues(source, Direction(item), joinColumn);
  return true;
}

void Sorter_OnTable::SortRunsByValues(smart_ptr<I_SortSource> const& source, uint32_t direction,
                                      uint32_t joinColumn) {
  smart_ptr<I_Value> model = source->get_ValueModel();
  mMapSet->RenumberRuns([&](KeyRecID* first, KeyRecID* last) {
    std::vector<std::pair<smart_ptr<I_Value>, KeyRecID>> run;
    for (KeyRecID* pair = first; pair != last; ++pair) {
      smart_ptr<I_Value> value = model->Clone(false);
      uint32_t const recID = ValueRecID(pair->second, joinColumn);
      if (recID == 0)
        value->put_IsNull(true);
      else
        source->ReadRecordValue(recID, *value);
      run.emplace_back(value, *pair);
    }
    std::stable_sort(run.begin(), run.end(), [direction](auto const& a, auto const& b) {
      int const c = CompareWithNull(*a.first, *b.first);
      return direction == 1 ? c < 0 : c > 0;
    });
    uint32_t rank = 0;
    for (size_t i = 0; i < run.size(); ++i) {
      if (i > 0 && CompareWithNull(*run[i].first, *run[i - 1].first) != 0) ++rank;
      first[i] = run[i].second;
      first[i].first = rank;
    }
  });
}

bool Sorter_OnTable::SortByIndex(smart_ptr<I_SortSource> const& source, bool ascending) {
  smart_ptr<I_KeyWalk> walk;
  try {
    walk = source->MakeKeyWalk();
  } catch (xException const&) {
    return false;  // no index walk: the general path sorts through the sort map
  }
  if (!walk) return false;
  uint32_t const physical = mTable ? mTable->get_PhysicalRecordCount() : source->get_PhysicalRecordCount();
  uint32_t const count = mSelection->get_Count();
  smart_ptr<BitSet> selected = SelectionBits(*mSelection, physical);
  smart_ptr<ArraySet> result(new ArraySet(count));
  smart_ptr<BitSet> groups(new BitSet(count));
  uint32_t p = 1;
  uint32_t nullCount = 0;
  if (source->get_Nullable())
    if (smart_ptr<BitSet> nulls = source->FindNulls()) {
      smart_ptr<I_SetIterator> it = nulls->MakeNewIterator();
      for (bool more = it->First(); more; more = it->Next()) {
        if (!selected->Include(**it)) continue;
        if (nullCount == 0) groups->Append(p);
        result->Append(**it);
        ++p;
        ++nullCount;
      }
    }
  if (count > nullCount &&
      BulkFromIndex(*walk, count - nullCount, *selected, physical, p, *result, *groups)) {
    mResult = result;
    mGroupStarts = groups;
    if (!ascending) ReverseGroups(nullCount);
    return true;
  }
  bool pending = true;
  bool changed = false;
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(&changed)) {
    if (recID > physical) throw xIndexError(ERR_INDEX_CORRUPTED, "index", "record id beyond the table");
    if (changed) pending = true;
    changed = false;
    if (!selected->Include(recID)) continue;
    if (p > count) return false;
    if (pending) groups->Append(p);
    pending = false;
    result->Append(recID);
    ++p;
  }
  // An index that misses selected records cannot order them.
  if (result->get_Count() != count) return false;
  mResult = result;
  mGroupStarts = groups;
  if (!ascending) ReverseGroups(nullCount);
  return true;
}

bool Sorter_OnTable::BulkFromIndex(I_KeyWalk& walk, uint32_t wanted, BitSet const& selected,
                                   uint32_t physical, uint32_t p, ArraySet& result, BitSet& groups) {
  // The key-start bits must stay a small share of the memory.
  uint64_t const words = (uint64_t{wanted} + 31) / 32;
  if (words * 4 >= getTotalSystemMemory() / 100) return false;
  std::vector<uint32_t> recIDs(wanted);
  std::vector<uint32_t> starts(static_cast<size_t>(words), 0);
  uint32_t const read = walk.BulkRead(recIDs.data(), starts.data(), wanted, &selected);
  // Fewer records than selected: the index misses some, and the step-by-step
  // walk finds out which way to go.
  if (read != wanted) return false;
  for (uint32_t recID : recIDs)
    if (recID == 0 || recID > physical || !selected.Include(recID))
      throw xIndexError(ERR_INDEX_CORRUPTED, "index", "record id beyond the table");
  for (uint32_t j = 0; j < read; ++j) {
    if (j == 0 || (starts[j / 32] >> (j % 32)) & 1u) groups.Append(p + j);
    result.Append(recIDs[j]);
  }
  return true;
}

void Sorter_OnTable::ReverseGroups(uint32_t nullCount) {
  uint32_t const count = mResult->get_Count();
  std::vector<uint32_t> const items(mResult->begin(), mResult->end());
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // [from, to) over items
  for (uint32_t p = nullCount + 1; p <= count; ++p)
    if (p == nullCount + 1 || mGroupStarts->Include(p)) runs.emplace_back(p - 1, p - 1);
  for (size_t i = 0; i < runs.size(); ++i) runs[i].second = i + 1 < runs.size() ? runs[i + 1].first : count;
  smart_ptr<ArraySet> result(new ArraySet(count));
  smart_ptr<BitSet> groups(new BitSet(count));
  uint32_t p = 1;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    groups->Append(p);
    for (uint32_t i = run->first; i < run->second; ++i, ++p) result->Append(items[i]);
  }
  if (nullCount > 0) {
    groups->Append(p);
    for (uint32_t i = 0; i < nullCount; ++i) result->Append(items[i]);
  }
  mResult = result;
  mGroupStarts = groups;
}

bool Sorter_OnTable::SortFirstByComparing(smart_ptr<I_SortSource> const& source, bool ascending,
                                          uint64_t firstRows) {
  uint32_t const count = mSelection->get_Count();
  smart_ptr<I_Value> model = source->get_ValueModel();
  if (!model || firstRows >= count) return false;
  // The general sort takes the records in this order and keeps it for ties,
  // in either direction.
  if (!mSelection->get_IsSorted()) mSelection->Sort();
  smart_ptr<I_Set> set = mSelection->get_Set();
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : mSelection->MakeNewIterator();
  if (!walk) return false;
  struct Row {
    smart_ptr<I_Value> value;
    uint32_t place;
    uint32_t recID;
  };
  auto before = [ascending](Row const& a, Row const& b) {
    int const c = CompareWithNull(*a.value, *b.value);
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a.place < b.place;
  };
  // A heap of the first rows met so far, the last of them on top; a later
  // row goes in only ahead of it, since ties keep their places.
  auto const wanted = static_cast<size_t>(firstRows);
  std::vector<Row> rows;
  rows.reserve(wanted);
  Row next{model->Clone(false), 0, 0};
  for (bool more = walk->First(); more; more = walk->Next(), ++next.place) {
    next.recID = **walk;
    source->ReadRecordValue(next.recID, *next.value);
    if (rows.size() < wanted) {
      rows.push_back(next);
      std::push_heap(rows.begin(), rows.end(), before);
      next.value = model->Clone(false);
      continue;
    }
    int const c = CompareWithNull(*next.value, *rows.front().value);
    if (ascending ? c >= 0 : c <= 0) continue;
    uint32_t const place = next.place;
    std::pop_heap(rows.begin(), rows.end(), before);
    std::swap(rows.back(), next);
    std::push_heap(rows.begin(), rows.end(), before);
    next.place = place;
  }
  std::sort_heap(rows.begin(), rows.end(), before);
  smart_ptr<ArraySet> result(new ArraySet(count));
  smart_ptr<BitSet> groups(new BitSet(count));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 0 || CompareWithNull(*rows[i].value, *rows[i - 1].value) != 0)
      groups->Append(static_cast<uint32_t>(i + 1));
    result->Append(rows[i].recID);
  }
  mResult = result;
  mGroupStarts = groups;
  return true;
}

bool Sorter_OnTable::IsFewOfTable() const {
  uint32_t const physical = mTable ? mTable->get_PhysicalRecordCount() : 0;
  return uint64_t{mSelection->get_Count()} * kFewShare < physical;
}

bool Sorter_OnTable::SortFewByValues(smart_ptr<I_SortSource> const& source, bool ascending) {
  smart_ptr<I_Value> model = source->get_ValueModel();
  // Numbers compare as their index orders them; texts follow the index's collation.
  if (!model) return false;
  VALUE_CATEGORY const category = model->get_Category();
  if (category != VALUE_CATEGORY::Integer && category != VALUE_CATEGORY::UInteger &&
      category != VALUE_CATEGORY::Real)
    return false;
  smart_ptr<I_SetIterator> walk = mSelection->MakeNewIterator();
  if (!walk) return false;
  uint32_t const count = mSelection->get_Count();
  if (category != VALUE_CATEGORY::Real) {
    smart_ptr<ArraySet> result(new ArraySet(count));
    smart_ptr<BitSet> groups(new BitSet(count));
    smart_ptr<I_Value> work = model->Clone(false);
    uint32_t const nulls = category == VALUE_CATEGORY::Integer
                               ? SortFewIntegers<int64_t>(*walk, *source, *work, count, *result, *groups)
                               : SortFewIntegers<uint64_t>(*walk, *source, *work, count, *result, *groups);
    mResult = result;
    mGroupStarts = groups;
    if (!ascending) ReverseGroups(nulls);
    return true;
  }
  std::vector<std::pair<smart_ptr<I_Value>, uint32_t>> items;
  items.reserve(count);
  uint32_t nulls = 0;
  for (bool more = walk->First(); more; more = walk->Next()) {
    smart_ptr<I_Value> value = model->Clone(false);
    source->ReadRecordValue(**walk, *value);
    if (value->get_IsNull()) ++nulls;
    items.emplace_back(std::move(value), **walk);
  }
  std::sort(items.begin(), items.end(), [](auto const& a, auto const& b) {
    int const c = CompareWithNull(*a.first, *b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  smart_ptr<ArraySet> result(new ArraySet(count));
  smart_ptr<BitSet> groups(new BitSet(count));
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == 0 || CompareWithNull(*items[i].first, *items[i - 1].first) != 0)
      groups->Append(static_cast<uint32_t>(i + 1));
    result->Append(items[i].second);
  }
  mResult = result;
  mGroupStarts = groups;
  if (!ascending) ReverseGroups(nulls);
  return true;
}

bool Sorter_OnTable::SortByValues(smart_ptr<I_SortSource> const& source, bool ascending, uint64_t firstRows) {
  uint32_t const records = mTable ? mTable->get_RecordCount() : source->get_PhysicalRecordCount();
  if (records == 0) return false;
  smart_ptr<I_Value> model = source->get_ValueModel();
  smart_ptr<I_ValueSorter> sorter = MakeNewValueSorter(*model, nullptr);
  // The narrower integers have no sorter of their own for index builds, but
  // their images order as their values do, as the wider ones' do. Their
  // ties keep ascending record ids in both directions, as their sort by
  // levels gave them.
  bool const narrow = !sorter && gIndex_Opt3_Allowed && IsNarrowInteger(model->get_Type());
  if (narrow) sorter = new ValueSorter_Indirect(nullptr, *model, 0);
  if (!sorter) return false;
  smart_ptr<I_Value> work = model->Clone(false);
  // Few first rows of a number column: only the records that may be among
  // them are read through the field and sorted.
  smart_ptr<I_RowSet> selection = mSelection;
  StoredNumbers column;
  // Only the partial sort lists the first rows alone, ordered totally.
  bool const partial = firstRows != 0 && dynamic_cast<ValueSorter_Indirect*>(sorter.get()) != nullptr;
  if (partial && source->GetStoredNumbers(column))
    if (smart_ptr<ArraySet> candidates = FirstRowCandidates(*mSelection, column, firstRows, ascending))
      selection = MakeNewRowSet(smart_ptr<I_Set>(candidates));
  if (selection != mSelection)
    sorter->Reserve(std::max<uint64_t>(selection->get_Count(), 1));
  else
    sorter->Reserve(std::max<uint64_t>(records, mSelection->get_Count()));
  auto* indirect = dynamic_cast<ValueSorter_Indirect*>(sorter.get());
  // The first rows alone are kept while the values are read.
  if (partial) indirect->KeepFirst(firstRows, ascending ? 1 : 0, narrow);
  // Texts stored as their units are weighed as read from the page, and only
  // those that may stand among the first rows become values.
  auto* texts = partial ? dynamic_cast<ValueSorter_Indirect_Str*>(sorter.get()) : nullptr;
  StoredTexts stored;
  if (texts && (!texts->get_WeighsUnits() || !source->GetStoredTexts(stored) ||
                stored.mMaxBytes > sizeof(StoredUnits)))
    texts = nullptr;
  StoredUnits units;
  // False when the record's value does not fit the sorter: the values then
  // go the general way instead.
  auto take = [&](uint32_t recID) {
    if (texts && (!stored.mNulls || !stored.mNulls->get_Bit(recID))) {
      uint32_t const bytes =
          std::min(stored.mFile->ReadValue(recID, reinterpret_cast<char*>(units.data()), stored.mMaxBytes),
                   stored.mMaxBytes);
      if (texts->IsPastFirst(units.data(), bytes / 2, recID)) return true;
    }
    source->ReadRecordValue(recID, *work);
    // Most rows of a long selection fall past the first ones: they are
    // weighed against the last of those and passed over without a copy.
    if (partial && !texts && indirect->IsPastFirst(*work, recID)) return true;
    if (!sorter->HasRoomFor(*work)) return false;
    sorter->Add(*work, recID);
    return true;
  };
  // The order is total: a listed selection is taken as it lies, without an
  // iterator's call per record.
  smart_ptr<I_Set> const set = selection->get_Set();
  if (auto const* listed = dynamic_cast<ArraySet const*>(set.get())) {
    for (ID_TYPE const recID : *listed)
      if (!take(recID)) return false;
  } else {
    smart_ptr<I_SetIterator> walk = selection->MakeNewIterator();
    if (!walk) return false;
    for (bool more = walk->First(); more; more = walk->Next())
      if (!take(**walk)) return false;
  }
  uint32_t const count = mSelection->get_Count();
  sorter->PrepareSort();
  if (indirect && (firstRows != 0 || (narrow && !ascending)))
    indirect->SortFirst(firstRows != 0 ? firstRows : count, ascending ? 1 : 0, narrow);
  else
    sorter->Sort();
  smart_ptr<ArraySet> result(new ArraySet(count));
  smart_ptr<BitSet> groups(new BitSet(count));
  sorter->CopyToArraySet(*result, *groups, ascending ? 1 : 0);
  sorter->EndSort();
  mResult = result;
  mGroupStarts = groups;
  return true;
}

void Sorter_OnTable::AddSortOrder(SortOrder const& more) {
  if (!mOrder) return;
  uint32_t const firstNew = mItemCount + 1u;
  for (SortItem const& item : more) mOrder->AddSortItem(item);
  if (mTable) mOrder->ResolveFieldsByIndex(mTable.get());
  mItemCount = static_cast<uint16_t>(mOrder->GetSortItemCount());
  // A shortcut (or no sort yet) left no map set: sort again with every item.
  if (!mMapSet) {
    Sort();
    return;
  }
  if (!mMapSet->get_DuplicatesKnown()) mMapSet->CheckDuplicates();
  SortLevels(firstNew);
}

smart_ptr<ArraySet> Sorter_OnTable::get_Result() {
  if (mResult) return mResult;
  return mMapSet ? mMapSet->ToArraySet() : nullptr;
}

smart_ptr<BitSet> Sorter_OnTable::get_GroupStarts() {
  if (mGroupStarts) return mGroupStarts;
  return mMapSet ? mMapSet->ToGroupBitSet() : nullptr;
}

// --- Sorter_OnJoin ----------------------------------------------------------

Sorter_OnJoin::Sorter_OnJoin(smart_ptr<I_TableEx> joinTable, JoinRowReader rows, smart_ptr<SortOrder> order,
                             bool keepLevelGroups, smart_ptr<I_SortSources> sources)
    : Sorter_OnTable(joinTable, nullptr, std::move(order), keepLevelGroups, false, true, std::move(sources)),
      mRows(std::move(rows)) {
  uint32_t const count = mTable ? mTable->get_RecordCount() : 0;
  smart_ptr<BitSet> all(new BitSet(count));
  if (count != 0) all->SetItemsInRange(1, count);
  mSelection = MakeNewRowSet(smart_ptr<I_Set>(all));
}

uint32_t Sorter_OnJoin::ItemJoinColumn(uint32_t position, bool) {
  SortItem const& item = mOrder->GetSortItem(position);
  if (!item.mpField || !mSources) return 0;
  // A column of the join result itself reads its own rows.
  if (mSources->StorageField(item.mpField) == item.mpField) return 0;
  return mSources->JoinColumn(item.mpField);
}

uint32_t Sorter_OnJoin::ValueRecID(uint32_t row, uint32_t joinColumn) {
  if (joinColumn == 0 || !mRows) return row;
  return mRows(row - 1, joinColumn - 1);
}

void Sorter_OnJoin::Sort() {
  // A join's rows are always sorted in full.
  TakeSortFirstRows();
  mPath = Path::None;
  mMapSet = nullptr;
  mLevelGroups.clear();
  if (!mTable || mTable->get_RecordCount() == 0 || !mOrder || mItemCount == 0) return;
  if (mSources)
    for (uint32_t position = 1; position <= mItemCount; ++position)
      if (I_Field* field = mOrder->GetSortItem(position).mpField;
          field && mSources->StorageField(field) == field)
        mSources->SwitchOffIndex(field);
  mPath = Path::Levels;
  mMapSet = new MapSet_OnJoin(mSelection->get_Count(), mRows);
  mMapSet->FillRecIDs(*mSelection);
  SortByFirstItem();
}

smart_ptr<I_TableSorter> MakeNewTableSorter(smart_ptr<I_TableEx> table, smart_ptr<I_RowSet> selection,
                                            smart_ptr<SortOrder> order, bool keepLevelGroups,
                                            bool useCompoundIndexes, bool useSortMapsOnly,
                                            smart_ptr<I_SortSources> sources) {
  return smart_ptr<I_TableSorter>(new Sorter_OnTable(std::move(table), std::move(selection), std::move(order),
                                                     keepLevelGroups, useCompoundIndexes, useSortMapsOnly,
                                                     std::move(sources)));
}

smart_ptr<I_TableSorter> MakeNewJoinSorter(smart_ptr<I_TableEx> joinTable, JoinRowReader rows,
                                           smart_ptr<SortOrder> order, bool keepLevelGroups,
                                           smart_ptr<I_SortSources> sources) {
  return smart_ptr<I_TableSorter>(new Sorter_OnJoin(std::move(joinTable), std::move(rows), std::move(order),
                                                    keepLevelGroups, std::move(sources)));
}

}  // namespace tqr
