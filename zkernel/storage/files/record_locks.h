// Record locks between connections: one 32-bit lock word per record in a
// lock file, the word of record n at offset (n - 1) * 4, in the file's byte
// order:
//
//   bits  0-1   mode: 0 free, 1 read-locked, 2 write-locked, 3 write-locked
//               while read locks are still counted
//   bits  2-16  read-lock count, 0 to 32767
//   bits 17-31  owner: the slot of the connection holding the write lock
//
// Connection ids are wider than the owner field: each connection that takes
// a write lock is given an owner slot of its own (1 to 32767), so two
// connections never share one, and id 0 never owns a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zkernel/storage/files/logical_file.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace lock_word {
inline constexpr uint32_t kFree = 0, kRead = 1, kWrite = 2, kWriteWithReaders = 3;
inline constexpr uint32_t kMaxReaders = 0x7FFF;
inline constexpr uint32_t kMaxOwner = 0x7FFF;
inline uint32_t Mode(uint32_t word) {
  return word & 3;
}
inline uint32_t Readers(uint32_t word) {
  return word >> 2 & kMaxReaders;
}
inline uint32_t Owner(uint32_t word) {
  return word >> 17;
}
inline uint32_t Make(uint32_t mode, uint32_t readers, uint32_t owner) {
  return mode | readers << 2 | owner << 17;
}
}  // namespace lock_word

// The owner slot of a connection: given on first use, kept until released.
// 0 for id 0 and when every slot is taken.
uint32_t OwnerSlotOf(uint32_t connection);
// The slot a connection holds, or 0; no slot is given.
uint32_t FindOwnerSlot(uint32_t connection);
// At the end of a connection: its slot may go to another one.
void ReleaseOwnerSlot(uint32_t connection);

class Lock_File : public LogicalFile_Imp {
 public:
  explicit Lock_File(smart_ptr<I_File> file) : LogicalFile_Imp(std::move(file), 1) {}

  void WriteLockWord(uint32_t record, uint32_t word) { Write_ulong(uint64_t{record - 1} * 4, word); }
  uint32_t ReadLockWord(uint32_t record);
  bool HasLocks();
};

enum ELockKind : uint8_t { kLockRead = 1, kLockWrite = 2 };

// The word a record held before a lock request changed it; a request's
// changes, undone last first, give back exactly the words it found.
struct LockWordChange {
  uint32_t mRecord = 0;
  uint32_t mWord = 0;
};
using LockUndo = std::vector<LockWordChange>;

// Which record could not be locked, and in which table.
struct LockConflict {
  void const* mTable = nullptr;
  uint32_t mRecord = 0;
};

// The record locks of one table.
class RecordLocker {
 public:
  // `table` names the table in conflicts; `recordCount` is its physical
  // record count.
  RecordLocker(smart_ptr<Lock_File> file, void const* table, uint32_t recordCount)
      : mFile(std::move(file)), mTable(table), mRecordCount(recordCount) {}

  void put_RecordCount(uint32_t count) { mRecordCount = count; }
  Lock_File& get_File() { return *mFile; }

  // Null when granted.
  std::unique_ptr<LockConflict> LockRecord(uint32_t record, ELockKind kind, uint32_t connection);
  bool UnlockRecord(uint32_t record, uint32_t connection);
  // All or none: a refusal undoes the changes of this call only, so that
  // locks held before it (the caller's own write locks among them) stay.
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t connection);
  // The same, with the changes of a granted request appended to `undo`.
  std::unique_ptr<LockConflict> LockRecords(I_Set const* set, ELockKind kind, uint32_t connection,
                                            LockUndo* undo);
  // Gives back the words a request found, last change first.
  void Undo(LockUndo const& undo);
  bool UnlockRecords(I_Set const* set, uint32_t connection);
  // The records of the set that stand in the way of such a lock, or null.
  smart_ptr<I_Set> LockedRecords(I_Set const* set, ELockKind kind, uint32_t connection);
  bool HasNoReadLocks(uint32_t record);
  void TrimToRecords();

 private:
  std::unique_ptr<LockConflict> Conflict(uint32_t record) const;

  smart_ptr<Lock_File> mFile;
  void const* mTable;
  uint32_t mRecordCount;
};

// Lock requests that are granted or refused together.
class Locking_Command : public UnknownImpl<I_Unknown> {
 public:
  struct Item {
    RecordLocker* mTable;
    smart_ptr<I_Set> mSet;
    ELockKind mKind;
  };

  explicit Locking_Command(uint16_t requester) : mRequester(requester) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override;

  void AddItem(ELockKind kind, RecordLocker* table, smart_ptr<I_Set> set) {
    mItems.push_back(Item{table, std::move(set), kind});
  }
  uint16_t get_Requester() const { return mRequester; }
  std::vector<Item> const& get_Items() const { return mItems; }

 private:
  uint16_t mRequester;
  std::vector<Item> mItems;
};

// The commands whose locks a cursor holds.
class LockingQueue {
 public:
  // Locks every item in order; at the first refusal the changes of the items
  // already locked are undone, newest first, and the conflict is returned.
  std::unique_ptr<LockConflict> Execute(smart_ptr<Locking_Command> command);
  void Release(Locking_Command* command);
  size_t get_Count() const { return mCommands.size(); }

 private:
  std::vector<smart_ptr<Locking_Command>> mCommands;
};

}  // namespace tqr
