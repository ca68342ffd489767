#include "zkernel/catalog/binary_links/binary_link_storage.h"

#include <algorithm>
#include <array>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/indexes/index_iterator.h"
#include "zkernel/access/indexes/index_not_unique.h"
#include "zkernel/storage/volumes/byte_order.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/factories/quick_values.h"
#include "zshared/values/ranges/range.h"
#include "zshared/values/sets/array_set.h"

namespace tqr {

uint64_t BinaryLinkFileName(int32_t linkId, uint16_t part) {
  return MakeInternalName(static_cast<uint32_t>(linkId), kBinaryLinkFileClass, part);
}

smart_ptr<I_File> MakeBinaryLinkFile(BinaryLinkFilePlace const& place, uint16_t part) {
  EStorageType type = place.mType;
  if (type == kStorage_Default) {
    if (!place.mStorage) return smart_ptr<I_File>(new File_RAM());
    type = place.mStorage->get_IsInMemory() ? kStorage_RAM : kStorage_Disk;
  }
  if (type == kStorage_RAM) return smart_ptr<I_File>(new File_RAM());
  if (type != kStorage_Disk || !place.mStorage) return nullptr;
  uint16_t const slot = place.mSystem ? 0 : place.mTemporary ? 4 : 1;
  VolumeOnFile* volume = place.mStorage->get_Volume(slot);
  if (!volume) return nullptr;
  return volume->CreateEmbeddedFile(BinaryLinkFileName(place.mLinkId, part));
}

String BinaryLinkIndexName(bool left, int32_t id) {
  String name(left ? "binary_link_left_" : "binary_link_right_");
  String number;
  number.setULLong(static_cast<uint32_t>(id));
  name += number;
  return name;
}

// ---- column ----

namespace {

constexpr uint32_t kItemSize = 4;
// Items read at once when a whole column is walked.
constexpr uint32_t kChunkItems = 1024;

}  // namespace

LinkColumn::LinkColumn(smart_ptr<I_File> file) : mFile(new LogicalFile_Imp(std::move(file), 1)) {}

LinkColumn::~LinkColumn() = default;

void LinkColumn::ThrowOut() {
  if (mFile->get_IsOpen()) mFile->Close();
  mFile->ThrowOut();
}

uint32_t LinkColumn::Item(uint32_t x) {
  if (x == 0) return 0;
  uint64_t const offset = uint64_t{x - 1} * kItemSize;
  if (offset + kItemSize > mFile->get_Length()) return 0;
  return mFile->Read_ulong(offset);
}

void LinkColumn::put_Item(uint32_t x, uint32_t partner) {
  if (x == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "LinkColumn::put_Item");
  uint64_t const end = uint64_t{x} * kItemSize;
  uint64_t const length = mFile->get_Length();
  if (length < end) {
    // Nothing to clear beyond the end: an absent item already reads as 0.
    if (partner == 0) return;
    mFile->FillBy(length, end - length, 0);
  }
  mFile->Write_ulong(end - kItemSize, partner);
}

template <class Visit>
void LinkColumn::ForEachItem(Visit visit) {
  uint64_t const count = mFile->get_Length() / kItemSize;
  bool const swap = mFile->get_NeedByteSwap();
  std::array<uint8_t, kChunkItems * kItemSize> bytes;
  for (uint64_t first = 0; first < count; first += kChunkItems) {
    uint32_t const items = static_cast<uint32_t>(std::min<uint64_t>(kChunkItems, count - first));
    uint32_t const read =
        mFile->Read(reinterpret_cast<char*>(bytes.data()), first * kItemSize, items * kItemSize);
    if (read != items * kItemSize) throw xOSFileError(ERR_OS_FILE_EOF);
    for (uint32_t i = 0; i < items; ++i) {
      uint32_t const item = LoadOrdered<uint32_t>(bytes.data() + i * kItemSize, swap);
      if (item != 0) visit(static_cast<uint32_t>(first + i + 1), item);
    }
  }
}

smart_ptr<I_Set> LinkColumn::Partners(uint32_t x, uint32_t) {
  uint32_t const partner = Item(x);
  if (partner == 0) return nullptr;
  smart_ptr<ArraySet> set(new ArraySet(1));
  set->Append(partner);
  return set;
}

smart_ptr<BitSet> LinkColumn::All(uint32_t partnerCount) {
  smart_ptr<BitSet> set(new BitSet(partnerCount));
  ForEachItem([&](uint32_t, uint32_t item) {
    // A partner beyond the other table's records is no record of it.
    if (item <= partnerCount) set->Append(item);
  });
  return set->get_IsEmpty() ? nullptr : set;
}

smart_ptr<BitSet> LinkColumn::Owners(uint32_t ownCount) {
  smart_ptr<BitSet> set(new BitSet(ownCount));
  ForEachItem([&](uint32_t x, uint32_t) {
    if (x <= ownCount) set->Append(x);
  });
  return set->get_IsEmpty() ? nullptr : set;
}

uint32_t LinkColumn::MaxOwnRecID() {
  uint64_t const count = mFile->get_Length() / kItemSize;
  bool const swap = mFile->get_NeedByteSwap();
  std::array<uint8_t, kChunkItems * kItemSize> bytes;
  for (uint64_t end = count; end > 0;) {
    uint32_t const items = static_cast<uint32_t>(std::min<uint64_t>(kChunkItems, end));
    uint64_t const first = end - items;
    uint32_t const read =
        mFile->Read(reinterpret_cast<char*>(bytes.data()), first * kItemSize, items * kItemSize);
    if (read != items * kItemSize) throw xOSFileError(ERR_OS_FILE_EOF);
    for (uint32_t i = items; i > 0; --i)
      if (LoadOrdered<uint32_t>(bytes.data() + (i - 1) * kItemSize, swap) != 0)
        return static_cast<uint32_t>(first + i);
    end = first;
  }
  return 0;
}

uint32_t LinkColumn::get_PairCount() {
  uint32_t count = 0;
  ForEachItem([&](uint32_t, uint32_t) { ++count; });
  return count;
}

// ---- index ----

LinkIndex::LinkIndex(smart_ptr<I_File> file, String const& name, int32_t kind)
    : mOrdered(kind == kIndexKind_NonUniqueWithOrder), mKey(toValue_ulong(0)) {
  mIndex = CreateIndex(kind, nullptr, mKey.get(), std::move(file), nullptr, name, 0, nullptr);
  if (!mIndex) throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
}

LinkIndex::~LinkIndex() = default;

I_Value& LinkIndex::Key(uint32_t x) {
  mKey->put_ULong(x);
  return *mKey;
}

void LinkIndex::ThrowOut() {
  if (mIndex->get_IsOpen()) mIndex->Close();
  mIndex->get_LogicalFile()->ThrowOut();
}

smart_ptr<I_Set> LinkIndex::Partners(uint32_t x, uint32_t partnerCount) {
  if (x == 0 || partnerCount == 0) return nullptr;
  if (mOrdered) {
    auto* paged = dynamic_cast<Index_Imp*>(mIndex.get());
    if (!paged) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "ordered list of a binary link index");
    smart_ptr<ArraySet> list = paged->FindAsArraySet(Key(x), 0xFFFFFFFFu);
    if (!list) return nullptr;
    // A partner beyond the other table's records is no record of it.
    smart_ptr<ArraySet> found(new ArraySet(list->get_Count()));
    for (uint32_t n = 1; n <= list->get_Count(); ++n)
      if ((*list)(n) <= partnerCount) found->Append((*list)(n));
    if (found->get_IsEmpty()) return nullptr;
    return found;
  }
  smart_ptr<BitSet> found = mIndex->FindValue(Key(x), partnerCount);
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

uint32_t LinkIndex::Count(uint32_t x) {
  if (x == 0) return 0;
  return mIndex->get_KeyRecordCount(Key(x));
}

bool LinkIndex::Holds(uint32_t x, uint32_t y) {
  if (x == 0 || y == 0) return false;
  smart_ptr<BitSet> found = mIndex->FindValue(Key(x), y);
  return found && found->Include(y);
}

void LinkIndex::Add(uint32_t x, uint32_t y) {
  mIndex->InsertKey(Key(x), y);
}

void LinkIndex::Remove(uint32_t x, uint32_t y) {
  mIndex->RemoveKey(Key(x), y);
}

void LinkIndex::put_Order(uint32_t x, std::vector<uint32_t> const& partners) {
  auto* ordered = dynamic_cast<Index_NotUnique_WithOrder*>(mIndex.get());
  if (!ordered)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "LinkIndex::put_Order of an unordered index");
  smart_ptr<ArraySet> list(new ArraySet(static_cast<uint32_t>(partners.size())));
  for (uint32_t partner : partners) list->Append(partner);
  ordered->put_Order(&Key(x), list.get());
}

smart_ptr<BitSet> LinkIndex::All(uint32_t partnerCount) {
  if (partnerCount == 0) return nullptr;
  smart_ptr<BitSet> found = mIndex->FindRange(Range(), partnerCount);
  if (!found || found->get_IsEmpty()) return nullptr;
  return found;
}

void LinkIndex::ForEachEntry(std::function<void(uint32_t, uint32_t)> const& visit) {
  auto* paged = dynamic_cast<Index_Imp*>(mIndex.get());
  if (!paged) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "walk of a binary link index");
  if (paged->get_KeyCount() == 0) return;
  smart_ptr<IndexIterator_Imp> walk = paged->get_IndexIterator();
  smart_ptr<I_Value> key = mKey->Clone(false);
  for (uint32_t recID = walk->First(); recID != 0; recID = walk->Next(nullptr)) {
    walk->ReadValue(*key);
    visit(key->get_ULong(), recID);
  }
}

smart_ptr<BitSet> LinkIndex::Owners(uint32_t ownCount) {
  smart_ptr<BitSet> set(new BitSet(ownCount));
  ForEachEntry([&](uint32_t x, uint32_t) {
    if (x != 0 && x <= ownCount) set->Append(x);
  });
  return set->get_IsEmpty() ? nullptr : set;
}

uint32_t LinkIndex::MaxOwnRecID() {
  auto* paged = dynamic_cast<Index_Imp*>(mIndex.get());
  if (!paged) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "walk of a binary link index");
  if (paged->get_KeyCount() == 0) return 0;
  smart_ptr<IndexIterator_Imp> walk = paged->get_IndexIterator();
  if (walk->Last() == 0) return 0;
  smart_ptr<I_Value> key = mKey->Clone(false);
  walk->ReadValue(*key);
  return key->get_ULong();
}

}  // namespace tqr
