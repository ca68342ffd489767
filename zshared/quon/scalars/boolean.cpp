// Booleans: the truth of every value, the cast, and the script class
// "Boolean" that the built-in class takes on first use (the logical
// operators, conversions, and the factory that calling the class runs).
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_boxed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

constexpr int k_max_cast_steps = 256;

bool instance_truth(Any const& instance) {
  object_value_class const* cls = static_cast<object_value_instance*>(instance.get())->class_value();
  if (cls->cast_mask() & cast_bits::ERROR) return false;
  Union<I_Callable_Generic, None> convert = method_of(instance, raw_method_key(raw_method::TRY_CONVERT_TO));
  if (!convert.empty() && !convert.is_kind(ObjectType::NONE)) {
    I_Callable_Generic fn(static_cast<Any const&>(convert));
    Class_Generic const& boolean = Boolean::getClass();
    Any answer = fn.isIndependent() ? fn(boolean) : fn(instance, boolean);
    if (answer.is_kind(ObjectType::BOOLEAN)) return Boolean(answer).value();
  }
  static meta_property_untyped const is_empty_key("__isEmpty__");
  bool present =
      cls->find_property_getter(is_empty_key) || !instance.get()->dynamic_property(is_empty_key).empty();
  if (!present) return true;
  Any empty = unwrap(Any(instance.propertyValue(is_empty_key)));
  if (empty.is_kind(ObjectType::NONE)) return true;
  // An Error, or anything but a boolean, counts as empty.
  if (!empty.is_kind(ObjectType::BOOLEAN)) return false;
  return !Boolean(empty).value();
}

bool boxed_truth(Any const& boxed) {
  auto const* box = static_cast<object_value_boxed_base const*>(boxed.get());
  try {
    if (std::optional<bool> truth = box->to_boolean()) return *truth;
    if (std::optional<bool> empty = box->is_empty()) return !*empty;
    return true;
  } catch (...) {
    // The contract: a native value that fails to answer counts as false.
    return false;
  }
}

bool truth_of(Any const& source) {
  Any value = source;
  for (int step = 0; step < k_max_cast_steps; ++step) {
    object_value* p = value.get();
    if (!p) return false;
    switch (p->type()) {
      case ObjectType::BOOLEAN:
        return p == g_value_boolean_true;
      case ObjectType::BYTE_ARRAY:
        return static_cast<object_value_byte_array*>(p)->length() != 0;
      case ObjectType::CALLABLE:
      case ObjectType::CLASS:
        return true;
      case ObjectType::FLOAT:
        return static_cast<object_value_float*>(p)->value() != 0.0;
      case ObjectType::HASH_MAP:
        return static_cast<object_value_hash_map*>(p)->length() != 0;
      case ObjectType::HASH_SET:
        return static_cast<object_value_hash_set*>(p)->length() != 0;
      case ObjectType::INSTANCE:
        return instance_truth(value);
      case ObjectType::INTEGER:
        return static_cast<object_value_integer*>(p)->bits() != 0;
      case ObjectType::LIST:
        return static_cast<object_value_list*>(p)->length() != 0;
      case ObjectType::STRING:
        return !static_cast<object_value_string*>(p)->is_empty();
      case ObjectType::TUPLE:
        return static_cast<object_value_tuple*>(p)->length() != 0;
      case ObjectType::BOXED:
        return boxed_truth(value);
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        value = unwrap(std::move(value));
        continue;
      default:
        return false;
    }
  }
  return false;
}

Boolean boolean_and(Boolean self, Boolean other) {
  return Boolean(self.value() && other.value());
}
Boolean boolean_or(Boolean self, Boolean other) {
  return Boolean(self.value() || other.value());
}
Boolean boolean_xor(Boolean self, Boolean other) {
  return Boolean(self.value() != other.value());
}
Boolean boolean_not(Boolean self) {
  return Boolean(!self.value());
}
Any boolean_convert(Boolean self, Class_Generic cls) {
  object_value_class const* target = cls.object();
  if (target == builtin_class(builtin::INTEGER)) return Any(self.value() ? 1 : 0);
  if (target == builtin_class(builtin::STRING)) return String(self.value() ? "TRUE" : "FALSE");
  if (target == builtin_class(builtin::FLOAT)) return Any(self.value() ? 1.0 : 0.0);
  return unsupported_conversion();
}
Boolean boolean_from(Any source) {
  return Boolean::from(source);
}
Boolean boolean_try_from(Any source, Any) {
  return Boolean::from(source);
}

void bind_boolean_members() {
  Class_Generic cls = builtin_class_handle(builtin::BOOLEAN);
  I_Callable_Generic nothing =
      describe_method(make_constant_callable(Any(false)), nullptr, "Returns 'FALSE'.");
  nothing.object()->rename(String("__init__"));
  I_Callable_Generic converting = script_method("__init__", &boolean_from, "source",
                                                "Converts the source to a boolean value.\n\n* If the source "
                                                "is 'None', 'Error' or 'Undefined' returns FALSE.\n* If "
                                                "the source is convertible to 'Boolean' returns conversion "
                                                "result.\n* If the source is an empty sequence, set "
                                                "or map, returns FALSE.\n* Returns TRUE otherwise.",
                                                {}, true);
  Multimethod_Generic init = Multimethod_Generic::make({nothing, converting});
  init.rename(String("__init__"));
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Immutable::getClass()}),
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::annotations, {Any("@cppNativeName"), Any("bool")}),
      class_entry(DefClassEntries::methods,
                  {init, script_method("__and__", &boolean_and), script_method("__not__", &boolean_not),
                   script_method("__or__", &boolean_or), script_method("__xor__", &boolean_xor),
                   script_method("__tryConvertTo__", &boolean_convert),
                   script_method("__tryFrom__", &boolean_try_from, nullptr, nullptr, {}, true)}),
  });
  object_value_class* object = cls.object();
  object->set_initial_value_for_fields(I_Immutable(Any(false)));
  object->set_factory_unsafe(scalar_factory(Any(false), make_closure(&boolean_from, String())));
}

member_binding g_boolean_members{bind_boolean_members};

}  // namespace

Boolean Boolean::from(Any const& source) {
  return Boolean(truth_of(source));
}

Union<Boolean, None> Boolean::cast(Any const& v) {
  Any current = v;
  for (int step = 0; step < k_max_cast_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::BOOLEAN:
        return Union<Boolean, None>(current);
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        current = unwrap(std::move(current));
        continue;
      default:
        break;
    }
    if (!p->has_prototype()) break;
    current = p->prototype();
  }
  return Union<Boolean, None>();
}

Class_Generic const& Boolean::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::BOOLEAN));
  g_boolean_members.ensure();
  return cls;
}

}  // namespace quon
