// The generic interface of callables, "I_Callable<R>": what scripts call on
// any callable (calls from a container, bindings, annotations) and what a
// script class implements to make its instances callable. Its validator
// marks every class it validates with the callable bit, so instances of the
// classes below it are callable values; its type factory makes I_Callable<X>
// as a type accept every callable whose result type conforms to X.
#include <span>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/field_builder.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

// ---- the types of the containers that calls and bindings take. The
// sequence and map interfaces are not classes of their own yet: their types
// test the values as the handles' casts do.

bool test_sequence(predicate_data const&, Any const& value) {
  return !I_Sequence_Generic::cast(value).empty();
}
bool test_string_map(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::HASH_MAP);
}

Type const& sequence_type() {
  static Type const type = make_type(make_predicate(test_sequence, predicate_data{}), small_vector<Any, 6>(),
                                     0, Any(String("I_Sequence<Any>")));
  return type;
}
Type const& string_map_type() {
  static Type const type = make_type(make_predicate(test_string_map, predicate_data{}),
                                     small_vector<Any, 6>(), 0, Any(String("I_Map<String, Any>")));
  return type;
}

// An argument given for an interface parameter: the value or its prototype
// when it has the interface; an Error ends the call with it; anything else
// is refused naming the type.
template <class Accepts>
Any interface_argument(Any const& value, Type const& type, Accepts accepts) {
  for (Any candidate : {value, value.empty() ? Any() : value.get()->prototype()}) {
    if (candidate.empty()) continue;
    if (Any found = accepts(candidate); !found.empty()) return found;
  }
  if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
  throw_bad_argument(type, value);
}

I_Sequence_Generic sequence_argument(Any const& value) {
  return I_Sequence_Generic(interface_argument(value, sequence_type(), [](Any const& v) {
    Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(v);
    return cast.empty() ? Any() : Any(static_cast<Any const&>(cast));
  }));
}
HashMap_Generic map_argument(Any const& value) {
  return HashMap_Generic(interface_argument(value, string_map_type(), [](Any const& v) {
    Any plain = unwrap(v);
    return plain.is_kind(ObjectType::HASH_MAP) ? plain : Any();
  }));
}

// ---- members

Any callable_call_with(I_Callable_Generic self, Any arguments) {
  return self.callWith(sequence_argument(arguments));
}
Any callable_call_with_named(I_Callable_Generic self, Any arguments) {
  return self.callWithNamed(map_argument(arguments));
}
Any callable_bind_arguments_from(I_Callable_Generic self, Any arguments) {
  return self.bindArgumentsFrom(sequence_argument(arguments));
}
Any callable_bind_named_arguments_from(I_Callable_Generic self, Any arguments) {
  return self.bindNamedArgumentsFrom(map_argument(arguments));
}
// Even one value and none at all make a new binding here, also of a
// constant callable.
Any callable_bind_arguments(I_Callable_Generic self, Ellipsis_Generic values) {
  small_vector<Any, 6> bound;
  for (unsigned i = 0; i < values.length(); ++i) bound.push_back(values.at(i));
  bool single = bound.size() == 1;
  return bind_positional(self, std::move(bound), single);
}
Any callable_bind_result_type(I_Callable_Generic self, Type type) {
  return bind_result_type(self, std::move(type));
}

// The annotations of a script instance live in its "_annotations" field.
meta_field_untyped const& annotations_field() {
  static meta_field_untyped const key("_annotations");
  return key;
}
HashMap_Generic instance_annotations(Any const& self) {
  Any map = unwrap(Any(self.fieldValue(annotations_field())));
  return map.is_kind(ObjectType::HASH_MAP) ? HashMap_Generic(map) : HashMap_Generic();
}

object_value_callable* callable_object(Any const& self) {
  return self.is_kind(ObjectType::CALLABLE) ? static_cast<object_value_callable*>(self.get()) : nullptr;
}
object_value_class* class_object(Any const& self) {
  return self.is_kind(ObjectType::CLASS) ? static_cast<object_value_class*>(self.get()) : nullptr;
}

Any callable_annotation_value(I_Callable_Generic self, String name) {
  if (object_value_callable* fn = callable_object(self)) return fn->annotation_value(name);
  if (class_object(self)) return Class_Generic(static_cast<Any const&>(self)).annotationValue(name);
  HashMap_Generic map = instance_annotations(self);
  Any found = map.empty() ? Any() : map.get(name);
  return found.empty() ? Any(None::value()) : found;
}
bool callable_has_annotation(I_Callable_Generic self, String name) {
  if (object_value_callable* fn = callable_object(self)) return fn->has_annotation(name);
  if (class_object(self)) return Class_Generic(static_cast<Any const&>(self)).hasAnnotation(name);
  HashMap_Generic map = instance_annotations(self);
  return !map.empty() && map.object()->contains(name);
}
void callable_remove_annotation(I_Callable_Generic self, String name) {
  if (object_value_callable* fn = callable_object(self)) return fn->remove_annotation(name);
  if (class_object(self)) return Class_Generic(static_cast<Any const&>(self)).removeAnnotation(name);
  HashMap_Generic map = instance_annotations(self);
  if (!map.empty()) map.object()->remove(name);
}
void callable_set_annotation(I_Callable_Generic self, String name, Any value) {
  if (name.length() == 0) return;
  if (object_value_callable* fn = callable_object(self)) return fn->set_annotation(name, std::move(value));
  if (class_object(self))
    return Class_Generic(static_cast<Any const&>(self)).setAnnotation(std::move(name), std::move(value));
  if (HashMap_Generic map = instance_annotations(self); !map.empty()) {
    map.set(name, std::move(value));
    return;
  }
  HashMap_Generic made(
      Any(instance_ptr{object_value_hash_map::create(Any(String::getType()), Any(), immutable_map())}));
  made.set(name, std::move(value));
  // A field that refuses the map leaves the instance without annotations.
  static_cast<void>(self.setFieldValue(annotations_field(), made));
}
// An instance's own map, copied: asking the instance's annotations
// property here would come back to this getter.
Any callable_annotations(I_Callable_Generic self) {
  if (object_value_callable* fn = callable_object(self)) return fn->annotations();
  if (class_object(self)) return Class_Generic(static_cast<Any const&>(self)).annotations();
  HashMap_Generic map = instance_annotations(self);
  if (!map.empty()) return map.object()->copy();
  return Any(instance_ptr{object_value_hash_map::create(Any(String::getType()), Any(), immutable_map())});
}
int callable_importance(I_Callable_Generic self) {
  return self.importance();
}
void callable_set_importance(I_Callable_Generic self, int importance) {
  self.setImportance(importance);
}

// ---- the field types

bool accepts_annotations(predicate_data const&, Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::NONE) || plain.is_kind(ObjectType::HASH_MAP);
}
bool accepts_context(predicate_data const&, Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::NONE) || !Class_Generic::cast(plain).empty() ||
         !Module::cast(plain).empty();
}
bool accepts_importance(predicate_data const&, Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::NONE) || plain.is_kind(ObjectType::INTEGER);
}
bool accepts_boolean(predicate_data const&, Any const& value) {
  return !Boolean::cast(value).empty();
}

// The type lists the classes whose values it accepts, so that what it
// conforms to is told by them.
Type predicate_type(predicate_test test, std::initializer_list<builtin> classes) {
  small_vector<Any, 6> parts;
  for (builtin which : classes) parts.push_back(builtin_class_handle(which));
  return make_type(make_predicate(test, predicate_data{}), std::move(parts), 0);
}

// A field of the interface: its type and initial value.
class interface_field : public field_builder_base {
 public:
  interface_field(char const* name, predicate_test accepts, std::initializer_list<builtin> classes,
                  Any initial = Any())
      : field_builder_base(String(name)) {
    assign_type(predicate_type(accepts, classes));
    if (!initial.empty()) assign_initial_value(std::move(initial));
  }
};

// A property kept in a field of the interface.
template <class T>
class field_property : public property_builder<T> {
 public:
  field_property(char const* name, char const* field, char const* doc) : property_builder<T>(String(name)) {
    this->assign_get_set_field(meta_field_untyped(field), &T::getType);
    this->doc(doc);
  }
};

Any property_entry_of(property_builder_base const& builder) {
  return class_builder_base::property_entry(builder);
}

template <class T>
Any abstract_property(char const* name, char const* doc) {
  property_builder<T> builder{String(name)};
  builder.doc(doc);
  return property_entry_of(builder);
}

I_Callable_Generic abstract_call() {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("call"));
  made.object()->set_signature(String("( self: @Self, args: I_Sequence<Any> ) -> @R"));
  made.object()->set_doc(String("Evaluates result using specified arguments."));
  made.object()->set_importance(40);
  return made;
}

I_Callable_Generic bind_instance_method() {
  I_Callable_Generic made = make_method_closure(&I_Callable_Generic::bindInstance, String("bindInstance"));
  return describe_method(made, "( self: @Self, instance: Any ) -> I_Callable<@R>",
                         "Returns a callable with dependent functions bound to the instance. Independent "
                         "functions are left intact.");
}

// ---- type factory and validator

bool test_callable(predicate_data const&, Any const& value) {
  return !I_Callable_Generic::cast(value).empty();
}

// A callable whose result type conforms to the held type.
bool test_callable_result(predicate_data const& data, Any const& value) {
  Union<I_Callable_Generic, None> cast = I_Callable_Generic::cast(value);
  if (cast.empty()) return false;
  return I_Callable_Generic(static_cast<Any const&>(cast)).resultType().conformsTo(Type(data.first));
}

Type callable_type_naming(Class_Generic const& part) {
  small_vector<Any, 6> parts;
  parts.push_back(part);
  return make_type(make_predicate(test_callable, predicate_data{}), std::move(parts), 0);
}

Any callable_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return I_Callable_Generic::getType();
  return I_Callable_Generic::getTypeInstance(Type(arguments[0]), cls);
}

Any callable_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty())
    Class_Generic(static_cast<Any const&>(cast)).object()->set_cast_mask_flag(cast_bits::CALLABLE);
  return None::value();
}

Any entry_list(std::initializer_list<Any> items) {
  small_vector<Any, 6> values;
  for (Any const& v : items) values.push_back(v);
  return List_Generic::create(std::move(values));
}

Generic<I_Callable_Generic> build_callable_interface() {
  Class_Generic const& annotated = I_HasAnnotations::getClass();
  Union<Class_Generic, Error> defined = defgeneric(List_Generic(entry_list({
      Any("I_Callable<R>"),
      class_entry(DefClassEntries::abstract),
      class_entry(DefClassEntries::extends, {annotated}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("I_Callable validator", callable_validator, "cls")}),
      class_entry(DefClassEntries::doc, {Any("Interface for invokable objects.")}),
      class_entry(DefClassEntries::type_factory,
                  {make_native_function("I_Callable type factory", callable_type_factory, "cls")}),
      class_entry(DefClassEntries::methods,
                  {script_method("callWith", &callable_call_with, "( self, args ) -> @R",
                                 "Calls the object with anonymous arguments from a container."),
                   script_method("callWithNamed", &callable_call_with_named, "( self, args ) -> @R",
                                 "Calls the object with named arguments from a container.")}),
      class_entry(DefClassEntries::methods_final,
                  {script_method("bindArguments", &callable_bind_arguments,
                                 "( self: @Self, args...: Any ) -> I_Callable<@R>",
                                 "Binds arguments to the function. Returns new function."),
                   script_method("bindArgumentsFrom", &callable_bind_arguments_from,
                                 "( self: @Self, args: I_Sequence<Any> ) -> I_Callable<@R>",
                                 "Binds arguments from a sequence to the function. Returns new function."),
                   bind_instance_method(),
                   script_method("bindNamedArgumentsFrom", &callable_bind_named_arguments_from,
                                 "( self: @Self, args: I_Map<String, Any> ) -> I_Callable<@R>",
                                 "Binds named arguments from a map to the function. Returns new function."),
                   script_method("bindResultType", &callable_bind_result_type,
                                 "( self: @Self, type: Type ) -> I_Callable",
                                 "Binds arguments to the function. Returns new function.")}),
      class_entry(DefClassEntries::methods_override,
                  {annotated, script_method("annotationValue", &callable_annotation_value),
                   script_method("hasAnnotation", &callable_has_annotation),
                   script_method("removeAnnotation", &callable_remove_annotation),
                   script_method("setAnnotation", &callable_set_annotation)}),
      class_entry(DefClassEntries::methods_abstract, {abstract_call()}),
      class_entry(
          DefClassEntries::properties,
          {property_entry_of(
               field_property<Any>("declaringContext", "_declaring_context", "Declaring context, if any.")),
           script_property<Integer>("importance", &callable_importance, &callable_set_importance,
                                    "Importance of a function."),
           property_entry_of(field_property<Boolean>(
               "isIndependent", "_independent", "TRUE if the function doesn't require 'self' argument."))}),
      class_entry(
          DefClassEntries::properties_override,
          {annotated, script_property<Any>("annotations", &callable_annotations, "Function annotations.")}),
      class_entry(DefClassEntries::properties_abstract,
                  {abstract_property<Boolean>("hasVariadicParameters",
                                              "TRUE if the function has variadic parameters."),
                   abstract_property<Integer>("parameterCount", "Count of parameters."),
                   abstract_property<Integer>("requiredParameterCount", "Count of required parameters."),
                   abstract_property<Type>("resultType", "Result type of a function."),
                   abstract_property<Signature>("signature", "Signature of a function.")}),
      class_entry(DefClassEntries::fields,
                  {class_builder_base::field_entry(interface_field("_annotations", accepts_annotations,
                                                                   {builtin::NONE, builtin::HASH_MAP})),
                   class_builder_base::field_entry(interface_field("_declaring_context", accepts_context,
                                                                   {builtin::NONE, builtin::CLASS}))}),
      class_entry(DefClassEntries::fields_persistent,
                  {class_builder_base::field_entry(
                       interface_field("_importance", accepts_importance, {builtin::NONE, builtin::INTEGER})),
                   class_builder_base::field_entry(
                       interface_field("_independent", accepts_boolean, {builtin::BOOLEAN}, Any(true)))}),
  })));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Callable_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::CALLABLE);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_Callable_Generic> const& I_Callable_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Callable");
  static Generic<I_Callable_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_callable_interface();
  }();
  return cls;
}

Class_Generic const& I_Callable_Generic::classAny() {
  static Class_Generic const cls = instantiate_callable(Any::getType());
  return cls;
}

Type const& I_Callable_Generic::getType() {
  static Type const type = callable_type_naming(getClass());
  return type;
}
Type const& I_Callable_Generic::getTypeAny() {
  static Type const type = callable_type_naming(classAny());
  return type;
}
Type const& I_Callable_Generic::getTypeNone() {
  static Type const type = callable_type_naming(I_Callable<None>::getClass());
  return type;
}
Type const& I_Callable_Generic::getTypeUntyped() {
  static Type const type = callable_type_naming(I_Callable<Untyped>::getClass());
  return type;
}

Type I_Callable_Generic::getTypeInstance(Type const& result_type, Class_Generic const& cls) {
  predicate_data data;
  data.first = result_type;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  Type made = make_type(make_predicate(test_callable_result, std::move(data)), std::move(parts), 0);
  set_type_slot(made, TYPE_CONFORMED_BY, Type::conformancePredicate(cls));
  return made;
}

Union<I_Callable_Generic, None> I_Callable_Generic::cast(Argument argument) {
  Any value;
  if (argument.object) {
    if (!argument.owned) argument.object->add_strong();
    value = Any(instance_ptr{argument.object});
  }
  return cast(value);
}

}  // namespace quon
