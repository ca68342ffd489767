// The native callable handle and its script class "CppCallable<R>": the
// class of every callable object that is no overload set, through which
// scripts read and change a callable's descriptive data.
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/callable_types.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {
constexpr int k_max_cast_steps = 256;

bool test_callable_kind(predicate_data const& data, Any const& value) {
  Any plain = unwrap(value);
  if (!plain.is_kind(ObjectType::CALLABLE)) return false;
  auto const* fn = static_cast<object_value_callable const*>(plain.get());
  if (data.mark == callable_kind_multimethod && !fn->is_multimethod()) return false;
  if (data.mark == callable_kind_constant && !fn->is_value()) return false;
  return data.first.empty() || fn->result_type().conformsTo(Type(data.first));
}
}  // namespace

Any cast_callable_kind(Any value, uint64_t kind) {
  for (int step = 0; step < k_max_cast_steps && !value.empty(); ++step) {
    object_value* p = value.get();
    switch (p->type()) {
      case ObjectType::CALLABLE: {
        auto const* fn = static_cast<object_value_callable const*>(p);
        bool accepted = kind == callable_kind_any ||
                        (kind == callable_kind_multimethod && fn->is_multimethod()) ||
                        (kind == callable_kind_constant && fn->is_value());
        if (accepted) return value;
        break;
      }
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        value = unwrap(std::move(value));
        continue;
      case ObjectType::NONE:
        return Any();
      default:
        break;
    }
    if (!p->has_prototype()) return Any();
    value = p->prototype();
  }
  return Any();
}

Any adopt_argument(Argument argument) {
  if (!argument.object) return Any();
  // An owned reference is adopted as it is; a borrowed one gets its own.
  if (!argument.owned) argument.object->add_strong();
  return Any(instance_ptr{argument.object});
}

Type callable_kind_type(uint64_t kind, Any result_type, Class_Generic const& cls, bool conformed_by_class) {
  predicate_data data;
  data.mark = kind;
  data.first = std::move(result_type);
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  Type made = make_type(make_predicate(test_callable_kind, std::move(data)), std::move(parts), 0);
  if (conformed_by_class) set_type_slot(made, TYPE_CONFORMED_BY, Type::conformancePredicate(cls));
  return made;
}

Class_Generic instantiated(Class_Generic const& generic, Type const& argument) {
  Any made = unwrap(generic(argument));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}

Any kind_type_factory(std::span<Any const> args, uint64_t kind, Type const& (*general)()) {
  Class_Generic cls(args[0]);
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.empty()) return general();
  return callable_kind_type(kind, arguments[0], cls, true);
}

namespace {
thread_local int t_building_callable_classes = 0;
}  // namespace

callable_class_build_scope::callable_class_build_scope() noexcept {
  ++t_building_callable_classes;
}
callable_class_build_scope::~callable_class_build_scope() {
  --t_building_callable_classes;
}

Class_Generic callable_class_of(Any const& callable) {
  if (t_building_callable_classes > 0 || !callable.is_kind(ObjectType::CALLABLE)) return Class_Generic();
  auto const* fn = static_cast<object_value_callable const*>(callable.get());
  callable_class_build_scope asking;  // the result type may be asked of callables again
  Class_Generic const& generic = fn->is_multimethod() ? Class_Generic(Multimethod_Generic::getClass())
                                                      : Class_Generic(CppCallable_Generic::getClass());
  return instantiated(generic, fn->result_type());
}

}  // namespace internal

namespace {

// ---- script members

Any cpp_clone(CppCallable_Generic self) {
  object_value_callable* copy = self.object()->clone();
  if (!copy) return self;
  CppCallable_Generic made(Any(instance_ptr{copy}));
  copy->set_signature_stored_unsafe(self.object()->signature_stored());
  return made;
}
Any cpp_call(CppCallable_Generic self, Any args) {
  Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(args);
  if (sequence.empty()) return result_error_cast_source("I_Sequence", args);
  return self.callWith(I_Sequence_Generic(static_cast<Any const&>(sequence)));
}
Any cpp_annotation_value(CppCallable_Generic self, String name) {
  return self.annotationValue(name);
}
bool cpp_has_annotation(CppCallable_Generic self, String name) {
  return self.hasAnnotation(name);
}
void cpp_remove_annotation(CppCallable_Generic self, String name) {
  self.removeAnnotation(name);
}
void cpp_set_annotation(CppCallable_Generic self, String name, Any value) {
  self.setAnnotation(std::move(name), std::move(value));
}
String cpp_code(CppCallable_Generic self) {
  return self.code();
}
void cpp_set_code(CppCallable_Generic self, String code) {
  self.setCode(std::move(code));
}
// Native functions are C++; the language objects come with the script
// languages, until then none stands for it.
Any cpp_language() {
  return None::value();
}
String cpp_language_name() {
  return language_name_cpp();
}
String cpp_doc(CppCallable_Generic self) {
  return self.doc();
}
void cpp_set_doc(CppCallable_Generic self, String doc) {
  self.setDoc(std::move(doc));
}
String cpp_name(CppCallable_Generic self) {
  return self.name();
}
void cpp_rename(CppCallable_Generic self, String name) {
  self.rename(std::move(name));
}
Any cpp_annotations(CppCallable_Generic self) {
  return self.annotations();
}
Any cpp_declaring_context(CppCallable_Generic self) {
  return self.declaringContext();
}
void cpp_set_declaring_context(CppCallable_Generic self, Any context) {
  self.setDeclaringContext(context);
}
bool cpp_has_variadic(CppCallable_Generic self) {
  return self.hasVariadicParameters();
}
bool cpp_is_independent(CppCallable_Generic self) {
  return self.isIndependent();
}
void cpp_set_independent(CppCallable_Generic self, bool independent) {
  self.setIndependent(independent);
}
int cpp_parameter_count(CppCallable_Generic self) {
  return self.parameterCount();
}
int cpp_required_parameter_count(CppCallable_Generic self) {
  return self.requiredParameterCount();
}
Type cpp_result_type(CppCallable_Generic self) {
  return self.resultType();
}
Signature cpp_signature(CppCallable_Generic self) {
  return self.signature();
}
void cpp_set_signature(CppCallable_Generic self, Any signature) {
  Any given = unwrap(signature);
  if (given.is_kind(ObjectType::STRING)) return self.setSignature(String(given));
  Union<Signature, None> read = Signature::cast(given);
  if (read.empty()) throw_bad_argument(Signature::getType(), signature);
  self.setSignature(Signature(static_cast<Any const&>(read)));
}
Any cpp_parameter_defaults(CppCallable_Generic self) {
  return self.parameterDefaults();
}
void cpp_set_parameter_defaults(CppCallable_Generic self, Any iterable) {
  self.setParameterDefaults(iterable);
}

Any cpp_type_factory(std::span<Any const> args) {
  return kind_type_factory(args, callable_kind_any, &CppCallable_Generic::getType);
}

I_Callable_Generic abstract_init() {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("__init__"));
  made.object()->set_signature(String("self"));
  return made;
}

Class_Generic build_cpp_callable_class() {
  Class_Generic const& callable = I_Callable_Generic::getClass();
  return define_builtin_class(
      {
          Any("CppCallable<R>"),
          class_entry(DefClassEntries::abstract),
          class_entry(DefClassEntries::default_parameters, {Any::getType()}),
          class_entry(DefClassEntries::extends,
                      {I_Cloneable::getClass(), I_HasCode::getClass(), I_HasDoc::getClass(),
                       I_HasName::getClass(), I_Immutable::getClass(), callable, I_RuntimeOnly::getClass()}),
          class_entry(DefClassEntries::instantiates, {callable}),
          class_entry(DefClassEntries::type_factory,
                      {make_native_function("CppCallable type factory", cpp_type_factory, "cls")}),
          class_entry(DefClassEntries::module, {Any("quon")}),
          class_entry(DefClassEntries::doc,
                      {Any("Invokable wrapper around of C/ObjC/C++ function or functor/lambda/etc.")}),
          class_entry(DefClassEntries::example,
                      {Any("C++"), Any("const CppCallable f( []{ return 123; } );\nf()")}),
          class_entry(DefClassEntries::methods_abstract, {abstract_init()}),
          class_entry(DefClassEntries::methods_override,
                      {I_Cloneable::getClass(), script_method("clone", &cpp_clone),
                       script_method("deepClone", &cpp_clone)}),
          class_entry(DefClassEntries::methods_override,
                      {callable, script_method("call", &cpp_call),
                       script_method("annotationValue", &cpp_annotation_value),
                       script_method("hasAnnotation", &cpp_has_annotation),
                       script_method("removeAnnotation", &cpp_remove_annotation),
                       script_method("setAnnotation", &cpp_set_annotation)}),
          class_entry(
              DefClassEntries::properties_override,
              {I_HasCode::getClass(), script_property<String>("code", &cpp_code, &cpp_set_code, nullptr),
               script_property<Any>("language", &cpp_language, nullptr),
               script_property<String>("languageName", &cpp_language_name, nullptr)}),
          class_entry(DefClassEntries::properties_override,
                      {I_HasDoc::getClass(), script_property<String>("doc", &cpp_doc, &cpp_set_doc,
                                                                     "Description of the function.")}),
          class_entry(DefClassEntries::properties_override,
                      {I_HasName::getClass(),
                       script_property<String>("name", &cpp_name, &cpp_rename, "Name of the function.")}),
          class_entry(
              DefClassEntries::properties_override,
              {callable, script_property<Any>("annotations", &cpp_annotations, "Function annotations."),
               script_property<Any>("declaringContext", &cpp_declaring_context, &cpp_set_declaring_context,
                                    "Declaring context, if any."),
               script_property<Boolean>("hasVariadicParameters", &cpp_has_variadic,
                                        "TRUE if the function has variadic parameters."),
               script_property<Boolean>("isIndependent", &cpp_is_independent, &cpp_set_independent,
                                        "TRUE if the function doesn't require 'self' argument."),
               script_property<Integer>("parameterCount", &cpp_parameter_count, "Count of parameters."),
               script_property<Integer>("requiredParameterCount", &cpp_required_parameter_count,
                                        "Count of required parameters."),
               script_property<Type>("resultType", &cpp_result_type, "Result type of a function."),
               script_property<Signature>("signature", &cpp_signature, &cpp_set_signature,
                                          "Signature of a function.")}),
          class_entry(
              DefClassEntries::properties,
              {script_property<Any>("parameterDefaults", &cpp_parameter_defaults, &cpp_set_parameter_defaults,
                                    "Default values for the function arguments.")}),
      },
      true);
}

}  // namespace

String CppCallable_Generic::code() const {
  Any text = object()->code();
  return text.is_kind(ObjectType::STRING) ? String(text) : String();
}
CppCallable_Generic const& CppCallable_Generic::setCode(String code) const {
  object()->set_code(std::move(code));
  return *this;
}
String CppCallable_Generic::doc() const {
  Any text = object()->doc();
  return text.is_kind(ObjectType::STRING) ? String(text) : String();
}
CppCallable_Generic const& CppCallable_Generic::setDoc(String doc) const {
  object()->set_doc(std::move(doc));
  return *this;
}
void CppCallable_Generic::rename(String name) const {
  object()->rename(std::move(name));
}
HashMap<String, Any> CppCallable_Generic::annotations() const {
  return object()->annotations();
}
Union<Any, None> CppCallable_Generic::annotationValue(String const& name) const {
  return object()->annotation_value(name);
}
bool CppCallable_Generic::hasAnnotation(String const& name) const {
  return object()->has_annotation(name);
}
void CppCallable_Generic::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  object()->set_annotation(std::move(name), std::move(value));
}
void CppCallable_Generic::removeAnnotation(String const& name) const {
  object()->remove_annotation(name);
}
void CppCallable_Generic::setSignature(Signature const& signature) const {
  object()->set_signature(signature);
}
void CppCallable_Generic::setSignature(String const& text) const {
  object()->set_signature(text);
}
List<Any> CppCallable_Generic::parameterDefaults() const {
  small_vector<Any, 6> items;
  for (Any const& d : object()->defaults()) items.push_back(d);
  return List<Any>(List_Generic::create(std::move(items), Any::getType()));
}
void CppCallable_Generic::setParameterDefaults(std::initializer_list<Any> values) const {
  object()->set_defaults(std::vector<Any>(values));
}
void CppCallable_Generic::setParameterDefaults(Any const& iterable) const {
  std::optional<std::vector<Any>> items = iterable_items(unwrap(iterable));
  object()->set_defaults(items ? std::move(*items) : std::vector<Any>());
}

CppCallable_Generic CppCallable_Generic::fromValue(Any value) {
  return CppCallable_Generic(Any(make_constant_callable(std::move(value))));
}

Union<CppCallable_Generic, None> CppCallable_Generic::cast(Argument argument) {
  return cast(adopt_argument(argument));
}
Union<CppCallable_Generic, None> CppCallable_Generic::cast(Any const& value) {
  return Union<CppCallable_Generic, None>(cast_callable_kind(value, callable_kind_any));
}

Generic<CppCallable_Generic> const& CppCallable_Generic::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "CppCallable");
  static Generic<CppCallable_Generic> const cls = [] {
    class_init_guard guard(building);
    callable_class_build_scope scope;
    return Generic<CppCallable_Generic>(build_cpp_callable_class());
  }();
  return cls;
}

Type const& CppCallable_Generic::getType() {
  static Type const type = callable_kind_type(callable_kind_any, Any(), getClass(), false);
  return type;
}
Type CppCallable_Generic::getTypeAny() {
  return callable_kind_type(callable_kind_any, Any(), instantiated(getClass(), Any::getType()), false);
}
Type CppCallable_Generic::getTypeInstance(Type const& result_type, Class_Generic const& cls) {
  return callable_kind_type(callable_kind_any, result_type, cls, true);
}

}  // namespace quon
