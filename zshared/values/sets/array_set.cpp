#include "zshared/values/sets/array_set.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/packets/i_packet_rcv.h"
#include "zshared/foundation/packets/i_packet_snd.h"
#include "zshared/foundation/packets/one_parameter.h"
#include "zshared/foundation/threads/zasync.h"
#include "zshared/values/sets/bit_set.h"
#include "zshared/values/sets/set_algebra.h"
#include "zshared/values/sets/set_wire_form.h"
#include "zshared/values/sets/sorted_items.h"

namespace tqr {

namespace {

constexpr uint32_t kPieceItems = 1000000;
// Room that a received set may hold beyond its items: the room field is only a
// hint, and a packet of a few bytes must not make the reader reserve megabytes
// that nothing will fill. The set grows as usual when items are added.
constexpr uint32_t kMaxSpareRoomBytes = 64u << 10;

[[noreturn]] void ThrowStorageOverflow() {
  ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "tqr::ArraySet::Grow", __LINE__, u"ArraySet",
                     u"storage overflow", nullptr);
}

// Waits for every job, even when pushing failed halfway, before errors leave.
template <class T>
void WaitAll(std::vector<std::future<T>>& jobs) {
  for (auto& job : jobs) job.wait();
  for (auto& job : jobs) job.get();
}

}  // namespace

std::atomic<uint32_t> ArraySet::sTotalSize{0};

ArraySet::ArraySet(ArraySet&& other) noexcept : Set(other) {
  TakeItemsOf(other);
}

void ArraySet::TakeItemsOf(ArraySet& other) noexcept {
  if (other.mItems == other.mInline) {
    std::memcpy(mInline, other.mInline, other.mCapacity * 4);
    mItems = mInline;
  } else {
    mItems = other.mItems;
  }
  other.mItems = nullptr;
  mCount = std::exchange(other.mCount, 0);
  mCapacity = std::exchange(other.mCapacity, 0);
  mIsSorted = std::exchange(other.mIsSorted, true);
}

ArraySet::ArraySet(smart_ptr<const I_Set> set, uint32_t maxCount) {
  if (set && set->get_Kind() == kBitSetKind)
    InitSelfWithBitSet(static_cast<const BitSet&>(*set), maxCount);
  else if (set && set->get_Kind() == kArraySetKind)
    InitSelfWithArraySet(static_cast<const ArraySet&>(*set));
}

ArraySet& ArraySet::operator=(const ArraySet& other) {
  if (this != &other) InitSelfWithArraySet(other);
  return *this;
}

ArraySet& ArraySet::operator=(ArraySet&& other) noexcept {
  if (this != &other) {
    Free();
    TakeItemsOf(other);
  }
  return *this;
}

void ArraySet::Free() {
  if (mItems) {
    FreeRoom(mItems);
    mItems = nullptr;
    sTotalSize.fetch_sub(mCapacity * 4, std::memory_order_relaxed);
  }
  mCount = mCapacity = 0;
}

void ArraySet::InitSelf(uint32_t capacity) {
  Free();
  mIsSorted = true;
  if (capacity != 0) Resize(capacity);
}

void ArraySet::Allocate(uint32_t capacity) {
  Free();
  mIsSorted = true;
  if (capacity == 0) return;
  mItems = RoomFor(capacity);
  mCapacity = capacity;
  sTotalSize.fetch_add(capacity * 4, std::memory_order_relaxed);
}

void ArraySet::ZeroTail() {
  if (mCapacity > mCount) memset_mt(mItems + mCount, 0, (mCapacity - mCount) * 4);
}

void ArraySet::InitSelfWithArraySet(const ArraySet& source) {
  Allocate(source.mCount);
  if (source.mCount != 0) memcpy_mt(mItems, source.mItems, source.mCount * 4);
  mCount = source.mCount;
  mIsSorted = source.mIsSorted;
}

void ArraySet::InitSelfWithBitSet(const BitSet& bits, uint32_t maxCount) {
  Allocate(bits.get_Count());
  if (maxCount != 0 && bits.get_Count() != 0) {
    if (bits.get_Count() == bits.get_MaxValue())
      InitSelf_BySeq_1N(std::min(maxCount, bits.get_Count()));
    else
      mCount = bits.get_Bits().CopyIds(mItems, std::min(maxCount, bits.get_Count()));
  }
  ZeroTail();
}

void ArraySet::InitSelf_BySeq_1N(uint32_t n) {
  if (n < GetMinCountToUseMT()) {
    for (uint32_t i = 0; i < n; ++i) mItems[i] = i + 1;
  } else {
    std::vector<std::future<void>> jobs;
    ID_TYPE* items = mItems;
    try {
      for (uint32_t start = 0; start < n; start += kPieceItems)
        jobs.push_back(zasync(
            [items](uint32_t from, uint32_t length) {
              for (uint32_t i = from; i < from + length; ++i) items[i] = i + 1;
            },
            start, std::min(kPieceItems, n - start)));
    } catch (...) {
      for (auto& job : jobs) job.wait();
      throw;
    }
    WaitAll(jobs);
  }
  mCount = n;
}

void ArraySet::Resize(uint32_t capacity) {
  if (capacity == 0) {
    Free();
    return;
  }
  uint32_t kept = std::min(mCount, capacity);
  // Within the inner room the items stay where they are.
  ID_TYPE* block = mItems == mInline && capacity <= kInlineRoom ? mInline : RoomFor(capacity);
  if (block != mItems) {
    if (kept != 0) memcpy_mt(block, mItems, kept * 4);
    if (mItems) FreeRoom(mItems);
  }
  if (capacity > kept) memset_mt(block + kept, 0, (capacity - kept) * 4);
  if (mItems) sTotalSize.fetch_sub(mCapacity * 4, std::memory_order_relaxed);
  mItems = block;
  mCount = kept;
  mCapacity = capacity;
  sTotalSize.fetch_add(capacity * 4, std::memory_order_relaxed);
}

void ArraySet::Grow(uint32_t extra) {
  if (extra > 0xFFFFFFFFu - mCount) ThrowStorageOverflow();
  if (mCount + extra > mCapacity) Resize(mCount + extra);
}

void ArraySet::Tune(uint32_t n) {
  if (mCount != mCapacity) return;
  uint64_t grown = mCapacity == 0 ? 10 : uint64_t{mCapacity} * 2;
  Resize(static_cast<uint32_t>(std::min<uint64_t>(grown, n)));
}

smart_ptr<I_Set> ArraySet::Clone(bool copyItems) const {
  return copyItems ? new ArraySet(*this) : new ArraySet(mCapacity);
}

bool ArraySet::IsEqual(smart_ptr<const I_Set> other) const {
  if (!other) return false;
  switch (other->get_Kind()) {
    case kBitSetKind:
      return IsEqual(static_cast<const BitSet&>(*other));
    case kArraySetKind:
      return IsEqual(static_cast<const ArraySet&>(*other));
    default:
      return false;
  }
}

bool ArraySet::IsEqual(const BitSet& bits) const {
  return bits.IsEqual(*this);
}

bool ArraySet::IsEqual(const ArraySet& other) const {
  if (mCount != other.mCount) return false;
  if (mIsSorted && other.mIsSorted) return std::equal(begin(), end(), other.begin());
  std::vector<ID_TYPE> a(begin(), end()), b(other.begin(), other.end());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

smart_ptr<I_SetIterator> ArraySet::MakeNewIterator() const {
  return new ArraySetIterator(this);
}

void ArraySet::Append(ID_TYPE id) {
  if (mCount == mCapacity) {
    if (mCapacity == 0xFFFFFFFFu) ThrowStorageOverflow();
    uint64_t grown = mCapacity == 0 ? 100 : uint64_t{mCapacity} * 2;
    Resize(static_cast<uint32_t>(std::min<uint64_t>(grown, 0xFFFFFFFFu)));
  }
  if (mIsSorted && mCount != 0 && id < mItems[mCount - 1]) mIsSorted = false;
  mItems[mCount++] = id;
}

bool ArraySet::Include(ID_TYPE id) const {
  if (mCount == 0) return false;
  if (mIsSorted) return std::binary_search(begin(), end(), id);
  return FindItem_NotSorted(id) != nullptr;
}

void ArraySet::Remove(ID_TYPE id) {
  if (mCount == 0) return;
  const ID_TYPE* found = nullptr;
  if (mIsSorted) {
    const ID_TYPE* p = std::lower_bound(begin(), end(), id);
    if (p != end() && *p == id) found = p;
  } else {
    found = FindItem_NotSorted(id);
  }
  if (found != nullptr) RemoveAt(static_cast<uint32_t>(found - mItems) + 1);
}

void ArraySet::AppendSorted_123(const ID_TYPE* first, const ID_TYPE* last) {
  uint32_t n = static_cast<uint32_t>(last - first);
  if (n == 0) return;
  Grow(n);
  std::memcpy(mItems + mCount, first, n * 4);
  mCount += n;
}

void ArraySet::AppendSorted_321(const ID_TYPE* first, const ID_TYPE* last) {
  uint32_t n = static_cast<uint32_t>(last - first);
  if (n == 0) return;
  Grow(n);
  for (; last != first; --last) mItems[mCount++] = *last;
}

void ArraySet::AppendSortedRange(const ID_TYPE* first, const ID_TYPE* last) {
  AppendSorted_123(first, last);
  mIsSorted = true;
}

void ArraySet::SetItemsInRange(ID_TYPE from, ID_TYPE to) {
  if (to < from) return;
  uint64_t n = uint64_t{to} - from + 1;
  if (n > 0xFFFFFFFFu) ThrowStorageOverflow();
  Grow(static_cast<uint32_t>(n));
  if (mCount != 0 && from < mItems[mCount - 1]) mIsSorted = false;
  for (uint64_t id = from; id <= to; ++id) mItems[mCount++] = static_cast<ID_TYPE>(id);
}

void ArraySet::Sort() {
  if (mIsSorted || mCount == 0) return;
  std::sort(begin(), end());
  mIsSorted = true;
}

smart_ptr<I_Set> ArraySet::Subset(uint32_t from, uint32_t to) const {
  smart_ptr<ArraySet> result = new ArraySet(0);
  if (from == 0) return result;
  for (uint32_t i = from; i <= to && i <= mCount; ++i) result->Append(mItems[i - 1]);
  return result;
}

uint32_t ArraySet::CountInRange(ID_TYPE from, ID_TYPE to) const {
  if (mCount == 0 || to < from) return 0;
  if (mIsSorted)
    return static_cast<uint32_t>(std::upper_bound(begin(), end(), to) -
                                 std::lower_bound(begin(), end(), from));
  return static_cast<uint32_t>(
      std::count_if(begin(), end(), [&](ID_TYPE x) { return x >= from && x <= to; }));
}

void ArraySet::AppendItems(const ID_TYPE* ids, uint32_t n) {
  if (ids == nullptr || n == 0) return;
  Grow(n);
  std::memcpy(mItems + mCount, ids, n * 4);
  mCount += n;
  mIsSorted = false;
}

void ArraySet::AppendItemsReverse(const ID_TYPE* ids, uint32_t n) {
  if (ids == nullptr || n == 0) return;
  Grow(n);
  for (uint32_t i = n; i > 0; --i) mItems[mCount++] = ids[i - 1];
  mIsSorted = false;
}

void ArraySet::AppendBitSetPositions(const BitSet& bits) {
  if (bits.get_IsEmpty()) return;
  Grow(bits.get_Count());
  mCount += bits.get_Bits().CopyIds(mItems + mCount, bits.get_Count());
}

void ArraySet::InsertItem(uint32_t index, ID_TYPE id) {
  std::memmove(mItems + index + 1, mItems + index, (mCount - index) * 4);
  mItems[index] = id;
  ++mCount;
  mIsSorted = false;
}

void ArraySet::RemoveAt(uint32_t position, uint32_t n) {
  uint32_t index = position - 1;
  std::memmove(mItems + index, mItems + index + n, (mCount - index - n) * 4);
  mCount -= n;
  if (mCount == 0) mIsSorted = true;
}

uint32_t ArraySet::FindIndex(ID_TYPE id, uint32_t from, uint32_t to) const {
  if (mCount == 0) return 0;
  if (from == 0) from = 1;
  if (to == 0 || to > mCount) to = mCount;
  if (from > to) return 0;
  const ID_TYPE* first = mItems + from - 1;
  const ID_TYPE* last = mItems + to;
  const ID_TYPE* p = mIsSorted ? std::lower_bound(first, last, id) : std::find(first, last, id);
  return p != last && *p == id ? static_cast<uint32_t>(p - first) + 1 : 0;
}

uint32_t ArraySet::GetMinCountToUseMT() {
  return gpThreadPool != nullptr ? kPieceItems : 0xFFFFFFFFu;
}

const ID_TYPE* ArraySet::FindItem_NotSorted(ID_TYPE id) const {
  return mCount > GetMinCountToUseMT() ? FindItem_NotSorted_MT_alg(id) : FindItem_NotSorted_ST_alg(id);
}

const ID_TYPE* ArraySet::FindItem_NotSorted_ST_alg(ID_TYPE id) const {
  const ID_TYPE* p = std::find(begin(), end(), id);
  return p != end() ? p : nullptr;
}

const ID_TYPE* ArraySet::FindItem_NotSorted_MT_alg(ID_TYPE id) const {
  std::atomic<const ID_TYPE*> found{nullptr};
  std::vector<std::future<void>> jobs;
  auto scan = [&found, id](const ID_TYPE* first, const ID_TYPE* last) {
    if (found.load(std::memory_order_acquire) != nullptr) return;
    const ID_TYPE* p = std::find(first, last, id);
    if (p != last) found.store(p, std::memory_order_release);
  };
  try {
    for (uint32_t start = 0; start < mCount && found.load(std::memory_order_acquire) == nullptr;
         start += kPieceItems)
      jobs.push_back(zasync(scan, mItems + start, mItems + start + std::min(kPieceItems, mCount - start)));
  } catch (...) {
    for (auto& job : jobs) job.wait();
    throw;
  }
  WaitAll(jobs);
  return found.load(std::memory_order_acquire);
}

namespace {

// One pass over two ascending arrays that writes the head of x when it is
// the smaller (kLess), the common value when the heads are equal (kEqual) and
// the head of y when it is the smaller (kGreater); stops when either ends.
template <bool kLess, bool kEqual, bool kGreater>
ID_TYPE* Merge(const ID_TYPE*& x, const ID_TYPE* xe, const ID_TYPE*& y, const ID_TYPE* ye, ID_TYPE* out) {
  while (x != xe && y != ye) {
    if (*x < *y) {
      if constexpr (kLess) *out++ = *x;
      ++x;
    } else if (*y < *x) {
      if constexpr (kGreater) *out++ = *y;
      ++y;
    } else {
      if constexpr (kEqual) *out++ = *x;
      ++x;
      ++y;
    }
  }
  return out;
}

}  // namespace

smart_ptr<ArraySet> ArraySet::MakeOperation(const ArraySet& a, SetOperation op, const ArraySet* b) {
  if (b == nullptr) {
    if (op == SetOperation::kUnion || op == SetOperation::kDifference ||
        op == SetOperation::kSymmetricDifference)
      return new ArraySet(a);
    return nullptr;
  }
  SortOperand(a);
  SortOperand(*b);
  const ID_TYPE *x = a.begin(), *xe = a.end(), *y = b->begin(), *ye = b->end();
  uint64_t room = 0;
  switch (op) {
    case SetOperation::kUnion:
    case SetOperation::kSymmetricDifference:
      room = uint64_t{a.mCount} + b->mCount;
      break;
    case SetOperation::kDifference:
      room = a.mCount;
      break;
    case SetOperation::kIntersection:
      room = std::min(a.mCount, b->mCount);
      break;
    default:
      return nullptr;
  }
  if (room == 0) return nullptr;
  if (room > 0xFFFFFFFFu) ThrowStorageOverflow();
  smart_ptr<ArraySet> result = new ArraySet();
  result->Allocate(static_cast<uint32_t>(room));
  ID_TYPE* out = result->mItems;
  switch (op) {
    case SetOperation::kUnion:
      out = Merge<true, true, true>(x, xe, y, ye, out);
      break;
    case SetOperation::kIntersection:
      out = Merge<false, true, false>(x, xe, y, ye, out);
      break;
    case SetOperation::kDifference:
      out = Merge<true, false, false>(x, xe, y, ye, out);
      break;
    default:
      out = Merge<true, false, true>(x, xe, y, ye, out);
      break;
  }
  if (op != SetOperation::kIntersection) out = std::copy(x, xe, out);
  if (op == SetOperation::kUnion || op == SetOperation::kSymmetricDifference) out = std::copy(y, ye, out);
  result->mCount = static_cast<uint32_t>(out - result->mItems);
  if (result->mCount == 0) return nullptr;
  result->ZeroTail();
  return result;
}

smart_ptr<ArraySet> ArraySet::MakeOperation(const ArraySet& a, SetOperation op, const BitSet& b) {
  const uint32_t max = b.get_MaxValue();
  const Bits& bits = b.get_Bits();
  if (op == SetOperation::kIntersection) {
    SortOperand(a);
    uint32_t room = std::min(a.mCount, b.get_Count());
    if (room == 0) return nullptr;
    smart_ptr<ArraySet> result = new ArraySet();
    result->Allocate(room);
    ID_TYPE* out = result->mItems;
    ForEachItemWord(a, max,
                    [&](uint32_t w, uint32_t mask) { out = WriteIds(w, mask & bits.LoadWord(w), out); });
    result->mCount = static_cast<uint32_t>(out - result->mItems);
    if (result->mCount == 0) return nullptr;
    result->ZeroTail();
    return result;
  }
  // A sorted array smaller than the bit set is walked twice (to count, then
  // to write); a larger one once, into a bit set read back below.
  if (op == SetOperation::kDifference && a.mIsSorted && uint64_t{a.mCount} * 4 < b.get_Size()) {
    uint32_t count = 0;
    ForEachItemWord(a, max, [&](uint32_t w, uint32_t mask) { count += CountOnes(mask & ~bits.LoadWord(w)); });
    smart_ptr<ArraySet> result = new ArraySet();
    result->Allocate(count);
    ID_TYPE* out = result->mItems;
    ForEachItemWord(a, max,
                    [&](uint32_t w, uint32_t mask) { out = WriteIds(w, mask & ~bits.LoadWord(w), out); });
    result->mCount = count;
    return result;
  }
  smart_ptr<BitSet> combined;
  switch (op) {
    case SetOperation::kUnion:
      combined = NewBitSet_As_Union_BitSet_ArraySet(b, a);
      break;
    case SetOperation::kSymmetricDifference:
      combined = NewBitSet_As_SymmetricDifference_BitSet_ArraySet(b, a);
      break;
    case SetOperation::kDifference: {
      combined = new BitSet(max);
      Bits& out = combined->get_Bits();
      if (a.mIsSorted) {
        ForEachItemWord(a, max,
                        [&](uint32_t w, uint32_t mask) { out.StoreWord(w, mask & ~bits.LoadWord(w)); });
        out.RefreshCount_1();
      } else {
        for (ID_TYPE id : a)
          if (!bits.Include(id)) out.Append(id);
      }
      break;
    }
    default:
      return nullptr;
  }
  return combined ? new ArraySet(*combined, 0xFFFFFFFFu) : new ArraySet(0);
}

smart_ptr<ArraySet> ArraySet::UnionWithArraySet(const ArraySet* other) const {
  return MakeOperation(*this, SetOperation::kUnion, other);
}
smart_ptr<ArraySet> ArraySet::IntersectionWithArraySet(const ArraySet* other) const {
  return MakeOperation(*this, SetOperation::kIntersection, other);
}
smart_ptr<ArraySet> ArraySet::DifferenceWithArraySet(const ArraySet* other) const {
  return MakeOperation(*this, SetOperation::kDifference, other);
}
smart_ptr<ArraySet> ArraySet::SymmetricDifferenceWithArraySet(const ArraySet* other) const {
  return MakeOperation(*this, SetOperation::kSymmetricDifference, other);
}

void ArraySet::CombineInPlace(SetOperation op, smart_ptr<const I_Set> other) {
  if (!other) {
    if (op == SetOperation::kIntersection) Resize(0);
    return;
  }
  smart_ptr<I_Set> result = internal::Combine(op, *this, std::move(other));
  if (result && result->get_Kind() == kArraySetKind)
    InitSelfWithArraySet(static_cast<const ArraySet&>(*result));
  else
    Resize(0);
}

void ArraySet::To(I_PacketSnd* packet, bool) const {
  OneParameter guard(packet);
  packet->put_ULongParam(kArraySetKind);
  packet->put_ULongParam(get_Size());
  if (mCapacity == 0) return;
  packet->put_ULongParam(mCount * 4);
  if (mCount == 0) return;
  packet->put_BinaryParam(mItems, mCount * 4);
  packet->put_ByteParam(mIsSorted ? 1 : 0);
}

void ArraySet::From(I_PacketRcv* packet, bool) {
  Free();
  mIsSorted = true;
  uint32_t room = packet->get_ULongParam();
  if (room == 0) return;
  if (room % 4 != 0 || packet->get_RemainingBytes() < 4) set_wire::ThrowBroken();
  uint32_t used = packet->get_ULongParam();
  if (used > room || used % 4 != 0 || (used != 0 && uint64_t{used} + 1 > packet->get_RemainingBytes()))
    set_wire::ThrowBroken();
  if (room - used > kMaxSpareRoomBytes) room = used + kMaxSpareRoomBytes;
  ArraySet incoming(room / 4);
  if (used != 0) {
    packet->get_BinaryParam(incoming.mItems, used);
    incoming.mCount = used / 4;
    incoming.mIsSorted = packet->get_ByteParam() != 0;
  }
  *this = std::move(incoming);
}

void ArraySetIterator::ReadRow(ID_TYPE* out) const {
  std::memcpy(out, mSet->begin() + mPos, mColumns * 4);
}

bool ArraySetIterator::First() {
  if (!mSet || mSet->get_Count() < mColumns) return false;
  mPos = 0;
  return true;
}

bool ArraySetIterator::Last() {
  if (!mSet || mSet->get_Count() < mColumns) return false;
  mPos = mSet->get_Count() - mColumns;
  return true;
}

bool ArraySetIterator::Next() {
  if (!mSet || uint64_t{mPos} + mColumns >= mSet->get_Count()) return false;
  mPos += mColumns;
  return true;
}

bool ArraySetIterator::Prev() {
  if (!mSet || mPos < mColumns) return false;
  mPos -= mColumns;
  return true;
}

bool ArraySetIterator::GoTo(uint32_t row) {
  if (!mSet || row == 0 || mSet->get_Count() / mColumns < row) return false;
  mPos = (row - 1) * mColumns;
  return true;
}

smart_ptr<ArraySet> CopyItemsExcept(const ArraySet& src, smart_ptr<const I_Set> rows, uint32_t width,
                                    uint32_t n) {
  if (!rows) return new ArraySet(0);
  if (n == 0xFFFFFFFFu) n = rows->get_Count();
  smart_ptr<ArraySet> result = new ArraySet(n * width);
  uint32_t rowsInSource = width == 0 ? 0 : src.get_Count() / width;
  smart_ptr<I_SetIterator> it = rows->MakeNewIterator();
  for (ID_TYPE row = it->FirstItem(); row != 0; row = it->NextItem()) {
    // Row numbers outside the source would read past its items.
    if (row > rowsInSource || result->get_Count() + width > result->get_MaxCount()) continue;
    result->AppendItems(src.begin() + uint64_t{row - 1} * width, width);
  }
  return result;
}

smart_ptr<ArraySet> RemoveItemsExcept(smart_ptr<ArraySet> src, smart_ptr<const I_Set> rows, uint32_t width) {
  uint32_t n = rows ? rows->get_Count() : 0;
  if (n == 0) {
    src->Resize(0);
    return src;
  }
  if (n == src->get_Count()) return src;
  return CopyItemsExcept(*src, rows, width, n);
}

void Append(smart_ptr<ArraySet> dst, smart_ptr<ArraySet> src) {
  if (!dst || !src) return;
  for (uint32_t i = 0; i < src->get_Count(); ++i) dst->Append(src->begin()[i]);
}

}  // namespace tqr
