// The record locks of a table: shared (read) and exclusive (write) locks of
// single records and of sets, on behalf of a connection. The lock words live
// in the storage's lock file (see RecordLocker for the word), made with every
// word free the first time a lock is taken; the queries answer "nothing
// locked" without making it. The operations take the engine lock, so that
// connections on several threads see one another's locks whole.
#include <utility>
#include <vector>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/exact_cast.h"

namespace tqr {

namespace {

// The lock words that one request changes, in every table it reaches (the
// tables that the formulas of calculated fields read included), so that a
// refusal gives back exactly the words it found. Unlocking instead would
// also release an exclusive lock the owner held before the request, which
// the request found taken and left as it was. Scopes nest: the changes of
// an inner scope that is not undone go to the outer one.
class StLockChanges {
 public:
  StLockChanges() : mOuter(sCurrent) { sCurrent = this; }
  ~StLockChanges() {
    sCurrent = mOuter;
    if (mOuter)
      for (auto& change : mChanges) mOuter->mChanges.push_back(std::move(change));
  }
  StLockChanges(StLockChanges const&) = delete;
  StLockChanges& operator=(StLockChanges const&) = delete;

  // Gives back the words found, newest change first.
  void Undo() {
    for (auto change = mChanges.rbegin(); change != mChanges.rend(); ++change)
      for (auto word = change->second.rbegin(); word != change->second.rend(); ++word)
        change->first->WriteLockWord(word->mRecord, word->mWord);
    mChanges.clear();
  }

  // Null when no request records its changes.
  static LockUndo* Recording(smart_ptr<Lock_File> const& file) {
    if (!sCurrent) return nullptr;
    sCurrent->mChanges.emplace_back(file, LockUndo());
    return &sCurrent->mChanges.back().second;
  }

 private:
  // The engine lock is held throughout, on one thread.
  static thread_local StLockChanges* sCurrent;
  StLockChanges* mOuter;
  std::vector<std::pair<smart_ptr<Lock_File>, LockUndo>> mChanges;
};

thread_local StLockChanges* StLockChanges::sCurrent = nullptr;

}  // namespace

RecordLocker* Table::Locker(bool make) {
  // Asked by every deletion: the table's own storage class answers without
  // a search of the class tree.
  auto* separate = ExactCast<TableStorage_Separate>(mStorage.get());
  if (!separate) separate = dynamic_cast<TableStorage_Separate*>(mStorage.get());
  if (!separate) return nullptr;
  smart_ptr<Lock_File> file = separate->get_LockFile(false);
  // A storage closed and opened again has let its lock file go.
  if (mLocker && (!file || &mLocker->get_File() != file.get())) mLocker.reset();
  if (!mLocker) {
    if (!file) {
      if (!make) return nullptr;
      separate->ThrowIfCountPastBits();
      file = separate->get_LockFile(true);
      if (!file) return nullptr;
      // A new lock file: one free word per record.
      uint64_t const bytes = uint64_t{get_PhysicalRecordCount()} * 4;
      file->put_Length(0, true);
      if (bytes != 0) file->FillBy(0, bytes, 0);
    }
    mLocker =
        std::make_unique<RecordLocker>(file, static_cast<I_Table const*>(this), get_PhysicalRecordCount());
  }
  mLocker->put_RecordCount(get_PhysicalRecordCount());
  return mLocker.get();
}

void Table::CheckLockOwner(ELockKind kind, uint32_t owner) {
  if (kind != kLockWrite) return;
  // A write lock names its owner in the word: without one it could be
  // neither told apart nor released.
  if (owner == 0) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "write lock without an owner");
  if (OwnerSlotOf(owner) == 0)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "every lock owner slot is taken");
}

void Table::TrimLockWords() {
  if (RecordLocker* locker = Locker(false)) locker->TrimToRecords();
}

std::unique_ptr<LockConflict> Table::LockRecord(uint32_t recID, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  mStatistics.Increment(Table_Statistics::kLockRecord);
  CheckLockOwner(kind, owner);
  RecordLocker* locker = Locker(true);
  if (!locker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Record locks for this table");
  bool const known = recID != 0 && recID <= get_PhysicalRecordCount();
  uint32_t const before = known ? locker->get_File().ReadLockWord(recID) : 0;
  std::unique_ptr<LockConflict> conflict = locker->LockRecord(recID, kind, owner);
  if (!conflict && known && locker->get_File().ReadLockWord(recID) != before)
    if (LockUndo* undo = StLockChanges::Recording(smart_ptr<Lock_File>(&locker->get_File())))
      undo->push_back(LockWordChange{recID, before});
  return conflict;
}

bool Table::UnlockRecord(uint32_t recID, uint32_t owner) {
  StGlobalEngineLock lock;
  mStatistics.Increment(Table_Statistics::kUnlockRecord);
  RecordLocker* locker = Locker(false);
  return locker && locker->UnlockRecord(recID, owner);
}

std::unique_ptr<LockConflict> Table::LockRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  mStatistics.Increment(Table_Statistics::kLockSet);
  CheckLockOwner(kind, owner);
  RecordLocker* locker = Locker(true);
  if (!locker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Record locks for this table");
  smart_ptr<I_Set> all;
  if (!set) {
    all = SelectAllRecordIDs();
    set = all.get();
  }
  // A refused set undoes its own changes; a granted one tells a request
  // that records them.
  LockUndo changes;
  std::unique_ptr<LockConflict> conflict = locker->LockRecords(set, kind, owner, &changes);
  if (!conflict && !changes.empty())
    if (LockUndo* undo = StLockChanges::Recording(smart_ptr<Lock_File>(&locker->get_File())))
      *undo = std::move(changes);
  return conflict;
}

bool Table::UnlockRecords(I_Set const* set, uint32_t owner) {
  StGlobalEngineLock lock;
  mStatistics.Increment(Table_Statistics::kUnlockSet);
  RecordLocker* locker = Locker(false);
  if (!locker) return false;
  if (set) return locker->UnlockRecords(set, owner);
  smart_ptr<I_Set> all = SelectAllRecordIDs();
  return locker->UnlockRecords(all.get(), owner);
}

bool Table::get_IsRecordFreeToLock(uint32_t recID) {
  StGlobalEngineLock lock;
  if (mStorage && mStorage->get_IsOpen() && mStorage->get_IsReadOnly()) return false;
  RecordLocker* locker = Locker(true);
  return !locker || locker->HasNoReadLocks(recID);
}

smart_ptr<I_Set> Table::LockedRecords(I_Set const* set, ELockKind kind, uint32_t owner) {
  StGlobalEngineLock lock;
  RecordLocker* locker = Locker(false);
  if (!locker) return nullptr;
  if (set) return locker->LockedRecords(set, kind, owner);
  smart_ptr<I_Set> all = SelectAllRecordIDs();
  return locker->LockedRecords(all.get(), kind, owner);
}

uint32_t Table::get_RecordLockKind(uint32_t recID) {
  StGlobalEngineLock lock;
  RecordLocker* locker = Locker(false);
  if (!locker || recID == 0) return 0;
  return lock_word::Mode(locker->get_File().ReadLockWord(recID));
}

bool Table::get_HasRecordLocks() {
  StGlobalEngineLock lock;
  RecordLocker* locker = Locker(false);
  return locker && locker->get_File().HasLocks();
}

// ---- through the formulas of calculated fields

namespace {

// The formula's tree, compiled now when it was not yet (a formula loaded
// with its table compiles on its first use); null for a method of another
// kind or a text that does not compile.
I_ENode* CompiledFormulaOf(I_Field const& field) {
  auto const* stored = dynamic_cast<Field_Imp const*>(&field);
  smart_ptr<I_Method> method = stored ? stored->get_Method() : nullptr;
  auto* formula = dynamic_cast<Method_SQL*>(method.get());
  return formula && formula->get_IsCompiled() ? formula->get_Expression() : nullptr;
}

}  // namespace

std::unique_ptr<LockConflict> Table::LockRecordsOfCalculatedFields(I_Set const* set, ELockKind kind,
                                                                   uint32_t owner) {
  StGlobalEngineLock lock;
  StLockChanges changes;
  smart_ptr<I_Set> records(const_cast<I_Set*>(set));
  try {
    for (smart_ptr<I_Field> const& field : mCalculated) {
      I_ENode* tree = CompiledFormulaOf(*field);
      if (!tree) continue;
      if (!records) records = SelectAllRecordIDs();
      if (std::unique_ptr<LockConflict> conflict = tree->LockRecords(records, kind, owner)) {
        // A refusal leaves the other tables as they were: what the formulas
        // before this one changed is given back, newest first.
        changes.Undo();
        return conflict;
      }
    }
  } catch (...) {
    // A failure takes no lock either.
    changes.Undo();
    throw;
  }
  return nullptr;
}

bool Table::UnlockRecordsOfCalculatedFields(I_Set const* set, uint32_t owner) {
  StGlobalEngineLock lock;
  smart_ptr<I_Set> records(const_cast<I_Set*>(set));
  bool all = true;
  for (smart_ptr<I_Field> const& field : mCalculated) {
    I_ENode* tree = CompiledFormulaOf(*field);
    if (!tree) continue;
    if (!records) records = SelectAllRecordIDs();
    all = tree->UnlockRecords(records, owner) && all;
  }
  return all;
}

std::unique_ptr<LockConflict> Table::LockRecordsWithCalculated(I_Set const* set, ELockKind kind,
                                                               uint32_t owner) {
  StGlobalEngineLock lock;
  StLockChanges changes;
  try {
    if (std::unique_ptr<LockConflict> conflict = LockRecordsOfCalculatedFields(set, kind, owner))
      return conflict;
    std::unique_ptr<LockConflict> conflict = LockRecords(set, kind, owner);
    // Refused here: the words the formulas changed elsewhere are given back.
    if (conflict) changes.Undo();
    return conflict;
  } catch (...) {
    changes.Undo();
    throw;
  }
}

bool Table::UnlockRecordsWithCalculated(I_Set const* set, uint32_t owner) {
  StGlobalEngineLock lock;
  bool const formulas = UnlockRecordsOfCalculatedFields(set, owner);
  return UnlockRecords(set, owner) && formulas;
}

}  // namespace tqr
