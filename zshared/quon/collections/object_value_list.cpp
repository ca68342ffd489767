#include "zshared/quon/collections/object_value_list.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/deep_copy.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

namespace {

// A message payload: a new untyped list of the values, or nothing when it
// cannot be made.
Any payload(std::initializer_list<Any> values) {
  auto* list = new object_value_list(values);
  return list ? Any(instance_ptr{list}) : Any();
}

Any index_value(unsigned index) {
  return Any(static_cast<long long>(index));
}

// The index adjusted for counting from the end; negative or beyond the end
// when out of range.
int64_t adjust(int index, unsigned length) {
  return index < 0 ? int64_t(index) + length : int64_t(index);
}

bool in_range(int64_t index, unsigned length) {
  return index >= 0 && index < int64_t(length);
}

bool is_external(Any const& v) {
  return v.is_kind(ObjectType::EXTERNAL);
}

Any load(Any const& external) {
  return static_cast<object_value_external*>(external.get())->load();
}

}  // namespace

Error index_out_of_range(int64_t index) {
  return Error(String("Index out of range: {}.").arg(static_cast<long long>(index)));
}

object_value_list::~object_value_list() {
  m_items.clear();
  m_type = Any();
}

object_value_list* object_value_list::create(Any type, items_t&& items) noexcept {
  return new object_value_list(std::move(type), std::move(items));
}

Type object_value_list::elements_type() const {
  return m_type.empty() ? Any::getType() : Type(m_type);
}

bool object_value_list::is_empty() const {
  data_lock_guard guard(data_spinlock());
  return m_items.empty();
}

unsigned object_value_list::length() const {
  data_lock_guard guard(data_spinlock());
  return m_items.size();
}

// ---- inserting --------------------------------------------------------------

bool object_value_list::append_slow(Any value) {
  if (is_frozen()) return false;
  watcher_snapshot watchers;
  unsigned index;
  {
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    index = m_items.size();
    if (watchers.has_watchers())
      m_items.push_back(value);
    else
      m_items.push_back(std::move(value));
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_INSERTED, payload({index_value(index), value}));
  return true;
}

bool object_value_list::append_at(int index, Any value) {
  if (is_frozen()) return false;
  watcher_snapshot watchers;
  unsigned at;
  {
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    unsigned n = m_items.size();
    int64_t i = adjust(index, n);
    at = static_cast<unsigned>(std::clamp<int64_t>(i, 0, n));
    m_items.push_back(value);
    std::rotate(m_items.begin() + at, m_items.end() - 1, m_items.end());
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_INSERTED, payload({index_value(at), value}));
  return true;
}

bool object_value_list::extend(items_t&& items) {
  if (items.empty()) return true;
  if (items.size() == 1) return append(std::move(items[0]));
  if (is_frozen()) return false;
  watcher_snapshot watchers;
  {
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    m_items.reserve(m_items.size() + items.size());
    if (watchers.has_watchers())
      for (Any const& item : items) m_items.push_back(item);
    else
      for (Any& item : items) m_items.push_back(std::move(item));
  }
  if (watchers.has_watchers()) {
    auto* added = new object_value_list(std::move(items));
    watchers.notify(MessageId::SEQUENCE_EXTENDED, added ? Any(instance_ptr{added}) : Any());
  }
  return true;
}

// ---- reading ------------------------------------------------------------------

Any object_value_list::at(int index) {
  Any item;
  int64_t i;
  {
    data_lock_guard guard(data_spinlock());
    i = adjust(index, m_items.size());
    if (!in_range(i, m_items.size())) return index_out_of_range(i);
    item = m_items[static_cast<unsigned>(i)];
  }
  if (!is_external(item)) return item;
  Any loaded = load(item);
  if (!error_of(loaded).empty()) return loaded;
  Any replaced;
  {
    data_lock_guard guard(data_spinlock());
    auto k = static_cast<unsigned>(i);
    if (k < m_items.size() && m_items[k].same_object(item)) replaced = std::exchange(m_items[k], loaded);
  }
  return loaded;
}

Any object_value_list::at_or(int index, Any default_value) {
  Any item;
  int64_t i;
  {
    data_lock_guard guard(data_spinlock());
    i = adjust(index, m_items.size());
    if (!in_range(i, m_items.size())) return default_value;
    item = m_items[static_cast<unsigned>(i)];
  }
  if (!is_external(item)) return item;
  Any loaded = load(item);
  if (!error_of(loaded).empty()) return default_value;
  Any replaced;
  {
    data_lock_guard guard(data_spinlock());
    auto k = static_cast<unsigned>(i);
    if (k < m_items.size() && m_items[k].same_object(item)) replaced = std::exchange(m_items[k], loaded);
  }
  return loaded;
}

namespace {
// The full comparison of one copied item: external items are loaded, and
// skipped when loading fails.
bool fully_equal(Any const& item, Any const& value) {
  if (is_external(item)) {
    Any loaded = load(item);
    if (!error_of(loaded).empty()) return false;
    return compare_objects_value(loaded, value) == 0;
  }
  return compare_objects_value(item, value) == 0;
}
}  // namespace

int object_value_list::index_of(Any const& value, int from) {
  items_t rest;
  unsigned first;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    int64_t start = std::max<int64_t>(adjust(from, n), 0);
    unsigned k = static_cast<unsigned>(std::min<int64_t>(start, n));
    for (; k < n; ++k) {
      quick_result r = quick_compare(m_items[k], value);
      if (r == quick_result::EQUAL) return static_cast<int>(k);
      if (r == quick_result::UNDECIDED) break;
    }
    if (k == n) return -1;
    first = k;
    rest.reserve(n - k);
    for (; k < n; ++k) rest.push_back(m_items[k]);
  }
  for (unsigned j = 0; j < rest.size(); ++j)
    if (fully_equal(rest[j], value)) return static_cast<int>(first + j);
  return -1;
}

int object_value_list::last_index_of(Any const& value, int from) {
  items_t rest;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    if (n == 0) return -1;
    int64_t start = std::min<int64_t>(adjust(from, n), int64_t(n) - 1);
    int64_t k = start;
    for (; k >= 0; --k) {
      quick_result r = quick_compare(m_items[static_cast<unsigned>(k)], value);
      if (r == quick_result::EQUAL) return static_cast<int>(k);
      if (r == quick_result::UNDECIDED) break;
    }
    if (k < 0) return -1;
    rest.reserve(static_cast<unsigned>(k + 1));
    for (int64_t j = 0; j <= k; ++j) rest.push_back(m_items[static_cast<unsigned>(j)]);
  }
  for (int64_t j = int64_t(rest.size()) - 1; j >= 0; --j)
    if (fully_equal(rest[static_cast<unsigned>(j)], value)) return static_cast<int>(j);
  return -1;
}

// ---- replacing ------------------------------------------------------------------

object_value_list::none_result object_value_list::set(int index, Any value) {
  watcher_snapshot watchers;
  Any old;
  unsigned at;
  {
    data_lock_guard guard(data_spinlock());
    int64_t i = adjust(index, m_items.size());
    if (!in_range(i, m_items.size())) return none_result(index_out_of_range(i));
    at = static_cast<unsigned>(i);
    if (fast_equal_native(m_items[at], value)) return none_result();
    if (is_frozen()) return none_result(Error::frozen());
    watchers.take(*this);
    old = std::exchange(m_items[at], value);
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_UPDATED, payload({index_value(at), old, value}));
  return none_result();
}

object_value_list::none_result object_value_list::swap_items_at(int first, int second) {
  watcher_snapshot watchers;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    int64_t a = adjust(first, n), b = adjust(second, n);
    if (!in_range(a, n)) return none_result(index_out_of_range(a));
    if (!in_range(b, n)) return none_result(index_out_of_range(b));
    if (a == b) return none_result();
    if (is_frozen()) return none_result(Error::frozen());
    watchers.take(*this);
    std::swap(m_items[static_cast<unsigned>(a)], m_items[static_cast<unsigned>(b)]);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::RESET, Any());
  return none_result();
}

// ---- removing by position ---------------------------------------------------------

Any object_value_list::pop(int index) {
  watcher_snapshot watchers;
  Any item;
  unsigned at;
  {
    data_lock_guard guard(data_spinlock());
    int64_t i = adjust(index, m_items.size());
    if (!in_range(i, m_items.size())) return index_out_of_range(i);
    at = static_cast<unsigned>(i);
    watchers.take(*this);
    item = std::move(m_items[at]);
    m_items.erase(m_items.begin() + at);
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(at), Any(1)}));
  return is_external(item) ? load(item) : item;
}

object_value_list::items_t object_value_list::pop_at(int index, unsigned count) {
  watcher_snapshot watchers;
  items_t removed;
  unsigned at;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    int64_t i = adjust(index, n);
    if (!in_range(i, n)) return removed;
    at = static_cast<unsigned>(i);
    unsigned k = std::min(count, n - at);
    watchers.take(*this);
    removed.reserve(k);
    for (unsigned j = 0; j < k; ++j) removed.push_back(std::move(m_items[at + j]));
    std::move(m_items.begin() + at + k, m_items.end(), m_items.begin() + at);
    for (unsigned j = 0; j < k; ++j) m_items.pop_back();
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(at), index_value(removed.size())}));
  for (Any& item : removed)
    if (is_external(item)) item = load(item);
  return removed;
}

object_value_list::none_result object_value_list::remove_at(int index, unsigned count) {
  if (is_frozen()) return none_result(Error::frozen());
  watcher_snapshot watchers;
  items_t removed;
  unsigned at;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    int64_t i = adjust(index, n);
    if (!in_range(i, n)) return none_result(index_out_of_range(i));
    at = static_cast<unsigned>(i);
    unsigned k = std::min(count, n - at);
    watchers.take(*this);
    removed.reserve(k);
    for (unsigned j = 0; j < k; ++j) removed.push_back(std::move(m_items[at + j]));
    std::move(m_items.begin() + at + k, m_items.end(), m_items.begin() + at);
    for (unsigned j = 0; j < k; ++j) m_items.pop_back();
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(at), index_value(removed.size())}));
  return none_result();
}

bool object_value_list::shrink(unsigned length) {
  watcher_snapshot watchers;
  items_t removed;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    if (length >= n) return true;
    if (is_frozen()) return false;
    watchers.take(*this);
    removed.reserve(n - length);
    for (unsigned j = length; j < n; ++j) removed.push_back(std::move(m_items[j]));
    for (unsigned j = length; j < n; ++j) m_items.pop_back();
  }
  if (watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(length), index_value(removed.size())}));
  return true;
}

// ---- removing by value ------------------------------------------------------------

bool object_value_list::remove_one(Any const& value) {
  watcher_snapshot watchers;
  Any removed;
  items_t rest;
  unsigned first = 0, at = 0;
  bool found = false;
  {
    data_lock_guard guard(data_spinlock());
    unsigned n = m_items.size();
    unsigned k = 0;
    for (; k < n; ++k) {
      quick_result r = quick_compare(m_items[k], value);
      if (r == quick_result::EQUAL) {
        watchers.take(*this);
        removed = std::move(m_items[k]);
        m_items.erase(m_items.begin() + k);
        at = k;
        found = true;
        break;
      }
      if (r == quick_result::UNDECIDED) {
        first = k;
        rest.reserve(n - k);
        for (; k < n; ++k) rest.push_back(m_items[k]);
        break;
      }
    }
  }
  for (unsigned j = 0; !found && j < rest.size(); ++j) {
    Any const& candidate = rest[j];
    Any compared = is_external(candidate) ? load(candidate) : candidate;
    if (is_external(candidate) && !error_of(compared).empty()) continue;
    if (compare_objects_value(compared, value) != 0) continue;
    data_lock_guard guard(data_spinlock());
    unsigned k = first + j;
    if (k < m_items.size() && (m_items[k].same_object(compared) || m_items[k].same_object(candidate))) {
      watchers.take(*this);
      removed = std::move(m_items[k]);
      m_items.erase(m_items.begin() + k);
      at = k;
      found = true;
    }
  }
  if (found && watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(at), Any(1)}));
  return found;
}

// The external items ask their owners for what is loaded without the lock;
// what they report replaces them where the list still holds them.
bool object_value_list::remove_raw(Any const& value) {
  struct loaded_item {
    unsigned index;
    Any external;
    Any loaded;
  };
  std::vector<loaded_item> loaded;
  items_t snapshot = copy_items_unsafe();
  for (unsigned k = 0; k < snapshot.size(); ++k) {
    if (!is_external(snapshot[k])) continue;
    Any value_loaded = static_cast<object_value_external*>(snapshot[k].get())->loaded();
    if (!value_loaded.empty() && error_of(value_loaded).empty())
      loaded.push_back({k, snapshot[k], std::move(value_loaded)});
  }
  watcher_snapshot watchers;
  Any removed;
  unsigned at = 0;
  bool found = false;
  {
    data_lock_guard guard(data_spinlock());
    for (loaded_item& item : loaded)
      if (item.index < m_items.size() && m_items[item.index].same_object(item.external))
        std::swap(m_items[item.index], item.loaded);
    for (unsigned k = 0; k < m_items.size(); ++k) {
      if (!m_items[k].same_object(value)) continue;
      watchers.take(*this);
      removed = std::move(m_items[k]);
      m_items.erase(m_items.begin() + k);
      at = k;
      found = true;
      break;
    }
  }
  if (found && watchers.has_watchers())
    watchers.notify(MessageId::SEQUENCE_REMOVED, payload({index_value(at), Any(1)}));
  return found;
}

namespace {
// Removes, in one pass that keeps the order of the rest, every item whose
// object is in `matched`; the removed handles go to `removed`.
unsigned remove_matched(small_vector<Any, 6>& items, std::unordered_set<object_value const*> const& matched,
                        small_vector<Any, 6>& removed) {
  unsigned out = 0;
  for (unsigned k = 0; k < items.size(); ++k) {
    if (matched.count(items[k].get())) {
      removed.push_back(std::move(items[k]));
      continue;
    }
    if (out != k) items[out] = std::move(items[k]);
    ++out;
  }
  unsigned count = items.size() - out;
  while (items.size() > out) items.pop_back();
  return count;
}
}  // namespace

unsigned object_value_list::remove_all(Any const& value) {
  std::unordered_set<object_value const*> matched{value.get()};
  std::unordered_set<object_value const*> decided{value.get()};
  for (Any const& item : copy_and_load_items()) {
    if (!decided.insert(item.get()).second) continue;
    if (compare_objects_value(item, value) == 0) matched.insert(item.get());
  }
  watcher_snapshot watchers;
  items_t removed;
  unsigned count;
  {
    data_lock_guard guard(data_spinlock());
    count = remove_matched(m_items, matched, removed);
    if (count) watchers.take(*this);
  }
  if (count && watchers.has_watchers()) watchers.notify(MessageId::RESET, Any());
  return count;
}

Union<Integer, Computed<Integer>, Error> object_value_list::remove_if(I_Callable<Boolean> const& predicate) {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (is_frozen()) return result(Error::frozen());
  std::unordered_set<object_value const*> matched, decided;
  for (Any const& item : copy_and_load_items()) {
    if (!decided.insert(item.get()).second) continue;
    Any answer = predicate(item);
    if (answer.is_kind(ObjectType::COMPUTED)) {
      auto* c = static_cast<object_value_computed*>(answer.get());
      if (!c->evaluated()) continue;
      answer = c->evaluate();
    }
    if (!error_of(answer).empty()) return result(answer);
    if (!answer.is_kind(ObjectType::BOOLEAN)) return result(result_error_cast_source("Boolean", answer));
    if (answer.get() == g_value_boolean_true) matched.insert(item.get());
  }
  watcher_snapshot watchers;
  items_t removed;
  unsigned count;
  {
    data_lock_guard guard(data_spinlock());
    count = remove_matched(m_items, matched, removed);
    if (count) watchers.take(*this);
  }
  if (count && watchers.has_watchers()) watchers.notify(MessageId::RESET, Any());
  return result(Integer(static_cast<long long>(count)));
}

// ---- whole-list changes -----------------------------------------------------------

bool object_value_list::clear() {
  watcher_snapshot watchers;
  items_t old;
  {
    data_lock_guard guard(data_spinlock());
    if (m_items.empty()) return true;
    if (is_frozen()) return false;
    watchers.take(*this);
    old.swap(m_items);
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::SEQUENCE_CLEARED, Any());
  return true;
}

bool object_value_list::reverse() {
  if (is_frozen()) return false;
  watcher_snapshot watchers;
  {
    data_lock_guard guard(data_spinlock());
    watchers.take(*this);
    std::reverse(m_items.begin(), m_items.end());
  }
  if (watchers.has_watchers()) watchers.notify(MessageId::RESET, Any());
  return true;
}

// The two locks are taken in address order, so two threads swapping the
// same pair cannot wait on each other; a list swapped with itself is left
// as it is.
bool object_value_list::swap(object_value_list& other) {
  if (is_frozen() || other.is_frozen()) return false;
  if (&other == this) return true;
  watcher_snapshot mine, theirs;
  {
    object_value_list* low = std::less<>()(this, &other) ? this : &other;
    object_value_list* high = low == this ? &other : this;
    data_lock_guard first(low->data_spinlock());
    data_lock_guard second(high->data_spinlock());
    mine.take(*this);
    theirs.take(other);
    m_items.swap(other.m_items);
  }
  if (mine.has_watchers()) mine.notify(MessageId::RESET, Any());
  if (theirs.has_watchers()) theirs.notify(MessageId::RESET, Any());
  return true;
}

// ---- copies -----------------------------------------------------------------------

List_Generic object_value_list::slice_locked(unsigned from, unsigned to) const {
  items_t items;
  if (to > from) {
    items.reserve(to - from);
    for (unsigned k = from; k < to; ++k) items.push_back(m_items[k]);
  }
  auto* list = create(m_type, std::move(items));
  if (!list) throw std::bad_alloc();
  return List_Generic(Any(instance_ptr{list}));
}

List_Generic object_value_list::sliced(int from) {
  data_lock_guard guard(data_spinlock());
  unsigned n = m_items.size();
  int64_t start = std::max<int64_t>(adjust(from, n), 0);
  return slice_locked(static_cast<unsigned>(std::min<int64_t>(start, n)), n);
}

List_Generic object_value_list::sliced(int from, int to) {
  data_lock_guard guard(data_spinlock());
  unsigned n = m_items.size();
  int64_t start = std::max<int64_t>(adjust(from, n), 0);
  int64_t end = std::min<int64_t>(adjust(to, n), n);
  if (end <= start) return slice_locked(0, 0);
  return slice_locked(static_cast<unsigned>(start), static_cast<unsigned>(end));
}

List_Generic object_value_list::copy() const {
  items_t items = copy_items_unsafe();
  auto* list = create(m_type, std::move(items));
  if (!list) throw std::bad_alloc();
  return List_Generic(Any(instance_ptr{list}));
}

Union<List_Generic, Computed<List_Generic>, Error> object_value_list::deepcopy() {
  using result = Union<List_Generic, Computed<List_Generic>, Error>;
  deep_copy_guard guard(this);
  if (Error e = guard.refusal(); !e.empty()) return result(e);
  items_t items = copy_items_unsafe();
  for (Any& item : items) {
    if (item.empty()) continue;
    if (is_external(item)) item = load(item);
    if (Error e = error_of(item); !e.empty()) return result(e);
    if (!is_cloneable(item)) return result(Error(String("Unable to copy child element: {}.").arg(item)));
    Any clone = deep_clone(item);
    if (is_error_result(clone)) return result(clone);
    item = std::move(clone);
  }
  auto* list = create(m_type, std::move(items));
  if (!list) return result(BadAlloc());
  return result(List_Generic(Any(instance_ptr{list})));
}

void object_value_list::load_external(items_t& items, unsigned first_index) {
  for (unsigned j = 0; j < items.size(); ++j) {
    if (!is_external(items[j])) continue;
    Any external = items[j];
    items[j] = load(external);
    if (!error_of(items[j]).empty()) continue;
    Any replaced;
    data_lock_guard guard(data_spinlock());
    unsigned k = first_index + j;
    if (k < m_items.size() && m_items[k].same_object(external))
      replaced = std::exchange(m_items[k], items[j]);
  }
}

object_value_list::items_t object_value_list::copy_and_load_items() {
  items_t items = copy_items_unsafe();
  load_external(items, 0);
  return items;
}

std::vector<Any> object_value_list::copy_and_load_items_std_vector() {
  items_t items = copy_and_load_items();
  std::vector<Any> out;
  out.reserve(items.size());
  for (Any& item : items) out.push_back(std::move(item));
  return out;
}

object_value_list::items_t object_value_list::copy_items_unsafe() const {
  data_lock_guard guard(data_spinlock());
  return m_items;
}

object_value_list::items_t object_value_list::take_items_unsafe() {
  items_t items;
  data_lock_guard guard(data_spinlock());
  items.swap(m_items);
  return items;
}

object_value_list::items_t object_value_list::take_and_load_items_unsafe() {
  items_t items = take_items_unsafe();
  for (Any& item : items)
    if (is_external(item)) item = load(item);
  return items;
}

}  // namespace quon::internal
