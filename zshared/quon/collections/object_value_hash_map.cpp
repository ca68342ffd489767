#include "zshared/quon/collections/object_value_hash_map.h"

#include <functional>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/deep_copy.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

namespace {

// Releases a lock that a locate left held.
class held_lock {
 public:
  explicit held_lock(spinlock& lock) noexcept : m_lock(&lock) {}
  ~held_lock() { release(); }
  held_lock(held_lock const&) = delete;
  held_lock& operator=(held_lock const&) = delete;
  void release() noexcept {
    if (m_lock) m_lock->unlock();
    m_lock = nullptr;
  }

 private:
  spinlock* m_lock;
};

// The entry of `key` with the owner's lock taken and left held: candidates
// that only a full comparison can tell are compared without the lock, and a
// match is found again by identity; the search starts over when the table
// changed meanwhile.
template <class Table>
int64_t locate(object_value const& owner, Table const& table, uint64_t hash, Any const& key,
               small_vector<Any, 6>& keep) {
  for (;;) {
    small_vector<Any, 6> undecided;
    owner.lock_data();
    int64_t index = table.probe_native(hash, key, undecided, keep);
    // Undecided keys seen before a match are still in the table: dropping
    // them under the lock releases nothing.
    if (index >= 0 || undecided.empty()) return index;
    owner.unlock_data();
    Any match;
    for (Any& candidate : undecided) {
      if (compare_objects_value(candidate, key) == 0) {
        match = candidate;
        break;
      }
      keep.push_back(std::move(candidate));
    }
    if (match.empty()) continue;
    owner.lock_data();
    index = table.find_identity(hash, match.get());
    keep.push_back(std::move(match));
    if (index >= 0) return index;
    owner.unlock_data();
  }
}

bool is_external(Any const& v) {
  return v.is_kind(ObjectType::EXTERNAL);
}

Any load(Any const& external) {
  return static_cast<object_value_external*>(external.get())->load();
}

}  // namespace

namespace {

// Tuples nested deeper than this are not taken as immutable.
constexpr int k_max_immutable_depth = 256;

bool class_is_immutable(object_value_class const* cls) {
  return cls && (cls->cast_mask() & cast_bits::IMMUTABLE) != 0;
}

bool type_is_immutable(Type const& type) {
  return type.conformsTo(I_Immutable::getClass());
}

Any immutable_form_at(Any value, int depth) {
  for (int step = 0; step < k_max_immutable_depth && !value.empty(); ++step) {
    object_value* p = value.get();
    switch (p->type()) {
      case ObjectType::BOOLEAN:
      case ObjectType::BYTE_ARRAY:
      case ObjectType::CLASS:
      case ObjectType::FLOAT:
      case ObjectType::INTEGER:
      case ObjectType::STRING:
      case ObjectType::UNDEFINED:
        return value;
      case ObjectType::HASH_MAP:
        return p->is_frozen() && type_is_immutable(static_cast<object_value_hash_map*>(p)->values_type())
                   ? value
                   : Any();
      case ObjectType::HASH_SET:
        return p->is_frozen() && type_is_immutable(static_cast<object_value_hash_set*>(p)->elements_type())
                   ? value
                   : Any();
      case ObjectType::INSTANCE:
        return class_is_immutable(static_cast<object_value_instance*>(p)->effective_class_value().object())
                   ? value
                   : Any();
      case ObjectType::TUPLE: {
        if (depth >= k_max_immutable_depth) return Any();
        Tuple_Generic tuple(value);
        for (unsigned i = 0; i < tuple.length(); ++i) {
          Any item = tuple.at(static_cast<int>(i));
          if (is_external(item)) item = load(item);
          if (immutable_form_at(std::move(item), depth + 1).empty()) return Any();
        }
        return value;
      }
      case ObjectType::COMPUTED:
        value = static_cast<object_value_computed*>(p)->evaluate();
        continue;
      case ObjectType::WEAK_REF:
        value = static_cast<object_value_weak_ref*>(p)->resolve();
        continue;
      default:  // callables, lists, external values, None and boxes
        return Any();
    }
  }
  return Any();
}

}  // namespace

Any immutable_form(Any const& value) {
  return immutable_form_at(value, 0);
}

bool is_immutable_value(Any const& value) {
  return !immutable_form(value).empty();
}

// ---- hash maps ----------------------------------------------------------------

object_value_hash_map::~object_value_hash_map() {
  m_entries.clear();
  m_values_type = Any();
  m_keys_type = Any();
}

object_value_hash_map* object_value_hash_map::create(Any keys, Any values, immutable_map&& entries) noexcept {
  return new object_value_hash_map(std::move(keys), std::move(values), std::move(entries));
}

void object_value_hash_map::set_unsafe(I_Immutable key, Any value) {
  m_entries.try_emplace(std::move(key), std::move(value));
}

int64_t object_value_hash_map::locate_locked(uint64_t hash, Any const& key,
                                             small_vector<Any, 6>& keep) const {
  return locate(*this, m_entries, hash, key, keep);
}

Type object_value_hash_map::keys_type() const {
  return m_keys_type.empty() ? I_Immutable::getType() : Type(m_keys_type);
}

Type object_value_hash_map::values_type() const {
  return m_values_type.empty() ? Any::getType() : Type(m_values_type);
}

Type object_value_hash_map::elements_type() const {
  object_value_class::type_arguments arguments{keys_type(), values_type()};
  auto made = Tuple_Generic::getClass().object()->instantiate(std::move(arguments));
  if (made.isError()) throw Error::cast(made);
  return Type(Class_Generic(made));
}

bool object_value_hash_map::is_empty() const {
  data_lock_guard guard(data_spinlock());
  return m_entries.empty();
}

unsigned object_value_hash_map::length() const {
  data_lock_guard guard(data_spinlock());
  return static_cast<unsigned>(m_entries.size());
}

bool object_value_hash_map::contains(Any const& key) const {
  small_vector<Any, 6> keep;
  int64_t index = locate_locked(hash_of_any(key), key, keep);
  held_lock lock(data_spinlock());
  return index >= 0;
}

Any object_value_hash_map::get(Any const& key, Any default_value) {
  uint64_t hash = hash_of_any(key);
  small_vector<Any, 6> keep;
  Any value;
  {
    int64_t index = locate_locked(hash, key, keep);
    held_lock lock(data_spinlock());
    if (index < 0) return default_value;
    value = m_entries.at(index).second;
  }
  if (!is_external(value)) return value;
  Any loaded = load(value);
  if (!error_of(loaded).empty()) return loaded;
  Any replaced;
  int64_t index = locate_locked(hash, key, keep);
  held_lock lock(data_spinlock());
  if (index >= 0 && m_entries.at(index).second.same_object(value))
    replaced = std::exchange(m_entries.at(index).second, loaded);
  return loaded;
}

small_vector<Any, 6> object_value_hash_map::keys() const {
  small_vector<Any, 6> out;
  data_lock_guard guard(data_spinlock());
  out.reserve(static_cast<unsigned>(m_entries.size()));
  for (auto const& e : m_entries) out.push_back(e.first);
  return out;
}

small_vector<Any, 6> object_value_hash_map::values() const {
  small_vector<Any, 6> out;
  data_lock_guard guard(data_spinlock());
  out.reserve(static_cast<unsigned>(m_entries.size()));
  for (auto const& e : m_entries) out.push_back(e.second);
  return out;
}

small_vector<Any, 6> object_value_hash_map::toList() const {
  small_vector<Any, 6> out;
  data_lock_guard guard(data_spinlock());
  out.reserve(static_cast<unsigned>(m_entries.size()));
  for (auto const& e : m_entries) {
    small_vector<Any, 6> pair;
    pair.push_back(e.first);
    pair.push_back(e.second);
    object_value_tuple* t = object_value_tuple::create(std::move(pair));
    if (!t) throw std::bad_alloc();
    out.push_back(Any(instance_ptr{t}));
  }
  return out;
}

bool object_value_hash_map::set(Any const& key, Any value) {
  uint64_t hash = hash_of_any(key);
  small_vector<Any, 6> keep;
  watcher_snapshot watchers;
  Any old;
  {
    int64_t index = locate_locked(hash, key, keep);
    held_lock lock(data_spinlock());
    if (index >= 0) {
      Any& stored = m_entries.at(index).second;
      if (fast_equal_native(stored, value)) return true;
      if (is_frozen()) return false;
      watchers.take(*this);
      old = std::exchange(stored, std::move(value));
    } else {
      if (is_frozen()) return false;
      watchers.take(*this);
      m_entries.insert_new(hash, key, std::move(value));
    }
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::MAP_INSERTED, key);
  return true;
}

bool object_value_hash_map::extend(immutable_map&& entries) {
  if (is_frozen()) return false;
  small_vector<Any, 6> changed;
  small_vector<map_entry*, 6> deferred;
  watcher_snapshot watchers;
  {
    small_vector<Any, 6> none;
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    for (auto& e : entries) {
      small_vector<Any, 6> undecided;
      int64_t index = m_entries.probe_native(e.hash, e.first, undecided, none);
      if (index < 0 && !undecided.empty()) {
        deferred.push_back(&e);
        continue;
      }
      if (index >= 0) {
        Any& stored = m_entries.at(index).second;
        if (fast_equal_native(stored, e.second)) continue;
        std::swap(stored, e.second);
      } else {
        m_entries.insert_new(e.hash, e.first, std::move(e.second));
        e.second = Any();
      }
      changed.push_back(e.first);
    }
  }
  // Keys that only a full comparison can place go one at a time.
  for (map_entry* e : deferred) {
    small_vector<Any, 6> keep;
    int64_t index = locate_locked(e->hash, e->first, keep);
    held_lock lock(data_spinlock());
    if (index >= 0) {
      Any& stored = m_entries.at(index).second;
      if (fast_equal_native(stored, e->second)) continue;
      std::swap(stored, e->second);
    } else {
      m_entries.insert_new(e->hash, e->first, std::move(e->second));
      e->second = Any();
    }
    changed.push_back(e->first);
  }
  if (watchers.has_watchers())
    for (Any const& key : changed) watchers.notify(MessageId::MAP_INSERTED, key);
  return true;
}

Any object_value_hash_map::remove(Any const& key) {
  small_vector<Any, 6> keep;
  watcher_snapshot watchers;
  map_entry removed{0, Any(), Any(), false};
  bool refused = false;
  {
    int64_t index = locate_locked(hash_of_any(key), key, keep);
    held_lock lock(data_spinlock());
    if (index < 0) return Any();
    // Removing a key that is there changes the map: refused when frozen,
    // with the error made once the lock is released.
    refused = is_frozen();
    if (!refused) {
      watchers.take(*this);
      removed = m_entries.extract_at(index);
    }
  }
  if (refused) return Error::frozen();
  if (watchers.has_watchers()) watchers.notify(MessageId::MAP_REMOVED, key);
  return removed.second;
}

bool object_value_hash_map::clear() {
  watcher_snapshot watchers;
  immutable_map old;
  {
    data_lock_guard guard(data_spinlock());
    if (m_entries.empty()) return true;
    if (is_frozen()) return false;
    watchers.take(*this);
    old.swap(m_entries);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::MAP_CLEARED, Any());
  return true;
}

// Both locks in address order; a map swapped with itself stays as it is.
bool object_value_hash_map::swap(object_value_hash_map& other) {
  if (is_frozen() || other.is_frozen()) return false;
  if (&other == this) return true;
  watcher_snapshot mine, theirs;
  {
    object_value_hash_map* low = std::less<>()(this, &other) ? this : &other;
    object_value_hash_map* high = low == this ? &other : this;
    data_lock_guard first(low->data_spinlock());
    data_lock_guard second(high->data_spinlock());
    mine.take(*this);
    theirs.take(other);
    m_entries.swap(other.m_entries);
  }
  if (mine.has_watchers()) mine.notify(MessageId::RESET, Any());
  if (theirs.has_watchers()) theirs.notify(MessageId::RESET, Any());
  return true;
}

HashMap_Generic object_value_hash_map::copy() const {
  auto* made = create(m_keys_type, m_values_type, copy_pairs_unsafe());
  if (!made) throw std::bad_alloc();
  return HashMap_Generic(Any(instance_ptr{made}));
}

immutable_map object_value_hash_map::copy_pairs_unsafe() const {
  data_lock_guard guard(data_spinlock());
  return m_entries;
}

immutable_map object_value_hash_map::copy_and_load_pairs() {
  immutable_map pairs = copy_pairs_unsafe();
  small_vector<Any, 6> failed;
  for (auto& e : pairs) {
    if (!is_external(e.second)) continue;
    Any external = e.second;
    Any loaded = load(external);
    if (!error_of(loaded).empty()) {
      failed.push_back(e.first);
      continue;
    }
    e.second = loaded;
    small_vector<Any, 6> keep;
    Any replaced;
    int64_t index = locate_locked(e.hash, e.first, keep);
    held_lock lock(data_spinlock());
    if (index >= 0 && m_entries.at(index).second.same_object(external))
      replaced = std::exchange(m_entries.at(index).second, loaded);
  }
  for (Any const& key : failed) pairs.erase(key);
  return pairs;
}

Union<HashMap_Generic, Computed<HashMap_Generic>, Error> object_value_hash_map::deepcopy() {
  using result = Union<HashMap_Generic, Computed<HashMap_Generic>, Error>;
  deep_copy_guard guard(this);
  if (Error e = guard.refusal(); !e.empty()) return result(e);
  immutable_map pairs = copy_pairs_unsafe();
  for (auto& e : pairs) {
    if (e.second.empty()) continue;
    if (is_external(e.second)) {
      e.second = load(e.second);
      if (Error err = Error::cast(e.second); !err.empty()) return result(err);
    }
    if (!is_cloneable(e.second))
      return result(Error(String("Unable to copy child value: {}.").arg(e.second)));
    Any clone = deep_clone(e.second);
    if (is_error_result(clone)) return result(clone);
    e.second = std::move(clone);
  }
  auto* made = create(m_keys_type, m_values_type, std::move(pairs));
  if (!made) return result(BadAlloc());
  return result(HashMap_Generic(Any(instance_ptr{made})));
}

immutable_map object_value_hash_map::take_items_unsafe() {
  immutable_map taken;
  data_lock_guard guard(data_spinlock());
  taken.swap(m_entries);
  return taken;
}

// ---- hash sets ----------------------------------------------------------------

object_value_hash_set::~object_value_hash_set() {
  m_elements.clear();
  m_type = Any();
}

object_value_hash_set* object_value_hash_set::create(Any type, immutable_set&& elements) noexcept {
  return new object_value_hash_set(std::move(type), std::move(elements));
}

Type object_value_hash_set::elements_type() const {
  return m_type.empty() ? I_Immutable::getType() : Type(m_type);
}

void object_value_hash_set::insert_unsafe(I_Immutable element) {
  m_elements.insert(std::move(element));
}

int64_t object_value_hash_set::locate_locked(uint64_t hash, Any const& item,
                                             small_vector<Any, 6>& keep) const {
  return locate(*this, m_elements, hash, item, keep);
}

bool object_value_hash_set::is_empty() const {
  data_lock_guard guard(data_spinlock());
  return m_elements.empty();
}

unsigned object_value_hash_set::length() const {
  data_lock_guard guard(data_spinlock());
  return static_cast<unsigned>(m_elements.size());
}

bool object_value_hash_set::contains(Any const& item) const {
  small_vector<Any, 6> keep;
  int64_t index = locate_locked(hash_of_any(item), item, keep);
  held_lock lock(data_spinlock());
  return index >= 0;
}

bool object_value_hash_set::insert(Any const& item) {
  if (is_error_result(item)) return false;
  uint64_t hash = hash_of_any(item);
  small_vector<Any, 6> keep;
  watcher_snapshot watchers;
  {
    int64_t index = locate_locked(hash, item, keep);
    held_lock lock(data_spinlock());
    if (index >= 0) return false;
    watchers.take(*this);
    m_elements.insert_new(hash, item);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::SET_INSERTED, item);
  return true;
}

bool object_value_hash_set::remove(Any const& item) {
  small_vector<Any, 6> keep;
  watcher_snapshot watchers;
  set_entry removed{0, Any(), false};
  {
    int64_t index = locate_locked(hash_of_any(item), item, keep);
    held_lock lock(data_spinlock());
    if (index < 0) return false;
    watchers.take(*this);
    removed = m_elements.extract_at(index);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::SET_REMOVED, item);
  return true;
}

bool object_value_hash_set::extend(immutable_set&& items) {
  if (is_frozen()) return false;
  small_vector<Any, 6> announced;
  small_vector<set_entry*, 6> deferred;
  watcher_snapshot watchers;
  {
    small_vector<Any, 6> none;
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    for (auto& e : items) {
      small_vector<Any, 6> undecided;
      int64_t index = m_elements.probe_native(e.hash, e.first, undecided, none);
      if (index < 0 && !undecided.empty()) {
        deferred.push_back(&e);
        continue;
      }
      if (index >= 0) {
        if (fast_equal_native(m_elements.at(index).first, e.first)) continue;
      } else {
        m_elements.insert_new(e.hash, e.first);
      }
      announced.push_back(e.first);
    }
  }
  for (set_entry* e : deferred) {
    small_vector<Any, 6> keep;
    int64_t index = locate_locked(e->hash, e->first, keep);
    held_lock lock(data_spinlock());
    if (index >= 0) {
      if (fast_equal_native(m_elements.at(index).first, e->first)) continue;
    } else {
      m_elements.insert_new(e->hash, e->first);
    }
    announced.push_back(e->first);
  }
  if (watchers.has_watchers())
    for (Any const& item : announced) watchers.notify(MessageId::SET_INSERTED, item);
  return true;
}

bool object_value_hash_set::clear() {
  watcher_snapshot watchers;
  immutable_set old;
  {
    data_lock_guard guard(data_spinlock());
    if (m_elements.empty()) return true;
    if (is_frozen()) return false;
    watchers.take(*this);
    old.swap(m_elements);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::SET_CLEARED, Any());
  return true;
}

void object_value_hash_set::replace(immutable_set& items) {
  watcher_snapshot watchers;
  {
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    m_elements.swap(items);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::RESET, Any());
}

void object_value_hash_set::swap(object_value_hash_set& other) {
  if (&other == this) return;
  watcher_snapshot mine, theirs;
  {
    object_value_hash_set* low = std::less<>()(this, &other) ? this : &other;
    object_value_hash_set* high = low == this ? &other : this;
    data_lock_guard first(low->data_spinlock());
    data_lock_guard second(high->data_spinlock());
    mine.take(*this);
    theirs.take(other);
    m_elements.swap(other.m_elements);
  }
  if (mine.has_watchers()) mine.notify(MessageId::RESET, Any());
  if (theirs.has_watchers()) theirs.notify(MessageId::RESET, Any());
}

small_vector<Any, 6> object_value_hash_set::to_list() const {
  small_vector<Any, 6> out;
  data_lock_guard guard(data_spinlock());
  out.reserve(static_cast<unsigned>(m_elements.size()));
  for (auto const& e : m_elements) out.push_back(e.first);
  return out;
}

HashSet_Generic object_value_hash_set::copy() const {
  auto* made = create(m_type, copy_items());
  if (!made) throw std::bad_alloc();
  return HashSet_Generic(Any(instance_ptr{made}));
}

immutable_set object_value_hash_set::copy_items() const {
  data_lock_guard guard(data_spinlock());
  return m_elements;
}

Union<HashSet_Generic, Computed<HashSet_Generic>, Error> object_value_hash_set::deepcopy() {
  using result = Union<HashSet_Generic, Computed<HashSet_Generic>, Error>;
  deep_copy_guard guard(this);
  if (Error e = guard.refusal(); !e.empty()) return result(e);
  immutable_set clones;
  for (auto const& e : copy_items()) {
    if (!is_cloneable(e.first)) return result(Error(String("Unable to copy child value: {}.").arg(e.first)));
    Any clone = deep_clone(e.first);
    if (is_error_result(clone)) return result(clone);
    if (!is_immutable_value(clone)) return result(result_error_cast_source("I_Immutable", clone));
    clones.try_emplace(std::move(clone));
  }
  auto* made = create(m_type, std::move(clones));
  if (!made) return result(BadAlloc());
  return result(HashSet_Generic(Any(instance_ptr{made})));
}

immutable_set object_value_hash_set::take_items_unsafe() {
  immutable_set taken;
  data_lock_guard guard(data_spinlock());
  taken.swap(m_elements);
  return taken;
}

}  // namespace quon::internal
