// The interface of connectable objects, "I_Connectable": built on first
// use, with a validator that gives every class below it the connectable
// bit that its cast tests.
#include <span>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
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

bool connectable_instance(Any const& value) {
  Any v = value;
  // Computed values and weak references lead to the value; nothing else is
  // followed.
  for (int step = 0; step < 256 && (is_computed(v) || is_weak_ref(v)); ++step) v = unwrap(v);
  return instance_has_cast_bit(v, cast_bits::CONNECTABLE);
}

boolean_result call_connectable(Any const& self, char const* name) {
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty()) return boolean_result(helpers::error_method_not_found(String(name), self));
  I_Callable_Generic fn(static_cast<Any const&>(found));
  if (!member_result_fits(fn, &Boolean::getType()))
    return boolean_result(helpers::error_method_not_found(String(name), self));
  Any got = fn.isIndependent() ? fn() : fn(self);
  return boolean_result(checked_answer(got, ObjectType::BOOLEAN, Boolean::getType()));
}

Any connectable_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::CONNECTABLE);
}

bool test_connectable(predicate_data const&, Any const& value) {
  return connectable_instance(value);
}

I_Callable_Generic abstract_connectable(char const* name, char const* doc) {
  return abstract_interface_method(name, "( self: @Self ) -> Boolean", doc);
}

Class_Generic build_connectable_interface() {
  property_builder<Boolean> connected{String("isConnected")};
  connected.doc(String("Connection state."));
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Connectable"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::doc,
                       {Any("Interface for objects that can be connected and disconnected.")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Connectable validator", connectable_validator, "cls")}),
           class_entry(DefClassEntries::methods_abstract,
                       {abstract_connectable("connect", "Connects the object."),
                        abstract_connectable("disconnect", "Disconnects the object.")}),
           class_entry(DefClassEntries::properties_abstract, {class_builder_base::property_entry(connected)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defclass(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Class_Generic made(defined);
  made.object()->set_cast_mask_flag(cast_bits::CONNECTABLE);
  register_class(made);
  return made;
}

}  // namespace

Class_Generic const& I_Connectable::getClass() {
  static Class_Generic const cls = build_connectable_interface();
  return cls;
}

Type const& I_Connectable::getType() {
  static Type const type = interface_type(getClass(), test_connectable);
  return type;
}

Union<I_Connectable, None> I_Connectable::cast(Any const& value) {
  if (!connectable_instance(value)) return Union<I_Connectable, None>();
  Any v = value;
  for (int step = 0; step < 256 && (is_computed(v) || is_weak_ref(v)); ++step) v = unwrap(v);
  return Union<I_Connectable, None>(v);
}

boolean_result I_Connectable::connect() const {
  return call_connectable(unwrap(*this), "connect");
}

boolean_result I_Connectable::disconnect() const {
  return call_connectable(unwrap(*this), "disconnect");
}

bool I_Connectable::isConnected() const {
  Any v = unwrap(*this);
  if (v.empty()) return false;
  Any got = unwrap(property_value_impl(v, meta_property_untyped("isConnected")));
  return got.is_kind(ObjectType::BOOLEAN) && Boolean(got).value();
}

}  // namespace quon
