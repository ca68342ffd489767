#include "zshared/quon/dates/value_class.h"

#include <functional>
#include <new>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/dates/date_time.h"
#include "zshared/quon/dates/duration.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {
// Prototype links followed before a cast gives up.
constexpr int k_max_cast_steps = 256;

// The value classes are built when the object system starts, one thread
// and one class at a time, rather than by whichever thread first asks:
// a first use from two threads, or from inside another class's build,
// then finds them made.
void build_value_classes() {
  static_cast<void>(Date::getClass());
  static_cast<void>(Time::getClass());
  static_cast<void>(DateTime::getClass());
  static_cast<void>(Duration::getClass());
}

[[maybe_unused]] bool const g_value_classes_registered = [] {
  add_init_handler(InitLevel::Classes, build_value_classes);
  return true;
}();
}  // namespace

Any make_value_instance(Class_Generic const& cls, std::initializer_list<Any> slots) {
  object_value_instance* made = object_value_instance::create(cls);
  if (!made) throw std::bad_alloc();
  Any held(instance_ptr{made});
  unsigned slot = 0;
  for (Any const& value : slots) made->set_raw_field_unsafe(slot++, value);
  return held;
}

Any value_slot(Any const& value, unsigned slot) {
  if (!value.is_kind(ObjectType::INSTANCE)) return Any();
  return static_cast<object_value_instance*>(value.get())->raw_field_unsafe(slot);
}

Any cast_by_bit(Any const& value, uint64_t bit) {
  Any current = value;
  for (int step = 0; step < k_max_cast_steps; ++step) {
    current = unwrap(current);
    if (current.empty() || current.is_kind(ObjectType::NONE)) return Any();
    if (current.is_kind(ObjectType::INSTANCE)) {
      Class_Generic cls = static_cast<object_value_instance*>(current.get())->effective_class_value();
      if (!cls.empty() && (cls.object()->cast_mask() & bit) != 0) return current;
    }
    if (!current.get()->has_prototype()) return Any();
    current = current.get()->prototype();
  }
  return Any();
}

int identity_order(Any const& a, Any const& b) {
  void const* x = a.get();
  void const* y = b.get();
  return std::less<>()(x, y) ? -1 : (x == y ? 0 : 1);
}

Any description_entry(DefClassEntries kind, std::initializer_list<Any> arguments) {
  small_vector<Any, 6> items;
  items.push_back(Any(static_cast<int>(kind)));
  for (Any const& a : arguments) items.push_back(a);
  return List_Generic::create(std::move(items));
}

I_Callable_Generic value_method(char const* name, native_body body, char const* parameters, bool independent,
                                char const* doc) {
  I_Callable_Generic made = make_native_function(name, body, parameters, independent);
  if (doc) made.object()->set_doc(String(doc));
  return made;
}

Any value_property(char const* name, native_body getter, char const* doc) {
  Property property = Property::create(make_native_function(name, getter, "self"));
  property.setDoc(String(doc));
  return class_builder_base::property_entry(String(name), property);
}

Any value_field(char const* name, unsigned slot, Type const& (*type)()) {
  return class_builder_base::field_entry(String(name), slot, type);
}

Class_Generic define_value_class(std::initializer_list<Any> description) {
  small_vector<Any, 6> items;
  for (Any const& a : description) items.push_back(a);
  Union<Class_Generic, Error> defined = defclass(List_Generic::create(std::move(items)));
  if (defined.isError()) throw Error::cast(defined);
  Class_Generic cls(defined);
  register_class(cls);
  return cls;
}

Any value_self(std::span<Any const> args) {
  return args.empty() ? Any() : args[0];
}

}  // namespace quon::internal
