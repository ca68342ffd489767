#include "zshared/quon/scalars/raw_pointer.h"

#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

bool is_raw_pointer_object(Any const& value) noexcept {
  return value.is_kind(ObjectType::INTEGER) &&
         static_cast<object_value_integer*>(value.get())->is_raw_pointer();
}

Any pointer_object(void* address) noexcept {
  auto* made = new object_value_raw_pointer(address);
  return made ? Any(instance_ptr{made}) : Any();
}

bool test_raw_pointer(predicate_data const&, Any const& value) {
  return is_raw_pointer_object(unwrap(value));
}

// The script constructor: an address, a raw pointer (kept as it is) or None.
Any raw_pointer_from(Any address) {
  Any plain = unwrap(address);
  if (plain.empty() || plain.is_kind(ObjectType::NONE)) return pointer_object(nullptr);
  if (is_raw_pointer_object(plain)) return plain;
  Union<Integer, None> integer = Integer::cast(plain);
  if (integer.empty()) {
    if (Error error = Error::cast(plain); error.hasError()) return error;
    throw_bad_argument(Integer::getType(), address);
  }
  uint64_t bits = static_cast<object_value_integer*>(static_cast<Any const&>(integer).get())->bits();
  return pointer_object(reinterpret_cast<void*>(static_cast<uintptr_t>(bits)));
}

Type raw_pointer_type_factory() {
  return RawPointer::getType();
}

Class_Generic build_raw_pointer_class() {
  Class_Generic made = define_builtin_class(
      {
          Any("RawPointer"),
          class_entry(DefClassEntries::extends, {Integer::getClass()}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(DefClassEntries::doc, {Any("Opaque non-owning native pointer.")}),
          class_entry(DefClassEntries::annotations, {Any("@cppNativeName"), Any("void*")}),
          class_entry(DefClassEntries::type_factory,
                      {make_closure(&raw_pointer_type_factory, String("RawPointer type factory"))}),
          class_entry(DefClassEntries::methods_override,
                      {Integer::getClass(), script_method("__init__", &raw_pointer_from, "address", nullptr,
                                                          {}, true, {None::value()})}),
      },
      false);
  made.object()->set_factory_unsafe(
      scalar_factory(pointer_object(nullptr), make_closure(&raw_pointer_from, String("RawPointer"))));
  return made;
}

}  // namespace

RawPointer::RawPointer() noexcept : Integer(pointer_object(nullptr)) {}

RawPointer::RawPointer(void* address) noexcept : Integer(pointer_object(address)) {}

void* RawPointer::address() const noexcept {
  return is_raw_pointer_object(*this) ? static_cast<object_value_raw_pointer*>(get())->address() : nullptr;
}

Union<RawPointer, None> RawPointer::cast(Argument argument) {
  return cast(adopt_argument(argument));
}

Union<RawPointer, None> RawPointer::cast(Any const& value) {
  Any plain = unwrap(value);
  return is_raw_pointer_object(plain) ? Union<RawPointer, None>(plain) : Union<RawPointer, None>();
}

Class_Generic const& RawPointer::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "RawPointer");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_raw_pointer_class();
  }();
  return cls;
}

Type const& RawPointer::getType() {
  static Type const type = [] {
    small_vector<Any, 6> parts;
    parts.push_back(getClass());
    return make_type(make_predicate(test_raw_pointer, predicate_data{}), std::move(parts), 0);
  }();
  return type;
}

}  // namespace quon
