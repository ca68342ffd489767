// The record locks of a table: shared and exclusive locks of records and
// sets per connection, what a refused set leaves behind, the owners a write
// lock accepts, the lock file's life with the records, and two connections
// locking from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "table_ops_fixture.h"
#include "zkernel/storage/table_storage/table_storage.h"

namespace tqr {
namespace table_locks_test {
namespace {

using test::ErrorOf;
using Fixture = test::TableFixture<test::OpsTable>;
using Records = std::vector<uint32_t>;

constexpr uint32_t kFirst = 501;
constexpr uint32_t kSecond = 502;
// The same low 15 bits as kFirst.
constexpr uint32_t kAlias = kFirst + 0x8000;

class TableLocksTest : public ::testing::Test {
 protected:
  TableLocksTest() {
    for (int32_t v : {1, 2, 3, 4, 5}) t.Add({v, 0});
  }
  ~TableLocksTest() override {
    // Owner slots are shared by every table of the process.
    for (uint32_t owner : {kFirst, kSecond, kAlias}) ReleaseOwnerSlot(owner);
  }
  bool HasLockFile() {
    return static_cast<bool>(
        dynamic_cast<TableStorage_Separate&>(*t.table->get_TableStorage()).get_LockFile(false));
  }
  uint32_t Word(uint32_t recID) {
    return dynamic_cast<TableStorage_Separate&>(*t.table->get_TableStorage())
        .get_LockFile(false)
        ->ReadLockWord(recID);
  }
  static Records Members(smart_ptr<I_Set> const& set) {
    Records members;
    if (!set) return members;
    smart_ptr<I_SetIterator> walk = set->MakeNewIterator();
    for (bool more = walk->First(); more; more = walk->Next()) members.push_back(**walk);
    return members;
  }

  Fixture t;
};

TEST_F(TableLocksTest, QueriesOfATableThatNeverLockedMakeNoLockFile) {
  EXPECT_EQ(t.table->get_RecordLockKind(1), 0u);
  EXPECT_FALSE(t.table->get_HasRecordLocks());
  EXPECT_EQ(t.table->LockedRecords(nullptr, kLockWrite, kFirst), nullptr);
  EXPECT_FALSE(t.table->UnlockRecord(1, kFirst));
  EXPECT_FALSE(HasLockFile());
}

TEST_F(TableLocksTest, SharedLocksCountWhoeverHoldsThem) {
  EXPECT_EQ(t.table->LockRecord(2, kLockRead, kFirst), nullptr);
  EXPECT_EQ(t.table->LockRecord(2, kLockRead, kSecond), nullptr);
  EXPECT_EQ(t.table->get_RecordLockKind(2), lock_word::kRead);
  EXPECT_EQ(lock_word::Readers(Word(2)), 2u);
  EXPECT_FALSE(t.table->get_IsRecordFreeToLock(2));
  EXPECT_TRUE(t.table->UnlockRecord(2, kSecond));
  EXPECT_TRUE(t.table->UnlockRecord(2, 0));
  EXPECT_EQ(Word(2), 0u);
  EXPECT_FALSE(t.table->get_HasRecordLocks());
}

TEST_F(TableLocksTest, AnExclusiveLockKeepsOtherOwnersOut) {
  EXPECT_EQ(t.table->LockRecord(3, kLockWrite, kFirst), nullptr);
  uint32_t const held = Word(3);
  EXPECT_EQ(lock_word::Mode(held), lock_word::kWrite);
  EXPECT_EQ(lock_word::Owner(held), OwnerSlotOf(kFirst));
  EXPECT_TRUE(t.table->get_IsRecordFreeToLock(3)) << "an exclusive lock of any owner";

  std::unique_ptr<LockConflict> conflict = t.table->LockRecord(3, kLockRead, kSecond);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 3u);
  EXPECT_EQ(conflict->mTable, static_cast<void const*>(static_cast<I_Table const*>(t.table.get())));
  EXPECT_NE(t.table->LockRecord(3, kLockWrite, kSecond), nullptr);
  EXPECT_FALSE(t.table->UnlockRecord(3, kSecond));
  EXPECT_EQ(t.table->LockRecord(3, kLockRead, kFirst), nullptr) << "the owner reads its own record";
  EXPECT_EQ(t.table->LockRecord(3, kLockWrite, kFirst), nullptr);
  EXPECT_EQ(Word(3), held) << "the owner asking again changed the entry";
  EXPECT_TRUE(t.table->UnlockRecord(3, kFirst));
  EXPECT_EQ(Word(3), 0u);

  ASSERT_EQ(t.table->LockRecord(4, kLockRead, kSecond), nullptr);
  EXPECT_NE(t.table->LockRecord(4, kLockWrite, kFirst), nullptr) << "a reader holds it";
}

TEST_F(TableLocksTest, AWriteLockNeedsAnOwnerOfItsOwn) {
  EXPECT_EQ(ErrorOf([&] { t.table->LockRecord(1, kLockWrite, 0); }), ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_EQ(ErrorOf([&] { t.table->LockRecords(nullptr, kLockWrite, 0); }), ERR_INTERNAL_INVALID_PARAMETER);
  EXPECT_FALSE(t.table->get_HasRecordLocks()) << "a lock without owner was recorded";
  EXPECT_EQ(t.table->LockRecord(1, kLockRead, 0), nullptr) << "shared locks name no owner";
  EXPECT_TRUE(t.table->UnlockRecord(1, 0));

  // Owners that share the 15 bits of an entry are still told apart.
  ASSERT_EQ(t.table->LockRecord(2, kLockWrite, kFirst), nullptr);
  EXPECT_NE(t.table->LockRecord(2, kLockWrite, kAlias), nullptr);
  EXPECT_FALSE(t.table->UnlockRecord(2, kAlias));
  EXPECT_EQ(Members(t.table->LockedRecords(nullptr, kLockWrite, kAlias)), Records{2});
  EXPECT_TRUE(t.table->UnlockRecord(2, kFirst));
}

TEST_F(TableLocksTest, ARefusedSetGivesBackOnlyWhatItLocked) {
  ASSERT_EQ(t.table->LockRecord(4, kLockWrite, kSecond), nullptr);
  // Held before the call: the refusal must not release it.
  ASSERT_EQ(t.table->LockRecord(2, kLockWrite, kFirst), nullptr);
  uint32_t const held = Word(2);
  ASSERT_EQ(t.table->LockRecord(3, kLockRead, kSecond), nullptr);
  uint32_t const read = Word(3);
  for (ELockKind kind : {kLockWrite, kLockRead}) {
    SCOPED_TRACE(kind == kLockWrite ? "exclusive" : "shared");
    std::unique_ptr<LockConflict> conflict =
        t.table->LockRecords(Fixture::SetOf({1, 2, 5, 4}).get(), kind, kFirst);
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->mRecord, 4u);
    EXPECT_EQ(Word(1), 0u);
    EXPECT_EQ(Word(5), 0u);
    EXPECT_EQ(Word(2), held) << "the owner's earlier lock went with the undo";
    EXPECT_EQ(Word(3), read);
  }
  EXPECT_EQ(t.table->LockRecords(Fixture::SetOf({1, 2, 5}).get(), kLockWrite, kFirst), nullptr);
  EXPECT_EQ(Members(t.table->LockedRecords(nullptr, kLockRead, kSecond)), (Records{1, 2, 5}));
  EXPECT_EQ(Members(t.table->LockedRecords(nullptr, kLockWrite, kSecond)), (Records{1, 2, 3, 5}));
  EXPECT_EQ(Members(t.table->LockedRecords(nullptr, kLockWrite, kFirst)), (Records{3, 4}));
  EXPECT_EQ(Members(t.table->LockedRecords(Fixture::SetOf({3, 9}).get(), kLockRead, kFirst)), Records{9})
      << "shared locks do not stand in the way of a shared lock; a record past the end always does";
}

TEST_F(TableLocksTest, EmptySetsAndMissingRecords) {
  std::unique_ptr<LockConflict> conflict = t.table->LockRecords(Fixture::SetOf({}).get(), kLockRead, kFirst);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 0u);
  EXPECT_FALSE(t.table->UnlockRecords(Fixture::SetOf({}).get(), kFirst));
  conflict = t.table->LockRecord(6, kLockRead, kFirst);
  ASSERT_NE(conflict, nullptr);
  EXPECT_EQ(conflict->mRecord, 6u);
  EXPECT_EQ(t.table->LockRecords(nullptr, kLockRead, kFirst), nullptr) << "no set: every record";
  EXPECT_TRUE(t.table->UnlockRecords(nullptr, kFirst));
  EXPECT_FALSE(t.table->UnlockRecords(Fixture::SetOf({1, 7}).get(), kFirst)) << "record 7 is past the end";
  EXPECT_FALSE(t.table->get_HasRecordLocks());
}

TEST_F(TableLocksTest, TheLockFileFollowsTheRecords) {
  ASSERT_EQ(t.table->LockRecord(5, kLockWrite, kFirst), nullptr);
  t.table->DeleteRecord(5);
  EXPECT_EQ(t.table->get_RecordLockKind(5), 0u) << "the entry of a deleted last record stayed";
  EXPECT_EQ(t.Add({6, 0}), 5u);
  EXPECT_EQ(t.table->get_RecordLockKind(5), 0u) << "a new record starts unlocked";
  EXPECT_EQ(t.table->LockRecord(5, kLockWrite, kSecond), nullptr);
  EXPECT_TRUE(t.table->UnlockRecord(5, kSecond));
}

TEST_F(TableLocksTest, TwoOwnersOnTwoThreadsNeverHoldTheSameRecords) {
  std::atomic<uint32_t> holder{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> grants{0};
  auto work = [&](uint32_t owner) {
    smart_ptr<I_Set> set = Fixture::SetOf({1, 3, 5});
    for (int round = 0; round < 200; ++round) {
      if (t.table->LockRecords(set.get(), kLockWrite, owner)) continue;
      ++grants;
      uint32_t expected = 0;
      if (!holder.compare_exchange_strong(expected, owner)) ++overlaps;
      std::this_thread::yield();
      if (t.table->get_RecordLockKind(3) != lock_word::kWrite) ++overlaps;
      holder.store(0);
      if (!t.table->UnlockRecords(set.get(), owner)) ++overlaps;
    }
  };
  std::thread first(work, kFirst);
  std::thread second(work, kSecond);
  first.join();
  second.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(grants.load(), 0);
  EXPECT_FALSE(t.table->get_HasRecordLocks());
}

}  // namespace
}  // namespace table_locks_test
}  // namespace tqr
