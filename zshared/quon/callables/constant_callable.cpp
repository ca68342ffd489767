// The constant callable handle and its script class "ConstantCallable<R>":
// calling an instantiation ConstantCallable<X> with a value makes a constant
// callable of it (the class's factory is `make`).
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

void constant_init(ConstantCallable_Generic, Any) {}
ConstantCallable_Generic constant_clone(ConstantCallable_Generic self) {
  ConstantCallable_Generic made(Any(instance_ptr{self.object()->clone()}));
  made.object()->set_signature_stored_unsafe(self.object()->signature_stored());
  return made;
}
ConstantCallable_Generic constant_make(Any value) {
  return ConstantCallable_Generic::make(std::move(value));
}
Any constant_value(ConstantCallable_Generic self) {
  return self.value();
}

Any constant_type_factory(std::span<Any const> args) {
  return kind_type_factory(args, callable_kind_constant, &ConstantCallable_Generic::getType);
}

Any constant_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cls.empty()) return None::value();
  object_value_class* made = Class_Generic(cls).object();
  if (!made->parameter_values().empty()) {
    I_Callable_Generic factory = make_closure(&constant_make, String("make"));
    factory.setIndependent(true);
    made->set_factory_unsafe(I_Callable<Any>(factory));
  }
  return None::value();
}

Class_Generic build_constant_class() {
  Class_Generic const& cpp = CppCallable_Generic::getClass();
  return define_builtin_class(
      {
          Any("ConstantCallable<R>"),
          class_entry(DefClassEntries::default_parameters, {Any::getType()}),
          class_entry(DefClassEntries::final),
          class_entry(DefClassEntries::extends, {cpp}),
          class_entry(DefClassEntries::instantiates, {cpp}),
          class_entry(DefClassEntries::type_factory,
                      {make_native_function("ConstantCallable type factory", constant_type_factory, "cls")}),
          class_entry(DefClassEntries::validator,
                      {make_native_function("ConstantCallable validator", constant_validator, "cls")}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(
              DefClassEntries::doc,
              {Any(
                  "An invokable that always returns its stored value, regardless of the arguments passed.")}),
          class_entry(
              DefClassEntries::example,
              {Any("C++"),
               Any("const ConstantCallable<Integer> cc( 42 );\ncc()  // 42\ncc( \"ignored\"_string )  "
                   "// 42")}),
          class_entry(DefClassEntries::methods_override,
                      {cpp, script_method("__init__", &constant_init, "( self: @Self, value: @R )"),
                       script_method("clone", &constant_clone), script_method("deepClone", &constant_clone)}),
          class_entry(DefClassEntries::methods,
                      {script_method("make", &constant_make, "( value: @R ) -> ConstantCallable<@R>",
                                     "Constructs a ConstantCallable from the given value.", {}, true)}),
          class_entry(DefClassEntries::properties,
                      {script_property<Any>("value", &constant_value,
                                            "The stored value returned by this callable.")}),
      },
      true);
}

}  // namespace

Any ConstantCallable_Generic::value() const {
  return static_cast<object_value_callable_constant*>(object())->value();
}

ConstantCallable_Generic ConstantCallable_Generic::make(Any value) {
  return ConstantCallable_Generic(Any(make_constant_callable(std::move(value))));
}

Union<ConstantCallable_Generic, None> ConstantCallable_Generic::cast(Argument argument) {
  return cast(adopt_argument(argument));
}
Union<ConstantCallable_Generic, None> ConstantCallable_Generic::cast(Any const& value) {
  return Union<ConstantCallable_Generic, None>(cast_callable_kind(value, callable_kind_constant));
}

Generic<ConstantCallable_Generic> const& ConstantCallable_Generic::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "ConstantCallable");
  static Generic<ConstantCallable_Generic> const cls = [] {
    class_init_guard guard(building);
    callable_class_build_scope scope;
    return Generic<ConstantCallable_Generic>(build_constant_class());
  }();
  return cls;
}

Type const& ConstantCallable_Generic::getType() {
  static Type const type = callable_kind_type(callable_kind_constant, Any(), getClass(), false);
  return type;
}
Type ConstantCallable_Generic::getTypeAny() {
  return callable_kind_type(callable_kind_constant, Any(), instantiated(getClass(), Any::getType()), false);
}
Type ConstantCallable_Generic::getTypeInstance(Type const& result_type, Class_Generic const& cls) {
  return callable_kind_type(callable_kind_constant, result_type, cls, true);
}

}  // namespace quon
