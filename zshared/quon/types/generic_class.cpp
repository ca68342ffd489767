#include "zshared/quon/types/generic_class.h"

#include <atomic>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

bool is_generic_object(Any const& value) {
  return value.is_kind(ObjectType::CLASS) &&
         static_cast<object_value_class*>(value.get())->parameter_count() != 0;
}

}  // namespace

object_value_class* Generic_Generic::object() const noexcept {
  return is_kind(ObjectType::CLASS) ? static_cast<object_value_class*>(get()) : nullptr;
}

String Generic_Generic::nameWithParameters() const {
  object_value_class const* cls = object();
  if (!cls) return String();
  std::u16string text(cls->name().u16());
  text += u'<';
  int const count = cls->parameter_count();
  if (count < 0) {
    text += u"...";
  } else if (!cls->parameter_names().empty()) {
    bool first = true;
    for (String const& name : cls->parameter_names()) {
      if (!first) text += u", ";
      first = false;
      text += name.u16();
    }
  } else {
    for (int i = 1; i <= count; ++i) {
      if (i > 1) text += u", ";
      text += u'P';
      for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    }
  }
  text += u'>';
  return String(std::u16string_view(text));
}

List<Type> Generic_Generic::parameterDefaults() const {
  small_vector<Any, 6> items;
  if (object_value_class const* cls = object())
    for (Type const& t : cls->parameter_defaults()) items.push_back(t);
  return List<Type>(List_Generic::create(std::move(items), Type::getType()));
}

Union<None, Computed<None>, Error> Generic_Generic::setParameterDefaults(Any const& defaults) const {
  using result = Union<None, Computed<None>, Error>;
  object_value_class* cls = object();
  if (!cls) return result(Error(String("Must be called for generic classes only: {}.").arg(String())));
  // No value at all gives no defaults, as an empty iterable does.
  bool const nothing = defaults.empty() || defaults.is_kind(ObjectType::NONE);
  std::optional<std::vector<Any>> items = nothing ? std::vector<Any>() : iterable_items(defaults);
  if (!items) return result(result_error_cast_source("I_Iterable<Type>", defaults));
  small_vector<Type, 2> collected;
  for (Any const& item : *items) {
    Union<Type, None> type = Type::cast(unwrap(item));
    if (type.empty()) return result(result_error_cast_source("Type", item));
    collected.push_back(Type(static_cast<Any const&>(type)));
  }
  int const count = cls->parameter_count();
  if (count >= 0 && collected.size() > static_cast<std::size_t>(count))
    return result(Error(String("Too many values.")));
  cls->set_parameter_defaults(std::move(collected));
  return result();
}

Union<Class_Generic, Computed<Class_Generic>, Error> Generic_Generic::instantiateImpl(
    std::initializer_list<Type> types) const {
  using result = Union<Class_Generic, Computed<Class_Generic>, Error>;
  object_value_class* cls = object();
  if (!cls) return result(Error(String("Must be called for generic classes only: {}.").arg(String())));
  object_value_class::type_arguments arguments;
  for (Type const& t : types) arguments.push_back(t);
  return cls->instantiate(std::move(arguments));
}

Signature Generic_Generic::signature() const {
  small_vector<Any, 6> parameters;
  small_vector<Any, 6> defaults;
  if (object_value_class const* cls = object()) {
    for (String const& name : cls->parameter_names()) parameters.push_back(Parameter(name, Type::getType()));
    for (Type const& t : cls->parameter_defaults()) defaults.push_back(t);
  }
  Signature made(Class_Generic::getType(), parameters, defaults);
  // What a call takes is told by the parameters alone.
  signature_clear_parameter_types(made);
  return made;
}

Type Generic_Generic::resultType() const {
  return empty() ? Type() : Type(Class_Generic(static_cast<Any const&>(*this)));
}

int Generic_Generic::parameterCount() const {
  object_value_class const* cls = object();
  return cls ? cls->parameter_count() : 0;
}

bool Generic_Generic::hasVariadicParameters() const {
  return parameterCount() < 0;
}

Union<Generic_Generic, None> Generic_Generic::cast(Any const& value) {
  Any current = unwrap(value);
  // Bounded like every prototype walk; set_prototype refuses cycles.
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    if (is_generic_object(current)) return Union<Generic_Generic, None>(current);
    Any prototype = current.get()->prototype();
    if (prototype.same_object(current)) break;
    current = unwrap(std::move(prototype));
  }
  return Union<Generic_Generic, None>();
}

Union<Generic_Generic, None> Generic_Generic::cast(internal::Argument argument) {
  if (!argument.object) return Union<Generic_Generic, None>();
  // An owned reference is adopted as it is; a borrowed one gets its own.
  if (!argument.owned) argument.object->add_strong();
  Any value(instance_ptr{argument.object});
  return cast(value);
}

Type const& Generic_Generic::getType() {
  static Type const t = [] {
    small_vector<Any, 6> parts;
    parts.push_back(getClass());
    // Prototypes are not looked at: only a generic class object itself, or
    // what a computed value or weak reference gives, is one.
    return make_type(
        make_predicate([](predicate_data const&, Any const& v) { return is_generic_object(unwrap(v)); },
                       predicate_data{}),
        std::move(parts), 0);
  }();
  return t;
}

namespace {

Any entry(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any kind(DefClassEntries which) {
  return Any(static_cast<int>(which));
}

// Each argument after self must be a Type or coerce to one.
Any generic_call(Generic_Generic self, Ellipsis_Generic types) {
  small_vector<Any, 6> arguments;
  for (unsigned i = 0, n = types.length(); i < n; ++i) {
    Any item = types.at(i);
    if (Type::cast(item).empty()) {
      Union<Any, Computed<Any>, Error> coerced = coerce(Type::getType(), item);
      if (coerced.isError()) return coerced;
      item = unwrap(coerced);
    }
    arguments.push_back(std::move(item));
  }
  return self.callWith(List_Generic::create(std::move(arguments)));
}
Signature generic_signature(Generic_Generic const& self) {
  return self.signature();
}
Type generic_result_type(Generic_Generic const& self) {
  return self.resultType();
}
int generic_parameter_count(Generic_Generic const& self) {
  return self.parameterCount();
}
bool generic_has_variadic_parameters(Generic_Generic const& self) {
  return self.hasVariadicParameters();
}
Any generic_parameter_defaults(Generic_Generic const& self) {
  return self.parameterDefaults();
}
Any generic_set_parameter_defaults(Generic_Generic const& self, Any const& defaults) {
  return self.setParameterDefaults(defaults);
}
String generic_name_with_parameters(Generic_Generic const& self) {
  return self.nameWithParameters();
}

template <class T, class G>
Any property(char const* name, G getter, char const* doc, char const* cpp, char const* js, char const* py) {
  property_builder<T> builder{String(name)};
  builder.getter(make_closure(getter, String(name))).doc(doc).example_cpp(cpp).example_js(js).example_py(py);
  return class_builder_base::property_entry(builder);
}

}  // namespace

namespace {

// The class "Generic<R>" once built, for class_of; null before.
std::atomic<object_value_class*> g_generic_class{nullptr};
thread_local bool t_building_generic = false;

}  // namespace

object_value_class* internal::generic_class_if_built() noexcept {
  return g_generic_class.load(std::memory_order_acquire);
}

void internal::ensure_generic_class() {
  if (generic_class_if_built() || t_building_generic) return;
  Generic_Generic::getClass();
}

Generic<Generic_Generic> const& Generic_Generic::getClass() {
  refuse_recursive_class_build(t_building_generic, "Generic<R>");
  static Generic<Generic_Generic> const cls = [] {
    class_init_guard guard(t_building_generic);
    I_Callable_Generic call = make_closure(&generic_call, String("call"));
    call.object()->set_doc(String("Instantiates the generic."));
    call.object()->set_signature(String("( self: @Self, args...: Type ) -> Class"));

    property_builder<Any> defaults{String("parameterDefaults")};
    defaults.getter(make_closure(&generic_parameter_defaults, String("parameterDefaults")))
        .setter(make_closure(&generic_set_parameter_defaults, String("parameterDefaults")))
        .doc("Default parameters to instantiate the generic.")
        .example_cpp("List_Generic::getClass().parameterDefaults();")
        .example_js("quon.List.parameterDefaults")
        .example_py("return quon.List.parameterDefaults");

    Class_Generic const& classes = Class_Generic::getClass();
    Union<Class_Generic, Error> defined = defgeneric(List_Generic(entry(
        {Any("Generic<R>"), entry({kind(DefClassEntries::abstract)}), entry({kind(DefClassEntries::final)}),
         entry({kind(DefClassEntries::extends), classes}),
         entry({kind(DefClassEntries::instantiates), classes}),
         entry({kind(DefClassEntries::doc),
                Any("Instances of the 'Generic' represent generic classes in a running application.")}),
         entry({kind(DefClassEntries::example), Any("C++"),
                Any("const auto g = I_Callable<Integer>::getClass().genericDefinition();")}),
         entry({kind(DefClassEntries::example), Any("JavaScript"), Any("c = quon.List( quon.String )")}),
         entry({kind(DefClassEntries::example), Any("Python"), Any("quon.List( quon.String )()")}),
         entry({kind(DefClassEntries::methods_override), classes, call}),
         entry({kind(DefClassEntries::properties_override), classes,
                property<Boolean>("hasVariadicParameters", &generic_has_variadic_parameters,
                                  "TRUE if the generic has variadic parameters.",
                                  "I_Callable_Generic::getClass().hasVariadicParameters();",
                                  "quon.I_Callable.hasVariadicParameters",
                                  "return quon.I_Callable.hasVariadicParameters"),
                property<Integer>("parameterCount", &generic_parameter_count,
                                  "Count of parameters of the generic.",
                                  "I_Callable_Generic::getClass().parameterCount();",
                                  "quon.I_Callable.parameterCount", "return quon.I_Callable.parameterCount"),
                property<Type>("resultType", &generic_result_type, "The generic produces class on call.",
                               "List_Generic::getClass().resultType();", "b = quon.List.resultType",
                               "return quon.List.resultType"),
                property<Signature>("signature", &generic_signature,
                                    "Signature to call the generic to instantiate it.",
                                    "List_generic::getClass().signature();", "quon.List.signature",
                                    "return quon.List.signature")}),
         entry({kind(DefClassEntries::properties),
                property<String>("nameWithParameters", &generic_name_with_parameters,
                                 "Name of the generic with parameters, for example, 'GenericName<T1, T2>'.",
                                 "List_Generic::getClass().nameWithParameters();",
                                 "quon.List.nameWithParameters", "return quon.List.nameWithParameters"),
                class_builder_base::property_entry(defaults)})})));
    if (defined.isError()) throw Error::cast(defined);
    Generic<Generic_Generic> made(defined);
    register_class(made);
    g_generic_class.store(made.object(), std::memory_order_release);
    return made;
  }();
  return cls;
}

}  // namespace quon
