#include "zshared/quon/helpers/object_helpers.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

Union<Any, Computed<Any>, Error> coerce(Type const& type, Any const& value) {
  using result = Union<Any, Computed<Any>, Error>;
  if (type.matches(value)) return result(value);
  Any plain = unwrap(value);
  Union<Class_Generic, None> target = type.toClass();
  if (!target.empty()) {
    object_value_class const* cls = Class_Generic(target).object();
    if (cls == builtin_class(builtin::FLOAT) && plain.is_kind(ObjectType::INTEGER)) {
      auto const* i = static_cast<object_value_integer const*>(plain.get());
      return result(Any(i->is_unsigned() ? static_cast<double>(i->bits()) : static_cast<double>(i->value())));
    }
    if (cls == builtin_class(builtin::INTEGER) && plain.is_kind(ObjectType::FLOAT)) {
      double d = Float(plain).value();
      if (d == static_cast<double>(static_cast<long long>(d))) return result(Any(static_cast<long long>(d)));
    }
    // The conversion members of the class: the value's __tryConvertTo__,
    // then the class's __tryFrom__; what they give must match the type.
    // Their own arguments are converted without them, so that a member
    // whose receiver needs converting cannot call itself without end.
    static thread_local bool t_converting = false;
    if (t_converting)
      return result(Error(String("Unable to coerce value '{}' to type '{}'.").arg(value, type.name())));
    struct converting_scope {
      converting_scope() { t_converting = true; }
      ~converting_scope() { t_converting = false; }
      converting_scope(converting_scope const&) = delete;
      converting_scope& operator=(converting_scope const&) = delete;
    } const scope;
    Class_Generic target_class(static_cast<Any const&>(target));
    if (std::optional<Any> converted = internal::try_convert_to(plain, target_class);
        converted && type.matches(*converted))
      return result(*converted);
    if (I_Callable_Generic const* from = cls->find_method(meta_method_untyped("__tryFrom__"));
        from && !from->empty()) {
      Any made = unwrap((*from)(plain, target_class));
      if (!made.empty() && !internal::is_error_result(made) && type.matches(made)) return result(made);
    }
  }
  return result(Error(String("Unable to coerce value '{}' to type '{}'.").arg(value, type.name())));
}

namespace internal {

namespace {

constexpr int max_steps = 256;

bool is_target_or_descendant(object_value_class const* cls, object_value_class const* target) {
  return cls == target || cls->is_ancestor(target);
}

}  // namespace

Any cast_object(Any const& value, Class_Generic const& cls) {
  object_value_class const* target = cls.object();
  Any current = value;
  for (int step = 0; step < max_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::INSTANCE: {
        object_value_class const* own = static_cast<object_value_instance*>(p)->class_value();
        if (is_target_or_descendant(own, target)) return current;
        I_Callable_Generic const& selector = own->properties_raw()[raw_property::CLASS];
        if (selector.empty()) return Any();
        Any named = selector(current);
        if (!named.is_kind(ObjectType::CLASS)) return Any();
        auto const* chosen = static_cast<object_value_class const*>(named.get());
        return is_target_or_descendant(chosen, target) ? current : Any();
      }
      case ObjectType::COMPUTED:
        current = static_cast<object_value_computed*>(p)->evaluate();
        break;
      case ObjectType::WEAK_REF:
        current = static_cast<weak_ref_builtin*>(p)->resolve();
        break;
      default: {
        Any prototype = p->prototype();
        if (prototype.same_object(current)) return Any();
        current = std::move(prototype);
      }
    }
  }
  return Any();
}

std::optional<Any> try_convert_to(Any const& value, Class_Generic const& cls) {
  Union<I_Callable_Generic, None> method = method_of(value, raw_method_key(raw_method::TRY_CONVERT_TO));
  if (method.empty() || method.is_kind(ObjectType::NONE)) return std::nullopt;
  I_Callable_Generic fn(method);
  Any answer = fn.isIndependent() ? fn(cls) : fn(value, cls);
  if (!is_error_result(answer) && kind_of(answer, cls)) return answer;
  return std::nullopt;
}

bool predicate_matches(I_Callable_Generic const& predicate, Any& value, Any const& type_value) {
  if (predicate(value).get() == g_value_boolean_true) return true;
  Any coerced = coerce(type_from_part(type_value), value);
  if (is_error_result(coerced)) return false;
  value = std::move(coerced);
  return true;
}

bool fast_equal(Any const& a, Any const& b) {
  object_value* p = a.get();
  object_value* q = b.get();
  if (p == q) return true;
  if (!p || !q || p->type() != q->type()) return false;
  switch (p->type()) {
    case ObjectType::BYTE_ARRAY: {
      auto const* x = static_cast<object_value_byte_array const*>(p);
      auto const* y = static_cast<object_value_byte_array const*>(q);
      return x->length() == y->length() && x->length() <= 4096 &&
             std::memcmp(x->data(), y->data(), x->length()) == 0;
    }
    case ObjectType::STRING: {
      auto const* x = static_cast<object_value_string const*>(p);
      auto const* y = static_cast<object_value_string const*>(q);
      if (x->u16_length() != y->u16_length() || x->u16_length() > 4096) return false;
      return x->compare(*y) == 0;
    }
    case ObjectType::FLOAT:
      return static_cast<object_value_float const*>(p)->value() ==
             static_cast<object_value_float const*>(q)->value();
    case ObjectType::INTEGER:
      return static_cast<object_value_integer const*>(p)->bits() ==
             static_cast<object_value_integer const*>(q)->bits();
    case ObjectType::INSTANCE: {
      object_value_class const* cls = static_cast<object_value_instance*>(p)->class_value();
      if (cls->parent_generic()) cls = cls->parent_generic();
      I_Callable_Generic const* same = cls->methods_raw()[raw_method::IS_SAME];
      if (!same) return false;
      I_Callable_Generic held = *same;
      return held(a, b).get() == g_value_boolean_true;
    }
    case ObjectType::EXTERNAL: {
      auto const* x = static_cast<object_value_external const*>(p);
      auto const* y = static_cast<object_value_external const*>(q);
      return x->has_same_target(*y) && x->flag() == y->flag() && x->identifier() == y->identifier();
    }
    case ObjectType::WEAK_REF:
      return static_cast<weak_ref_builtin const*>(p)->has_same_target(
          *static_cast<weak_ref_builtin const*>(q));
    default:
      return false;
  }
}

bool fast_equal_native(Any const& a, Any const& b) {
  if (a.is_kind(ObjectType::INSTANCE)) return a.same_object(b);
  return fast_equal(a, b);
}

namespace {
// Initializers that make instances of classes whose fields make instances in
// turn stop at this depth; deeper slots start empty.
constexpr int k_max_initializer_depth = 64;
thread_local int t_initializer_depth = 0;

// A class given as an initializer: the class called without arguments.
Any new_default_instance(Class_Generic const& cls) {
  return call_class(cls.object(), nullptr, 0);
}
}  // namespace

void init_fields(object_value_class const& cls, Any const& self, object_value_instance& instance) {
  object_value_class::fields_initialization_info_t plan = cls.fields_initialization_info();
  Any* slots = instance.raw_fields_ptr_unsafe();
  unsigned n = std::min<unsigned>(instance.slot_count(), static_cast<unsigned>(plan.initial_values.size()));
  for (unsigned i = 0; i < n; ++i) slots[i] = plan.initial_values[i];
  if (t_initializer_depth >= k_max_initializer_depth) return;
  ++t_initializer_depth;
  struct depth_release {
    ~depth_release() { --t_initializer_depth; }
  } release;
  for (auto const& entry : plan.initializers) {
    Any made;
    if (entry.initializer.is_kind(ObjectType::CLASS))
      made = new_default_instance(Class_Generic(entry.initializer));
    else
      made = entry.call_without_arguments ? entry.initializer() : entry.initializer(self);
    if (entry.slot < instance.slot_count()) std::swap(slots[entry.slot], made);
  }
}

object_value_list* raw_list_value(Any const& value) {
  if (value.empty()) return nullptr;
  if (value.is_kind(ObjectType::LIST)) return static_cast<object_value_list*>(value.get());
  if (!value.is_kind(ObjectType::INSTANCE)) return nullptr;
  auto* instance = static_cast<object_value_instance*>(value.get());
  object_value_class const* cls = instance->class_value();
  if (cls->parent_generic()) cls = cls->parent_generic();
  int slot = cls->fields_raw().items_slot;
  Any items;
  if (slot >= 0) {
    items = instance->raw_field_unsafe(static_cast<unsigned>(slot));
  } else {
    static meta_field_untyped const key = helpers::create_literal_meta_field("_items", 6);
    items = value.fieldValue(key);
  }
  // The list stays alive while the value holds it.
  return items.is_kind(ObjectType::LIST) ? static_cast<object_value_list*>(items.get()) : nullptr;
}

Error error_of(Any const& value) {
  if (value.is_kind(ObjectType::WEAK_REF))
    return Error::cast(static_cast<weak_ref_builtin*>(value.get())->resolve());
  return Error::cast(value);
}

Any unsafe_create_instance(Class_Generic const& cls) {
  object_value_instance* made = object_value_instance::create(cls.object());
  if (!made) throw std::bad_alloc();
  return Any(instance_ptr{made});
}

namespace {
// The names live until the process ends; their handles are never released.
String const& static_name(char const* text, unsigned length) {
  object_value_string_u8* s = object_value_string_u8::create_literal(text, length);
  if (!s) std::abort();
  s->mark_immortal();
  return *new String(Any(instance_ptr{s}));
}
}  // namespace

String language_name_cpp() {
  static String const& name = static_name("C++", 3);
  return name;
}
String language_name_js() {
  static String const& name = static_name("JavaScript", 10);
  return name;
}
String language_name_python() {
  static String const& name = static_name("Python", 6);
  return name;
}

namespace {
void default_yield() {
  std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::nanoseconds(100));
}
}  // namespace

void (*g_yield)() = default_yield;

}  // namespace internal
}  // namespace quon
