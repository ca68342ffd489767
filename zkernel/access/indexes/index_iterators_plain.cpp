#include "zkernel/access/indexes/index_iterators_plain.h"

#include <algorithm>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

smart_ptr<I_Value> NewULong() {
  // The iterators may be used before anything else made a value.
  static bool const kRegistered = (internal::RegisterStandardValues(), true);
  (void)kRegistered;
  return smart_ptr<I_Value>(internal::CreateValue(kTypeULong, 0, nullptr, nullptr));
}

}  // namespace

// ---------------------------------------------------------------- record-id set

IndexIterator_RecID::IndexIterator_RecID(smart_ptr<I_Set> set)
    : IndexIterator_Imp(nullptr),
      mSet(std::move(set)),
      mCount(mSet ? mSet->get_Count() : 0),
      mIterator(mSet ? mSet->MakeNewIterator() : nullptr) {}

smart_ptr<I_Value> IndexIterator_RecID::get_Value() {
  return NewULong();
}

smart_ptr<I_IndexIterator> IndexIterator_RecID::Clone() {
  smart_ptr<IndexIterator_RecID> copy(new IndexIterator_RecID(mSet));
  copy->Assign(*this);
  return copy;
}

bool IndexIterator_RecID::Assign(I_IndexIterator const& other) {
  auto const* same = dynamic_cast<IndexIterator_RecID const*>(&other);
  if (!same || same->mSet != mSet) return false;
  mAt = false;
  if (!same->mAt || !mIterator) return true;
  uint32_t const wanted = **same->mIterator;
  for (bool moved = mIterator->First(); moved; moved = mIterator->Next())
    if (**mIterator == wanted) {
      mAt = true;
      break;
    }
  return true;
}

uint32_t IndexIterator_RecID::Next(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (!mAt || !mIterator) return 0;
  return Step(mIterator->Next());
}

uint32_t IndexIterator_RecID::Prev(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (!mAt || !mIterator) return 0;
  return Step(mIterator->Prev());
}

smart_ptr<IndexIterator_Imp> MakeNewIndexIterator_RecID(smart_ptr<I_Set> set) {
  return smart_ptr<IndexIterator_Imp>(new IndexIterator_RecID(std::move(set)));
}

// ---------------------------------------------------------------- record-id file

IndexIterator_Ulong::IndexIterator_Ulong(smart_ptr<I_LogicalFile> file)
    : IndexIterator_Imp(nullptr), mFile(std::move(file)) {}

smart_ptr<I_Value> IndexIterator_Ulong::get_Value() {
  return NewULong();
}

smart_ptr<I_IndexIterator> IndexIterator_Ulong::Clone() {
  smart_ptr<IndexIterator_Ulong> copy(new IndexIterator_Ulong(mFile));
  copy->mPosition = mPosition;
  copy->mItem = mItem;
  return copy;
}

uint32_t IndexIterator_Ulong::Step(int delta) {
  uint32_t const count = ItemCount();
  // Every step moves one item, so the walk ends after at most `count` steps.
  for (;;) {
    if (delta < 0 && mPosition <= 1) break;
    if (delta > 0 && mPosition >= count) break;
    mPosition = delta > 0 ? mPosition + 1 : mPosition - 1;
    mItem = mFile->Read_ulong(4ull * (mPosition - 1));
    if (mItem != 0) return mPosition;
  }
  mPosition = 0;
  mItem = 0;
  return 0;
}

uint32_t IndexIterator_Ulong::First() {
  mPosition = 0;
  return Step(1);
}

uint32_t IndexIterator_Ulong::Last() {
  uint32_t const count = ItemCount();
  if (count == 0) {
    mPosition = 0;
    mItem = 0;
    return 0;
  }
  // The file's tail may hold empty items (records deleted last): they are
  // skipped backwards, as Prev skips them.
  mPosition = count;
  mItem = mFile->Read_ulong(4ull * (count - 1));
  return mItem != 0 ? mPosition : Step(-1);
}

uint32_t IndexIterator_Ulong::Next(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (mPosition == 0) return 0;
  return Step(1);
}

uint32_t IndexIterator_Ulong::Prev(bool* keyChanged) {
  if (keyChanged) *keyChanged = true;
  if (mPosition == 0) return 0;
  return Step(-1);
}

}  // namespace tqr
