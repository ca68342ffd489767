#include "zshared/quon/collections/interface_support.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon::internal {

bool instance_has_cast_bit(Any const& value, uint64_t bit) {
  if (value.is_kind(ObjectType::BOXED)) return boxed_has_cast_bit(value, bit);
  return value.is_kind(ObjectType::INSTANCE) &&
         (static_cast<object_value_instance*>(value.get())->effective_class_value().object()->cast_mask() &
          bit) != 0;
}

bool boxed_has_cast_bit(Any const& value, uint64_t bit) {
  if (!value.is_kind(ObjectType::BOXED)) return false;
  Class_Generic cls = class_of(value);
  return !cls.empty() && (cls.object()->cast_mask() & bit) != 0;
}

bool member_result_fits(I_Callable_Generic const& fn, Type const* wanted) {
  if (!wanted) return true;
  Type declared = fn.resultType();
  return declared.empty() || declared.isUntyped() || declared.isAny() || declared.conformsTo(*wanted);
}

Any call_interface_member(Any const& self, raw_method which, char const* name,
                          std::initializer_list<Any> args, Type const* wanted) {
  small_vector<Any, 6> items;
  items.push_back(self);
  for (Any const& a : args) items.push_back(a);
  if (self.is_kind(ObjectType::INSTANCE)) {
    auto* inst = static_cast<object_value_instance*>(self.get());
    if (!inst->has_dynamic_methods()) {
      I_Callable_Generic const* fn = inst->class_value()->methods_raw()[which];
      if (fn && !fn->empty()) return fn->callWithSpan(items);
    }
  }
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty()) return helpers::error_method_not_found(String(name), self);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  if (!member_result_fits(fn, wanted)) return helpers::error_method_not_found(String(name), self);
  if (fn.isIndependent()) items.erase(items.begin());
  return fn.callWithSpan(items);
}

Any read_interface_property(Any const& self, raw_property which, char const* name) {
  if (self.is_kind(ObjectType::INSTANCE)) {
    auto* inst = static_cast<object_value_instance*>(self.get());
    if (!inst->has_dynamic_properties()) {
      I_Callable_Generic const& getter = inst->class_value()->properties_raw()[which];
      if (!getter.empty()) return getter.isIndependent() ? getter() : getter(self);
    }
  }
  return property_value_impl(self, meta_property_untyped(name));
}

Any checked_answer(Any const& got, ObjectType kind, Type const& type) {
  if (got.is_kind(kind) || got.is_kind(ObjectType::COMPUTED) || is_error_result(got)) return got;
  return bad_argument_error(type, got);
}

Any mark_cast_bit(std::span<Any const> args, uint64_t bit) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty()) Class_Generic(static_cast<Any const&>(cast)).object()->set_cast_mask_flag(bit);
  return None::value();
}

I_Callable_Generic abstract_interface_method(char const* name, char const* signature, char const* doc) {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String(name));
  describe_method(made, signature, doc);
  return made;
}

void ensure_value_classes() {
  static bool const bound = [] {
    for (Class_Generic const* cls : {&Boolean::getClass(), &Integer::getClass(), &Float::getClass(),
                                     &String::getClass(), &ByteArray::getClass()})
      static_cast<void>(cls);
    return true;
  }();
  static_cast<void>(bound);
}

Class_Generic instantiate_interface(Class_Generic const& generic, std::initializer_list<Type> arguments) {
  object_value_class::type_arguments types;
  for (Type const& type : arguments) types.push_back(type);
  Any made = unwrap(generic.object()->instantiate(std::move(types)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}

Type interface_type(Class_Generic const& cls, predicate_test test, predicate_data&& data) {
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  return make_type(make_predicate(test, std::move(data)), std::move(parts), 0);
}

}  // namespace quon::internal
