// The script face of the class Module: its members bound to the native
// operations of quon::Module. Scripts cannot construct a module (the
// constructor is abstract); they reach modules through the registry.
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

Property make_property_of(object_value_class* property_class, I_Callable_Generic getter,
                          I_Callable_Generic setter);

namespace {

[[noreturn]] void expected(char const* type_name, Any const& value) {
  std::string text = "Expected argument of type '";
  text += type_name;
  text += "' but got '{}' instead.\n";
  throw BadArgument(String(std::string_view(text)).arg(value));
}

Module self_of(std::span<Any const> args) {
  Union<Module, None> cast = Module::cast(args[0]);
  if (cast.empty()) expected("Module", args[0]);
  return Module(static_cast<Any const&>(cast));
}

String text_of(Any const& value) {
  if (!value.is_kind(ObjectType::STRING)) expected("String", value);
  return String(value);
}

I_Callable_Generic callable_of(Any const& value) {
  Union<I_Callable_Generic, None> cast = I_Callable_Generic::cast(value);
  if (cast.empty()) expected("I_Callable", value);
  return I_Callable_Generic(static_cast<Any const&>(cast));
}

// The tables' answers are dropped: adding reports nothing to scripts.
Any module_add_named_callable(std::span<Any const> args) {
  Module self = self_of(args);
  I_Callable_Generic fn = callable_of(args[1]);
  self.addCallable(fn);
  return Any();
}
Any module_add_callable(std::span<Any const> args) {
  Module self = self_of(args);
  String name = text_of(args[1]);
  self.addCallable(name, callable_of(args[2]));
  return Any();
}
Any module_add_class(std::span<Any const> args) {
  Module self = self_of(args);
  if (!args[1].is_kind(ObjectType::CLASS)) expected("Class", args[1]);
  self.addClass(Class_Generic(args[1]));
  return Any();
}
Any module_find_callable(std::span<Any const> args) {
  return self_of(args).findCallable(text_of(args[1]));
}
// The class table only: unlike the native look-up, no property is read.
Any module_find_class(std::span<Any const> args) {
  Module self = self_of(args);
  Any found = self.classes().get(text_of(args[1]));
  return found.is_kind(ObjectType::CLASS) ? found : Any();
}
Any module_insert_property_method(std::span<Any const> args) {
  Module self = self_of(args);
  String name = text_of(args[1]);
  Union<Property, None> property = Property::cast(args[2]);
  if (property.empty()) expected("Property", args[2]);
  module_insert_property(self, name, Property(static_cast<Any const&>(property)));
  return Any();
}
Any module_set_annotation(std::span<Any const> args) {
  self_of(args).setAnnotation(text_of(args[1]), args[2]);
  return Any();
}
Any module_remove_annotation(std::span<Any const> args) {
  self_of(args).removeAnnotation(text_of(args[1]));
  return Any();
}
Any module_has_annotation(std::span<Any const> args) {
  return Any(self_of(args).hasAnnotation(text_of(args[1])));
}
Any module_annotation_value(std::span<Any const> args) {
  return self_of(args).annotationValue(text_of(args[1]));
}
Any module_doc(std::span<Any const> args) {
  return self_of(args).doc();
}
Any module_set_doc(std::span<Any const> args) {
  self_of(args).setDoc(text_of(args[1]));
  return Any();
}
Any module_annotations(std::span<Any const> args) {
  return self_of(args).annotations();
}
Any module_name(std::span<Any const> args) {
  return self_of(args).name();
}
Any module_callables(std::span<Any const> args) {
  return self_of(args).callables();
}
Any module_classes(std::span<Any const> args) {
  return self_of(args).classes();
}
Any module_importance(std::span<Any const> args) {
  return Any(self_of(args).importance());
}
Any module_set_importance(std::span<Any const> args) {
  if (!args[1].is_kind(ObjectType::INTEGER)) expected("Importance", args[1]);
  self_of(args).setImportance(static_cast<int>(Integer(args[1]).value()));
  return Any();
}

I_Callable_Generic method(char const* name, native_body body, char const* parameters, char const* doc) {
  I_Callable_Generic fn = make_native_function(name, body, parameters);
  if (doc) fn.object()->set_doc(String(doc));
  return fn;
}

void add_method(object_value_class* cls, char const* name, native_body body, char const* parameters,
                char const* doc = nullptr) {
  cls->add_class_method_unsafe(meta_method_untyped(name), cls, method(name, body, parameters, doc));
}

void add_property(object_value_class* cls, char const* name, native_body getter, native_body setter,
                  char const* doc) {
  I_Callable_Generic get = make_native_function(name, getter, "self");
  I_Callable_Generic set = setter ? make_native_function(name, setter, "self, value") : I_Callable_Generic();
  Property made = make_property_of(builtin_class(builtin::PROPERTY), std::move(get), std::move(set));
  made.setDoc(String(doc));
  cls->add_class_property_unsafe(meta_property_untyped(name), cls, made);
}

Any examples() {
  auto* map = object_value_hash_map::create(Any(), Any(), immutable_map{});
  if (!map) throw std::bad_alloc();
  Any made(instance_ptr{map});
  map->set(String("C++"), String("quon::Module quon_module(quon::get_module(quon::String(\"quon\")));\n"
                                 "quon::Any print = quon_module.findCallable(quon::String(\"print\"));"));
  String script("quon.findCallable(\"print\")(\"Hello from a module!\")");
  map->set(String("JavaScript"), script);
  map->set(String("Python"), script);
  return made;
}

}  // namespace

void bind_module_members(object_value_class* cls) {
  cls->set_annotation(String("@examples"), examples());

  auto* init = new object_value_callable_abstract(nullptr);
  I_Callable_Generic abstract_init(Any(instance_ptr{init}));
  init->rename(String("__init__"));
  init->set_signature(String("self, name"));
  cls->add_abstract_method_unsafe(meta_method_untyped("__init__"), abstract_init);

  add_method(cls, "setAnnotation", module_set_annotation, "self, name, value");
  add_method(cls, "removeAnnotation", module_remove_annotation, "self, name");
  add_method(cls, "hasAnnotation", module_has_annotation, "self, name");
  add_method(cls, "annotationValue", module_annotation_value, "self, name");
  add_method(cls, "__insertProperty__", module_insert_property_method, "self, name, property");
  I_Callable_Generic add_callable = make_overload_set(String("addCallable"));
  as_overload_set(add_callable)
      ->add_function(
          method("addCallable", module_add_named_callable, "self, func", "Adds a function to the module."));
  as_overload_set(add_callable)
      ->add_function(method("addCallable", module_add_callable, "self, name, func",
                            "Adds a callable objectn to the module."));
  cls->add_class_method_unsafe(meta_method_untyped("addCallable"), cls, add_callable);
  add_method(cls, "addClass", module_add_class, "self, class", "Adds a class to the module.");
  add_method(cls, "findCallable", module_find_callable, "self, name",
             "Search for a child callable object by it's name.");
  add_method(cls, "findClass", module_find_class, "self, name", "Search for a child class by it's name.");

  add_property(cls, "doc", module_doc, module_set_doc, "Module's description.");
  add_property(cls, "annotations", module_annotations, nullptr, "Module annotations.");
  add_property(cls, "name", module_name, nullptr, "Name of the module.");
  add_property(cls, "callables", module_callables, nullptr, "Map with all child callable objects.");
  add_property(cls, "classes", module_classes, nullptr, "Map with all child classes.");
  add_property(cls, "importance", module_importance, module_set_importance, "Importance of the module.");
  cls->cache_methods(meta_method_untyped(""));
  cls->cache_properties(meta_property_untyped(""));
}

}  // namespace quon::internal
