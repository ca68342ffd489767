// The header that every object of the object system begins with: strong and
// weak counts, a data lock, the frozen and notifications-blocked flags, and the
// optional per-object methods, properties, prototype and watchers.
//
// Reference protocol: a new object has strong 1 and weak 1. The last strong
// release calls on_release_last_strong(), which destroys the object in place and
// drops the weak count that the strong side holds; the memory is freed when the
// weak count reaches 0. Destructions nest (a container letting go of its
// items) only to a fixed depth: below it an object waits in the thread's queue
// and the outermost destruction destroys it before it returns, so that freeing
// a deeply nested structure takes no more stack than a shallow one. Watchers
// hear of a release at once. Shared static objects are never destroyed; their
// counts carry no meaning and handles leave them alone.
//
// The vtable pointer, the counts, the lock and the flags lie on separate
// 64-byte lines, so objects are allocated 64-byte aligned, from the size-class
// pools of object_pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "zshared/quon/core/object_pool.h"
#include "zshared/quon/core/object_type.h"
#include "zshared/quon/core/spinlock.h"
#include "zshared/quon/members/meta_key.h"

namespace quon {

class Any;
class None;
class Property;
class I_Callable_Generic;
template <class R>
class I_Callable;
template <class... T>
class Union;
class HashMap_Generic;

namespace internal {

template <class T, unsigned N>
class small_vector;
struct dynamic_table;

inline constexpr std::size_t object_alignment = object_pool::alignment;

// The header's second group: the counts and the optional member slots. It is a
// plain base so that weak holders may reach the counts of an object that has
// been destroyed but not yet freed.
struct object_header_counts {
  alignas(object_alignment) mutable std::atomic<int32_t> m_strong{1};
  mutable std::atomic<int32_t> m_weak{1};
  bool m_immortal = false;  // a shared static object
  dynamic_table* m_methods = nullptr;
  dynamic_table* m_properties = nullptr;
  class object_value* m_prototype = nullptr;
  small_vector<Any, 6>* m_watchers = nullptr;
  // The next object in the thread's queue of destructions still to run.
  class object_value* m_next_released = nullptr;
};

// Weak-side operations, valid on a destroyed object whose memory a weak
// reference still holds.
void release_weak_of(object_value const* object) noexcept;
Any resolve_object(object_value const* object);

class object_value : private object_header_counts {
 public:
  // Allocation: 64-byte aligned blocks from the pools, which every library of
  // the process shares; null on exhaustion, never a throw.
  static void* operator new(std::size_t size) noexcept { return allocate(size); }
  static void* operator new(std::size_t size, std::align_val_t) noexcept { return allocate(size); }
  static void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* p) noexcept { deallocate(p); }
  static void operator delete(void* p, std::align_val_t) noexcept { deallocate(p); }
  static void operator delete(void* p, std::nothrow_t const&) noexcept { deallocate(p); }
  static void operator delete(void*, void*) noexcept {}
  // Raw blocks for kinds that keep inline data behind their fields.
  static void* allocate(std::size_t size) noexcept { return object_pool::allocate(size); }
  static void deallocate(void* p) noexcept { object_pool::deallocate(p); }
  // Object blocks allocated by the calling thread so far.
  static uint64_t thread_allocation_count() noexcept { return object_pool::thread_allocations(); }

  object_value(object_value const&) = delete;
  object_value& operator=(object_value const&) = delete;

  virtual ~object_value();
  virtual bool is_static() const noexcept { return false; }
  virtual ObjectType type() const noexcept = 0;
  // Base: tells the watchers of the destruction, destroys, drops the weak
  // count of the strong side.
  virtual void on_release_last_strong();

  // Counts. Shared static objects are not counted: their counts carry no
  // meaning, and every thread would otherwise write to their cache lines.
  void add_strong() const noexcept {
    if (!m_immortal) m_strong.fetch_add(1);
  }
  void release_strong() const noexcept {
    if (!m_immortal && m_strong.fetch_sub(1) == 1) const_cast<object_value*>(this)->on_release_last_strong();
  }
  void add_weak() const noexcept { m_weak.fetch_add(1); }
  void release_weak() const noexcept { release_weak_of(this); }
  int32_t strong_count() const noexcept { return m_strong.load(); }
  int32_t weak_count() const noexcept { return m_weak.load(); }

  bool has_dynamic_methods() const noexcept { return m_methods != nullptr; }
  bool has_dynamic_properties() const noexcept { return m_properties != nullptr; }
  bool has_prototype() const noexcept { return m_prototype != nullptr; }
  bool has_watchers() const noexcept { return m_watchers != nullptr; }

  bool is_frozen() const noexcept { return (m_flags & FROZEN) != 0; }
  void freeze() noexcept { m_flags |= FROZEN; }
  bool is_notifications_blocked() const noexcept { return (m_flags & NOTIFICATIONS_BLOCKED) != 0; }
  void set_notifications_blocked(bool blocked) noexcept {
    m_flags = blocked ? (m_flags | NOTIFICATIONS_BLOCKED) : (m_flags & ~NOTIFICATIONS_BLOCKED);
  }

  // Per-object members. Frozen objects refuse inserts and removals (false).
  bool insert_method(meta_method_untyped key, I_Callable_Generic callable);
  bool remove_method(meta_method_untyped key);
  Union<I_Callable_Generic, None> dynamic_method(meta_method_untyped key) const;
  HashMap_Generic dynamic_methods() const;
  bool insert_property_unsafe(meta_property_untyped key, Any property);
  bool insert_property_value_unsafe(meta_property_untyped key, Any value);
  bool remove_property(meta_property_untyped key);
  Union<Property, None> dynamic_property(meta_property_untyped key) const;
  Any dynamic_property_value(meta_property_untyped key) const;
  HashMap_Generic dynamic_properties() const;

  Any prototype() const;
  // Refused (false, nothing changes) when the prototype chain would lead back
  // to this object: every walk along the chain must end.
  bool set_prototype(Any&& prototype);

  void watch(I_Callable<None> watcher);
  bool unwatch(I_Callable<None> const& watcher);
  small_vector<Any, 6> watchers() const;
  void notify(Any const& message, Any const& value) const;
  // Appends strong references to the watchers; the caller holds the data
  // lock.
  void copy_watchers_unsafe(small_vector<Any, 6>& out) const;

  // A new strong reference while the object is alive, else empty. Static
  // objects always resolve.
  Any resolve() const;
  bool is_immortal() const noexcept { return m_immortal; }

  // The object's data lock: held only for short reads and exchanges of the
  // object's own data, never while other code runs.
  void lock_data() const noexcept { m_lock.lock(); }
  void unlock_data() const noexcept { m_lock.unlock(); }
  spinlock& data_spinlock() const noexcept { return m_lock; }
  // Marks a shared static object, which lives until the process ends: it
  // always resolves and is not counted.
  void mark_immortal() noexcept { m_immortal = true; }

 protected:
  object_value() noexcept = default;

  // Destroys in place and drops the strong side's weak count; no watchers.
  // Nested too deep inside other destructions on the same thread it queues
  // the object, which the outermost destruction destroys before it returns.
  void destroy_and_release() noexcept;
  // Drops a strong reference taken during the last-release path; true when
  // it was the last one, false when someone else took a reference meanwhile.
  bool release_temporary_strong() const noexcept { return m_strong.fetch_sub(1) == 1; }

 private:
  enum : uint8_t { FROZEN = 1, NOTIFICATIONS_BLOCKED = 2 };

  bool insert_member(dynamic_table*& table, void const* key, object_value* value);
  bool remove_member(dynamic_table*& table, void const* key);
  object_value* find_member(dynamic_table* table, void const* key) const;
  HashMap_Generic list_members(dynamic_table* table, bool methods) const;

  friend void release_weak_of(object_value const* object) noexcept;
  friend Any resolve_object(object_value const* object);

  alignas(object_alignment) mutable spinlock m_lock;
  alignas(object_alignment) uint8_t m_flags = 0;
};

// Scoped holder of an object's data lock.
class data_lock_guard {
 public:
  explicit data_lock_guard(spinlock& lock) noexcept : m_lock(lock) { m_lock.lock(); }
  ~data_lock_guard() { m_lock.unlock(); }
  data_lock_guard(data_lock_guard const&) = delete;
  data_lock_guard& operator=(data_lock_guard const&) = delete;

 private:
  spinlock& m_lock;
};

// Marker types for pointers to zero-terminated text.
struct cstring;
struct cstring16;

// Tag by which a handle adopts a new object without adding a reference.
struct instance_ptr {
  object_value* ptr;
  explicit instance_ptr(object_value* p) noexcept : ptr(p) {}
};

}  // namespace internal
}  // namespace quon
