#include "zshared/quon/collections/i_set.h"

#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using boolean_result = Union<Boolean, Computed<Boolean>, Error>;
using none_result = I_MutableSet_Generic::none_result;

constexpr int k_set_primary = 40;
constexpr int k_set_secondary = 20;

object_value_hash_set* stored_set(Any const& v) {
  return v.is_kind(ObjectType::HASH_SET) ? static_cast<object_value_hash_set*>(v.get()) : nullptr;
}

// An item a hash set can hold: of its element type and immutable.
bool acceptable(object_value_hash_set* set, Any const& item) {
  return set->elements_type().matches(item) && !I_Immutable::cast(item).empty();
}

// ---- defaults and class descriptions

Any set_is_empty(I_Set_Generic self) {
  Any n = unwrap(self.length());
  if (is_error_result(n)) return n;
  return Any(!n.is_kind(ObjectType::INTEGER) || Integer(n).value() <= 0);
}

Any set_extend(I_MutableSet_Generic self, I_Iterable_Generic items) {
  internal::iterator_iterable it = items.beginImpl(I_Immutable::getType()), end = items.end();
  for (; it != end; ++it) {
    if (is_error_result(*it)) return *it;
    Any done = unwrap(self.insert(*it));
    if (is_error_result(done)) return done;
  }
  return None::value();
}

Any set_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::SET);
}
Any mutable_set_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::MUTABLE_SET);
}

bool test_set(predicate_data const&, Any const& value) {
  return !I_Set_Generic::cast(value).empty();
}
bool test_set_of(predicate_data const& data, Any const& value) {
  Union<I_Set_Generic, None> cast = I_Set_Generic::cast(value);
  return !cast.empty() &&
         I_Iterable_Generic(static_cast<Any const&>(cast)).elementsType().conformsTo(Type(data.first));
}
bool test_mutable_set(predicate_data const&, Any const& value) {
  return !I_MutableSet_Generic::cast(value).empty();
}
bool test_mutable_set_of(predicate_data const& data, Any const& value) {
  Union<I_MutableSet_Generic, None> cast = I_MutableSet_Generic::cast(value);
  if (cast.empty()) return false;
  Type type = I_Iterable_Generic(static_cast<Any const&>(cast)).elementsType();
  return type.isUntyped() || type == Type(data.first);
}

Any set_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return I_Set_Generic::getType();
  return I_Set_Generic::getTypeInstance(Type(arguments[0]));
}

Type instantiated_type(Class_Generic const& generic, Type const& element_type, predicate_test test) {
  predicate_data data;
  data.first = element_type;
  return interface_type(instantiate_interface(generic, {element_type}), test, std::move(data));
}

Generic<I_Set_Generic> build_set_interface() {
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  property_builder<Integer> length{String("__len__")};
  length.doc(String("Count of elements in the set.")).importance(k_set_primary);
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Set<T>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {I_Immutable::getType()}),
           class_entry(DefClassEntries::extends, {iterable}),
           class_entry(DefClassEntries::instantiates, {iterable}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("I_Set type factory", set_type_factory, "cls")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Set validator", set_validator, "cls")}),
           class_entry(DefClassEntries::doc, {Any("Base class for set collections.")}),
           class_entry(DefClassEntries::properties,
                       {script_property<Boolean>("__isEmpty__", &set_is_empty,
                                                 "TRUE if the set doesn't contain elements.")}),
           class_entry(DefClassEntries::properties_abstract, {class_builder_base::property_entry(length)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Set_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::SET);
  register_class(made);
  return made;
}

Generic<I_MutableSet_Generic> build_mutable_set_interface() {
  Class_Generic const& set = I_Set_Generic::getClass();
  I_Callable_Generic extend = script_method("extend", &set_extend, "( self: @Self, items: I_Iterable<@T> )",
                                            "Inserts objects in the set.");
  extend.object()->set_importance(k_set_secondary);
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_MutableSet<T>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {I_Immutable::getType()}),
           class_entry(DefClassEntries::doc,
                       {Any("Base class for mutable sets. For example, 'HashSet' class.")}),
           class_entry(DefClassEntries::extends, {set}),
           class_entry(DefClassEntries::instantiates, {set}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_MutableSet validator", mutable_set_validator, "cls")}),
           class_entry(DefClassEntries::methods, {extend}),
           class_entry(DefClassEntries::methods_abstract,
                       {abstract_interface_method("clear", "( self: @Self )", "Clears the set."),
                        abstract_interface_method("insert", "( self: @Self, obj: @T ) -> Boolean",
                                                  "Inserts object in the set."),
                        abstract_interface_method("remove", "( self: @Self, obj: @T ) -> Boolean",
                                                  "Removes object from the set.")}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_MutableSet_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::MUTABLE_SET | cast_bits::SET);
  register_class(made);
  return made;
}

}  // namespace

// ---- sets

Generic<I_Set_Generic> const& I_Set_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Set");
  static Generic<I_Set_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_set_interface();
  }();
  return cls;
}

Type const& I_Set_Generic::getType() {
  static Type const type = interface_type(getClass(), test_set);
  return type;
}

Class_Generic I_Set_Generic::genericInstance(Type const& element_type) {
  return instantiate_interface(getClass(), {element_type});
}

Type I_Set_Generic::getTypeInstance(Type const& element_type) {
  return instantiated_type(getClass(), element_type, test_set_of);
}

Union<I_Set_Generic, None> I_Set_Generic::cast(Any const& value) {
  return cast_along_prototypes<I_Set_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::HASH_SET) || instance_has_cast_bit(v, cast_bits::SET);
  });
}

I_Set_Generic I_Set_Generic::createInstance(Type const& element_type) {
  object_value_hash_set* set = object_value_hash_set::create(Any(element_type), immutable_set());
  if (!set) throw std::bad_alloc();
  return I_Set_Generic(Any(instance_ptr{set}));
}

void I_Set_Generic::insertUnsafe(I_Immutable const& item) const {
  static_cast<object_value_hash_set*>(get())->insert_unsafe(item);
}

void I_Set_Generic::reserveUnsafe(unsigned count) const {
  static_cast<object_value_hash_set*>(get())->reserve_unsafe(count);
}

boolean_result I_Set_Generic::isEmpty() const {
  if (object_value_hash_set* set = stored_set(*this)) return boolean_result(Boolean(set->is_empty()));
  return boolean_result(checked_answer(read_interface_property(*this, raw_property::IS_EMPTY, "__isEmpty__"),
                                       ObjectType::BOOLEAN, Boolean::getType()));
}

Union<Integer, Computed<Integer>, Error> I_Set_Generic::length() const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_hash_set* set = stored_set(*this))
    return result(Integer(static_cast<long long>(set->length())));
  return result(checked_answer(read_interface_property(*this, raw_property::LEN, "__len__"),
                               ObjectType::INTEGER, Integer::getType()));
}

// ---- mutable sets

Generic<I_MutableSet_Generic> const& I_MutableSet_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_MutableSet");
  static Generic<I_MutableSet_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_mutable_set_interface();
  }();
  return cls;
}

Type const& I_MutableSet_Generic::getType() {
  static Type const type = interface_type(getClass(), test_mutable_set);
  return type;
}

Class_Generic I_MutableSet_Generic::genericInstance(Type const& element_type) {
  return instantiate_interface(getClass(), {element_type});
}

Type I_MutableSet_Generic::getTypeInstance(Type const& element_type) {
  return instantiated_type(getClass(), element_type, test_mutable_set_of);
}

Union<I_MutableSet_Generic, None> I_MutableSet_Generic::cast(Any const& value) {
  return cast_along_prototypes<I_MutableSet_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::HASH_SET) || instance_has_cast_bit(v, cast_bits::MUTABLE_SET);
  });
}

boolean_result I_MutableSet_Generic::insert(Any const& item) const {
  if (object_value_hash_set* set = stored_set(*this)) {
    Any plain = unwrap(item);
    if (!acceptable(set, plain))
      return boolean_result(Error(
          String("[HashSet<{}>::insert] An invalid object: {}.").arg(set->elements_type().name(), plain)));
    if (set->is_frozen()) return boolean_result(Error::frozen());
    return boolean_result(Boolean(set->insert(plain)));
  }
  return boolean_result(
      checked_answer(call_interface_member(*this, raw_method::INSERT, "insert", {item}, &Boolean::getType()),
                     ObjectType::BOOLEAN, Boolean::getType()));
}

boolean_result I_MutableSet_Generic::remove(Any const& item) const {
  if (object_value_hash_set* set = stored_set(*this)) {
    Any plain = unwrap(item);
    if (I_Immutable::cast(plain).empty()) return boolean_result(Boolean(false));
    if (set->is_frozen()) return boolean_result(Error::frozen());
    return boolean_result(Boolean(set->remove(plain)));
  }
  return boolean_result(
      checked_answer(call_interface_member(*this, raw_method::REMOVE, "remove", {item}, &Boolean::getType()),
                     ObjectType::BOOLEAN, Boolean::getType()));
}

none_result I_MutableSet_Generic::extend(I_Iterable_Generic const& items) const {
  object_value_hash_set* set = stored_set(*this);
  if (!set) return none_result(call_interface_member(*this, raw_method::EXTEND, "extend", {items}));
  immutable_set pending;
  for (Any const& item : items) {
    if (is_error_result(item)) return none_result(item);
    if (!acceptable(set, item))
      return none_result(Error(String("[HashSet::extend] An invalid object: {}.").arg(item)));
    pending.insert(item);
  }
  if (!set->extend(std::move(pending))) return none_result(Error::frozen());
  return none_result();
}

none_result I_MutableSet_Generic::clear() const {
  if (object_value_hash_set* set = stored_set(*this)) {
    if (!set->clear()) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(call_interface_member(*this, raw_method::CLEAR, "clear", {}));
}

}  // namespace quon
