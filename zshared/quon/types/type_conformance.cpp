// Conformance of types to classes, callables, types and single values, and the
// conformance predicate of the types of generic instantiations.
#include "zshared/quon/callables/computed_types.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

bool is_computed_instantiation(object_value_class const* cls) {
  return cls->parent_generic() == builtin_class(builtin::COMPUTED);
}

// The first type argument of an instantiation, or empty.
Any first_argument(object_value_class const* cls) {
  auto const& values = cls->parameter_values();
  return values.size() ? Any(values[0]) : Any();
}

bool class_conforms_to(object_value_class const* a, Any const& target);
bool callable_conforms_to(Any const& p, Any const& target);
bool type_conforms_to_part(Type const& t, Any const& target);

// Some part of U accepts the part (a union), or every part does (an
// intersection).
template <class Test>
bool conforms_to_parts_of(Type const& u, Test&& test) {
  uint32_t f = u.flags();
  if (f & (Type::ANY | Type::UNTYPED)) return true;
  small_vector<Any, 6> parts = u.part_items();
  if (f & Type::INTERSECTION) {
    for (Any const& p : parts)
      if (!test(p)) return false;
    return true;
  }
  for (Any const& p : parts)
    if (test(p)) return true;
  return false;
}

bool class_conforms_to(object_value_class const* a, Any const& target) {
  if (a->cast_mask() & cast_bits::ERROR) return true;
  if (is_computed_instantiation(a)) {
    Any inner = first_argument(a);
    if (!inner.empty() && part_conforms_to(inner, target)) return true;
  }
  if (target.is_kind(ObjectType::CLASS)) {
    auto const* x = static_cast<object_value_class const*>(target.get());
    if (a == x || a->is_ancestor(x)) return true;
    Any mask = x->typemask();
    if (!mask.empty()) {
      a->add_strong();
      if (is_conformed_by(Type(mask), Any(instance_ptr{const_cast<object_value_class*>(a)}))) return true;
    }
    if (is_computed_instantiation(x)) {
      Any inner = first_argument(x);
      return !inner.empty() && class_conforms_to(a, inner);
    }
    return false;
  }
  if (is_type_variable_object(target)) return true;
  if (is_callable_part(target) || !is_type_object(target)) return false;
  return conforms_to_parts_of(Type(target), [a](Any const& p) { return class_conforms_to(a, p); });
}

bool callable_conforms_to(Any const& p, Any const& target) {
  if (target.is_kind(ObjectType::CLASS)) {
    auto const* x = static_cast<object_value_class const*>(target.get());
    if (x->cast_mask() & cast_bits::TYPE_VARIABLE) return true;
    if (is_computed_instantiation(x)) {
      Any inner = first_argument(x);
      return !inner.empty() && callable_conforms_to(p, inner);
    }
    return false;
  }
  if (is_callable_part(target)) return target.same_object(p);
  if (is_type_object(target))
    return conforms_to_parts_of(Type(target),
                                [&p](Any const& part) { return callable_conforms_to(p, part); });
  return false;
}

bool value_conforms_to(Any const& v, Any const& target) {
  if (target.is_kind(ObjectType::CLASS))
    return class_matches(v, static_cast<object_value_class const*>(target.get()));
  if (is_type_object(target)) {
    Type x(target);
    return (x.flags() & (Type::ANY | Type::UNTYPED)) != 0 || x.matches(v);
  }
  if (!is_type_value_object(target)) return compare_objects_value(v, target) == 0;
  return compare_objects_value(v, TypeValue::adopt(target).value()) == 0;
}

bool type_conforms_to_part(Type const& t, Any const& target) {
  if (target.is_kind(ObjectType::CLASS)) return t.conformsTo(Class_Generic(target));
  if (is_callable_part(target)) return t.conformsTo(I_Callable<Boolean>(I_Callable_Generic(target)));
  if (is_type_object(target)) return t.conformsTo(Type(target));
  if (is_type_variable_object(target)) return true;
  Union<TypeValue, None> tv = TypeValue::cast(target);
  return !tv.empty() && t.conformsTo(TypeValue::adopt(tv));
}

// Conformance to a class or a callable, given as the target's object.
bool conforms_to_target(Type const& t, Any const& target) {
  uint32_t f = t.flags();
  if (f & Type::ANY) return false;
  if (f & Type::UNTYPED) return true;
  small_vector<Any, 6> parts = t.part_items();
  if (f & Type::INTERSECTION) {
    for (Any const& p : parts)
      if (part_conforms_to(p, target)) return true;
    return false;
  }
  if (f & Type::DIFFERENCE) return !parts.empty() && part_conforms_to(parts[0], target);
  for (Any const& p : parts)
    if (!part_conforms_to(p, target)) return false;
  return true;
}

}  // namespace

bool part_conforms_to(Any const& part, Any const& target) {
  if (part.is_kind(ObjectType::CLASS))
    return class_conforms_to(static_cast<object_value_class const*>(part.get()), target);
  if (is_callable_part(part)) return callable_conforms_to(part, target);
  if (Union<Type, None> t = Type::cast(part); !t.empty()) return type_conforms_to_part(Type(t), target);
  if (is_type_variable_object(part)) return true;
  Union<TypeValue, None> tv = TypeValue::cast(part);
  if (tv.empty()) return false;
  return value_conforms_to(TypeValue::adopt(tv).value(), target);
}

bool member_result_fits(I_Callable_Generic const& member, Type const& wanted) {
  Type declared = member.resultType();
  return declared.empty() || declared.isUntyped() || declared.isAny() || declared.conformsTo(wanted);
}

bool is_conformed_by(Type const& type, Any const& value) {
  Any hook = type_slot_value(type, TYPE_CONFORMED_BY);
  if (!hook.is_kind(ObjectType::CALLABLE)) return false;
  return I_Callable_Generic(hook)(value).get() == g_value_boolean_true;
}

}  // namespace internal

bool Type::conformsTo(Class_Generic const& cls) const {
  return conforms_to_target(*this, cls);
}

bool Type::conformsTo(I_Callable<Boolean> const& callable) const {
  return conforms_to_target(*this, callable);
}

bool Type::conformsTo(Type const& u) const {
  uint32_t fu = u.flags(), ft = flags();
  if (fu & (ANY | UNTYPED)) return true;
  if (ft & UNTYPED) return true;
  if (ft & ANY) return false;
  if (bool conforms; computed_types_conformance(*this, u, conforms)) return conforms;
  if (is_conformed_by(u, *this)) return true;
  small_vector<Any, 6> mine = part_items();
  if (!(ft & INTERSECTION)) {
    if (ft & DIFFERENCE) {
      if (mine.empty()) return false;
      Union<Type, None> first = Type::cast(mine[0]);
      return !first.empty() && Type(first).conformsTo(u);
    }
    for (Any const& p : mine)
      if (!part_conforms_to(p, u)) return false;
    return true;
  }
  if (fu & INTERSECTION) {
    small_vector<Any, 6> theirs = u.part_items();
    for (Any const& t : mine) {
      bool some = false;
      for (Any const& x : theirs)
        if (part_conforms_to(t, x)) {
          some = true;
          break;
        }
      if (!some) return false;
    }
    return true;
  }
  for (Any const& t : mine)
    if (part_conforms_to(t, u)) return true;
  return false;
}

bool Type::conformsTo(TypeValue const& value) const {
  Union<TypeValue, None> mine = toTypeValue();
  return !mine.empty() && compare_objects_value(TypeValue::adopt(mine).value(), value.value()) == 0;
}

namespace {

// The instantiation of the generic `first` that a class is or derives from,
// checked against the captured parameter types.
bool test_conformance(predicate_data const& data, Any const& x) {
  if (!x.is_kind(ObjectType::CLASS)) return false;
  auto const* cls = static_cast<object_value_class const*>(x.get());
  auto const* generic = static_cast<object_value_class const*>(data.first.get());
  object_value_class const* e = cls->parent_generic() == generic ? cls : nullptr;
  if (!e)
    for (Any const& ancestor : cls->ancestors()) {
      auto const* a = static_cast<object_value_class const*>(ancestor.get());
      if (a->parent_generic() == generic) {
        e = a;
        break;
      }
    }
  if (!e) return false;
  auto const& actual = e->parameter_values();
  unsigned n = data.types.size();
  // One or two parameters are compared as far as the instantiation has them;
  // other counts must agree.
  if (n != 1 && n != 2 && actual.size() != n) return false;
  if (actual.size() < n) return false;
  for (unsigned i = 0; i < n; ++i)
    if (!actual[i].conformsTo(Type(data.types[i]))) return false;
  return true;
}

}  // namespace

I_Callable<Boolean> Type::conformancePredicate(Class_Generic const& cls) {
  predicate_data data;
  object_value_class* generic = cls.object()->parent_generic();
  if (generic) {
    generic->add_strong();
    data.first = Any(instance_ptr{generic});
  }
  for (Type const& t : cls.object()->parameter_values()) data.types.push_back(t);
  return make_predicate(test_conformance, std::move(data));
}

}  // namespace quon
