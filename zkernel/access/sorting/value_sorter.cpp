#include "zkernel/access/sorting/value_sorter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_string.h"
#include "zkernel/access/sorting/ascii_primary_order.h"
#include "zshared/foundation/encoding/locale.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/string/pinned_collator.h"
#include "zshared/values/string/string_format.h"
#include "zshared/values/string/value_string.h"

namespace tqr {

bool gIndex_Opt3_Allowed = true;
bool gIndex_Opt4_Allowed = true;

namespace {

// NULL ranks before every value and ties with NULL; 0 too when neither is
// NULL, where the values decide.
int NullOrder(bool nullA, bool nullB) {
  return nullA == nullB ? 0 : (nullA ? -1 : 1);
}

// A record id, a length byte and 255 bytes: the least budget of a string
// sorter.
constexpr uint64_t kStringItemPlan = 260;

// The longest index image of a string: its length byte and 255 bytes.
constexpr uint64_t kLongestStringImage = 256;

// A UTF-16 key holds units 0..126 whole and half of unit 127: the first 128
// units give it back.
constexpr uint32_t kKeptUnitsUtf16 = 128;
// A key in an 8-bit storage encoding holds the encoded text up to 255 bytes,
// or its first 127 bytes when it is longer: 256 characters (each at least one
// byte and at most two units) settle which.
constexpr uint32_t kKeptUnitsEncoded = 512;
// The most units an image holds whole when a tail follows it.
constexpr uint32_t kWholeUnitsOfLongKey = 127;
// The tail mark of an image that holds the whole text as it stands.
constexpr uint16_t kImageOnly = 0xFFFF;

uint64_t HalfOfMemory() {
  return getTotalSystemMemory() / 2;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// How many of a text's `count` units a prefix of at most `limit` units keeps,
// one more when the limit falls between the halves of a pair: an encoder
// given half a pair would write another character than the text holds.
uint32_t KeptUnits(char16_t const* units, uint32_t count, uint32_t limit) {
  if (count <= limit) return count;
  return IsHighSurrogate(units[limit - 1]) && IsLowSurrogate(units[limit]) ? limit + 1 : limit;
}

// Below this many entries a comparison sort of heads costs less than the
// passes of a byte sort, each of which counts 256 digits.
constexpr size_t kRadixSortEntries = 256;

uint32_t ClampCount(uint64_t n) {
  return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
}

// Whether the heads of two entries hold the same first `bytes` rank bytes.
bool SameHeadBytes(AsciiPrimaryOrder::Head const& a, AsciiPrimaryOrder::Head const& b, int32_t bytes) {
  for (int32_t word = 0; word < 2; ++word) {
    int32_t const count = std::clamp(bytes - 8 * word, 0, 8);
    if (count == 0) return true;
    uint64_t const mask = count == 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * count));
    if ((a.mWords[word] & mask) != (b.mWords[word] & mask)) return false;
  }
  return true;
}

// Entries in ascending order of their heads as numbers, the first word
// the high one. Many entries are sorted a byte at a time, the lowest first,
// each pass keeping the order of the last: a pass moves every entry once,
// where a comparison sort of 100,000 heads weighs each some seventeen times.
// Bytes every head holds alike need no pass. Entries of equal heads may
// come in any order: the caller weighs them again.
template <typename Iterator>
void SortByHeadWords(Iterator first, Iterator last) {
  using Entry = typename std::iterator_traits<Iterator>::value_type;
  auto const count = static_cast<size_t>(last - first);
  if (count < kRadixSortEntries) {
    std::sort(first, last, [](Entry const& a, Entry const& b) {
      return std::pair(a.head.mWords[0], a.head.mWords[1]) < std::pair(b.head.mWords[0], b.head.mWords[1]);
    });
    return;
  }
  std::array<uint64_t, 2> differ{};
  for (Iterator e = first; e != last; ++e)
    for (size_t word = 0; word < 2; ++word) differ[word] |= e->head.mWords[word] ^ first->head.mWords[word];
  std::vector<Entry> spare(count);
  Entry* from = &*first;
  Entry* to = spare.data();
  for (size_t word = 2; word-- > 0;) {
    for (uint32_t shift = 0; shift < 64; shift += 8) {
      if (((differ[word] >> shift) & 0xFF) == 0) continue;
      auto const digit = [word, shift](Entry const& e) { return (e.head.mWords[word] >> shift) & 0xFF; };
      std::array<size_t, 256> starts{};
      for (size_t n = 0; n < count; ++n) ++starts[digit(from[n])];
      size_t sum = 0;
      for (size_t& start : starts) sum += std::exchange(start, sum);
      for (size_t n = 0; n < count; ++n) to[starts[digit(from[n])]++] = from[n];
      std::swap(from, to);
    }
  }
  if (from != &*first) std::copy(from, from + count, &*first);
}

// Sorts the entries of a string sort as `before` lists them: NULLs first by
// record id, then the texts by their heads as numbers, then each run that
// the heads do not tell apart by `before` itself. Heads that differ where
// both hold ranks order their texts as the collator does; where one text
// ends there, wholly ranked, it goes first, its primary weights a prefix of
// the other's. Only a text whose ranks stop before its end and its head's
// (told: that many bytes) leaves open how it stands among those that share
// its ranks: they are weighed with it.
template <typename Entry, typename Before>
void SortByHeads(std::vector<Entry>& entries, Before const& before) {
  constexpr int32_t kFull = AsciiPrimaryOrder::kHeadUnits;
  auto const texts =
      std::partition(entries.begin(), entries.end(), [](Entry const& e) { return e.units < 0; });
  std::sort(entries.begin(), texts, [](Entry const& a, Entry const& b) { return a.recID < b.recID; });
  SortByHeadWords(texts, entries.end());
  auto const told = [](Entry const& e) -> int32_t {
    return e.ranked < kFull && e.ranked < e.units ? e.ranked : kFull;
  };
  for (auto start = texts; start != entries.end();) {
    int32_t shared = told(*start);
    auto end = start + 1;
    for (; end != entries.end() && SameHeadBytes(start->head, end->head, shared); ++end)
      shared = std::min(shared, told(*end));
    if (end - start > 1) std::stable_sort(start, end, before);
    start = end;
  }
}
}  // namespace

// --- ValueSorter_InPlace ----------------------------------------------------

ValueSorter_InPlace::ValueSorter_InPlace(smart_ptr<I_Index> target, I_Value const& prototype, uint64_t budget)
    : mTarget(target), mWork(prototype.Clone(false)), mBudget(budget) {
  mValueSize = mWork->get_Allocated();
  mItemSize = mValueSize + kHead;
}

INTERFACE_ITEM const* ValueSorter_InPlace::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_ValueSorter::kInterfaceId, FaceOffset<I_ValueSorter>(this)},
                                          {0, 0}};
  return kTable;
}

uint64_t ValueSorter_InPlace::ItemRoom(I_Value const& value) const {
  return kHead + std::max<uint64_t>({value.get_ByteLengthForIndex(), mValueSize, 1}) + TailRoom();
}

uint32_t ValueSorter_InPlace::WriteImage(I_Value const& value, uint8_t* at) const {
  return value.CopyToIndex(at, false);
}

void ValueSorter_InPlace::ReadImage(uint8_t const* at) {
  mWork->CopyFromIndex(at, false);
}

bool ValueSorter_InPlace::HasRoomFor(I_Value const& value) const {
  return mCount < mCapacity && mUsed + ItemRoom(value) <= mBudget;
}

void ValueSorter_InPlace::Add(I_Value const& value, uint32_t recID) {
  ++mAdded;
  if (!HasRoomFor(value)) FlushToIndex();
  AppendItem(value, recID);
}

void ValueSorter_InPlace::AppendItem(I_Value const& value, uint32_t recID) {
  uint64_t const room = ItemRoom(value);
  bool const isNull = value.get_IsNull();
  uint8_t* const item = OpenItem(room, recID, isNull);
  CloseItem(room, isNull ? 0 : WriteImage(value, item + kHead));
}

uint8_t* ValueSorter_InPlace::OpenItem(uint64_t room, uint32_t recID, bool isNull) {
  // HasRoomFor, with the room weighed once.
  if (mCount >= mCapacity || mUsed + room > mBudget)
    throw xIndexError(ERR_INDEX_BUILD, "value sorter", "no room for another value");
  if (mBuffer.size() < mUsed + room)
    mBuffer.Grow(std::min<uint64_t>(mBudget, std::max<uint64_t>(mUsed + room, mBuffer.size() * 2)));
  uint8_t* item = mBuffer.data() + mUsed;
  std::memcpy(item, &recID, 4);
  item[4] = isNull ? 1 : 0;
  return item;
}

void ValueSorter_InPlace::CloseItem(uint64_t room, uint32_t written) {
  if (kHead + written > room)
    ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "ValueSorter_InPlace::AppendItem", __LINE__,
                       "index image longer than the value announced");
  mItems.push_back(mUsed);
  mUsed += kHead + std::max<uint64_t>(written, 1);
  ++mCount;
}

uint32_t ValueSorter_InPlace::RecIDAt(uint64_t offset) const {
  uint32_t recID;
  std::memcpy(&recID, mBuffer.data() + offset, 4);
  return recID;
}

int ValueSorter_InPlace::CompareValues(uint64_t a, uint64_t b) const {
  bool const nullA = NullAt(a), nullB = NullAt(b);
  if (nullA || nullB) return NullOrder(nullA, nullB);
  return mWork->CompareIndexValues(ImageAt(a), ImageAt(b), false);
}

void ValueSorter_InPlace::Empty() {
  mCount = 0;
  mUsed = 0;
  mItems.clear();
}

bool ValueSorter_InPlace::IsConsistent() const {
  return mBudget > 0 && mBudget > mValueSize && mValueSize < mItemSize && mBudget >= mUsed &&
         mCount == mItems.size() && mBuffer.size() >= mUsed;
}

// --- ValueSorter_Indirect ---------------------------------------------------

void ValueSorter_Indirect::Reserve(uint64_t n) {
  uint64_t const half = HalfOfMemory();
  uint64_t const perItem = uint64_t{mItemSize} + 4;
  if (n * perItem > half) n = half / perItem;
  mCapacity = ClampCount(n);
  mBudget = uint64_t{mItemSize} * mCapacity;
  mBuffer.Release();
  Empty();
  mItems.reserve(std::min<uint64_t>(mCapacity, 1u << 20));
}

void ValueSorter_Indirect::Sort() {
  std::sort(mItems.begin(), mItems.end(), [this](uint64_t a, uint64_t b) {
    int const c = CompareValues(a, b);
    return c != 0 ? c < 0 : RecIDAt(a) < RecIDAt(b);
  });
}

bool ValueSorter_Indirect::ListedBefore(uint64_t a, uint64_t b, uint32_t direction,
                                        bool tiesAscending) const {
  return ListedBefore(CompareValues(a, b), RecIDAt(a), RecIDAt(b), direction, tiesAscending);
}

bool ValueSorter_Indirect::ListedBefore(int order, uint32_t recA, uint32_t recB, uint32_t direction,
                                        bool tiesAscending) {
  if (order != 0) return direction == 1 ? order < 0 : order > 0;
  bool const lower = recA < recB;
  return direction == 1 || tiesAscending ? lower : !lower;
}

void ValueSorter_Indirect::SortFirst(uint64_t count, uint32_t direction, bool tiesAscending) {
  // The order is total (record ids break ties), so the head of a partial sort
  // is the head of the full one.
  auto before = [this, direction, tiesAscending](uint64_t a, uint64_t b) {
    return ListedBefore(a, b, direction, tiesAscending);
  };
  count = std::min<uint64_t>(count, mItems.size());
  auto const head = mItems.begin() + static_cast<std::ptrdiff_t>(count);
  if (count == mItems.size()) {
    std::sort(mItems.begin(), mItems.end(), before);
  } else {
    std::partial_sort(mItems.begin(), head, mItems.end(), before);
    mItems.resize(count);
  }
  // CopyToArraySet lists a descending order from the back.
  if (direction != 1) std::reverse(mItems.begin(), mItems.end());
  mCount = static_cast<uint32_t>(count);
}

void ValueSorter_Indirect::KeepFirst(uint64_t count, uint32_t direction, bool tiesAscending) {
  mKeep = count;
  mKeepDirection = direction;
  mKeepTiesAscending = tiesAscending;
  mHasBound = false;
  if (mKeep != 0 && mItems.size() > get_KeptAtMost()) DropPastFirst();
}

bool ValueSorter_Indirect::IsPastFirst(I_Value const& value, uint32_t recID) {
  if (!get_HasBound()) return false;
  bool const isNull = value.get_IsNull(), boundNull = NullAt(mBound);
  int const order =
      isNull || boundNull ? NullOrder(isNull, boundNull) : CompareToImage(value, ImageAt(mBound));
  return IsPastBound(order, recID);
}

int ValueSorter_Indirect::CompareToImage(I_Value const& value, uint8_t const* image) {
  // The value's image as AppendItem would write it, weighed as CompareValues
  // weighs it.
  uint64_t const room = ItemRoom(value);
  if (mProbe.size() < room) mProbe.resize(room);
  WriteImage(value, mProbe.data());
  return mWork->CompareIndexValues(mProbe.data(), image, false);
}

int ValueSorter_Indirect::KeyOrderOf(uint64_t before, uint64_t item) const {
  if (!mImagesAreKeys || NullAt(before) || NullAt(item)) return Index_Imp::SortedValues::kOrderUnknown;
  int const order = CompareValues(before, item);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void ValueSorter_Indirect::AppendItem(I_Value const& value, uint32_t recID) {
  uint64_t const offset = mUsed;
  ValueSorter_InPlace::AppendItem(value, recID);
  if (mKeep == 0) return;
  // The order is total: an item listed after the last of the first ones
  // held can never be among the first.
  if (mHasBound && !ListedBefore(offset, mBound, mKeepDirection, mKeepTiesAscending)) {
    mItems.pop_back();
    mUsed = offset;
    --mCount;
    return;
  }
  if (mItems.size() > get_KeptAtMost()) DropPastFirst();
}

void ValueSorter_Indirect::DropPastFirst() {
  std::vector<std::pair<uint64_t, uint32_t>> items(mItems.size());
  // The items lie back to back in buffer order: each ends where the next
  // begins.
  for (size_t i = 0; i < items.size(); ++i) {
    uint64_t const end = i + 1 < items.size() ? mItems[i + 1] : mUsed;
    items[i] = {mItems[i], static_cast<uint32_t>(end - mItems[i])};
  }
  auto const last = items.begin() + static_cast<std::ptrdiff_t>(mKeep - 1);
  std::nth_element(items.begin(), last, items.end(), [this](auto const& a, auto const& b) {
    return ListedBefore(a.first, b.first, mKeepDirection, mKeepTiesAscending);
  });
  uint64_t const bound = last->first;
  items.resize(mKeep);
  // Moved down in buffer order, no item overwrites one still to move.
  std::sort(items.begin(), items.end());
  mItems.clear();
  uint64_t used = 0;
  for (auto const& [offset, size] : items) {
    if (offset == bound) mBound = used;
    if (offset != used) std::memmove(mBuffer.data() + used, mBuffer.data() + offset, size);
    mItems.push_back(used);
    used += size;
  }
  mUsed = used;
  mCount = static_cast<uint32_t>(mItems.size());
  mHasBound = true;
  ++mBoundsTold;
}

void ValueSorter_Indirect::CopyToArraySet(ArraySet& out, BitSet& groupStarts, uint32_t direction) {
  uint32_t const limit = groupStarts.get_MaxValue();
  uint32_t position = 0;
  auto visit = [&](size_t i, size_t previous, bool first) {
    ++position;
    if ((first || CompareValues(mItems[i], mItems[previous]) != 0) && position <= limit)
      groupStarts.Append(position);
    out.Append(RecIDAt(mItems[i]));
  };
  size_t const n = mItems.size();
  if (direction == 1) {
    for (size_t i = 0; i < n; ++i) visit(i, i == 0 ? 0 : i - 1, i == 0);
  } else {
    for (size_t k = 0; k < n; ++k) {
      size_t const i = n - 1 - k;
      visit(i, k == 0 ? i : i + 1, k == 0);
    }
  }
}

class ValueSorter_Indirect::SortedItems final : public Index_Imp::SortedValues {
 public:
  explicit SortedItems(ValueSorter_Indirect& sorter) : mSorter(sorter) {}
  size_t get_Count() const override { return mSorter.mItems.size(); }
  uint32_t RecIDAt(size_t n) const override { return mSorter.RecIDAt(mSorter.mItems[n]); }
  bool IsNullAt(size_t n) const override { return mSorter.NullAt(mSorter.mItems[n]); }
  I_Value const& ValueAt(size_t n) override {
    mSorter.ReadImage(mSorter.ImageAt(mSorter.mItems[n]));
    return *mSorter.mWork;
  }
  int KeyOrderAt(size_t n) override { return mSorter.KeyOrderAtSorted(n); }
  std::span<uint8_t const> KeyImageAt(size_t n) override { return mSorter.KeyImageOf(mSorter.mItems[n]); }

 private:
  ValueSorter_Indirect& mSorter;
};

void ValueSorter_Indirect::FlushToIndex() {
  if (!mTarget || mCount == 0) return;
  PrepareSort();
  Sort();
  try {
    // A paged index still empty takes the sorted items page by page; what it
    // cannot take so goes in key by key.
    auto* paged = dynamic_cast<Index_Imp*>(mTarget.get());
    // A number's image is its key as an index in this byte order writes it,
    // weighed by its type's own comparison.
    mImagesAreKeys = paged && !paged->get_NeedByteSwap() && paged->get_Value() &&
                     paged->get_Value()->get_Type() == mWork->get_Type();
    SortedItems items(*this);
    if (!paged || !paged->AppendSortedValues(items)) {
      for (uint64_t offset : mItems) {
        uint32_t const recID = RecIDAt(offset);
        if (recID == 0) throw xIndexError(ERR_INDEX_ERROR, mTarget->get_IndexFileName());
        if (NullAt(offset))
          mWork->put_IsNull(true);
        else
          ReadImage(ImageAt(offset));
        mTarget->InsertKey(*mWork, recID);
      }
    }
  } catch (...) {
    // The buffer is emptied on every path; the error goes on to the builder.
    Empty();
    EndSort();
    throw;
  }
  Empty();
  EndSort();
}

// --- ValueSorter_Indirect_Str -----------------------------------------------

ValueSorter_Indirect_Str::ValueSorter_Indirect_Str(smart_ptr<I_Index> target, I_Value const& prototype,
                                                   uint64_t budget)
    : ValueSorter_Indirect(std::move(target), prototype, budget) {
  // Sorting a selection compares images only, under one collator found
  // once; an index is given values.
  if (!mTarget) {
    mText = dynamic_cast<Value_string*>(mWork.get());
    if (mText)
      if (I_Localizable* locale = mText->get_Localizable()) {
        mSelectionCollator = locale->get_Collator();
        mText->put_PinnedCollator(mSelectionCollator);
      }
    return;
  }
  auto const* strings = dynamic_cast<Index_String const*>(mTarget.get());
  mKeptUnits = strings && strings->get_StorageConverter() ? kKeptUnitsEncoded : kKeptUnitsUtf16;
}

void ValueSorter_Indirect_Str::Sort() {
  // The texts of one column are weighed under one collator: it is found once
  // for the sort, not at every comparison. A selection's sorter pinned it
  // for good.
  StPinnedCollator const pinned(mTarget ? mWork.get() : nullptr);
  I_Collator* const collator = pinned.get_Collator();
  mKeyCollator = nullptr;
  mKeyRanks = nullptr;
  mBelowPrevious.clear();
  if (!collator) {
    ValueSorter_Indirect::Sort();
    return;
  }
  if (SortByKeyUnits(*AsValueString(mWork.get()), *collator)) return;
  // A comparison asks the collator, which costs far more than moving an
  // item: a merge sort asks it about half as often as an introsort does.
  std::stable_sort(mItems.begin(), mItems.end(), [this](uint64_t a, uint64_t b) {
    int const c = CompareValues(a, b);
    return c != 0 ? c < 0 : RecIDAt(a) < RecIDAt(b);
  });
}

bool ValueSorter_Indirect_Str::SortByKeyUnits(Value_string const& text, I_Collator const& collator) {
  // CompareIndexValues weighs two images' units under the collator alone
  // unless the value compares bytes, reads an 8-bit image's bytes as they
  // stand (it became a single-byte text) or decodes its images.
  if (text.get_IsRemote() || text.get_CompareType() == BinaryCompare || text.get_IsSingleByte() ||
      text.get_KeyConverter())
    return false;
  if (mItems.empty()) return true;
  // Each item's record id and unit count lie beside its offset, where the
  // comparison finds them without a look into the buffer.
  struct Entry {
    uint64_t item;
    // The ranks of the leading units, which settle most comparisons of a
    // long sort in a few instructions.
    AsciiPrimaryOrder::Head head;
    uint32_t recID;
    int16_t units;  // as CompareKeyTexts counts them; -1 for NULL
    // The leading units that have ranks.
    int16_t ranked;
  };
  // Most pairs of ASCII texts are told apart by their first primary
  // difference, without the collator.
  std::shared_ptr<AsciiPrimaryOrder const> const ranks = AsciiPrimaryOrder::ForSort(collator, mItems.size());
  AsciiPrimaryOrder const* const order = ranks.get();
  uint8_t const* const units = mBuffer.data() + kHead + 1;
  std::vector<Entry> entries(mItems.size());
  for (size_t n = 0; n < mItems.size(); ++n) {
    uint64_t const item = mItems[n];
    auto const count = static_cast<int16_t>(NullAt(item) ? -1 : ImageAt(item)[0] / 2);
    auto const ranked =
        static_cast<int16_t>(order && count > 0 ? order->RankedUnits(units + item, count) : 0);
    entries[n] = {item, order ? order->HeadOf(units + item, ranked) : AsciiPrimaryOrder::Head{},
                  RecIDAt(item), count, ranked};
  }
  // SettleRanked of two entries, by their heads where they tell.
  auto settle = [order, units](Entry const& a, Entry const& b) {
    int const c = AsciiPrimaryOrder::SettleHeads(a.head, a.ranked, b.head, b.ranked);
    if (c != 0 || std::min(a.ranked, b.ranked) <= AsciiPrimaryOrder::kHeadUnits) return c;
    return order->SettleRanked(units + a.item, a.ranked, units + b.item, b.ranked);
  };
  // NULL first, as CompareValues ranks it; then the collator's order of the
  // units, asked straight rather than through the value's comparison of two
  // images; then record ids. A total order.
  auto const before = [&collator, units, order, &settle](Entry const& a, Entry const& b) {
    if ((a.units < 0) != (b.units < 0)) return a.units < 0;
    if (a.units >= 0) {
      int c = order ? settle(a, b) : 0;
      if (c == 0) {
        int32_t status = 0;
        c = collator.Compare(reinterpret_cast<char16_t const*>(units + a.item), a.units,
                             reinterpret_cast<char16_t const*>(units + b.item), b.units, &status);
      }
      if (c != 0) return c < 0;
    }
    return a.recID < b.recID;
  };
  // Merged where the collator weighs most pairs, for fewer comparisons.
  if (order)
    SortByHeads(entries, before);
  else
    std::stable_sort(entries.begin(), entries.end(), before);
  for (size_t n = 0; n < entries.size(); ++n) mItems[n] = entries[n].item;
  if (TargetWeighsAsSorted(collator)) {
    mKeyCollator = &collator;
    mKeyRanks = ranks;
    // What the ranks told of neighbours needs no second look at their units:
    // the collator orders them so.
    if (order) {
      mBelowPrevious.assign(entries.size(), false);
      for (size_t n = 1; n < entries.size(); ++n)
        mBelowPrevious[n] = HoldsUnits(entries[n - 1].item) && HoldsUnits(entries[n].item) &&
                            settle(entries[n - 1], entries[n]) < 0;
    }
  }
  return true;
}

int ValueSorter_Indirect_Str::KeyOrderAtSorted(size_t n) const {
  if (n < mBelowPrevious.size() && mBelowPrevious[n]) return -1;
  return ValueSorter_Indirect::KeyOrderAtSorted(n);
}

bool ValueSorter_Indirect_Str::TargetWeighsAsSorted(I_Collator const& collator) const {
  // The images become the keys as they stand: UTF-16 units in this byte
  // order, of a key value of the column's type (not converted to another).
  auto const* paged = dynamic_cast<Index_Imp const*>(mTarget.get());
  if (!paged || paged->get_NeedByteSwap() || mKeptUnits != kKeptUnitsUtf16) return false;
  Value_string const* key = AsValueString(paged->get_Value());
  if (!key || key->get_Type() != mWork->get_Type() || key->get_IsRemote() ||
      key->get_CompareType() == BinaryCompare || key->get_IsSingleByte() || key->get_KeyConverter())
    return false;
  I_Localizable* const locale = key->get_Localizable();
  return locale && locale->get_Collator() == &collator;
}

int ValueSorter_Indirect_Str::KeyOrderOf(uint64_t before, uint64_t item) const {
  // The units the sort weighed are those the keys hold, unless an item was
  // an 8-bit text.
  if (!mKeyCollator || !HoldsUnits(before) || !HoldsUnits(item))
    return Index_Imp::SortedValues::kOrderUnknown;
  uint8_t const* const a = ImageAt(before);
  uint8_t const* const b = ImageAt(item);
  int32_t const unitsA = a[0] / 2;
  int32_t const unitsB = b[0] / 2;
  if (unitsA == unitsB && std::memcmp(a + 1, b + 1, 2u * static_cast<uint32_t>(unitsA)) == 0) return 0;
  int c = mKeyRanks ? mKeyRanks->Settle(a + 1, unitsA, b + 1, unitsB) : 0;
  if (c == 0) {
    int32_t status = 0;
    c = mKeyCollator->Compare(reinterpret_cast<char16_t const*>(a + 1), unitsA,
                              reinterpret_cast<char16_t const*>(b + 1), unitsB, &status);
  }
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::span<uint8_t const> ValueSorter_Indirect_Str::KeyImageOf(uint64_t item) const {
  // Where the keys are weighed as the sort weighed the images, the target
  // stores the value's own image of its UTF-16 units, which the item holds:
  // the text its image and tail give back writes that image again.
  if (!mKeyCollator || !HoldsUnits(item)) return {};
  uint8_t const* const image = ImageAt(item);
  return {image, size_t{image[0]} + 1};
}

bool ValueSorter_Indirect_Str::HoldsUnits(uint64_t item) const {
  if (mKeptUnits == 0 || NullAt(item)) return false;
  uint8_t const* const image = ImageAt(item);
  uint16_t tail;
  std::memcpy(&tail, image + 1 + image[0], 2);
  return tail != kImageOnly;
}

uint32_t ValueSorter_Indirect_Str::TailRoom() const {
  if (mKeptUnits == 0) return 0;
  return 2 + 2 * (mKeptUnits + 1 - kWholeUnitsOfLongKey);
}

uint32_t ValueSorter_Indirect_Str::WriteImage(I_Value const& value, uint8_t* at) const {
  uint32_t const written = value.CopyToIndex(at, false);
  if (mKeptUnits == 0) return written;
  uint8_t* const tail = at + written;
  Value_string const* text = AsValueString(&value);
  if (!text || text->get_IsSingleByte()) {
    std::memcpy(tail, &kImageOnly, 2);
    return written + 2;
  }
  auto const* units = reinterpret_cast<char16_t const*>(value.begin());
  return written + WriteTail(units, value.get_ByteLength() / 2, at[0] / 2u, tail);
}

uint32_t ValueSorter_Indirect_Str::WriteTail(char16_t const* units, uint32_t count, uint32_t whole,
                                             uint8_t* tail) const {
  uint32_t const kept = KeptUnits(units, count, mKeptUnits);
  auto const more = static_cast<uint16_t>(kept > whole ? kept - whole : 0);
  std::memcpy(tail, &more, 2);
  if (more) std::memcpy(tail + 2, units + whole, 2u * more);
  return 2 + 2u * more;
}

void ValueSorter_Indirect_Str::AddUnits(char16_t const* units, uint32_t count, uint32_t recID) {
  ++mAdded;
  // The image CopyToIndex writes of a UTF-16 text: its length in bytes, at
  // most those a key keeps, and those bytes of its units.
  uint32_t const bytes = std::min(2 * count, stringformat::kMaxKeyBytesUtf16);
  uint64_t const room = kHead + std::max<uint64_t>(bytes + 1, mValueSize) + TailRoom();
  if (mCount >= mCapacity || mUsed + room > mBudget) FlushToIndex();
  uint8_t* const item = OpenItem(room, recID, false);
  uint8_t* const image = item + kHead;
  image[0] = static_cast<uint8_t>(bytes);
  if (bytes) std::memcpy(image + 1, units, bytes);
  uint32_t written = bytes + 1;
  if (mKeptUnits != 0) written += WriteTail(units, count, bytes / 2, image + written);
  CloseItem(room, written);
}

void ValueSorter_Indirect_Str::ReadImage(uint8_t const* at) {
  if (mKeptUnits == 0) {
    ValueSorter_Indirect::ReadImage(at);
    return;
  }
  uint32_t const keyBytes = at[0];
  uint8_t const* const tail = at + 1 + keyBytes;
  uint16_t more;
  std::memcpy(&more, tail, 2);
  if (more == kImageOnly) {
    if (auto* text = dynamic_cast<Value_string*>(mWork.get())) text->put_IsSingleByte(true);
    if (mWork->get_Allocated() < keyBytes + 1) mWork->put_Allocated(keyBytes + 1);
    mWork->CopyFromIndex(at, false);
    return;
  }
  uint32_t const whole = keyBytes / 2;
  mUnits.resize(whole + more);
  if (whole) std::memcpy(mUnits.data(), at + 1, 2u * whole);
  if (more) std::memcpy(mUnits.data() + whole, tail + 2, 2u * more);
  // Through put_String, which grows a Text value to the text: CopyFromIndex
  // would cut the key to the room the value was left with by an earlier text.
  mWork->put_String(mUnits.data(), mUnits.data() + mUnits.size());
}

int ValueSorter_Indirect_Str::CompareToImage(I_Value const& value, uint8_t const* image) {
  // Such an image is the length of the text's first bytes, then those bytes:
  // they are weighed in the value as they stand. Keys of another encoding
  // are weighed as written.
  if (mText && !mText->get_KeyConverter()) return mText->CompareToIndexValue(&value, image, 0, false);
  return ValueSorter_Indirect::CompareToImage(value, image);
}

bool ValueSorter_Indirect_Str::IsPastFirst(char16_t const* units, uint32_t count, uint32_t recID) {
  if (!get_HasBound()) return false;
  uint64_t const bound = get_Bound();
  // A text ranks after NULL, as IsPastFirst of its value ranks it.
  if (NullAt(bound)) return IsPastBound(1, recID);
  uint8_t const* const image = ImageAt(bound);
  // Most rows part from the bound within their first characters: the ranks
  // tell it of the very units the collator would weigh, cut as a key is.
  int order = 0;
  if (AsciiPrimaryOrder const* ranks = RanksOfSelection()) {
    if (mBoundRankedOf != get_BoundsTold()) {
      mBoundRankedOf = get_BoundsTold();
      mBoundRanked = ranks->RankedUnits(image + 1, image[0] / 2);
    }
    uint32_t const bytes = std::min(2 * count, stringformat::kMaxKeyBytesUtf16);
    order =
        ranks->SettleAgainstRanked(reinterpret_cast<uint8_t const*>(units), static_cast<int32_t>(bytes / 2),
                                   image + 1, image[0] / 2, mBoundRanked);
  }
  if (order == 0) order = mText->CompareUnitsToIndexValue(units, count, image);
  return IsPastBound(order, recID);
}

AsciiPrimaryOrder const* ValueSorter_Indirect_Str::RanksOfSelection() {
  if (!mSelectionRanksSought) {
    mSelectionRanksSought = true;
    // CompareUnitsToIndexValue weighs such a text by the pinned collator
    // alone; each row is weighed about once.
    if (mSelectionCollator && !mText->get_IsRemote() && mText->get_CompareType() != BinaryCompare)
      mSelectionRanks = AsciiPrimaryOrder::ForSort(*mSelectionCollator, mExpected);
  }
  return mSelectionRanks.get();
}

void ValueSorter_Indirect_Str::Reserve(uint64_t n) {
  mExpected = n;
  uint64_t const half = HalfOfMemory();
  // Room for the largest item, so that the first value always fits: the
  // longest image (or the value's own buffer, when larger) and the tail.
  uint64_t const plan = kHead + std::max<uint64_t>(kLongestStringImage, mValueSize) + TailRoom();
  uint64_t size = plan * std::min<uint64_t>(n, half / plan);
  if (size == 0) size = half;
  size = std::clamp<uint64_t>(size, plan, std::max(half, plan));
  mBudget = size;
  mCapacity = ClampCount(n);
  mBuffer.Release();
  Empty();
}

bool ValueSorter_Indirect_Str::IsConsistent() const {
  return mBudget >= kStringItemPlan && mValueSize < mItemSize && mBudget >= mUsed &&
         mCount == mItems.size() && mBuffer.size() >= mUsed;
}

// --- ValueSorter_Indirect_StrByWords ----------------------------------------

ValueSorter_Indirect_StrByWords::ValueSorter_Indirect_StrByWords(smart_ptr<I_Index> target,
                                                                 I_Value const& prototype, uint64_t budget,
                                                                 WordSplitter const& splitter)
    : ValueSorter_Indirect_Str(target, prototype, budget),
      mSplitter(splitter),
      mWords(Less([this](std::u16string const& a, std::u16string const& b) {
        return mSplitter.Collate(a, b) < 0;
      })) {}

void ValueSorter_Indirect_StrByWords::Reserve(uint64_t) {
  // Words go to the word map; the buffer is never written.
  mBudget = HalfOfMemory();
  mCapacity = 0;
  Empty();
}

void ValueSorter_Indirect_StrByWords::Add(I_Value const& value, uint32_t recID) {
  ++mAdded;
  // NULL values are counted by the index but never stored in it.
  if (value.get_IsNull()) return;
  String const text = value.get_String();
  for (std::u16string& key : mSplitter.Split(text.view()).mKeys) {
    auto [entry, added] = mWords.try_emplace(std::move(key));
    std::vector<uint32_t>& records = entry->second;
    if (added) records.reserve(10);
    if (records.empty() || records.back() != recID) records.push_back(recID);
  }
}

void ValueSorter_Indirect_StrByWords::FlushToIndex() {
  if (!mTarget) return;
  // A paged index takes each word as a key as it is: its own insertion would
  // split the word again and count it as a record, while the build counts
  // each record once when the sorter is done.
  auto* paged = dynamic_cast<Index_Imp*>(mTarget.get());
  try {
    for (auto const& [word, records] : mWords) {
      mWork->put_String(word.data(), word.data() + word.size());
      for (uint32_t recID : records) {
        if (!paged) {
          mTarget->InsertKey(*mWork, recID);
          continue;
        }
        if (recID == 0) throw xIndexError(ERR_INDEX_ERROR, mTarget->get_IndexFileName());
        paged->InsertPair(mWork.get(), recID);
      }
    }
  } catch (...) {
    // The words are dropped on every path; the error goes on to the builder.
    mWords.clear();
    throw;
  }
  mWords.clear();
}

// --- factory ----------------------------------------------------------------

smart_ptr<I_ValueSorter> MakeNewValueSorter(I_Value const& prototype, smart_ptr<I_Index> target) {
  if (!gIndex_Opt3_Allowed) return nullptr;
  switch (prototype.get_Type()) {
    case kTypeLLong:
    case kTypeULLong:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeMoney:
      return smart_ptr<I_ValueSorter>(new ValueSorter_Indirect(target, prototype, 0));
    case kTypeString:
    case kTypeVarChar:
    case kTypeText: {
      auto const* words = dynamic_cast<I_WordKeyedIndex const*>(target.get());
      WordSplitter const* splitter = words ? words->get_WordSplitter() : nullptr;
      if (splitter == nullptr)
        return smart_ptr<I_ValueSorter>(new ValueSorter_Indirect_Str(target, prototype, 0));
      if (!gIndex_Opt4_Allowed) return nullptr;
      return smart_ptr<I_ValueSorter>(new ValueSorter_Indirect_StrByWords(target, prototype, 0, *splitter));
    }
    default:
      return nullptr;
  }
}

}  // namespace tqr
