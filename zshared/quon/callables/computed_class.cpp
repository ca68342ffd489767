// The script class of computed values, "Computed<R>": the built-in class
// takes its members by an extension run the first time it is asked for. An
// instantiation Computed<T> makes values through its factory, which accepts
// only functions declared to return a T; "make" makes them unchecked.
#include <utility>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/definitions/enum_builder.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

using Policy = Computed_Generic::Policy;

Computed_Generic lazy_of(I_Callable_Generic const& function, Ellipsis_Generic const& arguments) {
  small_vector<Any, 6> items;
  for (unsigned i = 0; i < arguments.length(); ++i) items.push_back(arguments.at(i));
  return Computed_Generic(
      instance_ptr{new object_value_computed(function, std::move(items), Type(), Policy::LAZY)});
}

void computed_init(I_Callable_Generic const&, Ellipsis_Generic const&) {}
Computed_Generic computed_make(I_Callable_Generic function, Ellipsis_Generic arguments) {
  return lazy_of(function, arguments);
}
Any computed_evaluate(Computed_Generic self) {
  return self.evaluate();
}
void computed_evaluate_async(Computed_Generic self, Any callback) {
  Any given = unwrap(callback);
  if (given.empty() || given.is_kind(ObjectType::NONE)) return self.evaluateAsync();
  Union<I_Callable_Generic, None> fn = I_Callable_Generic::cast(given);
  if (fn.empty()) throw_bad_argument(I_Callable_Generic::getType(), callback);
  self.evaluateAsync(I_Callable<None>(I_Callable_Generic(static_cast<Any const&>(fn))));
}
void computed_invalidate(Computed_Generic self) {
  self.invalidate();
}
Any computed_map(Computed_Generic self, I_Callable_Generic function) {
  return self.mapImpl(I_Callable<Any>(function));
}
bool computed_wait_for(Computed_Generic self, int milliseconds) {
  return self.waitFor(milliseconds);
}
bool computed_evaluated(Computed_Generic self) {
  return self.isEvaluated();
}
unsigned computed_policy(Computed_Generic self) {
  return static_cast<unsigned>(self.policy());
}
bool computed_requested(Computed_Generic self) {
  return self.isRequested();
}
Any computed_source_arguments(Computed_Generic self) {
  return self.sourceArguments();
}
Any computed_source_function(Computed_Generic self) {
  return self.sourceFunction();
}

// Calling Computed<T>: a pending LAZY value over a function declared to
// return a T.
I_Callable_Generic typed_factory(Type result_type) {
  auto make = [result_type](I_Callable_Generic function, Ellipsis_Generic arguments) -> Any {
    if (!function.resultType().conformsTo(result_type)) return Error(String("Type mismatch!"));
    return lazy_of(function, arguments);
  };
  I_Callable_Generic made =
      make_closure_of<Any, I_Callable_Generic, Ellipsis_Generic>(std::move(make), String());
  made.object()->set_independent(true);
  return made;
}

Any computed_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cls.empty()) return None::value();
  object_value_class* made = Class_Generic(cls).object();
  if (!made->parameter_values().empty())
    made->set_factory_unsafe(I_Callable<Any>(typed_factory(made->parameter_values()[0])));
  return None::value();
}

Any computed_type_factory(std::span<Any const> args) {
  Class_Generic cls(args[0]);
  if (cls.object()->parameter_values().empty()) return Computed_Generic::getType();
  return Computed_Generic::getTypeInstance(cls.object()->parameter_values()[0], cls);
}

Class_Generic const& policy_enum() {
  static Class_Generic const cls = [] {
    enum_builder builder(String("Policy"), "CACHED, DEFERRED, EAGER, LAZY");
    builder.doc("Controls when and how often the underlying function is invoked.");
    return Class_Generic(builder.unwrap());
  }();
  return cls;
}

constexpr char const* k_lazy_cpp = "const Lazy l( []{ return 123; } );";
constexpr char const* k_lazy_js = "const l = quon.Lazy( () => 123 )";
constexpr char const* k_lazy_py = "l = quon.Lazy( lambda : 123 )";

void bind_computed_members() {
  Class_Generic cls = builtin_class_handle(builtin::COMPUTED);
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_RuntimeOnly::getClass()}),
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::validator,
                  {make_native_function("Computed validator", computed_validator, "cls")}),
      class_entry(DefClassEntries::type_factory,
                  {make_native_function("Computed type factory", computed_type_factory, "cls")}),
      class_entry(DefClassEntries::doc, {Any("Class to create lazy evaluated values.")}),
      class_entry(DefClassEntries::enums, {policy_enum()}),
      class_entry(DefClassEntries::example, {Any("C++"), Any(k_lazy_cpp)}),
      class_entry(DefClassEntries::example,
                  {Any("JavaScript"), Any("const l = quon.Lazy( () => 123 )\nl + 1")}),
      class_entry(DefClassEntries::example,
                  {Any("Python"), Any("l = quon.Lazy( lambda : 123 )\nreturn l + 1")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__init__", &computed_init, "( func: I_Callable<@R>, args...: Any )",
                         "Constructs new lazy value from a function and optional arguments.", {}, true),
           script_method("evaluate", &computed_evaluate, nullptr,
                         "Returns result but don't unwrap all nested proxies.",
                         {"const Lazy l( []{ return 123; } );\nl.evaluate();",
                          "const l = quon.Lazy( () => 123 )\nl.evaluate()",
                          "l = quon.Lazy( lambda : 123 )\nreturn l.evaluate()"}),
           script_method("evaluateAsync", &computed_evaluate_async, "self, callback",
                         "Evaluates the lazy value in a separate thread.",
                         {"const Lazy l( []{ return 123; } );\nl.evaluateAsync();",
                          "const l = quon.Lazy( () => 123 )\nl.evaluateAsync( (n) => quon.print( n ) )",
                          "l = quon.Lazy( lambda : 123 )\nl.evaluateAsync( lambda n : quon.print( n ) )"},
                         false, {None::value()}),
           script_method("invalidate", &computed_invalidate, nullptr,
                         "Invalidates the lazy value, so it will be re-evaluated on next access.",
                         {"const Lazy l( []{ return 123; } );\nl.invalidate();",
                          "const l = quon.Lazy( () => 123 )\nl.invalidate()",
                          "l = quon.Lazy( lambda : 123 )\nl.invalidate()"}),
           script_method("make", &computed_make, "( func: I_Callable, args...: Any ) -> Lazy",
                         "Creates new lazy value.", {k_lazy_cpp, k_lazy_js, "quon.Lazy( lambda : 123 )"},
                         true),
           script_method(
               "map", &computed_map, "self, func", "Creates lazy value mapper.",
               {"const Lazy l( []{ return 123; } );\nconst auto m = l.map( []( int in_value ) { return "
                "String::fromInteger( in_value ); } );",
                "const l = quon.Lazy( () => 123 )\nm = l.map( (o) => -o )",
                "l = quon.Lazy( lambda : 123 )\nreturn l.map( lambda x : -x )"}),
           script_method(
               "waitFor", &computed_wait_for, "self, ms",
               "Waits for the result to become available. Blocks until specified timeout_duration has "
               "elapsed or the result becomes available, whichever comes first.")}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Boolean>("evaluated", &computed_evaluated,
                                    "TRUE if lazy value was evaluated already.",
                                    {"const Lazy l( []{ return 123; } );\nl.isEvaluated();",
                                     "const l = quon.Lazy( () => 123 )\nl.evaluated",
                                     "l = quon.Lazy( lambda : 123 )\nl.evaluated"}),
           script_property<Integer>("policy", &computed_policy,
                                    "Controls when and how often the underlying function is invoked."),
           script_property<Boolean>("requested", &computed_requested,
                                    "TRUE if the lazy value has been requested ('value' method was called).",
                                    {"const Lazy l( []{ return 123; } );\nl.isRequested();",
                                     "const l = quon.Lazy( () => 123 )\nl.requested",
                                     "l = quon.Lazy( lambda : 123 )\nl.requested"}),
           script_property<Any>("sourceArguments", &computed_source_arguments,
                                "Source arguments for non-evaluated lazy value."),
           script_property<Any>("sourceFunction", &computed_source_function,
                                "Source function for non-evaluated lazy value.")}),
  });
}

member_binding g_computed_members{bind_computed_members};

bool is_computed_value(Any obj) {
  Union<Computed_Generic, None> found = Computed_Generic::cast(obj);
  return !found.empty() && !Computed_Generic(static_cast<Any const&>(found)).isEvaluated();
}

void register_is_computed() {
  // Until the object system has made its module, the function waits for the
  // next run of the start-up handlers rather than build classes early.
  if (find_module(String("quon")).isNone()) {
    add_init_handler(InitLevel::Functions, register_is_computed);
    return;
  }
  I_Callable_Generic fn =
      describe_method(make_closure(&is_computed_value, String("is_computed")), "obj",
                      "Returns TRUE if the object is unevaluated computed value.", {}, true);
  Union<Module, Error> module = get_module(String("quon"));
  static_cast<void>(Module(module.unwrap()).addCallable(fn));
}

[[maybe_unused]] bool const g_registered = [] {
  add_init_handler(InitLevel::Functions, register_is_computed);
  return true;
}();

}  // namespace

bool is_computed(Any const& value) {
  return is_computed_value(value);
}

Generic<Computed_Generic> const& Computed_Generic::getClass() {
  static Generic<Computed_Generic> const cls(builtin_class_handle(builtin::COMPUTED));
  g_computed_members.ensure();
  return cls;
}

}  // namespace quon
