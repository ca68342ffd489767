#include "zkernel/access/sorting/map_set.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <new>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hooks/hooks.h"
#include "zshared/foundation/threads/zasync.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowBadRecID() {
  throw xIndexError(ERR_INDEX_CORRUPTED, "sort map", "record id outside the map");
}

template <class Less>
void SortRange(KeyRecID* first, KeyRecID* end, Less less) {
  std::sort(first, end, less);
}

void SortRangeByKey(KeyRecID* first, KeyRecID* end, uint32_t direction) {
  if (direction == 1)
    SortRange(first, end, [](KeyRecID const& a, KeyRecID const& b) { return a.first < b.first; });
  else
    SortRange(first, end, [](KeyRecID const& a, KeyRecID const& b) { return a.first > b.first; });
}

}  // namespace

MapSet::MapSet(uint32_t n) : mCount(n) {
  if (uint64_t{n} * sizeof(KeyRecID) > 0xFFFFFFFFu) throw std::bad_alloc();
  mPairs = std::make_unique<KeyRecID[]>(n);
}

INTERFACE_ITEM const* MapSet::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

void MapSet::FillRecIDs(I_RowSet& rows) {
  if (mCount == 0) return;
  if (!rows.get_IsSorted()) rows.Sort();
  if (rows.get_Count() > mCount)
    throw xIndexError(ERR_INDEX_ERROR, "map set", "more rows than the map set was made for");
  uint32_t at = 0;
  smart_ptr<I_Set> set = rows.get_Set();
  if (set && set->get_Kind() == 2) {
    auto const* items = static_cast<ArraySet const*>(set.get());
    for (uint32_t id : *items) mPairs[at++].second = id;
    return;
  }
  smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : rows.MakeNewIterator();
  if (!walk) return;
  for (bool more = walk->First(); more && at < mCount; more = walk->Next()) mPairs[at++].second = **walk;
}

void MapSet::FillKeys(I_SM* map, uint32_t joinColumn) {
  if (mCount == 0 || map == nullptr) return;
  FillKeysRange(begin(), end(), map, joinColumn);
}

void MapSet::FillKeysRange(KeyRecID* first, KeyRecID* end, I_SM* map, uint32_t) {
  uint32_t const n = static_cast<uint32_t>(end - first);
  if (map->get_LoadToRamPreferred(n)) {
    LoadFileToRamBufferResult copy = map->LoadToRam();
    if (copy.mData) {
      if (gpThreadPool == nullptr || copy.mSize < kParallelFillBytes)
        Fill_SortMap(copy, first, end);
      else
        MT_Fill_SortMap(copy, first, end);
      return;
    }
  }
  for (KeyRecID* pair = first; pair != end; ++pair) pair->first = map->get_Key(pair->second);
}

void MapSet::Fill_SortMap(LoadFileToRamBufferResult const& copy, KeyRecID* first, KeyRecID* end) {
  uint32_t const width = copy.mKeyWidth;
  if (width != 1 && width != 2 && width != 4) return;
  uint8_t const* data = copy.mData.get();
  for (KeyRecID* pair = first; pair != end; ++pair) {
    if (pair->second == 0 || uint64_t{pair->second} * width > copy.mSize) ThrowBadRecID();
    uint64_t const at = uint64_t{pair->second - 1} * width;
    if (width == 1) {
      pair->first = data[at];
    } else if (width == 2) {
      uint16_t item;
      std::memcpy(&item, data + at, 2);
      pair->first = copy.mUnsigned ? item : BiasedKey(static_cast<int16_t>(item));
    } else {
      uint32_t item;
      std::memcpy(&item, data + at, 4);
      pair->first = copy.mUnsigned ? item : BiasedKey(static_cast<int32_t>(item));
    }
  }
}

void MapSet::MT_Fill_SortMap(LoadFileToRamBufferResult const& copy, KeyRecID* first, KeyRecID* end) {
  uint64_t const n = static_cast<uint64_t>(end - first);
  if (n == 0) return;
  uint64_t const size = gpThreadPool ? gpThreadPool->get_Size() : 1;
  uint64_t const chunk = std::max<uint64_t>(1, n / std::max<uint64_t>(1, size));
  std::vector<std::future<void>> jobs;
  std::exception_ptr failure;
  try {
    for (KeyRecID* from = first; from < end;) {
      KeyRecID* to = static_cast<uint64_t>(end - from) > chunk ? from + chunk : end;
      jobs.push_back(zasync([&copy, from, to] { Fill_SortMap(copy, from, to); }));
      from = to;
    }
  } catch (...) {
    // A job that could not be queued: the queued ones still read `copy` and
    // must end before it goes; the error is passed on after them.
    failure = std::current_exception();
  }
  for (auto& job : jobs) {
    try {
      job.get();
    } catch (...) {
      // Every job must end before the copy is freed; the first error is kept.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void MapSet::SortByKey(uint32_t direction) {
  SortRangeByKey(begin(), end(), direction);
}

void MapSet::SortRangeByRecID(KeyRecID* first, KeyRecID* end) {
  SortRange(first, end, [](KeyRecID const& a, KeyRecID const& b) { return a.second < b.second; });
}

void MapSet::CheckDuplicates() {
  mHasDuplicates = false;
  for (uint32_t i = 1; i < mCount && !mHasDuplicates; ++i)
    mHasDuplicates = mPairs[i].first == mPairs[i - 1].first;
  mDuplicatesKnown = true;
}

void MapSet::SubSort(I_SM* map, uint32_t direction, uint32_t joinColumn) {
  RenumberRuns([&](KeyRecID* first, KeyRecID* last) {
    FillKeysRange(first, last, map, joinColumn);
    SortRangeByKey(first, last, direction);
  });
}

// Keys change only at new values, in either direction, so counting changes
// along the run gives ascending ranks.
void MapSet::RenumberRuns(std::function<void(KeyRecID* first, KeyRecID* end)> const& order) {
  uint32_t d = 1;
  uint32_t i = 0;
  while (i < mCount) {
    uint32_t j = i + 1;
    while (j < mCount && mPairs[j].first == mPairs[i].first) ++j;
    if (j - i == 1) {
      mPairs[i].first = d;
    } else {
      KeyRecID* first = begin() + i;
      KeyRecID* last = begin() + j;
      order(first, last);
      uint32_t previous = first->first;
      first->first = d;
      for (KeyRecID* pair = first + 1; pair != last; ++pair) {
        uint32_t const key = pair->first;
        if (key != previous) ++d;
        previous = key;
        pair->first = d;
      }
    }
    ++d;
    i = j;
  }
  mDuplicatesKnown = true;
  mHasDuplicates = d - 1 != mCount;
}

smart_ptr<ArraySet> MapSet::ToArraySet() const {
  smart_ptr<ArraySet> set(new ArraySet(mCount));
  for (uint32_t i = 0; i < mCount; ++i) set->Append(mPairs[i].second);
  set->SetItemsCount(mCount);
  return set;
}

smart_ptr<BitSet> MapSet::ToGroupBitSet() const {
  smart_ptr<BitSet> groups(new BitSet(mCount));
  if (mDuplicatesKnown && !mHasDuplicates) {
    if (mCount != 0) groups->SetItemsInRange(1, mCount);
    return groups;
  }
  for (uint32_t p = 1; p <= mCount; ++p)
    if (p == 1 || mPairs[p - 1].first != mPairs[p - 2].first) groups->Append(p);
  return groups;
}

void MapSet_OnJoin::FillKeys(I_SM* map, uint32_t joinColumn) {
  if (joinColumn == 0) {
    MapSet::FillKeys(map, 0);
    return;
  }
  if (mCount == 0 || map == nullptr) return;
  FillKeysRange(begin(), end(), map, joinColumn);
}

void MapSet_OnJoin::FillKeysRange(KeyRecID* first, KeyRecID* end, I_SM* map, uint32_t joinColumn) {
  if (joinColumn == 0 || !mRows) {
    MapSet::FillKeysRange(first, end, map, joinColumn);
    return;
  }
  for (KeyRecID* pair = first; pair != end; ++pair) {
    if (pair->second == 0) ThrowBadRecID();
    uint32_t const recID = mRows(pair->second - 1, joinColumn - 1);
    pair->first = recID == 0 ? 0 : map->get_Key(recID);
  }
}

}  // namespace tqr
