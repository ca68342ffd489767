#include "zshared/quon/types/class_coerce.h"

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/warnings.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::ObjectType;

// One function of a factory or constructor, tried with the value.
Any try_function(Class_Generic const& cls, I_Callable_Generic const& fn, bool as_factory, Any const& value) {
  unsigned position = as_factory ? 0 : 1;
  int count = fn.parameterCount();
  if (count >= 0 && count < static_cast<int>(position) + 1) return Any();
  if (fn.requiredParameterCount() > static_cast<int>(position) + 1) return Any();
  List<Parameter> parameters = fn.signature().parameters();
  if (parameters.length() <= position) return Any();
  Any item = parameters.at(position);
  if (!item.is_kind(ObjectType::INSTANCE)) return Any();
  if (!Parameter(item).type().matches(value)) return Any();
  // Failures of a trial are expected: this thread's error records are
  // dropped meanwhile, while other threads log as usual.
  suppress_thread_errors quiet;
  Any result = as_factory ? fn(value) : cls(value);
  return kind_of(result, cls) ? result : Any();
}

Any try_constructor(Class_Generic const& cls, I_Callable_Generic const& candidate, bool factory,
                    Any const& value) {
  if (internal::object_value_multimethod* set = internal::as_overload_set(candidate)) {
    for (I_Callable_Generic const& fn : set->functions()) {
      Any made = try_function(cls, fn, factory || fn.isIndependent(), value);
      if (!made.empty()) return made;
    }
    return Any();
  }
  return try_function(cls, candidate, factory || candidate.isIndependent(), value);
}

}  // namespace

Union<Any, Computed<Any>, Error> coerce_to_class(Class_Generic const& cls, Any const& value) {
  if (kind_of(value, cls)) return Union<Any, Computed<Any>, Error>(value);
  if (std::optional<Any> converted = internal::try_convert_to(value, cls);
      converted && kind_of(*converted, cls))
    return Union<Any, Computed<Any>, Error>(*converted);
  internal::object_value_class* c = cls.object();
  if (I_Callable_Generic const* from = c->find_method(meta_method_untyped("__tryFrom__"))) {
    Any result = (*from)(value, cls);
    if (kind_of(result, cls)) return Union<Any, Computed<Any>, Error>(result);
  }
  Any made;
  if (c->factory())
    made = try_constructor(cls, *c->factory(), true, value);
  else if (I_Callable_Generic const* init = c->find_method(meta_method_untyped("__init__")))
    made = try_constructor(cls, *init, false, value);
  if (!made.empty()) return Union<Any, Computed<Any>, Error>(made);
  return Union<Any, Computed<Any>, Error>(internal::unsupported_conversion());
}

}  // namespace quon
