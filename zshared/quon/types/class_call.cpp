// Calling a class: a generic definition is instantiated with type arguments,
// any other class makes an instance through its factory, or through a new
// instance, its field plan, its initializer and its post-initializers.
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

Any instantiate_with(object_value_class* cls, Any const* args, unsigned count) {
  object_value_class::type_arguments arguments;
  for (unsigned i = 0; i < count; ++i) {
    if (!is_type_value(args[i]))
      return Error(String("[{}] Expected typemasks as arguments.").arg(cls->name()));
    arguments.push_back(Type(args[i]));
  }
  Union<Class_Generic, Computed<Class_Generic>, Error> made = cls->instantiate(std::move(arguments));
  return Any(made);
}

template <class Table>
Error abstract_refusal(object_value_class const* cls, char const* members, Table const& table) {
  std::string text = "[" + std::string(cls->name().u8()) +
                     "] Unable to create instance of the abstract class, unimplemented " + members + ":";
  for (auto const& [key, member] : table) {
    (void)member;
    text += "\n - " + std::string(key.name().u8());
  }
  return Error(String(std::string_view(text)));
}

// An initializer's "nothing": no value or None.
bool is_nothing(Any const& value) {
  return value.empty() || value.is_kind(ObjectType::NONE);
}

}  // namespace

Any call_class(object_value_class* cls, Any const* args, unsigned count) {
  if (cls->parameter_count() != 0) return instantiate_with(cls, args, count);
  if (!cls->methods_abstract().empty()) return abstract_refusal(cls, "methods", cls->methods_abstract());
  if (!cls->properties_abstract().empty())
    return abstract_refusal(cls, "properties", cls->properties_abstract());
  if (std::optional<I_Callable<Any>> const& factory = cls->factory()) return factory->call_n(args, count);
  object_value_instance* made = object_value_instance::create(cls);
  if (!made) return Error(BadAlloc());
  Any self(instance_ptr{made});
  init_fields(*cls, self, *made);
  if (I_Callable_Generic const* init = cls->methods_raw()[raw_method::INIT]; init && !init->empty()) {
    Any result;
    if (init->isIndependent()) {
      result = init->call_n(args, count);
    } else {
      std::vector<Any> with_self;
      with_self.reserve(count + 1);
      with_self.push_back(self);
      for (unsigned i = 0; i < count; ++i) with_self.push_back(args[i]);
      result = init->call_n(with_self.data(), count + 1);
    }
    if (!is_nothing(result) && !result.same_object(self)) return result;
  } else if (count != 0) {
    return Error(String("[{}] Unexpected arguments on construct instance of the class.").arg(cls->name()));
  }
  for (I_Callable_Generic const& post : cls->post_initializers()) {
    Any result = post(self);
    if (is_error_result(result)) return result;
  }
  return self;
}

Any call_instance(Any const& instance, Any const* args, unsigned count) {
  small_vector<Any, 6> items;
  for (unsigned i = 0; i < count; ++i) items.push_back(args[i]);
  List_Generic list = List_Generic::create(std::move(items));
  auto const* object = static_cast<object_value_instance const*>(instance.get());
  if (!object->has_dynamic_methods())
    if (I_Callable_Generic const* call = object->class_value()->methods_raw()[raw_method::CALL];
        call && !call->empty())
      return (*call)(instance, list);
  static meta_method_untyped const call_key("call");
  Union<I_Callable_Generic, None> method = method_of(instance, call_key);
  if (method.empty() || method.is_kind(ObjectType::NONE))
    return helpers::error_method_not_found(String("call"), instance);
  I_Callable_Generic fn(static_cast<Any const&>(method));
  return fn.isIndependent() ? fn(list) : fn(instance, list);
}

}  // namespace quon::internal
