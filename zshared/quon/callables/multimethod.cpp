// The overload-set handle and its script class "Multimethod<R>": calling an
// instantiation Multimethod<X> makes an empty set whose result type is X, or
// one of the callables given; `make` makes one from callables.
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

object_value_multimethod* set_of(Any const& value) {
  return static_cast<object_value_multimethod*>(value.get());
}

Multimethod_Generic filled(Multimethod_Generic made, Ellipsis_Generic const& functions) {
  for (unsigned i = 0; i < functions.length(); ++i) {
    Union<I_Callable_Generic, None> fn = I_Callable_Generic::cast(functions.at(i));
    if (fn.empty()) throw_bad_argument(I_Callable_Generic::getType(), functions.at(i));
    made.addOverloadChecked(I_Callable_Generic(static_cast<Any const&>(fn)));
  }
  return made;
}

void multimethod_init(Multimethod_Generic, Ellipsis_Generic) {}
Multimethod_Generic multimethod_clone(Multimethod_Generic self) {
  Multimethod_Generic made(Any(instance_ptr{self.object()->clone()}));
  made.object()->set_signature_stored_unsafe(self.object()->signature_stored());
  return made;
}
Any multimethod_add_overload(Multimethod_Generic self, I_Callable_Generic function) {
  return self.addOverload(I_Callable<Any>(function));
}
Multimethod_Generic multimethod_make(Ellipsis_Generic functions) {
  return filled(Multimethod_Generic::make({}), functions);
}
Any multimethod_overloads(Multimethod_Generic self) {
  return self.overloads();
}

Any multimethod_type_factory(std::span<Any const> args) {
  return kind_type_factory(args, callable_kind_multimethod, &Multimethod_Generic::getType);
}

// Multimethod<R> is called through a set of two makers: none given, an empty
// set of R; callables given, a set of R holding them.
Any multimethod_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cls.empty()) return None::value();
  object_value_class* made = Class_Generic(cls).object();
  if (made->parameter_values().empty()) return None::value();
  Type result_type = made->parameter_values()[0];
  auto empty_maker = [result_type]() -> Any { return Multimethod_Generic::create(result_type); };
  auto filled_maker = [result_type](Ellipsis_Generic functions) -> Multimethod_Generic {
    return filled(Multimethod_Generic::create(result_type), functions);
  };
  Multimethod_Generic factory = Multimethod_Generic::make(
      {make_closure_of<Any>(std::move(empty_maker), String()),
       make_closure_of<Multimethod_Generic, Ellipsis_Generic>(std::move(filled_maker), String())});
  factory.setIndependent(true);
  made->set_factory_unsafe(I_Callable<Any>(factory));
  return None::value();
}

Class_Generic build_multimethod_class() {
  Class_Generic const& cpp = CppCallable_Generic::getClass();
  return define_builtin_class(
      {
          Any("Multimethod<R>"),
          class_entry(DefClassEntries::default_parameters, {Any::getType()}),
          class_entry(DefClassEntries::final),
          class_entry(DefClassEntries::extends, {cpp}),
          class_entry(DefClassEntries::instantiates, {cpp}),
          class_entry(DefClassEntries::type_factory,
                      {make_native_function("Multimethod type factory", multimethod_type_factory, "cls")}),
          class_entry(DefClassEntries::validator,
                      {make_native_function("Multimethod validator", multimethod_validator, "cls")}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(DefClassEntries::doc, {Any("A dynamically dispatched function.")}),
          class_entry(DefClassEntries::example,
                      {Any("C++"),
                       Any("const Multimethod<Integer> mm( \"test\"_string, []{ return 0; } );\nconst auto n "
                           "= mm();")}),
          class_entry(
              DefClassEntries::example,
              {Any("JavaScript"), Any("const mm = quon.Multimethod.make( () => 0, (o) => o )\nmm( 123 )")}),
          class_entry(DefClassEntries::example,
                      {Any("Python"),
                       Any("mm = quon.Multimethod.make( lambda : 0, lambda x : x )\nreturn mm( 123 )")}),
          class_entry(
              DefClassEntries::methods_override,
              {cpp,
               script_method("__init__", &multimethod_init, "( self: @Self, funcs...: I_Callable )", nullptr,
                             {}, false, {Any(String())}),
               script_method("clone", &multimethod_clone), script_method("deepClone", &multimethod_clone)}),
          class_entry(
              DefClassEntries::methods,
              {script_method(
                   "addOverload", &multimethod_add_overload, "( self, func: I_Callable<@R> ) -> Error?",
                   "Adds a new overload to the multimethod.",
                   {"const Multimethod<Integer> mm( \"test\"_string );\nmm.addOverload( []{ return 0; } );\n"
                    "mm.addOverload( []( int in_n ){ return in_n; } );\nconst auto n = mm( 123 );",
                    "const mm = quon.Multimethod( quon.Integer )()\nmm.addOverload( () => 0 )\n"
                    "mm.addOverload( (o) => o )\nmm( 123 )",
                    "mm = quon.Multimethod( quon.Integer )()\nmm.addOverload( lambda : 0 )\n"
                    "mm.addOverload( lambda x : x )\nreturn mm( 123 )"}),
               script_method("make", &multimethod_make, "( funcs...: I_Callable ) -> Multimethod",
                             "Factory to create a multimethod from a set of functions.", {}, true)}),
          class_entry(DefClassEntries::properties,
                      {script_property<Any>("overloads", &multimethod_overloads,
                                            "Returns the list of all overloads.")}),
      },
      true);
}

void register_is_none() {
  // Until the object system has made its module, the function waits for the
  // next run of the start-up handlers rather than build classes early.
  if (find_module(String("quon")).isNone()) {
    add_init_handler(InitLevel::Functions, register_is_none);
    return;
  }
  I_Callable_Generic fn = describe_method(make_closure(
                                              +[](Any value) { return is_none(value); }, String("is_none")),
                                          "( obj: Any ) -> Boolean",
                                          "Returns TRUE if an argument is instance of 'None'.", {}, true);
  static_cast<void>(Module(get_module(String("quon")).unwrap()).addCallable(fn));
}

[[maybe_unused]] bool const g_registered = [] {
  add_init_handler(InitLevel::Functions, register_is_none);
  return true;
}();

}  // namespace

Union<None, Computed<None>, Error> Multimethod_Generic::addOverload(I_Callable<Any> const& function) const {
  using result = Union<None, Computed<None>, Error>;
  Type mine = resultType();
  Type theirs = function.resultType();
  if (!theirs.conformsTo(mine))
    return result(Error(String("Return type of the function doesn't match: {} and {}.").arg(theirs, mine)));
  set_of(*this)->add_function(function);
  return result();
}

void Multimethod_Generic::addOverloadChecked(I_Callable_Generic function) const {
  set_of(*this)->add_function(function);
}

List<I_Callable<Any>> Multimethod_Generic::overloads() const {
  small_vector<Any, 6> items;
  for (I_Callable_Generic const& f : set_of(*this)->functions()) items.push_back(f);
  return List<I_Callable<Any>>(
      List_Generic::create(std::move(items), Type(instantiate_callable(resultType()))));
}

Multimethod_Generic Multimethod_Generic::make(std::initializer_list<I_Callable_Generic> functions) {
  Multimethod_Generic made(Any(instance_ptr{new object_value_multimethod()}));
  for (I_Callable_Generic const& f : functions) made.addOverloadChecked(f);
  return made;
}

Multimethod_Generic Multimethod_Generic::make(Any const& iterable) {
  Multimethod_Generic made = make({});
  std::optional<std::vector<Any>> items = iterable_items(unwrap(iterable));
  if (items)
    for (Any const& item : *items) {
      Union<I_Callable_Generic, None> fn = I_Callable_Generic::cast(item);
      if (!fn.empty()) made.addOverloadChecked(I_Callable_Generic(static_cast<Any const&>(fn)));
    }
  return made;
}

Multimethod_Generic Multimethod_Generic::create(Type const& result_type) {
  return Multimethod_Generic(Any(instance_ptr{new object_value_multimethod(Union<Type, None>(result_type))}));
}

Union<Multimethod_Generic, None> Multimethod_Generic::cast(Argument argument) {
  return cast(adopt_argument(argument));
}
Union<Multimethod_Generic, None> Multimethod_Generic::cast(Any const& value) {
  return Union<Multimethod_Generic, None>(cast_callable_kind(value, callable_kind_multimethod));
}

Generic<Multimethod_Generic> const& Multimethod_Generic::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "Multimethod");
  static Generic<Multimethod_Generic> const cls = [] {
    class_init_guard guard(building);
    callable_class_build_scope scope;
    return Generic<Multimethod_Generic>(build_multimethod_class());
  }();
  return cls;
}

Type const& Multimethod_Generic::getType() {
  static Type const type = callable_kind_type(callable_kind_multimethod, Any(), getClass(), false);
  return type;
}
Type Multimethod_Generic::getTypeAny() {
  return callable_kind_type(callable_kind_multimethod, Any(), instantiated(getClass(), Any::getType()),
                            false);
}
Type Multimethod_Generic::getTypeInstance(Type const& result_type, Class_Generic const& cls) {
  return callable_kind_type(callable_kind_multimethod, result_type, cls, true);
}

bool is_none(Any const& value) {
  Any plain = unwrap(value);
  return plain.empty() || plain.is_kind(ObjectType::NONE);
}

}  // namespace quon
