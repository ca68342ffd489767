#include <algorithm>
#include <functional>
#include <new>

#include "zshared/quon/collections/deep_copy.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

namespace {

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

Any* inline_items(object_value_tuple* tuple, std::size_t header) {
  return reinterpret_cast<Any*>(reinterpret_cast<char*>(tuple) + header);
}

}  // namespace

object_value_tuple::object_value_tuple(unsigned count) noexcept
    : m_count(count), m_items(inline_items(this, sizeof(object_value_tuple))) {
  for (unsigned i = 0; i < count; ++i) ::new (m_items + i) Any();
}

object_value_tuple::object_value_tuple(items_t&& items) noexcept : object_value_tuple(items.size()) {
  for (unsigned i = 0; i < m_count; ++i) m_items[i] = std::move(items[i]);
  items_t released(std::move(items));  // leaves the vector empty, storage freed
}

object_value_tuple::object_value_tuple(Type&& type, items_t&& items) noexcept
    : object_value_tuple(std::move(items)) {
  m_type = std::move(type);
}

object_value_tuple::object_value_tuple(unsigned count, Type&& type) noexcept : object_value_tuple(count) {
  m_type = std::move(type);
}

object_value_tuple::~object_value_tuple() {
  for (unsigned i = 0; i < m_count; ++i) m_items[i].~Any();
  m_type = Any();
}

object_value_tuple* object_value_tuple::create(items_t&& items, Type type) noexcept {
  void* block = object_value::allocate(sizeof(object_value_tuple) + sizeof(Any) * items.size());
  if (!block) return nullptr;
  if (type.empty()) return ::new (block) object_value_tuple(std::move(items));
  return ::new (block) object_value_tuple(std::move(type), std::move(items));
}

Type object_value_tuple::elements_type() {
  items_t items;
  {
    data_lock_guard guard(data_spinlock());
    if (!m_type.empty()) return Type(m_type);
    items.reserve(m_count);
    for (unsigned i = 0; i < m_count; ++i) items.push_back(m_items[i]);
  }
  Type made;
  if (items.empty()) {
    made = Untyped::getType();
  } else {
    std::vector<Any> classes;
    for (Any const& item : items) {
      Class_Generic cls = class_of(item);
      if (!cls.empty()) classes.push_back(std::move(cls));
    }
    made = type_union_of_unsafe(classes);
  }
  data_lock_guard guard(data_spinlock());
  if (m_type.empty()) m_type = made;
  return Type(m_type);
}

Any object_value_tuple::at(int index) {
  int64_t i = adjust(index, m_count);
  if (!in_range(i, m_count)) return index_out_of_range(i);
  auto k = static_cast<unsigned>(i);
  Any item;
  {
    data_lock_guard guard(data_spinlock());
    item = m_items[k];
  }
  if (!is_external(item)) return item;
  Any loaded = load(item);
  if (!error_of(loaded).empty()) return loaded;
  Any replaced;
  data_lock_guard guard(data_spinlock());
  if (m_items[k].same_object(item)) replaced = std::exchange(m_items[k], loaded);
  return loaded;
}

Any object_value_tuple::at_or(int index, Any default_value) {
  int64_t i = adjust(index, m_count);
  if (!in_range(i, m_count)) return default_value;
  Any item = at(static_cast<int>(i));
  return error_of(item).empty() ? item : default_value;
}

object_value_tuple::none_result object_value_tuple::set(int index, Any value) {
  int64_t i = adjust(index, m_count);
  if (!in_range(i, m_count)) return none_result(index_out_of_range(i));
  auto k = static_cast<unsigned>(i);
  watcher_snapshot watchers;
  Any old;
  {
    data_lock_guard guard(data_spinlock());
    if (fast_equal_native(m_items[k], value)) return none_result();
    watchers.take(*this);
    old = std::exchange(m_items[k], value);
  }
  if (watchers.has_watchers()) {
    auto* list = new object_value_list({Any(static_cast<long long>(k)), old, value});
    watchers.notify(MessageId::SEQUENCE_UPDATED, list ? Any(instance_ptr{list}) : Any());
  }
  return none_result();
}

// Both locks in address order; a tuple swapped with itself stays as it is.
object_value_tuple::none_result object_value_tuple::swap(object_value_tuple& other) {
  if (other.m_count != m_count) return none_result(Error(String("Items counts mismatch.")));
  if (&other == this) return none_result();
  watcher_snapshot mine, theirs;
  {
    object_value_tuple* low = std::less<>()(this, &other) ? this : &other;
    object_value_tuple* high = low == this ? &other : this;
    data_lock_guard first(low->data_spinlock());
    data_lock_guard second(high->data_spinlock());
    mine.take(*this);
    theirs.take(other);
    for (unsigned i = 0; i < m_count; ++i) std::swap(m_items[i], other.m_items[i]);
  }
  if (mine.has_watchers()) mine.notify(MessageId::RESET, Any());
  if (theirs.has_watchers()) theirs.notify(MessageId::RESET, Any());
  return none_result();
}

Tuple_Generic object_value_tuple::slice_locked(unsigned from, unsigned to) const {
  items_t items;
  if (to > from) {
    items.reserve(to - from);
    for (unsigned k = from; k < to; ++k) items.push_back(m_items[k]);
  }
  object_value_tuple* made = create(std::move(items));
  if (!made) throw std::bad_alloc();
  return Tuple_Generic(Any(instance_ptr{made}));
}

Tuple_Generic object_value_tuple::sliced(int start) {
  return sliced(start, static_cast<int>(m_count));
}

Tuple_Generic object_value_tuple::sliced(int start, int end) {
  int64_t from = std::max<int64_t>(adjust(start, m_count), 0);
  int64_t to = std::min<int64_t>(adjust(end, m_count), m_count);
  data_lock_guard guard(data_spinlock());
  if (to <= from) return slice_locked(0, 0);
  return slice_locked(static_cast<unsigned>(from), static_cast<unsigned>(to));
}

Tuple_Generic object_value_tuple::copy() const {
  data_lock_guard guard(data_spinlock());
  return slice_locked(0, m_count);
}

object_value_tuple::items_t object_value_tuple::copy_items_unsafe() const {
  items_t items;
  items.reserve(m_count);
  data_lock_guard guard(data_spinlock());
  for (unsigned i = 0; i < m_count; ++i) items.push_back(m_items[i]);
  return items;
}

object_value_tuple::items_t object_value_tuple::copy_and_load_items() {
  items_t items = copy_items_unsafe();
  for (unsigned k = 0; k < items.size(); ++k) {
    if (!is_external(items[k])) continue;
    Any external = items[k];
    items[k] = load(external);
    if (!error_of(items[k]).empty()) continue;
    Any replaced;
    data_lock_guard guard(data_spinlock());
    if (m_items[k].same_object(external)) replaced = std::exchange(m_items[k], items[k]);
  }
  return items;
}

object_value_tuple::items_t object_value_tuple::take_items_unsafe() {
  items_t items;
  items.reserve(m_count);
  data_lock_guard guard(data_spinlock());
  for (unsigned i = 0; i < m_count; ++i) items.push_back(std::move(m_items[i]));
  return items;
}

Union<Tuple_Generic, Computed<Tuple_Generic>, Error> object_value_tuple::deepcopy() {
  using result = Union<Tuple_Generic, Computed<Tuple_Generic>, Error>;
  deep_copy_guard guard(this);
  if (Error e = guard.refusal(); !e.empty()) return result(e);
  items_t items = copy_and_load_items();
  for (Any& item : items) {
    if (item.empty()) continue;
    if (is_external(item)) item = load(item);
    if (Error e = error_of(item); !e.empty()) return result(e);
    if (!is_cloneable(item)) return result(Error(String("Unable to copy the child element: {}.").arg(item)));
    Any clone = deep_clone(item);
    if (is_error_result(clone)) return result(clone);
    item = std::move(clone);
  }
  object_value_tuple* made = create(std::move(items));
  if (!made) return result(BadAlloc());
  return result(Tuple_Generic(Any(instance_ptr{made})));
}

// ---- variadic packs -------------------------------------------------------------

object_value_ellipsis::object_value_ellipsis(unsigned count, Type&& type) noexcept
    : object_value_tuple(count, std::move(type)) {}

object_value_ellipsis::~object_value_ellipsis() = default;

static_assert(sizeof(object_value_ellipsis) == sizeof(object_value_tuple),
              "a pack keeps its items where a tuple does");

object_value_ellipsis* object_value_ellipsis::create(Type&& type, unsigned count) noexcept {
  void* block = object_value::allocate(sizeof(object_value_ellipsis) + sizeof(Any) * count);
  if (!block) return nullptr;
  return ::new (block) object_value_ellipsis(count, std::move(type));
}

}  // namespace quon::internal
