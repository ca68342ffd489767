#include "zshared/quon/runtime/compare.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// Comparisons nest this deep; below it lists and tuples are compared with a
// stack of their own (where a list that holds itself is unordered). A class's
// own comparison is still called there, so that a deep list of instances is
// ordered by their classes, but only while fewer than this many such calls
// are open on the thread: a chain of classes comparing their nested
// instances is unordered past it, and the call stack stays bounded.
constexpr int max_compare_depth = 256;
thread_local int t_compare_depth = 0;
thread_local int t_open_hooks = 0;

struct hook_guard {
  hook_guard() noexcept { ++t_open_hooks; }
  ~hook_guard() { --t_open_hooks; }
};

struct depth_guard {
  depth_guard() noexcept { ++t_compare_depth; }
  ~depth_guard() { --t_compare_depth; }
  bool too_deep() const noexcept { return t_compare_depth > max_compare_depth; }
};

bool is_number(ObjectType t) {
  return t == ObjectType::INTEGER || t == ObjectType::FLOAT;
}

long double number_of(object_value const* p) {
  if (p->type() == ObjectType::FLOAT) return static_cast<object_value_float const*>(p)->value();
  auto const* i = static_cast<object_value_integer const*>(p);
  return i->is_unsigned() ? static_cast<long double>(i->bits()) : static_cast<long double>(i->value());
}

int sign_of(int64_t c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_integers(object_value_integer const* a, object_value_integer const* b) {
  bool an = !a->is_unsigned() && a->value() < 0, bn = !b->is_unsigned() && b->value() < 0;
  if (an != bn) return an ? -1 : 1;
  if (an) return a->value() < b->value() ? -1 : (a->value() > b->value() ? 1 : 0);
  return a->bits() < b->bits() ? -1 : (a->bits() > b->bits() ? 1 : 0);
}

int compare_numbers(object_value const* a, object_value const* b) {
  if (a->type() == ObjectType::INTEGER && b->type() == ObjectType::INTEGER)
    return compare_integers(static_cast<object_value_integer const*>(a),
                            static_cast<object_value_integer const*>(b));
  long double x = number_of(a), y = number_of(b);
  if (std::isnan(x) || std::isnan(y)) return unordered_comparison;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_bytes(object_value_byte_array const* x, object_value_byte_array const* y) {
  uint32_t n = x->length() < y->length() ? x->length() : y->length();
  int c = n ? std::memcmp(x->data(), y->data(), n) : 0;
  if (c) return c < 0 ? -1 : 1;
  return x->length() < y->length() ? -1 : (x->length() > y->length() ? 1 : 0);
}

bool class_compares(object_value const* p) {
  if (!p || p->type() != ObjectType::INSTANCE) return false;
  object_value_class const* cls = static_cast<object_value_instance const*>(p)->class_value();
  return cls->methods_raw()[raw_method::COMPARE] != nullptr ||
         cls->methods_raw()[raw_method::IS_SAME] != nullptr;
}

// The class's __compare__ answer as an ordering; anything but an integer
// (an Error among them) leaves the values unordered.
int compare_by_hook(Any const& self, Any const& other) {
  object_value_class const* cls = static_cast<object_value_instance const*>(self.get())->class_value();
  I_Callable_Generic const* hook = cls->methods_raw()[raw_method::COMPARE];
  if (!hook) return unordered_comparison;
  I_Callable_Generic held = *hook;
  hook_guard open;
  Any answer = held(self, other);
  if (!answer.is_kind(ObjectType::INTEGER)) return unordered_comparison;
  int64_t v = static_cast<object_value_integer*>(answer.get())->value();
  return v == unordered_comparison ? unordered_comparison : sign_of(v);
}

template <class Compare>
int compare_sequences(Any const* a, unsigned na, Any const* b, unsigned nb, Compare&& compare) {
  unsigned n = na < nb ? na : nb;
  for (unsigned i = 0; i < n; ++i) {
    int c = compare(a[i], b[i]);
    if (c != 0) return c;
  }
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

// Integers hash to their own bits, as integral floats do: consecutive keys
// then take consecutive places in a table.
uint64_t hash_double(double d) {
  if (std::isfinite(d) && d == std::trunc(d)) {
    if (d >= -9223372036854775808.0 && d < 0) return static_cast<uint64_t>(static_cast<int64_t>(d));
    if (d >= 0 && d < 18446744073709551616.0) return static_cast<uint64_t>(d);
  }
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return mix(bits);
}

int compare_identity(void const* a, void const* b) {
  return std::less<>()(a, b) ? -1 : (a == b ? 0 : 1);
}

// Ranks of the total order: numbers share one rank, kinds without an order of
// their own come last, each under its kind code.
int total_rank(object_value const* p) {
  if (!p) return 0;
  switch (p->type()) {
    case ObjectType::NONE:
      return 0;
    case ObjectType::UNDEFINED:
      return 1;
    case ObjectType::BOOLEAN:
      return 2;
    case ObjectType::INTEGER:
    case ObjectType::FLOAT:
      return 3;
    case ObjectType::STRING:
      return 4;
    case ObjectType::BYTE_ARRAY:
      return 5;
    case ObjectType::TUPLE:
      return 6;
    case ObjectType::LIST:
      return 7;
    default:
      return 8 + static_cast<int>(p->type());
  }
}

bool is_nan(object_value const* p) {
  return p->type() == ObjectType::FLOAT && std::isnan(static_cast<object_value_float const*>(p)->value());
}

bool is_sequence(Any const& v) {
  return v.is_kind(ObjectType::LIST) || v.is_kind(ObjectType::TUPLE);
}

std::vector<Any> sequence_items(Any const& v) {
  if (v.is_kind(ObjectType::LIST)) {
    auto items = static_cast<object_value_list const*>(v.get())->copy_items_unsafe();
    return std::vector<Any>(items.begin(), items.end());
  }
  auto const* t = static_cast<object_value_tuple const*>(v.get());
  return std::vector<Any>(t->items(), t->items() + t->length());
}

struct pair_hash {
  std::size_t operator()(std::pair<void const*, void const*> const& k) const noexcept {
    return std::hash<void const*>()(k.first) * 31 + std::hash<void const*>()(k.second);
  }
};

// Two lists or two tuples nested past the depth limit, compared item by item
// with a stack of their own: lists and tuples of the same kind inside them
// are opened in turn, every other pair goes to `leaf`, which then meets no
// sequence to descend into. A pair that is already being compared further
// up (a sequence that holds itself) is unordered, as the limit made it
// before.
template <class Leaf>
int compare_nested_sequences(Any const& a, Any const& b, bool evaluate, Leaf&& leaf) {
  struct frame {
    std::vector<Any> xs, ys;
    std::pair<void const*, void const*> key;
    std::size_t next = 0;
  };
  std::vector<frame> stack;
  std::unordered_set<std::pair<void const*, void const*>, pair_hash> open;
  auto enter = [&](Any const& x, Any const& y) {
    std::pair<void const*, void const*> key(x.get(), y.get());
    if (!open.insert(key).second) return false;
    stack.push_back({sequence_items(x), sequence_items(y), key});
    return true;
  };
  enter(a, b);
  while (!stack.empty()) {
    frame& f = stack.back();
    std::size_t n = f.xs.size() < f.ys.size() ? f.xs.size() : f.ys.size();
    if (f.next == n) {
      int c = f.xs.size() < f.ys.size() ? -1 : (f.xs.size() > f.ys.size() ? 1 : 0);
      if (c != 0) return c;
      open.erase(f.key);
      stack.pop_back();
      continue;
    }
    Any x = f.xs[f.next];
    Any y = f.ys[f.next];
    ++f.next;
    if (evaluate && x.is_kind(ObjectType::COMPUTED))
      x = static_cast<object_value_computed*>(x.get())->evaluate();
    if (evaluate && y.is_kind(ObjectType::COMPUTED))
      y = static_cast<object_value_computed*>(y.get())->evaluate();
    if (x.get() != y.get() && is_sequence(x) && x.get()->type() == y.get()->type()) {
      if (!enter(x, y)) return unordered_comparison;
      continue;
    }
    int c = leaf(x, y);
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace

int internal::compare_objects_value(Any const& a0, Any const& b0) {
  Any a = a0.is_kind(ObjectType::COMPUTED) ? static_cast<object_value_computed*>(a0.get())->evaluate() : a0;
  Any b = b0.is_kind(ObjectType::COMPUTED) ? static_cast<object_value_computed*>(b0.get())->evaluate() : b0;
  object_value const* p = a.get();
  object_value const* q = b.get();
  if (p == q) return 0;
  depth_guard depth;
  bool const deep = depth.too_deep();
  if (deep && t_open_hooks >= max_compare_depth && (class_compares(p) || class_compares(q)))
    return unordered_comparison;
  if (class_compares(p)) return compare_by_hook(a, b);
  if (class_compares(q)) {
    int c = compare_by_hook(b, a);
    return c == unordered_comparison ? c : -c;
  }
  ObjectType tp = p ? p->type() : ObjectType::NONE;
  ObjectType tq = q ? q->type() : ObjectType::NONE;
  if (is_number(tp) && is_number(tq)) return compare_numbers(p, q);
  if (tp != tq) return unordered_comparison;
  switch (tp) {
    case ObjectType::NONE:
    case ObjectType::UNDEFINED:
      return 0;
    case ObjectType::BOOLEAN: {
      bool x = static_cast<object_value_boolean const*>(p)->value();
      bool y = static_cast<object_value_boolean const*>(q)->value();
      return x == y ? 0 : (x ? 1 : -1);
    }
    case ObjectType::STRING:
      return sign_of(
          static_cast<object_value_string const*>(p)->compare(*static_cast<object_value_string const*>(q)));
    case ObjectType::BYTE_ARRAY:
      return compare_bytes(static_cast<object_value_byte_array const*>(p),
                           static_cast<object_value_byte_array const*>(q));
    case ObjectType::TUPLE: {
      if (deep) return compare_nested_sequences(a, b, true, compare_objects_value);
      auto const* x = static_cast<object_value_tuple const*>(p);
      auto const* y = static_cast<object_value_tuple const*>(q);
      return compare_sequences(x->items(), x->length(), y->items(), y->length(), compare_objects_value);
    }
    case ObjectType::LIST: {
      if (deep) return compare_nested_sequences(a, b, true, compare_objects_value);
      auto xs = static_cast<object_value_list const*>(p)->copy_items_unsafe();
      auto ys = static_cast<object_value_list const*>(q)->copy_items_unsafe();
      return compare_sequences(xs.data(), xs.size(), ys.data(), ys.size(), compare_objects_value);
    }
    default:
      return unordered_comparison;  // identity was tested above
  }
}

quick_result internal::quick_compare(Any const& a0, Any const& b0) {
  Any a = a0, b = b0;
  for (;;) {
    object_value* p = a.get();
    object_value* q = b.get();
    if (p == q) return quick_result::EQUAL;
    bool resolved = false;
    if (p && p->type() == ObjectType::WEAK_REF) {
      a = static_cast<weak_ref_builtin*>(p)->resolve();
      resolved = true;
    }
    if (q && q->type() == ObjectType::WEAK_REF) {
      b = static_cast<weak_ref_builtin*>(q)->resolve();
      resolved = true;
    }
    if (!resolved) break;
  }
  object_value const* p = a.get();
  object_value const* q = b.get();
  auto lazy = [](object_value const* o) {
    return o && (o->type() == ObjectType::COMPUTED || o->type() == ObjectType::EXTERNAL);
  };
  if (lazy(p) || lazy(q)) return quick_result::UNDECIDED;
  if (!p || !q) return quick_result::DIFFERENT;
  if (class_compares(p) || class_compares(q)) return quick_result::UNDECIDED;
  if (p->type() != q->type()) return quick_result::DIFFERENT;
  auto verdict = [](bool equal) { return equal ? quick_result::EQUAL : quick_result::DIFFERENT; };
  switch (p->type()) {
    case ObjectType::BOOLEAN:
    case ObjectType::CLASS:
    case ObjectType::INSTANCE:
    case ObjectType::UNDEFINED:
      return quick_result::DIFFERENT;
    case ObjectType::BYTE_ARRAY:
      return verdict(compare_bytes(static_cast<object_value_byte_array const*>(p),
                                   static_cast<object_value_byte_array const*>(q)) == 0);
    case ObjectType::CALLABLE:
      return verdict(static_cast<object_value_callable const*>(p)->is_same(
          *static_cast<object_value_callable const*>(q)));
    case ObjectType::FLOAT:
      return verdict(static_cast<object_value_float const*>(p)->value() ==
                     static_cast<object_value_float const*>(q)->value());
    case ObjectType::INTEGER:
      return verdict(static_cast<object_value_integer const*>(p)->bits() ==
                     static_cast<object_value_integer const*>(q)->bits());
    case ObjectType::STRING:
      return verdict(static_cast<object_value_string const*>(p)->compare(
                         *static_cast<object_value_string const*>(q)) == 0);
    default:
      return quick_result::UNDECIDED;
  }
}

quick_result internal::native_equal(Any const& a, Any const& b) {
  object_value const* p = a.get();
  object_value const* q = b.get();
  if (p == q) return quick_result::EQUAL;
  if ((p && p->type() == ObjectType::COMPUTED) || (q && q->type() == ObjectType::COMPUTED))
    return quick_result::UNDECIDED;
  if (class_compares(p) || class_compares(q)) return quick_result::UNDECIDED;
  ObjectType tp = p ? p->type() : ObjectType::NONE;
  ObjectType tq = q ? q->type() : ObjectType::NONE;
  if (is_number(tp) && is_number(tq))
    return compare_numbers(p, q) == 0 ? quick_result::EQUAL : quick_result::DIFFERENT;
  if (tp != tq) return quick_result::DIFFERENT;
  switch (tp) {
    case ObjectType::TUPLE: {
      auto const* x = static_cast<object_value_tuple const*>(p);
      auto const* y = static_cast<object_value_tuple const*>(q);
      if (x->length() != y->length()) return quick_result::DIFFERENT;
      depth_guard depth;
      if (depth.too_deep()) return quick_result::UNDECIDED;
      quick_result all = quick_result::EQUAL;
      for (unsigned i = 0; i < x->length(); ++i) {
        quick_result r = native_equal(x->items()[i], y->items()[i]);
        if (r == quick_result::DIFFERENT) return r;
        if (r == quick_result::UNDECIDED) all = r;
      }
      return all;
    }
    case ObjectType::LIST:
      return quick_result::UNDECIDED;
    case ObjectType::NONE:
    case ObjectType::UNDEFINED:
    case ObjectType::BOOLEAN:
    case ObjectType::STRING:
    case ObjectType::BYTE_ARRAY:
      return compare_objects_value(a, b) == 0 ? quick_result::EQUAL : quick_result::DIFFERENT;
    default:
      return quick_result::DIFFERENT;  // identity was tested above
  }
}

int internal::compare_objects_total(Any const& a, Any const& b) {
  object_value const* p = a.get();
  object_value const* q = b.get();
  if (p == q) return 0;
  if (p && p->type() == ObjectType::NONE) p = nullptr;
  if (q && q->type() == ObjectType::NONE) q = nullptr;
  int rp = total_rank(p), rq = total_rank(q);
  if (rp != rq) return rp < rq ? -1 : 1;
  depth_guard depth;
  bool const deep = depth.too_deep();
  switch (rp) {
    case 0:
    case 1:
      return 0;
    case 2:
    case 4:
    case 5:
      return compare_objects_value(a, b);
    case 3: {
      bool np = is_nan(p), nq = is_nan(q);
      if (np || nq) return np && nq ? compare_identity(p, q) : (np ? 1 : -1);
      return compare_numbers(p, q);
    }
    case 6:
    case 7:
      if (deep) {
        int c = compare_nested_sequences(a, b, false, compare_objects_total);
        return c == unordered_comparison ? compare_identity(p, q) : c;
      }
      if (rp == 7) {
        auto xs = static_cast<object_value_list const*>(p)->copy_items_unsafe();
        auto ys = static_cast<object_value_list const*>(q)->copy_items_unsafe();
        return compare_sequences(xs.data(), xs.size(), ys.data(), ys.size(), compare_objects_total);
      } else {
        auto const* x = static_cast<object_value_tuple const*>(p);
        auto const* y = static_cast<object_value_tuple const*>(q);
        return compare_sequences(x->items(), x->length(), y->items(), y->length(), compare_objects_total);
      }
    default:
      return compare_identity(p, q);
  }
}

namespace {

// An instance hashes as its class's "__hash__" says. Without one, instances
// that a class compares by its own rule share one hash, so that equal ones
// meet; the others are equal only to themselves and hash by identity.
uint64_t hash_of_instance(Any const& value) {
  auto const* inst = static_cast<object_value_instance const*>(value.get());
  I_Callable_Generic getter = inst->class_value()->properties_raw()[raw_property::HASH];
  if (!getter.empty()) {
    Any answer = unwrap(getter(value));
    if (answer.is_kind(ObjectType::INTEGER)) return static_cast<object_value_integer*>(answer.get())->bits();
    return 7;
  }
  if (class_compares(value.get())) return 7;
  return mix(reinterpret_cast<uintptr_t>(value.get()));
}

}  // namespace

uint64_t hash_of_any(Any const& value) {
  object_value const* p = value.get();
  if (!p) return mix(0x4e6f6e65);  // None
  switch (p->type()) {
    case ObjectType::NONE:
      return mix(0x4e6f6e65);
    case ObjectType::UNDEFINED:
      return mix(0x556e6466);
    case ObjectType::BOOLEAN:
      return mix(static_cast<object_value_boolean const*>(p)->value() ? 0x54727565 : 0x46616c73);
    case ObjectType::INTEGER:
      return static_cast<object_value_integer const*>(p)->bits();
    case ObjectType::FLOAT:
      return hash_double(static_cast<object_value_float const*>(p)->value());
    case ObjectType::STRING:
      return static_cast<object_value_string const*>(p)->hash();
    case ObjectType::BYTE_ARRAY: {
      auto const* b = static_cast<object_value_byte_array const*>(p);
      uint64_t h = 0xcbf29ce484222325ull;
      for (uint32_t i = 0; i < b->length(); ++i) {
        h ^= static_cast<unsigned char>(b->data()[i]);
        h *= 0x100000001b3ull;
      }
      return h;
    }
    case ObjectType::TUPLE: {
      auto const* t = static_cast<object_value_tuple const*>(p);
      depth_guard depth;
      if (depth.too_deep()) return mix(t->length());
      uint64_t h = mix(t->length());
      for (unsigned i = 0; i < t->length(); ++i) h = mix(h ^ hash_of_any(t->items()[i]));
      return h;
    }
    case ObjectType::COMPUTED:
      return hash_of_any(static_cast<object_value_computed*>(const_cast<object_value*>(p))->evaluate());
    case ObjectType::BOXED:
      return 12;  // a native value has no hash of its own: every box shares one
    case ObjectType::INSTANCE:
      return hash_of_instance(value);
    default:
      return mix(reinterpret_cast<uintptr_t>(p));
  }
}

uint64_t hash_of(I_Immutable const& value) {
  return hash_of_any(value);
}

}  // namespace quon
