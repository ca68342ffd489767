#include "zkernel/sorting/value_sorter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zkernel/indexes/index_imp.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/system/system_probes.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

bool gIndex_Opt3_Allowed = true;
bool gIndex_Opt4_Allowed = true;

namespace {

// A record id, a length byte and 255 bytes: what a string sorter plans per
// record when it knows nothing better.
constexpr uint64_t kStringItemPlan = 260;

uint64_t HalfOfMemory() {
  return getTotalSystemMemory() / 2;
}

uint32_t ClampCount(uint64_t n) {
  return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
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
  return kHead + std::max<uint64_t>({value.get_ByteLengthForIndex(), mValueSize, 1});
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
  if (!HasRoomFor(value)) throw xIndexError(ERR_INDEX_BUILD, "value sorter", "no room for another value");
  if (mBuffer.size() < mUsed + room)
    mBuffer.resize(std::min<uint64_t>(mBudget, std::max<uint64_t>(mUsed + room, mBuffer.size() * 2)));
  uint8_t* item = mBuffer.data() + mUsed;
  std::memcpy(item, &recID, 4);
  bool const isNull = value.get_IsNull();
  item[4] = isNull ? 1 : 0;
  uint32_t written = 0;
  if (!isNull) {
    written = value.CopyToIndex(item + kHead, false);
    if (kHead + written > room)
      ThrowInternalError(ERR_INTERNAL_ERROR, __FILE__, "ValueSorter_InPlace::AppendItem", __LINE__,
                         "index image longer than the value announced");
  }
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
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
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
  mBuffer.clear();
  mBuffer.shrink_to_fit();
  Empty();
  mItems.reserve(std::min<uint64_t>(mCapacity, 1u << 20));
}

void ValueSorter_Indirect::Sort() {
  std::sort(mItems.begin(), mItems.end(), [this](uint64_t a, uint64_t b) {
    int const c = CompareValues(a, b);
    return c != 0 ? c < 0 : RecIDAt(a) < RecIDAt(b);
  });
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

void ValueSorter_Indirect::FlushToIndex() {
  if (!mTarget || mCount == 0) return;
  PrepareSort();
  Sort();
  try {
    for (uint64_t offset : mItems) {
      uint32_t const recID = RecIDAt(offset);
      if (recID == 0) throw xIndexError(ERR_INDEX_ERROR, mTarget->get_IndexFileName());
      if (NullAt(offset))
        mWork->put_IsNull(true);
      else
        mWork->CopyFromIndex(ImageAt(offset), false);
      mTarget->InsertKey(*mWork, recID);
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

void ValueSorter_Indirect_Str::Reserve(uint64_t n) {
  uint64_t const half = HalfOfMemory();
  // Every item takes at least the room of the value's buffer: a wide column
  // planned at the short plan would have no room for its first value.
  uint64_t const plan = std::max<uint64_t>(kStringItemPlan, mItemSize);
  uint64_t size = plan * std::min<uint64_t>(n, half / plan);
  if (size == 0) size = half;
  size = std::clamp<uint64_t>(size, plan, std::max(half, plan));
  mBudget = size;
  mCapacity = ClampCount(n);
  mBuffer.clear();
  mBuffer.shrink_to_fit();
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
