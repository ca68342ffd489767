#include "zshared/quon/core/object_value.h"

#include <mutex>
#include <unordered_map>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/core/small_vector.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

// Member key (interned name address) to a strong reference on the member, or
// to the removal marker (the Undefined object, not counted).
struct dynamic_table {
  std::unordered_map<void const*, object_value*> entries;
};

namespace {

inline bool is_marker(object_value const* p) {
  return p == g_value_undefined;
}

inline void release_member(object_value* p) {
  if (p && !is_marker(p)) p->release_strong();
}

void free_table(dynamic_table* table) {
  if (!table) return;
  for (auto& entry : table->entries) release_member(entry.second);
  delete table;
}

Any share(object_value* p) {
  p->add_strong();
  return Any(instance_ptr{p});
}

// Calls a watcher by how many parameters it takes: none, the message, or the
// message and the value. A watcher that is no callable object is called
// through its "call" method; answers are dropped unread.
void call_watcher(Any const& watcher, Any const& message, Any const& value) {
  if (!watcher.is_kind(ObjectType::CALLABLE)) {
    static meta_method_untyped const call_key = helpers::create_literal_meta_method("call", 4);
    Union<I_Callable_Generic, None> found = method_of(watcher, call_key);
    if (found.empty() || !found.is_kind(ObjectType::CALLABLE)) return;
    I_Callable_Generic fn(found);
    int count = fn.parameterCount() - (fn.isIndependent() ? 0 : 1);
    Any const all[3] = {watcher, message, value};
    Any const* args = fn.isIndependent() ? all + 1 : all;
    unsigned extra = fn.isIndependent() ? 0 : 1;
    unsigned given = count <= 0 ? 0 : (count == 1 ? 1 : 2);
    fn.call_n(args, given + extra);
    return;
  }
  I_Callable_Generic fn(watcher);
  switch (fn.parameterCount()) {
    case 0:
      fn();
      break;
    case 1:
      fn(message);
      break;
    default:
      fn(message, value);
      break;
  }
}

// Calls a class-level watcher of instances: 0 arguments, the object, the
// object and the message, or all three.
void call_static_watcher(I_Callable_Generic const& fn, Any const& object, Any const& message,
                         Any const& value) {
  switch (fn.parameterCount()) {
    case 0:
      fn();
      break;
    case 1:
      fn(object);
      break;
    case 2:
      fn(object, message);
      break;
    default:
      fn(object, message, value);
      break;
  }
}

}  // namespace

// Reaches the counts through the plain base: the object may be destroyed.
// A weak count of 1 is the strong side's alone, and with no strong reference
// left nobody can make another: the memory goes without an atomic write.
void release_weak_of(object_value const* object) noexcept {
  object_header_counts const* counts = object;
  if (counts->m_weak.load(std::memory_order_acquire) == 1 || counts->m_weak.fetch_sub(1) == 1)
    object_value::deallocate(const_cast<object_value*>(object));
}

Any resolve_object(object_value const* object) {
  object_header_counts const* counts = object;
  if (counts->m_immortal) return Any(instance_ptr{const_cast<object_value*>(object)});
  int32_t n = counts->m_strong.load();
  while (n > 0)
    if (counts->m_strong.compare_exchange_weak(n, n + 1))
      return Any(instance_ptr{const_cast<object_value*>(object)});
  return Any();
}

namespace {
// The thread's destructions under way and its queue of objects whose
// destruction would have started too deep down, in the order to destroy
// them; new entries go in at `insert` (at the head when null).
struct release_queue {
  unsigned depth = 0;
  object_value* head = nullptr;
  object_value** insert = nullptr;
};
// Initial-exec, as the pool's own thread state: every destruction reads it.
constinit thread_local release_queue t_release_queue __attribute__((tls_model("initial-exec"))){};
// Destructions nest this deep before the next one waits in the queue: items
// still go while they are in the cache, and the stack stays small.
constexpr unsigned k_max_destroy_depth = 32;
}  // namespace

namespace {
[[gnu::noinline]] void release_members(dynamic_table* methods, dynamic_table* properties,
                                       small_vector<Any, 6>* watchers, object_value* prototype) {
  free_table(methods);
  free_table(properties);
  delete watchers;
  if (prototype) prototype->release_strong();
}
}  // namespace

// Most objects have none of the optional members, and then destroying the
// header calls nothing.
object_value::~object_value() {
  if (m_methods || m_properties || m_watchers || m_prototype) [[unlikely]]
    release_members(m_methods, m_properties, m_watchers, m_prototype);
}

namespace {
void destroy_now(object_value* object) noexcept {
  object_value const* self = object;
  object->~object_value();
  release_weak_of(self);
}
}  // namespace

// Up to a fixed depth an object is destroyed at once, as its container lets
// go of it; deeper down it waits, and the outermost destruction destroys the
// waiting objects before it returns, each one's own waiting items before
// those queued earlier, so that the stack never grows with the nesting. A
// waiting object has strong count 0: no weak reference resolves it.
void object_value::destroy_and_release() noexcept {
  release_queue& queue = t_release_queue;
  if (queue.depth >= k_max_destroy_depth) [[unlikely]] {
    object_value** at = queue.insert ? queue.insert : &queue.head;
    m_next_released = *at;
    *at = this;
    queue.insert = &m_next_released;
    return;
  }
  ++queue.depth;
  destroy_now(this);
  --queue.depth;
  if (queue.depth != 0 || !queue.head) return;
  queue.depth = 1;
  while (object_value* next = queue.head) {
    queue.head = next->m_next_released;
    next->m_next_released = nullptr;
    queue.insert = nullptr;
    destroy_now(next);
  }
  queue.insert = nullptr;
  queue.depth = 0;
}

void object_value::on_release_last_strong() {
  if (m_watchers) {
    add_strong();
    notify(message_value(MessageId::DESTROYING), Any());
    if (!release_temporary_strong()) return;  // a watcher kept the object
  }
  destroy_and_release();
}

Any object_value::resolve() const {
  return resolve_object(this);
}

// ---- dynamic members ---------------------------------------------------------

bool object_value::insert_member(dynamic_table*& table, void const* key, object_value* value) {
  object_value* replaced = nullptr;
  {
    data_lock_guard guard(m_lock);
    if (!table) table = new (std::nothrow) dynamic_table;
    if (!table) {
      release_member(value);
      throw std::bad_alloc();
    }
    auto [it, inserted] = table->entries.try_emplace(key, value);
    if (!inserted) replaced = std::exchange(it->second, value);
  }
  release_member(replaced);
  return true;
}

bool object_value::remove_member(dynamic_table*& table, void const* key) {
  object_value* removed = nullptr;
  bool answer = true;
  {
    data_lock_guard guard(m_lock);
    if (!table) {
      table = new (std::nothrow) dynamic_table;
      if (!table) throw std::bad_alloc();
    }
    auto it = table->entries.find(key);
    if (it == table->entries.end()) {
      table->entries.emplace(key, g_value_undefined);
    } else if (is_marker(it->second)) {
      answer = false;
    } else {
      removed = it->second;
      table->entries.erase(it);
    }
  }
  release_member(removed);
  return answer;
}

object_value* object_value::find_member(dynamic_table* table, void const* key) const {
  if (!table) return nullptr;
  auto it = table->entries.find(key);
  if (it == table->entries.end() || is_marker(it->second)) return nullptr;
  it->second->add_strong();
  return it->second;
}

bool object_value::insert_method(meta_method_untyped key, I_Callable_Generic callable) {
  if (is_frozen()) return false;
  return insert_member(m_methods, key.id(), callable.release());
}

bool object_value::remove_method(meta_method_untyped key) {
  if (is_frozen()) return false;
  return remove_member(m_methods, key.id());
}

Union<I_Callable_Generic, None> object_value::dynamic_method(meta_method_untyped key) const {
  data_lock_guard guard(m_lock);
  object_value* found = find_member(m_methods, key.id());
  return Union<I_Callable_Generic, None>(found ? Any(instance_ptr{found}) : Any());
}

bool object_value::insert_property_unsafe(meta_property_untyped key, Any property) {
  if (is_frozen()) return false;
  return insert_member(m_properties, key.id(), property.release());
}

bool object_value::insert_property_value_unsafe(meta_property_untyped key, Any value) {
  if (is_frozen()) return false;
  auto* constant = new object_value_callable_constant(std::move(value));
  if (!constant) throw std::bad_alloc();
  Property property = Property::create(I_Callable_Generic(Any(instance_ptr{constant})));
  return insert_member(m_properties, key.id(), property.release());
}

bool object_value::remove_property(meta_property_untyped key) {
  if (is_frozen()) return false;
  return remove_member(m_properties, key.id());
}

Union<Property, None> object_value::dynamic_property(meta_property_untyped key) const {
  data_lock_guard guard(m_lock);
  object_value* found = find_member(m_properties, key.id());
  return Union<Property, None>(found ? Any(instance_ptr{found}) : Any());
}

Any object_value::dynamic_property_value(meta_property_untyped key) const {
  object_value* found;
  {
    data_lock_guard guard(m_lock);
    found = find_member(m_properties, key.id());
  }
  if (!found) return Any();
  Property property{Any(instance_ptr{found})};
  // The getter runs without the lock: it may use this object's members.
  return property.getValue(share(const_cast<object_value*>(this)));
}

HashMap_Generic object_value::list_members(dynamic_table* table, bool methods) const {
  immutable_map entries;
  {
    data_lock_guard guard(m_lock);
    if (table)
      for (auto const& [key, member] : table->entries) {
        if (is_marker(member)) continue;
        auto* name = static_cast<object_value*>(const_cast<void*>(key));
        name->add_strong();
        member->add_strong();
        entries.emplace(I_Immutable(Any(instance_ptr{name})), Any(instance_ptr{member}));
      }
  }
  Type keys(builtin_class_handle(builtin::STRING));
  // The callable interface and Property are not separate types yet; the
  // value type names the member kind's class where one exists.
  Type values = methods ? Type() : Type(builtin_class_handle(builtin::PROPERTY));
  auto* map = new object_value_hash_map(std::move(keys), std::move(values), std::move(entries));
  if (!map) throw std::bad_alloc();
  return HashMap_Generic(Any(instance_ptr{map}));
}

HashMap_Generic object_value::dynamic_methods() const {
  return list_members(m_methods, true);
}
HashMap_Generic object_value::dynamic_properties() const {
  return list_members(m_properties, false);
}

// ---- prototype -----------------------------------------------------------------

Any object_value::prototype() const {
  data_lock_guard guard(m_lock);
  return m_prototype ? share(m_prototype) : Any();
}

bool object_value::set_prototype(Any&& prototype) {
  // The chain from the new prototype is itself free of cycles (each link was
  // checked when it was set), so this walk ends. Changes of prototypes are
  // serialised, so two objects cannot be linked to each other at once.
  static spinlock links_lock;
  std::lock_guard<spinlock> links(links_lock);
  for (Any link = prototype; !link.empty(); link = link.get()->prototype())
    if (link.get() == this) return false;
  object_value* old;
  {
    data_lock_guard guard(m_lock);
    old = std::exchange(m_prototype, prototype.release());
  }
  if (old) old->release_strong();
  return true;
}

// ---- watchers --------------------------------------------------------------------

void object_value::watch(I_Callable<None> watcher) {
  data_lock_guard guard(m_lock);
  if (!m_watchers) {
    m_watchers = new (std::nothrow) small_vector<Any, 6>;
    if (!m_watchers) throw std::bad_alloc();
  }
  m_watchers->push_back(std::move(watcher));
}

bool object_value::unwatch(I_Callable<None> const& watcher) {
  Any removed;  // released after the lock
  small_vector<Any, 6>* emptied = nullptr;
  {
    data_lock_guard guard(m_lock);
    if (!m_watchers) return false;
    Any* it = m_watchers->begin();
    while (it != m_watchers->end() && !it->same_object(watcher)) ++it;
    if (it == m_watchers->end()) return false;
    removed = std::move(*it);
    m_watchers->erase(it);
    if (m_watchers->empty()) emptied = std::exchange(m_watchers, nullptr);
  }
  delete emptied;
  return true;
}

small_vector<Any, 6> object_value::watchers() const {
  data_lock_guard guard(m_lock);
  return m_watchers ? *m_watchers : small_vector<Any, 6>();
}

void object_value::copy_watchers_unsafe(small_vector<Any, 6>& out) const {
  if (!m_watchers) return;
  out.reserve(out.size() + m_watchers->size());
  for (Any const& w : *m_watchers) out.push_back(w);
}

void watcher_snapshot::take(object_value const& object) {
  if (object.is_notifications_blocked()) return;
  object.copy_watchers_unsafe(m_watchers);
}

void watcher_snapshot::notify(MessageId id, Any const& payload) const {
  deliver_to_watchers(m_watchers, message_value(id), payload);
}

void watcher_snapshot::notify(Any const& message, Any const& payload) const {
  deliver_to_watchers(m_watchers, message, payload);
}

void deliver_to_watchers(small_vector<Any, 6> const& watchers, Any const& message, Any const& value) {
  for (Any const& watcher : watchers) call_watcher(watcher, message, value);
}

void object_value::notify(Any const& message, Any const& value) const {
  if (is_notifications_blocked()) return;
  if (type() == ObjectType::INSTANCE) {
    object_value_class* cls = static_cast<object_value_instance const*>(this)->class_value();
    auto const& statics = cls->static_watchers();
    if (!statics.empty()) {
      Any self = share(const_cast<object_value*>(this));
      for (I_Callable_Generic const& fn : statics) call_static_watcher(fn, self, message, value);
    }
  }
  small_vector<Any, 6> snapshot = watchers();
  deliver_to_watchers(snapshot, message, value);
}

}  // namespace quon::internal
