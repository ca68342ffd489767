#include "zkernel/sql/aggregates/hash_grouping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <memory>
#include <numeric>
#include <type_traits>
#include <unordered_map>

#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

bool gHashGroupingAllowed = true;

namespace {

enum class HashedKind : uint8_t { kNone, kSigned, kUnsigned, kReal };

HashedKind HashedKindOf(VALUE_CATEGORY category) {
  switch (category) {
    case VALUE_CATEGORY::Integer:
      return HashedKind::kSigned;
    case VALUE_CATEGORY::UInteger:
      return HashedKind::kUnsigned;
    case VALUE_CATEGORY::Real:
      return HashedKind::kReal;
    default:
      return HashedKind::kNone;
  }
}

// The value's bits, equal exactly when the values compare equal: -0 and 0
// share one image; false for a NaN, which equals nothing.
bool HashedImage(I_Value const& value, HashedKind kind, uint64_t& image) {
  switch (kind) {
    case HashedKind::kSigned:
      image = static_cast<uint64_t>(value.get_LLong());
      return true;
    case HashedKind::kUnsigned:
      image = value.get_ULLong();
      return true;
    case HashedKind::kReal: {
      double number = value.get_Double();
      if (std::isnan(number)) return false;
      if (number == 0) number = 0;
      image = std::bit_cast<uint64_t>(number);
      return true;
    }
    default:
      return false;
  }
}

// Three-way order of two images of a kind, as the values compare.
int CompareHashImages(uint64_t a, uint64_t b, HashedKind kind) {
  switch (kind) {
    case HashedKind::kSigned: {
      const auto x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
      return x == y ? 0 : (x < y ? -1 : 1);
    }
    case HashedKind::kReal: {
      const double x = std::bit_cast<double>(a), y = std::bit_cast<double>(b);
      return x == y ? 0 : (x < y ? -1 : 1);
    }
    default:
      return a == b ? 0 : (a < b ? -1 : 1);
  }
}

uint64_t HashGroupMix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Distinct images, each with a number, in a table of open addressing: a
// probe touches one array, not a node per entry.
class ImageTable {
 public:
  ImageTable() { Rehash(64); }
  // The number of the image, `fresh` when it is new (and then takes it).
  [[gnu::always_inline]] uint32_t Find(uint64_t image, uint32_t fresh, bool& added) {
    size_t slot = HashGroupMix(image) & mMask;
    while (mNumbers[slot] != kEmpty) {
      if (mImages[slot] == image) {
        added = false;
        return mNumbers[slot];
      }
      slot = (slot + 1) & mMask;
    }
    mImages[slot] = image;
    mNumbers[slot] = fresh;
    added = true;
    if (++mCount * 2 > mNumbers.size()) Rehash(mNumbers.size() * 2);
    return fresh;
  }
  size_t get_Count() const { return mCount; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  [[gnu::noinline]] void Rehash(size_t size) {
    std::vector<uint64_t> images(size);
    std::vector<uint32_t> numbers(size, kEmpty);
    const size_t mask = size - 1;
    for (size_t i = 0; i < mNumbers.size(); ++i) {
      if (mNumbers[i] == kEmpty) continue;
      size_t slot = HashGroupMix(mImages[i]) & mask;
      while (numbers[slot] != kEmpty) slot = (slot + 1) & mask;
      images[slot] = mImages[i];
      numbers[slot] = mNumbers[i];
    }
    mImages = std::move(images);
    mNumbers = std::move(numbers);
    mMask = mask;
  }
  std::vector<uint64_t> mImages;
  std::vector<uint32_t> mNumbers;
  size_t mMask = 0;
  size_t mCount = 0;
};

// The images found last, one per slot of a few low bits: a grouping into
// few groups finds nearly every key here, without hashing it.
class ImageCache {
 public:
  ImageCache() { std::fill(std::begin(mNumbers), std::end(mNumbers), kEmpty); }
  [[gnu::always_inline]] uint32_t Find(ImageTable& table, uint64_t image, uint32_t fresh, bool& added) {
    const size_t slot = (image ^ (image >> 29) ^ (image >> 52)) & (kSlots - 1);
    if (mNumbers[slot] != kEmpty && mImages[slot] == image) {
      added = false;
      return mNumbers[slot];
    }
    const uint32_t number = table.Find(image, fresh, added);
    mImages[slot] = image;
    mNumbers[slot] = number;
    return number;
  }

 private:
  static constexpr size_t kSlots = 256;
  static constexpr uint32_t kEmpty = UINT32_MAX;
  uint64_t mImages[kSlots] = {};
  uint32_t mNumbers[kSlots];
};

// Images below this are counted and grouped through plain arrays.
constexpr uint64_t kDenseKeys = 4096;

// The image of an item of a column: false for a NaN, which equals nothing.
template <class T>
[[gnu::always_inline]] inline bool ImageOfItem(T item, uint64_t& image) {
  if constexpr (std::is_floating_point_v<T>) {
    double value = static_cast<double>(item);
    if (std::isnan(value)) return false;
    if (value == 0) value = 0;
    image = std::bit_cast<uint64_t>(value);
  } else {
    image = static_cast<uint64_t>(static_cast<int64_t>(item));
  }
  return true;
}

// One key column over all records: the images, a NULL flag each, and the
// one type its values share.
struct HashKeyColumn {
  std::vector<uint64_t> mImages;
  std::vector<uint8_t> mNulls;
  HashedKind mKind = HashedKind::kNone;
  uint32_t mType = 0;
};

// The image of a number a column scan read.
bool ScannedImage(ColumnNumber const& number, uint64_t& image) {
  if (!number.mReal) {
    image = static_cast<uint64_t>(number.mInteger);
    return true;
  }
  double value = number.mDouble;
  if (std::isnan(value)) return false;
  if (value == 0) value = 0;
  image = std::bit_cast<uint64_t>(value);
  return true;
}

HashedKind ScannedKind(DirectColumn const& column) {
  switch (column.mType) {
    case kTypeFloat:
    case kTypeDouble:
      return HashedKind::kReal;
    case kTypeUShort:
    case kTypeULong:
    case kTypeULLong:
      return HashedKind::kUnsigned;
    default:
      return HashedKind::kSigned;
  }
}

bool ReadHashKeyColumn(I_ENode& key, JoinRows const* rows, I_Table const* table,
                       std::span<uint32_t const> records, HashKeyColumn& column) {
  DirectColumn direct;
  if (!rows && GetDirectColumn(&key, table, false, direct)) {
    // The column's items straight from its file: the records without one are NULL.
    column.mImages.assign(records.size(), 0);
    column.mNulls.assign(records.size(), 1);
    column.mKind = ScannedKind(direct);
    column.mType = direct.mType;
    bool usable = true;
    size_t at = 0;
    ScanColumnWith(direct, records, [&](ColumnNumber const& number) {
      while (records[at] != number.mRecord) ++at;
      column.mNulls[at] = 0;
      usable = ScannedImage(number, column.mImages[at]) && usable;
      ++at;
    });
    return usable;
  }
  column.mImages.assign(records.size(), 0);
  column.mNulls.assign(records.size(), 0);
  ArgumentReader reader(key, rows);
  for (size_t i = 0; i < records.size(); ++i) {
    I_Value const* value = reader.Read(records[i]);
    if (!value) {
      column.mNulls[i] = 1;
      continue;
    }
    if (column.mKind == HashedKind::kNone) {
      column.mKind = HashedKindOf(value->get_Category());
      column.mType = value->get_Type();
      if (column.mKind == HashedKind::kNone) return false;
    } else if (value->get_Type() != column.mType) {
      return false;
    }
    if (!HashedImage(*value, column.mKind, column.mImages[i])) return false;
  }
  return true;
}

// The records put group after group in `order` (group numbers by first
// sight), each group's records in their given order; `groupOf` becomes each
// record's place in that order.
void PlaceGroups(std::span<uint32_t const> records, std::vector<uint32_t> groupOf,
                 std::vector<size_t> const& sizes, std::vector<uint32_t> const& order, HashedGroups& groups) {
  std::vector<size_t> place(sizes.size());
  groups.mStarts.clear();
  groups.mStarts.reserve(sizes.size() + 1);
  std::vector<uint32_t> rank(sizes.size());
  size_t next = 0;
  for (size_t r = 0; r < order.size(); ++r) {
    const uint32_t group = order[r];
    groups.mStarts.push_back(next);
    place[group] = next;
    rank[group] = static_cast<uint32_t>(r);
    next += sizes[group];
  }
  groups.mStarts.push_back(next);
  groups.mRecords.assign(records.size(), 0);
  for (size_t i = 0; i < records.size(); ++i) {
    groups.mRecords[place[groupOf[i]]++] = records[i];
    groupOf[i] = rank[groupOf[i]];
  }
  groups.mGroupOf = std::move(groupOf);
}

// One key that is a number column of the records' table: its items are read
// straight from the column and name the groups as they come. False for a
// NaN, which equals nothing.
bool GroupByColumn(DirectColumn const& column, std::span<uint32_t const> records, HashedGroups& groups) {
  const HashedKind kind = ScannedKind(column);
  std::vector<uint32_t> groupOf(records.size());
  std::vector<size_t> sizes;
  std::vector<uint64_t> images;  // each group's
  ImageTable ids;
  uint32_t nullGroup = UINT32_MAX;
  bool usable = true;
  size_t at = 0;
  auto toNull = [&](size_t i) {
    if (nullGroup == UINT32_MAX) {
      nullGroup = static_cast<uint32_t>(sizes.size());
      sizes.push_back(0);
      images.push_back(0);
    }
    groupOf[i] = nullGroup;
    ++sizes[nullGroup];
  };
  ScanColumnWith(column, records, [&](ColumnNumber const& number) {
    // The scan skips NULL items: the records before this one's place are NULL.
    while (records[at] != number.mRecord) toNull(at++);
    uint64_t image = 0;
    if (!ScannedImage(number, image)) usable = false;
    bool added = false;
    const uint32_t group = ids.Find(image, static_cast<uint32_t>(sizes.size()), added);
    if (added) {
      sizes.push_back(0);
      images.push_back(image);
    }
    groupOf[at] = group;
    ++sizes[group];
    ++at;
  });
  while (at < records.size()) toNull(at++);
  if (!usable) return false;
  std::vector<uint32_t> order(sizes.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    if ((x == nullGroup) != (y == nullGroup)) return x == nullGroup;
    return x != nullGroup && CompareHashImages(images[x], images[y], kind) < 0;
  });
  PlaceGroups(records, std::move(groupOf), sizes, order, groups);
  return true;
}

}  // namespace

bool GroupByHashing(std::span<I_ENode* const> keys, JoinRows const* rows, I_Table const* table,
                    std::span<uint32_t const> records, HashedGroups& groups) {
  if (!gHashGroupingAllowed || keys.empty()) return false;
  if (DirectColumn direct;
      keys.size() == 1 && keys[0] && !rows && GetDirectColumn(keys[0], table, false, direct))
    return GroupByColumn(direct, records, groups);
  std::vector<HashKeyColumn> columns(keys.size());
  for (size_t k = 0; k < keys.size(); ++k)
    if (!keys[k] || !ReadHashKeyColumn(*keys[k], rows, table, records, columns[k])) return false;

  auto sameKeys = [&](size_t a, size_t b) {
    for (HashKeyColumn const& column : columns)
      if (column.mNulls[a] != column.mNulls[b] ||
          (!column.mNulls[a] && column.mImages[a] != column.mImages[b]))
        return false;
    return true;
  };
  auto hashKeys = [&](size_t i) {
    uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (HashKeyColumn const& column : columns)
      hash = HashGroupMix(hash ^ (column.mNulls[i] ? 0x5bd1e995ULL : HashGroupMix(column.mImages[i])));
    return static_cast<size_t>(hash);
  };
  std::vector<uint32_t> groupOf(records.size());
  std::vector<size_t> firsts;
  std::vector<size_t> sizes;
  if (columns.size() == 1) {
    // One key: its image names the group; NULL is a group of its own.
    HashKeyColumn const& column = columns.front();
    ImageTable ids;
    uint32_t nullGroup = UINT32_MAX;
    for (size_t i = 0; i < records.size(); ++i) {
      uint32_t group = 0;
      bool added = false;
      if (column.mNulls[i]) {
        added = nullGroup == UINT32_MAX;
        if (added) nullGroup = static_cast<uint32_t>(firsts.size());
        group = nullGroup;
      } else {
        group = ids.Find(column.mImages[i], static_cast<uint32_t>(firsts.size()), added);
      }
      if (added) {
        firsts.push_back(i);
        sizes.push_back(0);
      }
      groupOf[i] = group;
      ++sizes[group];
    }
  } else {
    // A group is named by the index of its first record.
    std::unordered_map<size_t, uint32_t, decltype(hashKeys), decltype(sameKeys)> ids(64, hashKeys, sameKeys);
    for (size_t i = 0; i < records.size(); ++i) {
      auto [at, added] = ids.try_emplace(i, static_cast<uint32_t>(firsts.size()));
      if (added) {
        firsts.push_back(i);
        sizes.push_back(0);
      }
      groupOf[i] = at->second;
      ++sizes[at->second];
    }
  }

  // The groups in key order, NULL first.
  std::vector<uint32_t> order(firsts.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const size_t a = firsts[x], b = firsts[y];
    for (HashKeyColumn const& column : columns) {
      if (column.mNulls[a] != column.mNulls[b]) return column.mNulls[a] > column.mNulls[b];
      if (column.mNulls[a]) continue;
      if (int c = CompareHashImages(column.mImages[a], column.mImages[b], column.mKind); c != 0) return c < 0;
    }
    return false;
  });
  PlaceGroups(records, std::move(groupOf), sizes, order, groups);
  return true;
}

bool GroupAndAggregate(DirectColumn const& key, std::span<uint32_t const> records,
                       std::span<FusedPass* const> passes, FusedGroups& groups) {
  if (!gHashGroupingAllowed) return false;
  groups = FusedGroups();
  const HashedKind kind = ScannedKind(key);
  auto sameColumn = [](DirectColumn const& a, DirectColumn const& b) {
    return a.mData == b.mData && a.mNulls == b.mNulls && a.mType == b.mType && a.mSwap == b.mSwap;
  };
  // Each column is loaded once a stretch, however many passes read it.
  ColumnRuns keyRuns(key);
  std::vector<std::unique_ptr<ColumnRuns>> loaded;
  std::vector<DirectColumn const*> loadedColumns;
  std::vector<ColumnRuns const*> runsOf(passes.size());
  for (size_t p = 0; p < passes.size(); ++p) {
    DirectColumn const& column = passes[p]->get_Column();
    if (sameColumn(column, key)) {
      runsOf[p] = &keyRuns;
      continue;
    }
    size_t found = 0;
    while (found < loaded.size() && !sameColumn(*loadedColumns[found], column)) ++found;
    if (found == loaded.size()) {
      loaded.push_back(std::make_unique<ColumnRuns>(column));
      loadedColumns.push_back(&column);
    }
    runsOf[p] = loaded[found].get();
  }
  std::vector<uint32_t> stretchGroups;
  std::vector<uint64_t> images;  // each group's
  // Small keys (as most groupings by a code or a number of few values have)
  // name their group through a plain array; the others through the table.
  ImageTable ids;
  ImageCache cache;
  std::vector<uint32_t> dense(kDenseKeys, UINT32_MAX);
  uint32_t nullGroup = UINT32_MAX;
  size_t grown = 0;
  auto newGroup = [&](uint32_t record, uint64_t image) {
    const auto group = static_cast<uint32_t>(groups.mFirsts.size());
    groups.mFirsts.push_back(record);
    groups.mSizes.push_back(0);
    images.push_back(image);
    return group;
  };
  size_t at = 0;
  while (at < records.size()) {
    const size_t count = keyRuns.Load(records, at);
    const std::span<uint32_t const> stretch = records.subspan(at, count);
    stretchGroups.resize(count);
    bool usable = true;
    WithColumnType(key.mType, [&]<class T>() {
      const bool nullable = keyRuns.get_AnyNull(), swap = key.mSwap;
      for (size_t i = 0; i < count; ++i) {
        const uint32_t record = stretch[i];
        uint32_t group = 0;
        if (nullable && keyRuns.IsNull(record)) {
          if (nullGroup == UINT32_MAX) nullGroup = newGroup(record, 0);
          group = nullGroup;
        } else {
          uint64_t image = 0;
          if (!ImageOfItem(LoadStoredItem<T>(keyRuns.Item(record), swap), image)) {
            usable = false;
            return;
          }
          if (image < kDenseKeys) {
            group = dense[image];
            if (group == UINT32_MAX) group = dense[image] = newGroup(record, image);
          } else {
            bool added = false;
            group = cache.Find(ids, image, static_cast<uint32_t>(groups.mFirsts.size()), added);
            if (added) newGroup(record, image);
          }
        }
        stretchGroups[i] = group;
        ++groups.mSizes[group];
      }
    });
    if (!usable) return false;
    if (groups.mFirsts.size() != grown) {
      grown = groups.mFirsts.size();
      for (FusedPass* pass : passes) pass->Grow(grown);
    }
    for (std::unique_ptr<ColumnRuns> const& runs : loaded) runs->LoadLike(keyRuns);
    for (size_t p = 0; p < passes.size(); ++p) passes[p]->Add(*runsOf[p], stretch, stretchGroups.data());
    at += count;
  }
  groups.mOrder.resize(groups.mFirsts.size());
  std::iota(groups.mOrder.begin(), groups.mOrder.end(), 0u);
  std::sort(groups.mOrder.begin(), groups.mOrder.end(), [&](uint32_t x, uint32_t y) {
    if ((x == nullGroup) != (y == nullGroup)) return x == nullGroup;
    return x != nullGroup && CompareHashImages(images[x], images[y], kind) < 0;
  });
  return true;
}

bool CountDistinctNumbers(DirectColumn const& column, std::span<uint32_t const> records, uint64_t& count) {
  if (!gHashGroupingAllowed) return false;
  // Small images are marked in a bitmap, the others kept in the table:
  // each image goes to one of the two, so their counts add up.
  ImageTable seen;
  std::vector<uint64_t> dense(kDenseKeys / 64, 0);
  ColumnRuns runs(column);
  bool usable = true;
  size_t at = 0;
  while (usable && at < records.size()) {
    const size_t loaded = runs.Load(records, at);
    const std::span<uint32_t const> stretch = records.subspan(at, loaded);
    WithColumnType(column.mType, [&]<class T>() {
      const bool nullable = runs.get_AnyNull(), swap = column.mSwap;
      for (const uint32_t record : stretch) {
        if (nullable && runs.IsNull(record)) continue;
        uint64_t image = 0;
        if (!ImageOfItem(LoadStoredItem<T>(runs.Item(record), swap), image)) {
          usable = false;
          return;
        }
        if (image < kDenseKeys) {
          dense[image / 64] |= uint64_t{1} << (image % 64);
        } else {
          bool added = false;
          seen.Find(image, 0, added);
        }
      }
    });
    at += loaded;
  }
  count = seen.get_Count();
  for (const uint64_t word : dense) count += static_cast<uint64_t>(std::popcount(word));
  return usable;
}

bool NumberSet::Insert(I_Value const& value) {
  if (!mUsable) return false;
  const HashedKind kind = HashedKindOf(value.get_Category());
  if (mType == 0) mType = value.get_Type();
  uint64_t image = 0;
  if (kind == HashedKind::kNone || value.get_Type() != mType || !HashedImage(value, kind, image)) {
    mUsable = false;
    return false;
  }
  return mSeen.insert(image).second;
}

}  // namespace tqr::zsql
