#include "zkernel/storage/files/record_locks.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "zshared/values/sets/array_set.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

struct OwnerSlots {
  std::mutex mLock;
  std::unordered_map<uint32_t, uint32_t> mSlotOf;
  std::vector<uint32_t> mFree;
  uint32_t mNext = 1;
};

OwnerSlots& Slots() {
  static OwnerSlots slots;
  return slots;
}

// The items of a set in its own order.
std::vector<ID_TYPE> Items(I_Set const* set) {
  std::vector<ID_TYPE> items;
  if (!set) return items;
  smart_ptr<I_SetIterator> it = set->MakeNewIterator();
  for (ID_TYPE id = it->FirstItem(); id != 0; id = it->NextItem()) items.push_back(id);
  return items;
}

}  // namespace

uint32_t OwnerSlotOf(uint32_t connection) {
  if (connection == 0) return 0;
  OwnerSlots& slots = Slots();
  std::lock_guard lock(slots.mLock);
  auto it = slots.mSlotOf.find(connection);
  if (it != slots.mSlotOf.end()) return it->second;
  uint32_t slot = 0;
  if (!slots.mFree.empty()) {
    slot = slots.mFree.back();
    slots.mFree.pop_back();
  } else if (slots.mNext <= lock_word::kMaxOwner) {
    slot = slots.mNext++;
  } else {
    return 0;
  }
  slots.mSlotOf.emplace(connection, slot);
  return slot;
}

uint32_t FindOwnerSlot(uint32_t connection) {
  OwnerSlots& slots = Slots();
  std::lock_guard lock(slots.mLock);
  auto it = slots.mSlotOf.find(connection);
  return it == slots.mSlotOf.end() ? 0 : it->second;
}

void ReleaseOwnerSlot(uint32_t connection) {
  OwnerSlots& slots = Slots();
  std::lock_guard lock(slots.mLock);
  auto it = slots.mSlotOf.find(connection);
  if (it == slots.mSlotOf.end()) return;
  slots.mFree.push_back(it->second);
  slots.mSlotOf.erase(it);
}

uint32_t Lock_File::ReadLockWord(uint32_t record) {
  uint64_t const at = uint64_t{record - 1} * 4;
  if (at + 4 > get_Length()) return 0;
  return Read_ulong(at);
}

bool Lock_File::HasLocks() {
  uint64_t const records = get_Length() / 4;
  for (uint64_t record = 1; record <= records; ++record)
    if (lock_word::Mode(ReadLockWord(static_cast<uint32_t>(record))) != lock_word::kFree) return true;
  return false;
}

std::unique_ptr<LockConflict> RecordLocker::Conflict(uint32_t record) const {
  auto conflict = std::make_unique<LockConflict>();
  conflict->mTable = mTable;
  conflict->mRecord = record;
  return conflict;
}

std::unique_ptr<LockConflict> RecordLocker::LockRecord(uint32_t record, ELockKind kind, uint32_t connection) {
  using namespace lock_word;
  if (record == 0 || record > mRecordCount) return Conflict(record);
  uint32_t const word = mFile->ReadLockWord(record);
  uint32_t const mode = Mode(word);
  if (kind == kLockRead) {
    if (mode == kWrite) {
      uint32_t const slot = FindOwnerSlot(connection);
      return slot != 0 && Owner(word) == slot ? nullptr : Conflict(record);
    }
    // The count has 15 bits: one more reader than it holds is refused.
    if (Readers(word) >= kMaxReaders) return Conflict(record);
    uint32_t const next = mode == kFree ? Make(kRead, 1, 0) : word + (1u << 2);
    mFile->WriteLockWord(record, next);
    return nullptr;
  }
  if (kind != kLockWrite) return Conflict(record);
  // A write lock needs an owner: connection 0 and a connection without a
  // slot never hold one.
  uint32_t const slot = OwnerSlotOf(connection);
  if (slot == 0) return Conflict(record);
  if (Owner(word) == slot && mode >= kWrite) return nullptr;
  if (Owner(word) == 0 && Readers(word) == 0) {
    mFile->WriteLockWord(record, Make(kWrite, 0, slot));
    return nullptr;
  }
  return Conflict(record);
}

bool RecordLocker::UnlockRecord(uint32_t record, uint32_t connection) {
  using namespace lock_word;
  if (record == 0 || record > mRecordCount) return false;
  uint32_t const word = mFile->ReadLockWord(record);
  uint32_t const slot = FindOwnerSlot(connection);
  bool const owns = slot != 0 && Owner(word) == slot;
  switch (Mode(word)) {
    case kRead:
      if (Readers(word) == 1)
        mFile->WriteLockWord(record, 0);
      else if (Readers(word) > 1)
        mFile->WriteLockWord(record, word - (1u << 2));
      return true;
    case kWrite:
      if (!owns) return false;
      mFile->WriteLockWord(record, Make(kFree, Readers(word), 0));
      return true;
    case kWriteWithReaders:
      if (owns) {
        mFile->WriteLockWord(record, Make(Readers(word) > 0 ? kRead : kFree, Readers(word), 0));
        return true;
      }
      if (connection == 0 && Readers(word) > 0) {
        mFile->WriteLockWord(record, word - (1u << 2));
        return true;
      }
      return false;
    default:
      return false;
  }
}

std::unique_ptr<LockConflict> RecordLocker::LockRecords(I_Set const* set, ELockKind kind,
                                                        uint32_t connection) {
  return LockRecords(set, kind, connection, nullptr);
}

std::unique_ptr<LockConflict> RecordLocker::LockRecords(I_Set const* set, ELockKind kind, uint32_t connection,
                                                        LockUndo* undo) {
  std::vector<ID_TYPE> const items = Items(set);
  if (items.empty()) return Conflict(0);
  LockUndo changes;
  for (ID_TYPE record : items) {
    bool const known = record != 0 && record <= mRecordCount;
    uint32_t const before = known ? mFile->ReadLockWord(record) : 0;
    std::unique_ptr<LockConflict> conflict = LockRecord(record, kind, connection);
    if (conflict) {
      Undo(changes);
      return conflict;
    }
    // A lock the connection held already changes nothing and is not undone.
    if (known && mFile->ReadLockWord(record) != before) changes.push_back(LockWordChange{record, before});
  }
  if (undo) undo->insert(undo->end(), changes.begin(), changes.end());
  return nullptr;
}

void RecordLocker::Undo(LockUndo const& undo) {
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) mFile->WriteLockWord(it->mRecord, it->mWord);
}

bool RecordLocker::UnlockRecords(I_Set const* set, uint32_t connection) {
  std::vector<ID_TYPE> const items = Items(set);
  if (items.empty()) return false;
  bool all = true;
  for (ID_TYPE record : items) all = UnlockRecord(record, connection) && all;
  return all;
}

smart_ptr<I_Set> RecordLocker::LockedRecords(I_Set const* set, ELockKind kind, uint32_t connection) {
  using namespace lock_word;
  std::vector<ID_TYPE> const items = Items(set);
  if (items.empty() || (kind != kLockRead && kind != kLockWrite)) return nullptr;
  uint32_t const slot = FindOwnerSlot(connection);
  smart_ptr<I_Set> result = set->Clone(false);
  bool any = false;
  for (ID_TYPE record : items) {
    bool blocks = record > mRecordCount;
    if (!blocks) {
      uint32_t const word = mFile->ReadLockWord(record);
      bool const foreign = word != 0 && (slot == 0 || Owner(word) != slot);
      blocks = foreign && (kind == kLockWrite || Mode(word) != kRead);
    }
    if (blocks) {
      result->Append(record);
      any = true;
    }
  }
  return any ? result : nullptr;
}

bool RecordLocker::HasNoReadLocks(uint32_t record) {
  return (lock_word::Mode(mFile->ReadLockWord(record)) & 1) == 0;
}

void RecordLocker::TrimToRecords() {
  uint64_t const length = uint64_t{mRecordCount} * 4;
  if (mFile->get_Length() > length) mFile->put_Length(length, true);
}

INTERFACE_ITEM const* Locking_Command::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{1, 0}, {0, 0}};
  return kTable;
}

std::unique_ptr<LockConflict> LockingQueue::Execute(smart_ptr<Locking_Command> command) {
  auto const& items = command->get_Items();
  std::vector<LockUndo> undos(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    std::unique_ptr<LockConflict> conflict = items[i].mTable->LockRecords(
        items[i].mSet.get(), items[i].mKind, command->get_Requester(), &undos[i]);
    if (!conflict) continue;
    for (size_t j = i; j-- > 0;) items[j].mTable->Undo(undos[j]);
    return conflict;
  }
  mCommands.push_back(std::move(command));
  return nullptr;
}

void LockingQueue::Release(Locking_Command* command) {
  for (auto const& item : command->get_Items())
    item.mTable->UnlockRecords(item.mSet.get(), command->get_Requester());
  mCommands.erase(
      std::remove_if(mCommands.begin(), mCommands.end(),
                     [command](smart_ptr<Locking_Command> const& held) { return held.get() == command; }),
      mCommands.end());
}

}  // namespace tqr
