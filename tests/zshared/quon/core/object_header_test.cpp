#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"

using namespace quon;
using namespace quon::internal;

namespace {

// A list whose destructor reports that it ran.
class probe_list : public object_value_list {
 public:
  explicit probe_list(bool* destroyed) : m_destroyed(destroyed) {}
  ~probe_list() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

Any new_list() {
  return Any(instance_ptr{new object_value_list()});
}

}  // namespace

TEST(ObjectHeader, GroupsLieOnSeparateCacheLinesAndObjectsAreAligned) {
  EXPECT_EQ(alignof(object_value), 64u);
  EXPECT_EQ(sizeof(object_value), 256u);
  Any list = new_list();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list.get()) % 64, 0u);
  Any f(1.5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f.get()) % 64, 0u);
}

TEST(ObjectHeader, FreshObjectHasCountsOneAndDiesWithItsOnlyHandle) {
  bool destroyed = false;
  {
    Any a(instance_ptr{new probe_list(&destroyed)});
    EXPECT_EQ(a.get()->strong_count(), 1);
    EXPECT_EQ(a.get()->weak_count(), 1);
    Any b = a;
    EXPECT_EQ(a.get()->strong_count(), 2);
  }
  EXPECT_TRUE(destroyed);
}

TEST(ObjectHeader, WeakReferenceKeepsMemoryButNotTheObject) {
  bool destroyed = false;
  Any target(instance_ptr{new probe_list(&destroyed)});
  WeakRef_Generic weak(target);
  EXPECT_EQ(target.get()->weak_count(), 2);
  EXPECT_EQ(weak.use_count(), 1);
  Any second = target;
  EXPECT_EQ(weak.use_count(), 2);
  second = Any();
  target = Any();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(weak.lock().empty());
  EXPECT_EQ(weak.use_count(), 0);
  // Dropping the weak reference frees the memory (checked by the sanitizer).
}

TEST(ObjectHeader, WeakReferenceOfWeakReferenceSharesTheTarget) {
  Any target = new_list();
  WeakRef_Generic first(target);
  WeakRef_Generic second(first);
  auto* a = static_cast<weak_ref_builtin*>(first.get());
  auto* b = static_cast<weak_ref_builtin*>(second.get());
  EXPECT_TRUE(a->has_same_target(*b));
  EXPECT_TRUE(b->is_target(target.get()));
  EXPECT_TRUE(second.lock().same_object(target));
  EXPECT_TRUE(WeakRef_Generic(Any()).lock().empty());
}

TEST(ObjectHeader, StaticObjectsSurviveAnyNumberOfReleasesAndAlwaysResolve) {
  for (int i = 0; i < 1000; ++i) {
    Any t(true);
    Any n = t;
    Any small(7);
  }
  Any t(true);
  EXPECT_TRUE(Boolean(t).value());
  // Weak references to statics read as alive whatever their counts say.
  WeakRef_Generic to_true(t);
  WeakRef_Generic to_small(Any(200));
  EXPECT_FALSE(to_true.expired());
  EXPECT_TRUE(to_true.lock().same_object(t));
  EXPECT_EQ(Integer(to_small.lock()).value(), 200);
  EXPECT_TRUE(g_value_none->resolve().same_object(None::value()));
}

TEST(ObjectHeader, SmallValuesNeverAllocate) {
  Any first_use(1);  // the small-integer block is built on first request
  uint64_t before = object_value::thread_allocation_count();
  for (int v = small_integer_min; v <= small_integer_max; ++v) {
    Any a(v);
    EXPECT_EQ(Integer(a).value(), v);
    EXPECT_TRUE(a.same_object(Any(static_cast<long long>(v))));
  }
  Any t(true), f(false), z(0.0), nz(-0.0), s(""), s16(u""), sn(static_cast<char const*>(nullptr));
  Any u8(static_cast<unsigned char>(255)), c(static_cast<char>(-1));
  WeakRef_Generic empty_weak;
  ByteArray empty_bytes;
  EXPECT_EQ(object_value::thread_allocation_count(), before);
  EXPECT_TRUE(z.same_object(nz));
  EXPECT_FALSE(u8.same_object(c));
  EXPECT_EQ(Integer(c).value(), -1);
  // Outside the range, each integer is a new object.
  Any big(256);
  EXPECT_EQ(object_value::thread_allocation_count(), before + 1);
  EXPECT_FALSE(big.same_object(Any(256)));
}

TEST(ObjectHeader, FreezeIsPermanentAndRefusesChanges) {
  Any list = new_list();
  auto* obj = static_cast<object_value_list*>(list.get());
  EXPECT_TRUE(obj->append(Any(1)));
  obj->freeze();
  EXPECT_FALSE(obj->append(Any(2)));
  EXPECT_EQ(obj->length(), 1u);
  obj->set_notifications_blocked(true);
  obj->set_notifications_blocked(false);
  EXPECT_TRUE(obj->is_frozen());
  EXPECT_FALSE(obj->is_notifications_blocked());
  EXPECT_STREQ(Error::frozen().what(), "Cannot modify frozen value");
  EXPECT_TRUE(Error::frozen().same_object(Error::frozen()));
}

TEST(ObjectHeader, SpinLockTryLockFailsWhileTakenAndLockWaitsForUnlock) {
  spinlock lock;
  lock.lock();
  EXPECT_FALSE(lock.try_lock());
  std::atomic<bool> entered{false};
  std::thread other([&] {
    lock.lock();
    entered = true;
    lock.unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  lock.unlock();
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(ObjectHeader, CountsStayExactUnderConcurrentCopies) {
  bool destroyed = false;
  Any shared(instance_ptr{new probe_list(&destroyed)});
  WeakRef_Generic weak(shared);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Any copy = shared;
        Any again = weak.lock();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.get()->strong_count(), 1);
  EXPECT_EQ(shared.get()->weak_count(), 2);
  shared = Any();
  EXPECT_TRUE(destroyed);
}

TEST(ObjectHeader, ExternalValueDropsItsOwnersWeakCountOnce) {
  Any owner = new_list();
  auto* ext = new object_value_external(owner, 42, true);
  EXPECT_EQ(owner.get()->weak_count(), 2);
  Any held(instance_ptr{ext});
  EXPECT_EQ(ext->type(), ObjectType::EXTERNAL);
  EXPECT_EQ(ext->identifier(), 42);
  // Keep the external's memory alive through a weak reference of its own.
  WeakRef_Generic to_external(held);
  held = Any();
  EXPECT_EQ(owner.get()->weak_count(), 1);
  EXPECT_TRUE(to_external.expired());
}
