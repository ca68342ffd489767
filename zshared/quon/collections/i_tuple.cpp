#include "zshared/quon/collections/i_tuple.h"

#include <span>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_tuple_cast_steps = 256;

// Every element matches the type at its position, and the counts agree.
bool elements_match(I_Tuple_Generic const& tuple, std::vector<Type> const& types) {
  if (tuple.is_kind(ObjectType::TUPLE)) {
    auto* object = static_cast<object_value_tuple*>(tuple.get());
    if (object->length() != types.size()) return false;
    object_value_tuple::items_t items = object->copy_and_load_items();
    for (std::size_t i = 0; i < types.size(); ++i)
      if (!types[i].matches(items[i])) return false;
    return true;
  }
  if (static_cast<std::size_t>(tuple.length()) != types.size()) return false;
  for (std::size_t i = 0; i < types.size(); ++i)
    if (!types[i].matches(unwrap(tuple.I_Sequence_Generic::at(static_cast<int>(i))))) return false;
  return true;
}

bool test_tuple(predicate_data const&, Any const& value) {
  Any v = value;
  for (int step = 0; step < k_tuple_cast_steps && (is_computed(v) || is_weak_ref(v)); ++step) v = unwrap(v);
  v = unwrap(v);
  return v.is_kind(ObjectType::TUPLE) ||
         (v.is_kind(ObjectType::INSTANCE) && !I_Tuple_Generic::cast(v).empty());
}

bool test_tuple_of(predicate_data const& data, Any const& value) {
  Union<I_Tuple_Generic, None> cast = I_Tuple_Generic::cast(value);
  if (cast.empty()) return false;
  std::vector<Type> types;
  for (Any const& t : data.types) types.emplace_back(t);
  try {
    return elements_match(I_Tuple_Generic(static_cast<Any const&>(cast)), types);
  } catch (Error const&) {
    // A tuple whose length cannot be read is none of these types.
    return false;
  }
}

Any tuple_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::TUPLE);
}

std::vector<Type> arguments_of(Class_Generic const& cls) {
  std::vector<Type> types;
  for (Type const& t : cls.object()->parameter_values()) types.push_back(t);
  return types;
}

Any tuple_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  if (cls.object()->parameter_values().empty()) return I_Tuple_Generic::getType();
  return I_Tuple_Generic::getTypeInstance(arguments_of(cls), cls);
}

// I_Tuple of A and B is a sequence of the union of A and B.
Any sequence_argument(std::span<Any const> args) {
  Any types = args.empty() ? Any() : unwrap(args[0]);
  small_vector<Any, 6> one;
  one.push_back(Type::unionOf(types));
  object_value_list* list = object_value_list::create(Any(Type::getType()), std::move(one));
  if (!list) throw std::bad_alloc();
  return Any(instance_ptr{list});
}

Any try_from_member(std::span<Any const> args) {
  if (args.size() < 2) return None::value();
  Union<Class_Generic, None> cls = Class_Generic::cast(args[1]);
  if (cls.empty()) return None::value();
  Any made = I_Tuple_Generic::tryFrom(args[0], Class_Generic(static_cast<Any const&>(cls)));
  return made.empty() ? Any(None::value()) : made;
}

Generic<I_Tuple_Generic> build_tuple_interface() {
  Class_Generic const& sequence = I_Sequence_Generic::getClass();
  I_Callable_Generic producer =
      bind_result_type(make_native_function("I_Tuple sequence argument", sequence_argument, "types"),
                       Type(List_Generic::getClass()));
  I_Callable_Generic try_from = make_native_function("__tryFrom__", try_from_member, "value, class", true);
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Tuple<...>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::extends, {sequence}),
           class_entry(DefClassEntries::doc, {Any("A finite ordered list of elements.")}),
           class_entry(DefClassEntries::instantiates, {sequence, producer}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("I_Tuple type factory", tuple_type_factory, "cls")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Tuple validator", tuple_validator, "cls")}),
           class_entry(DefClassEntries::methods, {try_from}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Tuple_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::TUPLE);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_Tuple_Generic> const& I_Tuple_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Tuple");
  static Generic<I_Tuple_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_tuple_interface();
  }();
  return cls;
}

Type const& I_Tuple_Generic::getType() {
  static Type const type = interface_type(getClass(), test_tuple);
  return type;
}

Type I_Tuple_Generic::getTypeInstance(std::vector<Type> types, Class_Generic const& cls) {
  predicate_data data;
  for (Type& t : types) data.types.push_back(std::move(t));
  return interface_type(cls, test_tuple_of, std::move(data));
}

Union<I_Tuple_Generic, None> I_Tuple_Generic::cast(Any const& value) {
  return cast_along_prototypes<I_Tuple_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::TUPLE) || instance_has_cast_bit(v, cast_bits::TUPLE);
  });
}

int I_Tuple_Generic::length() const {
  if (is_kind(ObjectType::TUPLE)) return static_cast<int>(static_cast<object_value_tuple*>(get())->length());
  if (!is_kind(ObjectType::INSTANCE)) return 0;
  auto* inst = static_cast<object_value_instance*>(get());
  Any got;
  if (!inst->has_dynamic_properties()) {
    I_Callable_Generic const& getter = inst->class_value()->properties_raw()[raw_property::LEN];
    if (!getter.empty()) {
      got = unwrap(getter.isIndependent() ? getter() : getter(*this));
      Union<Integer, None> n = Integer::cast(got);
      if (n.empty()) throw bad_option_access(Integer::getType(), got);
      return static_cast<int>(Integer(static_cast<Any const&>(n)).value());
    }
  }
  got = unwrap(propertyValue(meta_property_untyped("__len__")));
  if (Error error = Error::cast(got); error.hasError()) throw error;
  if (!got.is_kind(ObjectType::INTEGER)) throw bad_argument_error(Integer::getType(), got);
  return static_cast<int>(Integer(got).value());
}

Any I_Tuple_Generic::castInstance(Any const& value, std::vector<Type> const& types) {
  Any v = value;
  for (int step = 0; step < k_tuple_cast_steps && (is_computed(v) || is_weak_ref(v)); ++step) v = unwrap(v);
  v = unwrap(v);
  if (v.is_kind(ObjectType::TUPLE)) return elements_match(I_Tuple_Generic(v), types) ? v : Any();
  if (!v.is_kind(ObjectType::INSTANCE)) return Any();
  Union<I_Tuple_Generic, None> cast = I_Tuple_Generic::cast(v);
  if (cast.empty()) return Any();
  I_Tuple_Generic found(static_cast<Any const&>(cast));
  return elements_match(found, types) ? Any(found) : Any();
}

I_Tuple_Generic I_Tuple_Generic::createInstance(std::vector<Any> values) {
  small_vector<Any, 6> items;
  for (Any& v : values) items.push_back(std::move(v));
  object_value_tuple* tuple = object_value_tuple::create(std::move(items));
  if (!tuple) throw std::bad_alloc();
  return I_Tuple_Generic(Any(instance_ptr{tuple}));
}

Any I_Tuple_Generic::tryFrom(Any const& value, Class_Generic const& cls) {
  Union<I_Iterable_Generic, None> iterable = I_Iterable_Generic::cast(value);
  if (iterable.empty()) return Any();
  Any collected = unwrap(I_Iterable_Generic(static_cast<Any const&>(iterable)).collect());
  if (is_error_result(collected)) return collected;
  object_value_list* list = raw_list_value(collected);
  if (!list) return Any();
  std::vector<Any> items = list->copy_and_load_items_std_vector();
  std::vector<Type> types = arguments_of(cls);
  if (items.size() != types.size()) return Any();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (types[i].matches(items[i])) continue;
    Any coerced = unwrap(coerce(types[i], items[i]));
    if (is_error_result(coerced)) return coerced;
    if (!types[i].matches(coerced)) return Any();
    items[i] = std::move(coerced);
  }
  return createInstance(std::move(items));
}

}  // namespace quon
