// Type ordering, unions, intersections, differences and the removal of parts.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

int identity_order(void const* a, void const* b) {
  return std::less<>()(a, b) ? -1 : (a == b ? 0 : 1);
}

// The kinds of parts in the order of the total order.
int part_rank(Any const& part) {
  if (part.is_kind(ObjectType::CLASS)) return 0;
  if (is_callable_part(part)) return 1;
  if (is_type_object(part)) return 2;
  if (is_type_value_object(part)) return 3;
  if (is_type_variable_object(part)) return 4;
  return 5;
}

int compare_parts(Any const& a, Any const& b) {
  if (a.same_object(b)) return 0;
  int ra = part_rank(a), rb = part_rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 2) return type_compare(Type(a), b);
  if (ra == 3) return compare_objects_total(TypeValue::adopt(a).value(), TypeValue::adopt(b).value());
  return identity_order(a.get(), b.get());
}

constexpr uint32_t neutral_flags = Type::ANY | Type::UNTYPED;

}  // namespace

// Equal shapes compare structurally; everything else has one fixed key order
// (flags, part count, parts, identity), so the order is total and sorting
// by it is well defined.
int type_compare(Type const& self, Any const& other) {
  if (self.same_object(other)) return 0;
  Union<Type, None> cast = Type::cast(other);
  if (cast.empty()) return identity_order(self.get(), other.get());
  Type o(cast);
  if (self.same_object(o)) return 0;
  uint32_t fa = self.flags() & ~uint32_t(Type::EXPLICIT_NAME);
  uint32_t fb = o.flags() & ~uint32_t(Type::EXPLICIT_NAME);
  if (fa != fb) return fa < fb ? -1 : 1;
  if (fa & neutral_flags) return 0;
  small_vector<Any, 6> pa = self.part_items(), pb = o.part_items();
  if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
  for (unsigned i = 0; i < pa.size(); ++i) {
    int c = compare_parts(pa[i], pb[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

namespace {

struct type_parts {
  small_vector<Any, 6> classes;
  small_vector<Any, 6> predicates;
  small_vector<Any, 6> types;
  small_vector<Any, 6> values;
  small_vector<Any, 6> variables;

  bool only_classes_and_variables() const { return predicates.empty() && types.empty() && values.empty(); }
  unsigned count() const {
    return classes.size() + predicates.size() + types.size() + values.size() + variables.size();
  }
};

bool is_computed_family(object_value_class const* cls) {
  object_value_class const* computed = builtin_class(builtin::COMPUTED);
  return cls == computed || cls->parent_generic() == computed;
}

int compare_names(Any const& a, Any const& b) {
  std::u16string_view x = a.empty() ? std::u16string_view() : String(a).u16();
  std::u16string_view y = b.empty() ? std::u16string_view() : String(b).u16();
  int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool class_before(Any const& a, Any const& b) {
  auto const* x = static_cast<object_value_class const*>(a.get());
  auto const* y = static_cast<object_value_class const*>(b.get());
  bool fx = is_computed_family(x), fy = is_computed_family(y);
  if (fx != fy) return fx;
  int c = compare_names(x->name(), y->name());
  if (c != 0) return c < 0;
  return std::less<>()(x, y);
}

bool variable_before(Any const& a, Any const& b) {
  int c = compare_names(TypeVariable::adopt(a).name(), TypeVariable::adopt(b).name());
  if (c != 0) return c < 0;
  return std::less<>()(a.get(), b.get());
}

// Sorts the flattened parts into their five groups, without repeats, each
// group in its canonical order.
type_parts classify(std::vector<Any> const& elements, bool intersection) {
  type_parts out;
  std::unordered_set<void const*> seen;
  bool neutral_seen = false;
  for (Any const& e : elements) {
    if (e.empty() || !seen.insert(e.get()).second) continue;
    if (e.is_kind(ObjectType::CLASS)) {
      out.classes.push_back(e);
    } else if (is_type_object(e)) {
      Type t(e);
      bool neutral = (t.flags() & neutral_flags) != 0;
      if (neutral && !intersection) {
        out.classes.clear();
        out.predicates.clear();
        out.values.clear();
        out.variables.clear();
        out.types.push_back(e);
        break;
      }
      neutral_seen = neutral_seen || neutral;
      bool repeated =
          std::any_of(out.types.begin(), out.types.end(), [&](Any const& o) { return Type(o) == t; });
      if (!repeated) out.types.push_back(e);
    } else if (is_callable_part(e)) {
      out.predicates.push_back(e);
    } else if (Union<TypeValue, None> tv = TypeValue::cast(e); !tv.empty()) {
      Any value = TypeValue::adopt(tv).value();
      bool repeated = std::any_of(out.values.begin(), out.values.end(), [&](Any const& o) {
        return compare_objects_value(TypeValue::adopt(o).value(), value) == 0;
      });
      if (!repeated) out.values.push_back(tv);
    } else if (Union<TypeVariable, None> var = TypeVariable::cast(e); !var.empty()) {
      out.variables.push_back(var);
    }
  }
  std::sort(out.classes.begin(), out.classes.end(), class_before);
  std::sort(out.predicates.begin(), out.predicates.end(),
            [](Any const& a, Any const& b) { return std::less<>()(a.get(), b.get()); });
  std::sort(out.types.begin(), out.types.end(),
            [](Any const& a, Any const& b) { return type_compare(Type(a), b) < 0; });
  std::sort(out.values.begin(), out.values.end(), [](Any const& a, Any const& b) {
    int c = compare_objects_total(TypeValue::adopt(a).value(), TypeValue::adopt(b).value());
    return c != 0 ? c < 0 : std::less<>()(a.get(), b.get());
  });
  std::sort(out.variables.begin(), out.variables.end(), variable_before);
  if (intersection && neutral_seen) {
    bool other = !out.classes.empty() || !out.predicates.empty() || !out.values.empty() ||
                 !out.variables.empty() || std::any_of(out.types.begin(), out.types.end(), [](Any const& t) {
                   return (Type(t).flags() & neutral_flags) == 0;
                 });
    if (other) {
      small_vector<Any, 6> kept;
      for (Any& t : out.types)
        if ((Type(t).flags() & neutral_flags) == 0) kept.push_back(std::move(t));
      out.types = std::move(kept);
    }
  }
  return out;
}

// Removes classes that another listed class makes redundant: for a union a
// class derived from another member, for an intersection a base of another.
void drop_classes(small_vector<Any, 6>& classes, bool intersection) {
  small_vector<Any, 6> kept;
  for (Any const& a : classes) {
    auto const* ca = static_cast<object_value_class const*>(a.get());
    bool redundant = std::any_of(classes.begin(), classes.end(), [&](Any const& b) {
      if (b.same_object(a)) return false;
      auto const* cb = static_cast<object_value_class const*>(b.get());
      return intersection ? cb->is_ancestor(ca) : ca->is_ancestor(cb);
    });
    if (!redundant) kept.push_back(a);
  }
  classes = std::move(kept);
}

// The type of the only part, or empty when there are several.
Type single_part(type_parts const& p) {
  if (p.count() != 1) return Type();
  if (!p.classes.empty()) return type_class(Class_Generic(p.classes[0]));
  if (!p.predicates.empty()) return type_callable(p.predicates[0]);
  if (!p.values.empty()) return type_value(TypeValue::adopt(p.values[0]));
  if (!p.types.empty()) return Type(p.types[0]);
  return type_variable(TypeVariable::adopt(p.variables[0]));
}

void append_all(small_vector<Any, 6>& to, small_vector<Any, 6> const& from) {
  for (Any const& a : from) to.push_back(a);
}

}  // namespace

Type type_union_of_unsafe(std::vector<Any> const& parts) {
  if (parts.size() == 1) return type_from_part(unwrap(parts[0]));
  std::vector<Any> flat;
  flat.reserve(parts.size());
  for (Any const& part : parts) {
    Any e = unwrap(part);
    if (!is_type_object(e)) {
      flat.push_back(std::move(e));
      continue;
    }
    Type t(e);
    uint32_t f = t.flags();
    if (f & neutral_flags) return t;
    if (f & Type::INTERSECTION) {
      flat.push_back(std::move(e));
      continue;
    }
    for (Any& p : t.part_items()) flat.push_back(std::move(p));
  }
  type_parts p = classify(flat, false);
  drop_classes(p.classes, false);
  if (p.count() == 0) return void_type();
  if (Type one = single_part(p); !one.empty()) return one;
  predicate_data data;
  predicate_test test = test_union_classes;
  data.classes = p.classes;
  if (!p.only_classes_and_variables()) {
    test = test_union;
    data.callables = p.predicates;
    data.types = p.types;
    data.values = p.values;
  }
  small_vector<Any, 6> members;
  members.reserve(p.count());
  append_all(members, p.classes);
  append_all(members, p.predicates);
  append_all(members, p.values);
  append_all(members, p.types);
  append_all(members, p.variables);
  return make_type(make_predicate(test, std::move(data)), std::move(members), Type::UNION);
}

Type type_intersection_unsafe(std::vector<Any> const& parts) {
  if (parts.size() == 1) return type_from_part(unwrap(parts[0]));
  std::vector<Any> flat;
  flat.reserve(parts.size());
  for (Any const& part : parts) {
    Any e = unwrap(part);
    if (is_type_object(e)) {
      Type t(e);
      uint32_t f = t.flags();
      small_vector<Any, 6> items = t.part_items();
      if (f & Type::INTERSECTION) {
        for (Any& i : items) flat.push_back(std::move(i));
        continue;
      }
      if ((f & Type::UNION) && items.size() == 1) {
        flat.push_back(std::move(items[0]));
        continue;
      }
    }
    flat.push_back(std::move(e));
  }
  type_parts p = classify(flat, true);
  drop_classes(p.classes, true);
  if (!p.values.empty()) {
    if (p.count() == 1) return type_value(TypeValue::adopt(p.values[0]));
    return void_type();
  }
  if (p.count() == 0) return void_type();
  if (Type one = single_part(p); !one.empty()) return one;
  predicate_data data;
  predicate_test test = test_intersection_classes;
  data.classes = p.classes;
  if (!p.predicates.empty() || !p.types.empty()) {
    test = test_intersection;
    data.callables = p.predicates;
    data.types = p.types;
  }
  small_vector<Any, 6> members;
  members.reserve(p.count());
  append_all(members, p.classes);
  append_all(members, p.predicates);
  append_all(members, p.types);
  append_all(members, p.variables);
  return make_type(make_predicate(test, std::move(data)), std::move(members), Type::INTERSECTION);
}

}  // namespace internal

Type Type::without(Type const& part) const {
  small_vector<Any, 6> mine = part_items();
  if (isDifference()) {
    if (mine.size() != 2) return *this;
    return type_from_part(mine[0]).without(part).difference(type_from_part(mine[1]));
  }
  small_vector<Any, 6> theirs = part.part_items();
  if (part.isDifference()) {
    if (theirs.size() != 2) return *this;
    return without(type_from_part(theirs[0]));
  }
  bool same_shape = (isIntersection() && part.isIntersection()) || (isUnion() && part.isUnion());
  std::vector<Any> kept;
  bool removed = false;
  for (Any const& p : mine) {
    bool drop = compare_objects_value(p, part) == 0 ||
                (theirs.size() == 1 && compare_objects_value(p, theirs[0]) == 0) ||
                (same_shape && std::any_of(theirs.begin(), theirs.end(),
                                           [&](Any const& o) { return compare_objects_value(p, o) == 0; }));
    if (drop)
      removed = true;
    else
      kept.push_back(p);
  }
  if (!removed) return *this;
  return isUnion() ? type_union_of_unsafe(kept) : type_intersection_unsafe(kept);
}

Type Type::difference(Type const& other) const {
  if (isUnion()) {
    small_vector<Any, 6> copy = part_items();
    auto equal_to = [](Any const& x) {
      return [&x](Any const& p) { return compare_objects_value(p, x) == 0; };
    };
    if (Any* found = std::find_if(copy.begin(), copy.end(), equal_to(other)); found != copy.end()) {
      copy.erase(found);
      return type_union_of_unsafe(std::vector<Any>(copy.begin(), copy.end()));
    }
    small_vector<Any, 6> theirs = other.part_items();
    if (theirs.size() == 1 || other.isUnion()) {
      bool all = true;
      for (Any const& t : theirs) {
        Any* found = std::find_if(copy.begin(), copy.end(), equal_to(t));
        if (found == copy.end()) {
          all = false;
          break;
        }
        copy.erase(found);
      }
      if (all) return type_union_of_unsafe(std::vector<Any>(copy.begin(), copy.end()));
    }
  }
  predicate_data data;
  data.first = *this;
  data.second = other;
  small_vector<Any, 6> operands;
  operands.push_back(*this);
  operands.push_back(other);
  return make_type(make_predicate(test_difference, std::move(data)), std::move(operands), DIFFERENCE);
}

namespace {
// The parts of an iterable value: the items of a list, tuple or set; an
// iterable that yields nothing gives no parts.
std::vector<Any> parts_of(Any const& iterable) {
  Any value = unwrap(iterable);
  std::vector<Any> out;
  if (value.is_kind(ObjectType::LIST)) {
    for (Any& a : static_cast<object_value_list*>(value.get())->copy_items_unsafe())
      out.push_back(std::move(a));
  } else if (value.is_kind(ObjectType::TUPLE)) {
    for (Any& a : static_cast<object_value_tuple*>(value.get())->copy_and_load_items())
      out.push_back(std::move(a));
  } else if (value.is_kind(ObjectType::HASH_SET)) {
    for (auto const& e : static_cast<object_value_hash_set*>(value.get())->copy_items())
      out.push_back(e.first);
  }
  return out;
}
}  // namespace

Type Type::unionOf(Any const& parts) {
  return type_union_of_unsafe(parts_of(parts));
}

Type Type::intersection(Any const& parts) {
  return type_intersection_unsafe(parts_of(parts));
}

}  // namespace quon
