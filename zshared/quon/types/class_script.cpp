// The members of the class of classes, "Class<R>": every question that
// Class_Generic answers, bound as a native closure. The built-in class object
// takes them by an extension run once its interface parents are attached;
// its abstract __init__ keeps it and its instantiations abstract, since class
// objects are made only by class and generic definitions.
#include <atomic>
#include <mutex>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

Any entry(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any entry_of(DefClassEntries which, Any const& first, std::vector<Any> const& rest) {
  small_vector<Any, 6> items;
  items.push_back(Any(static_cast<int>(which)));
  if (!first.empty()) items.push_back(first);
  for (Any const& v : rest) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any kind(DefClassEntries which) {
  return Any(static_cast<int>(which));
}

// ---- methods

// A sequence is passed positionally, a map of names to values by name.
Any class_call_with(Class_Generic const& self, Any const& arguments) {
  Any given = unwrap(arguments);
  if (given.is_kind(ObjectType::HASH_MAP)) return self.callWithNamed(HashMap_Generic(given));
  Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(given);
  if (sequence.empty()) return result_error_cast_source("I_Sequence", arguments);
  return self.callWith(I_Sequence_Generic(static_cast<Any const&>(sequence)));
}
Any class_call(Class_Generic self, Ellipsis_Generic arguments) {
  return self.callWith(I_Sequence_Generic(static_cast<Any const&>(arguments)));
}
void class_set_annotation(Class_Generic const& self, String const& name, Any const& value) {
  self.setAnnotation(name, value);
}
void class_remove_annotation(Class_Generic const& self, String const& name) {
  self.removeAnnotation(name);
}
bool class_has_annotation(Class_Generic const& self, String const& name) {
  return self.hasAnnotation(name);
}
Any class_annotation_value(Class_Generic const& self, String const& name) {
  return self.annotationValue(name);
}
Any class_parameters_of(Class_Generic const& self, Generic_Generic const& ancestor) {
  return self.parametersOf(ancestor);
}
Any class_origin_of_property(Class_Generic const& self, String const& name) {
  return self.originClassOfProperty(meta_property_untyped(name));
}
Any class_origin_of_method(Class_Generic const& self, String const& name) {
  return self.originClassOfMethod(meta_method_untyped(name));
}
Any class_origin_of_field(Class_Generic const& self, String const& name) {
  return self.originClassOfField(meta_field_untyped(name));
}
bool class_is_ancestor(Class_Generic const& self, Class_Generic const& other) {
  return self.isAncestor(other);
}
Any class_defining_of_property(Class_Generic const& self, String const& name) {
  return self.definingClassOfProperty(meta_property_untyped(name));
}
Any class_defining_of_method(Class_Generic const& self, String const& name) {
  return self.definingClassOfMethod(meta_method_untyped(name));
}
Any class_defining_of_field(Class_Generic const& self, String const& name) {
  return self.definingClassOfField(meta_field_untyped(name));
}
Any class_defined_property(Class_Generic const& self, String const& name) {
  return self.definedProperty(meta_property_untyped(name));
}
Any class_defined_method(Class_Generic const& self, String const& name) {
  return self.definedMethod(meta_method_untyped(name));
}
Any class_defined_field(Class_Generic const& self, String const& name) {
  return self.definedField(meta_field_untyped(name));
}
Any class_defined_abstract_property(Class_Generic const& self, String const& name) {
  return self.definedAbstractProperty(meta_property_untyped(name));
}
Any class_defined_abstract_method(Class_Generic const& self, String const& name) {
  return self.definedAbstractMethod(meta_method_untyped(name));
}
Any class_coerce(Class_Generic const& self, Any const& value) {
  return self.coerce(value);
}
Any class_allocate_instance(Class_Generic const& self) {
  return self.allocateInstance();
}

// ---- property getters

String class_doc(Class_Generic const& self) {
  return self.object()->doc();
}
String class_name(Class_Generic const& self) {
  return self.name();
}
// The initializer's parameters less the instance, for a script to read:
// the types of a call are told by the parameters themselves.
Signature class_signature(Class_Generic const& self) {
  Signature made = self.signature();
  signature_clear_parameter_types(made, true);
  return made;
}
Type class_result_type(Class_Generic const& self) {
  return Type(self);
}
int class_required_parameter_count(Class_Generic const& self) {
  return self.requiredParameterCount();
}
int class_parameter_count(Class_Generic const& self) {
  return self.parameterCount();
}
bool class_is_independent(Class_Generic const&) {
  return true;
}
bool class_has_variadic_parameters(Class_Generic const& self) {
  return self.hasVariadicParameters();
}
Any class_declaring_context(Class_Generic const& self) {
  return self.object()->declaring_context();
}
void class_set_declaring_context(Class_Generic const& self, Any const& context) {
  self.object()->set_declaring_context(context);
}
Any class_annotations(Class_Generic const& self) {
  return self.annotations();
}
Any class_parent_classes(Class_Generic const& self) {
  return self.parentClasses();
}
Any class_parameters(Class_Generic const& self) {
  return self.parameters();
}
bool class_is_finalized(Class_Generic const& self) {
  return self.isFinalized();
}
bool class_is_abstract(Class_Generic const& self) {
  return self.isAbstract();
}
Any class_generic_definition(Class_Generic const& self) {
  return self.genericDefinition();
}
Any class_defined_properties(Class_Generic const& self) {
  return self.definedProperties();
}
Any class_defined_methods(Class_Generic const& self) {
  return self.definedMethods();
}
Any class_defined_fields(Class_Generic const& self) {
  return self.definedFields();
}
Any class_defined_abstract_properties(Class_Generic const& self) {
  return self.definedAbstractProperties();
}
Any class_defined_abstract_methods(Class_Generic const& self) {
  return self.definedAbstractMethods();
}
Any class_child_classes(Class_Generic const& self) {
  return self.childClasses();
}
Any class_ancestors(Class_Generic const& self) {
  return self.ancestors();
}

struct examples {
  char const* cpp = nullptr;
  char const* js = nullptr;
  char const* py = nullptr;
};

HashMap_Generic examples_map(examples const& e) {
  HashMap_Generic map;
  if (e.cpp) set_builder_example(map, language_name_cpp(), String(e.cpp));
  if (e.js) set_builder_example(map, language_name_js(), String(e.js));
  if (e.py) set_builder_example(map, language_name_python(), String(e.py));
  return map;
}

template <class F>
I_Callable_Generic method(F function, char const* name, char const* parameters, char const* doc,
                          examples const& e = {}) {
  I_Callable_Generic made = make_closure(function, String(name));
  object_value_callable* fn = made.object();
  if (parameters) fn->set_signature(String(parameters));
  if (doc) fn->set_doc(String(doc));
  if (HashMap_Generic map = examples_map(e); !map.empty()) fn->set_annotation(String("@examples"), map);
  return made;
}

template <class T, class G>
Any property(char const* name, G getter, char const* doc, examples const& e) {
  property_builder<T> builder{String(name)};
  builder.getter(make_closure(getter, String(name)));
  if (doc) builder.doc(doc);
  if (e.cpp) builder.example_cpp(e.cpp);
  if (e.js) builder.example_js(e.js);
  if (e.py) builder.example_py(e.py);
  return class_builder_base::property_entry(builder);
}

Any declaring_context_property() {
  property_builder<Any> builder{String("declaringContext")};
  builder.getter(make_closure(&class_declaring_context, String("declaringContext")))
      .setter(make_closure(&class_set_declaring_context, String("declaringContext")))
      .doc("Context where the class is declared.")
      .example_cpp("Boolean::getClass().declaringContext();")
      .example_js("quon.Boolean.declaringContext")
      .example_py("quon.Logger.declaringContext");
  return class_builder_base::property_entry(builder);
}

std::vector<Any> own_methods() {
  return {
      method(
          &class_parameters_of, "parametersOf", "self, ancestor",
          "Returns parameters used to instantiate the ancestor.",
          {"List<String>::getClass().parametersOf( I_Iterable_Generic::getClass() );",
           "quon.ByteArray.parametersOf( quon.I_Iterable )", "quon.Signal.parametersOf( quon.I_Callable )"}),
      method(&class_origin_of_property, "originClassOfProperty", "self, name",
             "Searches for an in initial place of declaration of a property.",
             {"Class::getClass().originClassOfProperty( \"name\"_property );",
              "quon.Class.originClassOfProperty( 'name' )", "quon.Class.originClassOfProperty( 'name' )"}),
      method(&class_origin_of_method, "originClassOfMethod", "self, name",
             "Searches for an in initial place of declaration of a method.",
             {"Boolean::getClass().originClassOfMethod( \"copy\"_string );",
              "quon.Boolean.originClassOfMethod( 'copy' )", "quon.Class.originClassOfMethod( 'invoke' )"}),
      method(
          &class_origin_of_field, "originClassOfField", "self, name",
          "Searches for an in initial place of declaration of a field.",
          {"LogRecord::getClass().originClassOfField( \"_text\"_string );",
           "quon.LogRecord.originClassOfField( '_text' )", "quon.LogRecord.originClassOfField( '_text' )"}),
      method(&class_is_ancestor, "isAncestor", "self, other",
             "Returns TRUE if an other class is ancestor of the class.",
             {"Class::getClass().isAncestor( I_HasName::getClass() );",
              "quon.Class.isAncestor( quon.I_HasName )", "quon.Class.isAncestor( quon.I_HasName )"}),
      method(
          &class_defining_of_property, "definingClassOfProperty", "self, name",
          "Searches for a place of implementation of a property.",
          {"Class::getClass().definingClassOfProperty( \"name\"_string );",
           "quon.Class.definingClassOfProperty( 'name' )", "quon.Class.definingClassOfProperty( 'name' )"}),
      method(
          &class_defining_of_method, "definingClassOfMethod", "self, name",
          "Searches for a place of implementation of a method.",
          {"ByteArray::getClass().definingClassOfMethod( \"copy\"_string );",
           "quon.ByteArray.definingClassOfMethod( 'copy' )", "quon.Class.definingClassOfMethod( 'invoke' )"}),
      method(&class_defining_of_field, "definingClassOfField", "self, name",
             "Searches for a place of implementation of a field.",
             {"LogRecord::getClass().definingClassOfField( \"_text\"_string );",
              "quon.LogRecord.definingClassOfField( '_text' )",
              "quon.LogRecord.definingClassOfField( '_text' )"}),
      method(&class_defined_property, "definedProperty", "self, name",
             "Searches for a static property defined in the class.",
             {"Class::getClass().definedProperty( \"name\"_string );", "quon.Class.definedProperty( 'name' )",
              "quon.Class.definedProperty( 'name' )"}),
      method(&class_defined_method, "definedMethod", "self, name",
             "Searches for a method defined in the class.",
             {"I_Cloneable::getClass().definedMethod( \"definedMethod\"_string );",
              "quon.Class.definedMethod( 'definedMethod' )", "quon.Class.definedMethod( 'definedMethod' )"}),
      method(&class_defined_field, "definedField", "self, name", "Searches for a field defined in the class.",
             {"LogRecord::getClass().definedField( \"_text\"_string );",
              "quon.LogRecord.definedField( '_text' )", "quon.LogRecord.definedField( '_text' )"}),
      method(&class_defined_abstract_property, "definedAbstractProperty", "self, name",
             "Searches for an abstract property defined in the class.",
             {"I_HasName::getClass().definedAbstractProperty( \"name\"_string );",
              "quon.I_HasName.definedAbstractProperty( 'name' )",
              "quon.I_HasName.definedAbstractProperty( 'name' )"}),
      method(&class_defined_abstract_method, "definedAbstractMethod", "self, name",
             "Searches for an abstract method defined in the class.",
             {"I_Cloneable::getClass().definedAbstractMethod( \"copy\"_string );",
              "quon.I_Cloneable.definedAbstractMethod( 'copy' )",
              "quon.I_Cloneable.definedAbstractMethod( 'copy' )"}),
      method(&class_coerce, "coerce", "self, obj", "Coerces an object to the class type.",
             {"Integer::getClass().coerce( \"123\"_string );", "quon.Integer.coerce( '123' )",
              "quon.Integer.coerce( '123' )"}),
      method(&class_allocate_instance, "allocateInstance", nullptr,
             "Allocates instance without any initialization.",
             {"LogRecord::getClass().allocateInstance();", "quon.LogRecord.allocateInstance()",
              "quon.LogRecord.allocateInstance()"}),
  };
}

std::vector<Any> own_properties() {
  return {
      property<Any>("parentClasses", &class_parent_classes, "List with only direct parent classes.",
                    {"Boolean::getClass().parentClasses();", "quon.Boolean.parentClasses",
                     "return quon.Signal.parentClasses"}),
      property<Any>("parameters", &class_parameters,
                    "List with a parent generic's instantiation parameters (if any).",
                    {"List<Integer>::getClass().parameters();", "quon.List( quon.Integer ).parameters",
                     "return quon.List( quon.Integer ).parameters"}),
      property<Boolean>("isFinalized", &class_is_finalized, "TRUE if the class is finalized.",
                        {"Boolean::getClass().isFinalized();", "quon.Boolean.isFinalized",
                         "return quon.Class.isFinalized"}),
      property<Boolean>("isAbstract", &class_is_abstract, "TRUE if the class is abstract.",
                        {"I_HasName::getClass().isAbstract();", "quon.I_HasName.isAbstract",
                         "return quon.I_HasName.isAbstract"}),
      property<Any>(
          "genericDefinition", &class_generic_definition, "Generic type definition (template), if any.",
          {"List<Integer>::getClass().genericDefinition();", "quon.List( quon.Integer ).genericDefinition",
           "return quon.List( quon.Integer ).genericDefinition"}),
      property<Any>("definedProperties", &class_defined_properties,
                    "List with all properties defined in the class.",
                    {"Module::getClass().definedProperties();", "quon.Module.definedProperties",
                     "return quon.Module.definedProperties"}),
      property<Any>("definedMethods", &class_defined_methods,
                    "List with all non-abstract methods defined in the class.",
                    {"Boolean::getClass().definedMethods();", "quon.Boolean.definedMethods",
                     "return quon.Class.definedMethods"}),
      property<Any>("definedFields", &class_defined_fields, "List of all fields defined in the class.",
                    {"LogRecord::getClass().definedFields();", "quon.LogRecord.definedFields",
                     "return quon.LogRecord.definedFields"}),
      property<Any>("definedAbstractProperties", &class_defined_abstract_properties,
                    "List with all abstract properties defined in the class.",
                    {"I_HasName::getClass().definedAbstractProperties();",
                     "quon.I_HasName.definedAbstractProperties", "quon.I_HasName.definedAbstractProperties"}),
      property<Any>(
          "definedAbstractMethods", &class_defined_abstract_methods,
          "List with all abstract methods defined in the class.",
          {"I_Cloneable::getClass().definedAbstractMethods();", "quon.I_Cloneable.definedAbstractMethods",
           "return quon.I_Cloneable.definedAbstractMethods"}),
      property<Any>("childClasses", &class_child_classes, "List with direct child classes.",
                    {"String::getClass().childClasses();", "quon.String.childClasses",
                     "return quon.I_Immutable.childClasses"}),
      property<Any>(
          "ancestors", &class_ancestors, "List with all parent classes.",
          {"Boolean::getClass().ancestors();", "quon.Boolean.ancestors", "return quon.Signal.ancestors"}),
  };
}

std::vector<Any> callable_properties() {
  return {
      property<Signature>(
          "signature", &class_signature, nullptr,
          {"Boolean::getClass().signature;", "quon.Boolean.signature", "return quon.Logger.signature"}),
      property<Type>(
          "resultType", &class_result_type, "Type constructed from this class.",
          {"Boolean::getClass().resultType();", "quon.Boolean.resultType", "return quon.Logger.resultType"}),
      property<Integer>("requiredParameterCount", &class_required_parameter_count,
                        "Count of required parameters in the class' initializer.",
                        {"Boolean::getClass().requiredParameterCount();",
                         "quon.Boolean.requiredParameterCount", "return quon.Logger.requiredParameterCount"}),
      property<Integer>("parameterCount", &class_parameter_count, "Number of initializer parameters.",
                        {"Boolean::getClass().parameterCount();", "quon.Boolean.parameterCount",
                         "return quon.Logger.parameterCount"}),
      property<Boolean>("hasVariadicParameters", &class_has_variadic_parameters,
                        "Returns 'true' if the class' initializer has variadic parameters.",
                        {"Boolean::getClass().hasVariadicParameters();", "quon.Boolean.hasVariadicParameters",
                         "quon.Logger.hasVariadicParameters"}),
  };
}

// The properties the callable interface implements itself.
std::vector<Any> callable_overrides() {
  return {
      property<Boolean>("isIndependent", &class_is_independent, "Always true (classes are independent).",
                        {"Boolean::getClass().isIndependent();", "quon.Boolean.isIndependent",
                         "quon.Logger.isIndependent"}),
      declaring_context_property(),
      property<Any>(
          "annotations", &class_annotations, "Class annotations.",
          {"Boolean::getClass().annotations();", "quon.Boolean.annotations", "quon.Logger.annotations"}),
  };
}

// Class objects are made by definitions only, never by initialising one.
I_Callable_Generic abstract_init() {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("__init__"));
  made.object()->set_signature(String("self"));
  return made;
}

}  // namespace

namespace {

void bind_class_members() {
  Class_Generic cls = builtin_class_handle(builtin::CLASS);
  Class_Generic const& callable = I_Callable_Generic::getClass();

  I_Callable_Generic call_with =
      method(&class_call_with, "callWith", nullptr,
             "Creates the class' instance using named/anonymous arguments from a container.",
             {"const auto b = Logger::getClass().callWith( List<Any>({ \"test\"_string }) );",
              "quon.Logger.callWith({'name': 'test'})", "quon.Logger.callWith( ['test'] )"});
  I_Callable_Generic call = method(
      &class_call, "call", "( self: @Self, args...: Any ) -> @R", "Creates the class' instance.",
      {"const auto b = Logger::getClass()( \"test\" );", "quon.Logger( 'test' )", "quon.Logger( 'test' )"});

  Union<Class_Generic, Error> extended = extension(List_Generic(entry(
      {cls, entry({kind(DefClassEntries::abstract)}),
       // Each instantiation Class<X> takes I_Callable<X> as a parent.
       entry({kind(DefClassEntries::instantiates), callable}),
       entry({kind(DefClassEntries::example), Any("C++"), Any("const auto c = class_of( true );")}),
       entry({kind(DefClassEntries::example), Any("JavaScript"), Any("c = quon.Class")}),
       entry({kind(DefClassEntries::example), Any("Python"), Any("quon.Class")}),
       entry({kind(DefClassEntries::methods_abstract), abstract_init()}),
       // The interfaces were attached to the built-in class without their
       // abstract members: what it implements of those is its own here, what
       // it replaces of their implemented members is marked as overridden.
       entry({kind(DefClassEntries::methods_override), callable, call_with}),
       entry({kind(DefClassEntries::methods), call}),
       entry({kind(DefClassEntries::methods_override), callable,
              method(&class_annotation_value, "annotationValue", nullptr, nullptr),
              method(&class_has_annotation, "hasAnnotation", nullptr, nullptr),
              method(&class_remove_annotation, "removeAnnotation", nullptr, nullptr),
              method(&class_set_annotation, "setAnnotation", nullptr, nullptr)}),
       entry_of(DefClassEntries::methods, Any(), own_methods()),
       entry({kind(DefClassEntries::properties),
              property<String>("doc", &class_doc, "Class description.",
                               {"Boolean::getClass().doc();", "quon.Boolean.doc", "quon.Logger.doc"}),
              property<String>("name", &class_name, "Class name.",
                               {"Boolean::getClass().name();", "quon.Boolean.name", "quon.Logger.name"})}),
       entry_of(DefClassEntries::properties, Any(), callable_properties()),
       entry_of(DefClassEntries::properties_override, callable, callable_overrides()),
       entry_of(DefClassEntries::properties, Any(), own_properties())})));
  // The library's own description: a refusal is a fault of the library.
  if (extended.isError()) throw Error::cast(extended);
  // The documentation came with the class object itself (builtin_classes):
  // the extension keeps it, and nothing here writes what readers may see.
}

std::atomic<bool> g_bound{false};
thread_local bool t_binding = false;

}  // namespace

bool class_members_bound() noexcept {
  return g_bound.load(std::memory_order_acquire);
}

void ensure_class_members() {
  if (g_bound.load(std::memory_order_acquire) || t_binding) return;
  // The members need the interface classes; while this thread is still
  // attaching them, the class goes without its members a moment longer.
  ensure_builtin_interfaces();
  if (!builtin_interfaces_attached()) return;
  static std::mutex bind_lock;
  std::lock_guard<std::mutex> guard(bind_lock);
  if (g_bound.load(std::memory_order_relaxed)) return;
  struct binding_scope {
    binding_scope() noexcept { t_binding = true; }
    ~binding_scope() { t_binding = false; }
    binding_scope(binding_scope const&) = delete;
    binding_scope& operator=(binding_scope const&) = delete;
  } scope;
  bind_class_members();
  g_bound.store(true, std::memory_order_release);
}

}  // namespace quon::internal
