#include "zshared/quon/generators/generator.h"

#include <new>
#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/generators/integer_range.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

constexpr unsigned k_func_slot = 0;

Error const& finished_generator_stop() {
  static Error const stop = StopIteration(String("Stop iteration"));
  return stop;
}

object_value_instance* generator_object(Any const& self) {
  return static_cast<object_value_instance*>(self.get());
}

bool is_none_value(Any const& value) {
  return value.empty() || value.is_kind(ObjectType::NONE);
}

// Empties the field when it still holds `func`: a function stored by a
// concurrent __init__ meanwhile stays. The released reference goes after
// the lock.
void finish(object_value_instance* inst, Any const& func) {
  Any released;
  inst->lock_data();
  Any& field = inst->raw_fields_ptr_unsafe()[k_func_slot];
  if (field.same_object(func)) std::swap(field, released);
  inst->unlock_data();
}

// A function stored as an external value is loaded on first use and, unless
// loading failed, kept in its place (when the field still holds it).
Any load_function(object_value_instance* inst, Any const& external) {
  Any loaded = static_cast<object_value_external*>(external.get())->load();
  if (Error::cast(loaded).hasError()) return loaded;
  Any released = loaded;
  inst->lock_data();
  Any& field = inst->raw_fields_ptr_unsafe()[k_func_slot];
  if (field.same_object(external)) std::swap(field, released);
  inst->unlock_data();
  return loaded;
}

void generator_init(Generator_Generic self, I_Callable_Generic func) {
  generator_object(self)->set_raw_field_unsafe(k_func_slot, std::move(func));
}

Generator_Generic generator_make(I_Callable_Generic func) {
  return Generator_Generic::make(std::move(func));
}

Any generator_next(Generator_Generic self) {
  object_value_instance* inst = generator_object(self);
  Any func = inst->raw_field_unsafe(k_func_slot);
  if (func.is_kind(ObjectType::EXTERNAL)) func = load_function(inst, func);
  if (is_none_value(func)) return finished_generator_stop();
  Union<I_Callable_Generic, None> callable = I_Callable_Generic::cast(func);
  if (callable.empty()) throw bad_option_access(I_Callable_Generic::getType());
  // Called outside the lock: concurrent calls each get their own item.
  Any item = unwrap(I_Callable_Generic(static_cast<Any const&>(callable))());
  if (Error::cast(item).hasError()) finish(inst, func);
  return item;
}

bool test_generator(predicate_data const&, Any const& value) {
  Any v = unwrap(value);
  return v.is_kind(ObjectType::INSTANCE) && instance_has_cast_bit(v, cast_bits::GENERATOR);
}

Any generator_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return Generator_Generic::getType();
  return I_Iterator_Generic::getTypeInstance(Type(arguments[0]), cls);
}

Any generator_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::GENERATOR);
}

Generic<Generator_Generic> build_generator() {
  Class_Generic const& iterator = I_Iterator_Generic::getClass();
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("Generator<T>"),
           class_entry(DefClassEntries::extends, {iterator}),
           class_entry(DefClassEntries::final),
           class_entry(DefClassEntries::doc, {Any("Implementation of iterator over a generator function.")}),
           class_entry(DefClassEntries::instantiates, {iterator}),
           class_entry(DefClassEntries::module, {Any("quon")}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("Generator type factory", generator_type_factory, "cls")}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("Generator validator", generator_validator, "cls")}),
           class_entry(DefClassEntries::methods,
                       {script_method("__init__", &generator_init, "self, func",
                                      "Initializes an iterator with a generator function."),
                        script_method("make", &generator_make, "( func: I_Callable<@T> ) -> Generator<@T>",
                                      "Creates new generator from a source function.", {}, true)}),
           class_entry(DefClassEntries::methods_override, {iterator, script_method("next", &generator_next)}),
           class_entry(
               DefClassEntries::fields,
               {class_builder_base::field_entry(String("_func"), k_func_slot, &I_Callable_Generic::getType)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<Generator_Generic> made(defined);
  register_class(made);
  return made;
}

// Built when the object system starts, as the value classes are.
void build_generated_sequence_classes() {
  static_cast<void>(Generator_Generic::getClass());
  static_cast<void>(Range::getClass());
}

[[maybe_unused]] bool const g_generated_sequences_registered = [] {
  add_init_handler(InitLevel::Classes, build_generated_sequence_classes);
  return true;
}();

}  // namespace

meta_method<Generator_Generic> const Generator_Generic::$make("make");
meta_field<I_Callable_Generic> const Generator_Generic::$_func("_func");

Generic<Generator_Generic> const& Generator_Generic::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "Generator");
  static Generic<Generator_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_generator();
  }();
  return cls;
}

Type const& Generator_Generic::getType() {
  static Type const type = interface_type(getClass(), test_generator);
  return type;
}

Union<Generator_Generic, None> Generator_Generic::cast(Any const& value) {
  return cast_along_prototypes<Generator_Generic>(
      value, [](Any const& v) { return instance_has_cast_bit(v, cast_bits::GENERATOR); });
}

Generator_Generic Generator_Generic::make(I_Callable_Generic func) {
  Type element_type = func.resultType();
  return make(std::move(func), element_type);
}

Generator_Generic Generator_Generic::make(I_Callable_Generic func, Type const& element_type) {
  object_value_instance* inst =
      object_value_instance::create(instantiate_interface(getClass(), {element_type}));
  if (!inst) throw std::bad_alloc();
  Any made(instance_ptr{inst});
  inst->set_raw_field_unsafe(k_func_slot, std::move(func));
  return Generator_Generic(made);
}

}  // namespace quon
