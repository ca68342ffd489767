#include "zkernel/sql/aggregates/hash_grouping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "zkernel/sql/aggregates/aggregate_node.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/value_string.h"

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

namespace {

// The columns of a fused scan, each loaded once a stretch however many
// passes read it; the key column (when there is one) first.
class FusedColumns {
 public:
  FusedColumns(DirectColumn const* key, std::span<FusedPass* const> passes) {
    if (key) {
      mLoaded.push_back(std::make_unique<ColumnRuns>(*key));
      mColumns.push_back(key);
    }
    for (FusedPass* pass : passes) {
      if (pass->get_Follows()) continue;
      DirectColumn const& column = pass->get_Column();
      size_t found = 0;
      while (found < mColumns.size() && !SameColumn(*mColumns[found], column)) ++found;
      if (found == mColumns.size()) {
        mLoaded.push_back(std::make_unique<ColumnRuns>(column));
        mColumns.push_back(&column);
      }
      mPasses.push_back(pass);
      mRunsOf.push_back(mLoaded[found].get());
    }
  }
  ColumnRuns& get_Key() { return *mLoaded.front(); }
  // Loads the stretch into every column but the key's when `key` loaded it.
  void Load(ScanStretch const& stretch, bool keyLoaded) {
    for (size_t c = keyLoaded ? 1 : 0; c < mLoaded.size(); ++c) mLoaded[c]->Load(stretch);
  }
  void Add(ScanStretch const& stretch, uint32_t const* groups) {
    for (size_t p = 0; p < mPasses.size(); ++p) mPasses[p]->Add(*mRunsOf[p], stretch, groups);
  }

 private:
  std::vector<std::unique_ptr<ColumnRuns>> mLoaded;
  std::vector<DirectColumn const*> mColumns;
  std::vector<FusedPass*> mPasses;
  std::vector<ColumnRuns const*> mRunsOf;
};

}  // namespace

bool GroupAndAggregate(DirectColumn const& key, ScanRecords& records, std::span<FusedPass* const> passes,
                       FusedGroups& groups) {
  if (!gHashGroupingAllowed) return false;
  groups = FusedGroups();
  const HashedKind kind = ScannedKind(key);
  FusedColumns columns(&key, passes);
  ColumnRuns& keyRuns = columns.get_Key();
  std::vector<uint32_t> stretchGroups(kScanStretchLimit);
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
  // Keys past the plain array, and a key's first sight: out of the loop.
  auto findGroup = [&](uint32_t record, uint64_t image) __attribute__((noinline)) {
    if (image < kDenseKeys) return dense[image] = newGroup(record, image);
    bool added = false;
    const uint32_t group = cache.Find(ids, image, static_cast<uint32_t>(groups.mFirsts.size()), added);
    if (added) newGroup(record, image);
    return group;
  };
  ScanStretch stretch;
  while (records.Next(stretch)) {
    keyRuns.Load(stretch);
    if (stretch.mCount > stretchGroups.size()) stretchGroups.resize(stretch.mCount);
    uint32_t* const groupOf = stretchGroups.data();
    bool usable = true;
    WithColumnType(key.mType, [&]<class T>() {
      // NULL keys first: the loop below passes over them.
      if (keyRuns.get_AnyNull())
        for (size_t i = 0; i < stretch.mCount; ++i) {
          const uint32_t record = stretch.Record(i);
          if (!keyRuns.IsNull(record)) continue;
          if (nullGroup == UINT32_MAX) nullGroup = newGroup(record, 0);
          groupOf[i] = nullGroup;
          ++groups.mSizes[nullGroup];
        }
      uint32_t const* const small = dense.data();
      // A new group moves the sizes.
      uint64_t* sizes = groups.mSizes.data();
      ForEachItem<T>(keyRuns, stretch, [&](size_t i, uint32_t record, T item) {
        uint64_t image = 0;
        if (!ImageOfItem(item, image)) [[unlikely]] {
          usable = false;
          image = 0;
        }
        uint32_t group = image < kDenseKeys ? small[image] : UINT32_MAX;
        if (group == UINT32_MAX) [[unlikely]] {
          group = findGroup(record, image);
          sizes = groups.mSizes.data();
        }
        groupOf[i] = group;
        ++sizes[group];
      });
    });
    if (!usable) return false;
    if (groups.mFirsts.size() != grown) {
      grown = groups.mFirsts.size();
      for (FusedPass* pass : passes) pass->Grow(grown);
    }
    columns.Load(stretch, true);
    columns.Add(stretch, groupOf);
  }
  groups.mOrder.resize(groups.mFirsts.size());
  std::iota(groups.mOrder.begin(), groups.mOrder.end(), 0u);
  std::sort(groups.mOrder.begin(), groups.mOrder.end(), [&](uint32_t x, uint32_t y) {
    if ((x == nullGroup) != (y == nullGroup)) return x == nullGroup;
    return x != nullGroup && CompareHashImages(images[x], images[y], kind) < 0;
  });
  return true;
}

bool GroupAndAggregate(DirectColumn const& key, std::span<uint32_t const> records,
                       std::span<FusedPass* const> passes, FusedGroups& groups) {
  ScanRecords scan(records);
  return GroupAndAggregate(key, scan, passes, groups);
}

bool AggregateUngrouped(ScanRecords& records, std::span<FusedPass* const> passes) {
  // Nothing reads the records (COUNT(*) takes the group's count).
  if (passes.empty()) return true;
  for (FusedPass* pass : passes) pass->Grow(1);
  FusedColumns columns(nullptr, passes);
  // Every record is of group 0: one list of zeros, never written, serves
  // every scan.
  static const std::vector<uint32_t> zeros(kScanStretchLimit, 0);
  ScanStretch stretch;
  while (records.Next(stretch)) {
    if (stretch.mCount > zeros.size())
      throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A stretch longer than a scan reads");
    columns.Load(stretch, false);
    columns.Add(stretch, zeros.data());
  }
  return std::all_of(passes.begin(), passes.end(), [](FusedPass* pass) { return pass->get_Usable(); });
}

namespace {

// The distinct non-NULL items of a column: small images are marked in a
// bitmap, the others kept in the table; each image goes to one of the two,
// so their counts add up. False once an item cannot be told (a NaN).
class DistinctItems {
 public:
  DistinctItems() : mDense(kDenseKeys / 64, 0) {}
  template <class T>
  [[gnu::always_inline]] bool Add(T item) {
    uint64_t image = 0;
    if (!ImageOfItem(item, image)) return false;
    if (image < kDenseKeys) {
      mDense[image / 64] |= uint64_t{1} << (image % 64);
    } else {
      bool added = false;
      mSeen.Find(image, 0, added);
    }
    return true;
  }
  template <class T>
  bool AddStretch(ColumnRuns const& runs, ScanStretch const& stretch) {
    bool usable = true;
    ForEachItem<T>(runs, stretch, [&](size_t, uint32_t, T item) { usable = Add(item) && usable; });
    return usable;
  }
  uint64_t get_Count() const {
    uint64_t count = mSeen.get_Count();
    for (const uint64_t word : mDense) count += static_cast<uint64_t>(std::popcount(word));
    return count;
  }

 private:
  ImageTable mSeen;
  std::vector<uint64_t> mDense;
};

// COUNT(DISTINCT) over one group: the items of every record.
class DistinctCountPass final : public FusedPass {
 public:
  DistinctCountPass(DirectColumn const& column, std::function<void(uint64_t)> done)
      : mColumn(column), mDone(std::move(done)) {}
  DirectColumn const& get_Column() const override { return mColumn; }
  void Grow(size_t count) override {
    if (count > 1)
      throw xInternalError(ERR_INTERNAL_ERROR, "Column scan", "A distinct count of one group given more");
  }
  void Add(ColumnRuns const& runs, ScanStretch const& stretch, uint32_t const*) override {
    if (!mUsable) return;
    WithColumnType(mColumn.mType, [&]<class T>() { mUsable = mItems.AddStretch<T>(runs, stretch); });
  }
  void Finish(size_t) override { mDone(mItems.get_Count()); }
  bool get_Usable() const override { return mUsable; }

 private:
  DirectColumn mColumn;
  std::function<void(uint64_t)> mDone;
  DistinctItems mItems;
  bool mUsable = true;
};

}  // namespace

std::unique_ptr<FusedPass> MakeDistinctCountPass(DirectColumn const& column,
                                                 std::function<void(uint64_t)> done) {
  return std::make_unique<DistinctCountPass>(column, std::move(done));
}

bool CountDistinctNumbers(DirectColumn const& column, std::span<uint32_t const> records, uint64_t& count) {
  if (!gHashGroupingAllowed) return false;
  DistinctItems items;
  ColumnRuns runs(column);
  ScanRecords scan(records);
  ScanStretch stretch;
  bool usable = true;
  while (usable && scan.Next(stretch)) {
    runs.Load(stretch);
    WithColumnType(column.mType, [&]<class T>() { usable = items.AddStretch<T>(runs, stretch); });
  }
  count = items.get_Count();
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

bool TextSet::Keys::Insert(uint8_t const* bytes, uint32_t length) {
  std::string_view const view(reinterpret_cast<char const*>(bytes), length);
  uint64_t const hash = std::hash<std::string_view>()(view);
  size_t const mask = mSlots.size() - 1;
  size_t slot = HashGroupMix(hash) & mask;
  for (; mSlots[slot].mLength != 0; slot = (slot + 1) & mask) {
    Slot const& held = mSlots[slot];
    if (held.mHash == hash && held.mLength == length + 1 &&
        (length == 0 || std::memcmp(mBytes.data() + held.mOffset, bytes, length) == 0))
      return false;
  }
  mSlots[slot] = {hash, mBytes.size(), length + 1};
  mBytes.insert(mBytes.end(), bytes, bytes + length);
  if (++mCount * 2 > mSlots.size()) Rehash(mSlots.size() * 2);
  return true;
}

void TextSet::Keys::Rehash(size_t size) {
  std::vector<Slot> slots(size);
  size_t const mask = size - 1;
  for (Slot const& held : mSlots) {
    if (held.mLength == 0) continue;
    size_t slot = HashGroupMix(held.mHash) & mask;
    while (slots[slot].mLength != 0) slot = (slot + 1) & mask;
    slots[slot] = held;
  }
  mSlots = std::move(slots);
}

TextSet::TextSet() : mKey(256) {}

TextSet::~TextSet() = default;

void TextSet::Start(Value_string const& text) {
  mStarted = true;
  mLocale = text.get_Localizable();
  mBinary = text.get_IsRemote() || text.get_CompareType() == BinaryCompare;
  if (mBinary) return;
  // The collator a comparison of the text asks for: its locale's, else the
  // system's; without one, texts compare by their units.
  mCollator = mLocale ? mLocale->get_Collator() : nullptr;
  if (!mCollator) {
    mSystem = GetLocalizableSys_Exclusive();
    mCollator = mSystem ? mSystem->get_Collator() : nullptr;
  }
}

bool TextSet::Insert(I_Value const& value) {
  if (!mUsable) return false;
  auto const* text = dynamic_cast<Value_string const*>(&value);
  if (text && !mStarted) Start(*text);
  // 8-bit texts compare their bytes as units; they are left to the sort.
  if (!text || text->get_IsSingleByte() || text->get_Localizable() != mLocale ||
      (text->get_IsRemote() || text->get_CompareType() == BinaryCompare) != mBinary) {
    mUsable = false;
    return false;
  }
  auto const* bytes = reinterpret_cast<uint8_t const*>(text->begin());
  uint32_t const length = text->get_ByteLength();
  // The same units compare equal under any collation.
  if (!mTexts.Insert(bytes, length)) return false;
  if (mBinary || !mCollator) return true;
  auto const* units = reinterpret_cast<char16_t const*>(bytes);
  int const count = static_cast<int>(length / 2);
  int32_t made = mCollator->SortKey(units, count, mKey.data(), static_cast<int32_t>(mKey.size()));
  if (made > static_cast<int32_t>(mKey.size())) {
    mKey.resize(static_cast<size_t>(made));
    made = mCollator->SortKey(units, count, mKey.data(), static_cast<int32_t>(mKey.size()));
  }
  if (made <= 0 || made > static_cast<int32_t>(mKey.size())) {
    mUsable = false;
    return false;
  }
  return mSortKeys.Insert(mKey.data(), static_cast<uint32_t>(made));
}

bool DistinctValueSet::Insert(I_Value const& value) {
  if (!mStarted) {
    mStarted = true;
    if (value.get_Category() == VALUE_CATEGORY::String) mTexts = std::make_unique<TextSet>();
  }
  return mTexts ? mTexts->Insert(value) : mNumbers.Insert(value);
}

}  // namespace tqr::zsql
