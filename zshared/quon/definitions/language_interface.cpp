#include "zshared/quon/definitions/language_interface.h"

#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/enum_builder.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/definitions/symbol_interface.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

Any language_property(Any const& self, meta_property_untyped const& key) {
  return unwrap(property_value_impl(self, key));
}

bool language_flag(Any const& self, meta_property_untyped const& key) {
  Any got = language_property(self, key);
  return got.is_kind(ObjectType::BOOLEAN) && Boolean(got).value();
}

Type const& error_type() {
  static Type const type{builtin_class_handle(builtin::ERROR)};
  return type;
}

Type const& string_or_none() {
  static Type const type = Type::unionOf(List_Generic::create({String::getType(), None::getType()}));
  return type;
}

Type const& symbol_or_none() {
  static Type const type = Type::unionOf(List_Generic::create({I_Symbol::getType(), None::getType()}));
  return type;
}

// The language's member of that name, called with the arguments only;
// bad_option_access for a member it lacks or whose result is not `wanted`.
Any call_language(Any const& self, meta_method_untyped const& key, Type const* wanted,
                  std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> found = method_of(self, key);
  Type const& expected = wanted ? *wanted : Untyped::getType();
  if (found.empty() || found.is_kind(ObjectType::NONE) ||
      (wanted && !member_result_fits(I_Callable_Generic(static_cast<Any const&>(found)), *wanted)))
    throw bad_option_access(Type(instantiate_callable(expected)));
  small_vector<Any, 6> items;
  for (Any const& a : args) items.push_back(a);
  return I_Callable_Generic(static_cast<Any const&>(found)).callWithSpan(items);
}

// ---- the defaults

int64_t language_compare(I_Language self, Any other) {
  if (class_of(self).same_object(class_of(other))) return 0;
  auto a = reinterpret_cast<intptr_t>(unwrap(self).get());
  auto b = reinterpret_cast<intptr_t>(unwrap(other).get());
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool language_is_same(I_Language self, Any other) {
  return class_of(self).same_object(class_of(other));
}

Any language_builtin_type_name(Type) {
  return None::value();
}

Any language_completions(String, Any, Any) {
  return List_Generic::create({}, I_Symbol::getType());
}

String language_native_signature(Signature signature) {
  return signature.toString(Signature::NONE);
}

String language_native_type_name(Type type) {
  return qualname(type);
}

Any language_resolve(String) {
  return None::value();
}

Any language_symbol_at(String, Any, int64_t) {
  return None::value();
}

Any language_validate(String, Any) {
  return List_Generic::create({}, error_type());
}

I_Callable_Generic language_default(I_Callable_Generic fn, char const* signature, char const* doc,
                                    std::vector<Any> defaults = {}) {
  return describe_method(std::move(fn), signature, doc, {}, true, std::move(defaults));
}

I_Callable_Generic language_abstract(char const* name, char const* signature, char const* doc) {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String(name));
  made.object()->set_signature(String(signature));
  made.object()->set_doc(String(doc));
  made.setIndependent(true);
  return made;
}

template <class T>
Any abstract_language_property(char const* name, char const* doc) {
  property_builder<T> builder{String(name)};
  builder.doc(doc);
  return class_builder_base::property_entry(builder);
}

bool language_instance(Any const& v) {
  if (!v.is_kind(ObjectType::INSTANCE)) return false;
  Class_Generic cls = static_cast<object_value_instance*>(v.get())->effective_class_value();
  Class_Generic const& iface = I_Language::getClass();
  return !cls.empty() && (cls.same_object(iface) || cls.object()->is_ancestor(iface.object()));
}

Class_Generic build_language_interface() {
  property_builder<Boolean> can_validate{String("canValidate")};
  can_validate.value(Any(false))
      .doc(String("TRUE if the language frontend can validate code without executing it."));
  return define_builtin_class(
      {Any("I_Language"), class_entry(DefClassEntries::abstract),
       class_entry(DefClassEntries::extends,
                   {I_HasName::getClass(), I_Immutable::getClass(), I_RuntimeOnly::getClass()}),
       class_entry(DefClassEntries::doc, {Any("Interface for programming languages.")}),
       class_entry(
           DefClassEntries::methods_abstract,
           {language_abstract("evaluate", "( code: String, scope: EvaluationScope? = none ) -> Untyped",
                              "Evaluates code."),
            language_abstract("evaluateExpression",
                              "( expr: String, scope: EvaluationScope? = none ) -> Untyped",
                              "Evaluates expression."),
            language_abstract("toCode", "( value: Any ) -> String", "Generates code to create a value.")}),
       class_entry(
           DefClassEntries::methods,
           {make_closure(&language_compare, String("__compare__")),
            make_closure(&language_is_same, String("__isSame__")),
            language_default(make_closure(&language_builtin_type_name, String("builtInTypeName")), "type",
                             "Returns native name of a builtin type if the language has it."),
            language_default(make_closure(&language_completions, String("completions")),
                             "( text: String, scope: EvaluationScope, position: Integer? = none ) -> "
                             "I_Sequence<I_Symbol>",
                             "Returns autocompletion variants.", {None::value()}),
            language_default(make_closure(&language_native_signature, String("nativeSignature")),
                             "( signature: Signature ) -> String",
                             "Returns native signature representation."),
            language_default(make_closure(&language_native_type_name, String("nativeTypeName")), "type",
                             "Returns native name of a type."),
            language_default(make_closure(&language_resolve, String("resolve")), "path",
                             "Resolves a qualified name path to a value."),
            language_default(make_closure(&language_symbol_at, String("symbolAt")),
                             "( text: String, scope: EvaluationScope, position: Integer ) -> I_Symbol?",
                             "Returns symbol at specified position."),
            language_default(make_closure(&language_validate, String("validate")),
                             "( code: String, scope: EvaluationScope? = none ) -> List<Error>",
                             "Returns validation diagnostics without executing code.", {None::value()})}),
       class_entry(DefClassEntries::properties, {class_builder_base::property_entry(can_validate)}),
       class_entry(DefClassEntries::properties_abstract,
                   {abstract_language_property<Boolean>("canEvaluate",
                                                        "TRUE if the language frontend can evaluate a code."),
                    abstract_language_property<I_Language::Family>("family", "Family name of the language."),
                    abstract_language_property<I_Language>("instance", "Instance of a language."),
                    abstract_language_property<I_Set_Generic>("keywords",
                                                              "Set of reserved keywords in the language.")})},
      false);
}

// The interface classes of languages, symbols and enumerations are built
// when the object system starts, before any thread can ask for them.
void build_language_classes() {
  for (Class_Generic const* cls :
       {&I_Enum::getClass(), &I_Flags::getClass(), &I_OpenEnum::getClass(), &I_StringEnum::getClass(),
        &I_OpenStringEnum::getClass(), &I_Symbol::getClass(), &I_Language::getClass(),
        &I_Language::Family::getClass()})
    static_cast<void>(cls);
  static_cast<void>(I_Language::Family::CXX());
  static_cast<void>(I_Language::Family::JAVASCRIPT());
  static_cast<void>(I_Language::Family::PYTHON());
  static_cast<void>(I_Language::Family::SQL());
}

[[maybe_unused]] bool const g_language_classes_registered = [] {
  add_init_handler(InitLevel::Classes, build_language_classes);
  return true;
}();

}  // namespace

// ---- the family

I_Language::Family::Family(String const& text) : I_OpenStringEnum(fromString(text)) {}

Class_Generic const& I_Language::Family::getClass() {
  static Class_Generic const cls = [] {
    open_string_enum_builder builder(
        String("Family"), {language_name_cpp(), String("JavaScript"), String("Python"), String("SQL")});
    builder.doc("Language family.");
    return Class_Generic(builder.unwrap());
  }();
  return cls;
}

Type const& I_Language::Family::getType() {
  static Type const type{getClass()};
  return type;
}

I_Language::Family I_Language::Family::fromString(String const& text) {
  return Family(static_cast<Any const&>(I_OpenStringEnum::fromString(text, getClass())));
}

Union<I_Language::Family, None> I_Language::Family::tryFromString(String const& text) {
  Union<I_StringEnum, None> found = I_StringEnum::tryFromString(text, getClass());
  return found.empty() ? Union<Family, None>() : Union<Family, None>(Any(found));
}

Union<I_Language::Family, None> I_Language::Family::cast(Any const& value) {
  Any v = unwrap(value);
  if (I_OpenStringEnum::cast(v).empty()) return Union<Family, None>();
  Class_Generic cls = class_of(v);
  if (cls.empty() || !(cls.same_object(getClass()) || cls.object()->is_ancestor(getClass().object())))
    return Union<Family, None>();
  return Union<Family, None>(v);
}

I_Language::Family const& I_Language::Family::CXX() {
  static Family const family = fromString(language_name_cpp());
  return family;
}
I_Language::Family const& I_Language::Family::JAVASCRIPT() {
  static Family const family = fromString(String("JavaScript"));
  return family;
}
I_Language::Family const& I_Language::Family::PYTHON() {
  static Family const family = fromString(String("Python"));
  return family;
}
I_Language::Family const& I_Language::Family::SQL() {
  static Family const family = fromString(String("SQL"));
  return family;
}

// ---- keys

meta_method_untyped const& I_Language::evaluate_key() {
  static meta_method_untyped const key("evaluate");
  return key;
}
meta_method_untyped const& I_Language::evaluateExpression_key() {
  static meta_method_untyped const key("evaluateExpression");
  return key;
}
meta_method_untyped const& I_Language::validate_key() {
  static meta_method_untyped const key("validate");
  return key;
}
meta_method_untyped const& I_Language::toCode_key() {
  static meta_method_untyped const key("toCode");
  return key;
}
meta_method_untyped const& I_Language::nativeTypeName_key() {
  static meta_method_untyped const key("nativeTypeName");
  return key;
}
meta_method_untyped const& I_Language::nativeSignature_key() {
  static meta_method_untyped const key("nativeSignature");
  return key;
}
meta_method_untyped const& I_Language::builtInTypeName_key() {
  static meta_method_untyped const key("builtInTypeName");
  return key;
}
meta_method_untyped const& I_Language::resolve_key() {
  static meta_method_untyped const key("resolve");
  return key;
}
meta_method_untyped const& I_Language::symbolAt_key() {
  static meta_method_untyped const key("symbolAt");
  return key;
}
meta_method_untyped const& I_Language::completions_key() {
  static meta_method_untyped const key("completions");
  return key;
}
meta_property_untyped const& I_Language::canEvaluate_key() {
  static meta_property_untyped const key("canEvaluate");
  return key;
}
meta_property_untyped const& I_Language::canValidate_key() {
  static meta_property_untyped const key("canValidate");
  return key;
}
meta_property_untyped const& I_Language::family_key() {
  static meta_property_untyped const key("family");
  return key;
}
meta_property_untyped const& I_Language::instance_key() {
  static meta_property_untyped const key("instance");
  return key;
}
meta_property_untyped const& I_Language::keywords_key() {
  static meta_property_untyped const key("keywords");
  return key;
}

// ---- the interface

Class_Generic const& I_Language::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Language");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_language_interface();
  }();
  return cls;
}

Type const& I_Language::getType() {
  static Type const type{getClass()};
  return type;
}

Union<I_Language, None> I_Language::cast(Any const& value) {
  return cast_along_prototypes<I_Language>(value, language_instance);
}

bool I_Language::canEvaluate() const {
  return language_flag(*this, canEvaluate_key());
}

bool I_Language::canValidate() const {
  return language_flag(*this, canValidate_key());
}

I_Language::Family I_Language::family() const {
  Union<Family, None> found = Family::cast(language_property(*this, family_key()));
  return found.empty() ? Family::fromString(String()) : Family(static_cast<Any const&>(found));
}

I_Set_Generic I_Language::keywords() const {
  Any got = language_property(*this, keywords_key());
  Union<I_Set_Generic, None> set =
      is_error_result(got) ? Union<I_Set_Generic, None>() : I_Set_Generic::cast(got);
  if (!set.empty()) {
    I_Set_Generic found(static_cast<Any const&>(set));
    if (found.elementsType().conformsTo(String::getType())) return found;
  }
  return I_Set_Generic::createInstance(String::getType());
}

I_Language::result<I_Language> I_Language::instance(Class_Generic const& cls) {
  if (cls.empty()) return result<I_Language>(Error::unknown());
  meta_property_untyped const& key = instance_key();
  Any getter;
  if (Union<Property, None> own = cls.object()->dynamic_property(key); !own.empty())
    getter = Property(Any(own)).getter();
  else if (Property const* declared = cls.object()->find_property(key))
    getter = declared->getter();
  if (getter.empty() || getter.is_kind(ObjectType::NONE)) return result<I_Language>(Error::unknown());
  Any made = unwrap(I_Callable_Generic(getter)());
  Union<I_Language, None> language = cast(made);
  if (language.empty()) return result<I_Language>(Error::unknown());
  return result<I_Language>(Any(language));
}

I_Language::result<Untyped> I_Language::evaluate(String const& code, Any const& scope) const {
  return result<Untyped>(
      call_language(*this, evaluate_key(), nullptr, {code, scope.empty() ? Any(None::value()) : scope}));
}

I_Language::result<Untyped> I_Language::evaluateExpression(String const& expr, Any const& scope) const {
  return result<Untyped>(call_language(*this, evaluateExpression_key(), nullptr,
                                       {expr, scope.empty() ? Any(None::value()) : scope}));
}

List_Generic I_Language::validate(String const& code, Any const& scope) const {
  static Type const wanted{List_Generic::getClass()};
  Any got = unwrap(
      call_language(*this, validate_key(), &wanted, {code, scope.empty() ? Any(None::value()) : scope}));
  if (got.is_kind(ObjectType::LIST)) {
    List_Generic list(got);
    if (list.object()->elements_type().conformsTo(error_type())) return list;
  }
  return List_Generic::create({}, error_type());
}

I_Language::result<String> I_Language::toCode(Any const& value) const {
  return result<String>(
      typed_call_result(call_language(*this, toCode_key(), &String::getType(), {value}), String::getType()));
}

String I_Language::nativeTypeName(Type const& type) const {
  Any got = unwrap(call_language(*this, nativeTypeName_key(), &String::getType(), {type}));
  return got.is_kind(ObjectType::STRING) ? String(got) : String();
}

String I_Language::nativeSignature(Signature const& signature) const {
  Any got = unwrap(call_language(*this, nativeSignature_key(), &String::getType(), {signature}));
  return got.is_kind(ObjectType::STRING) ? String(got) : String();
}

Union<String, None> I_Language::builtInTypeName(Type const& type) const {
  Any got = unwrap(call_language(*this, builtInTypeName_key(), &string_or_none(), {type}));
  return got.is_kind(ObjectType::STRING) ? Union<String, None>(got) : Union<String, None>();
}

Untyped I_Language::resolve(String const& path) const {
  Any got = unwrap(call_language(*this, resolve_key(), nullptr, {path}));
  return is_error_result(got) ? Untyped() : Untyped(got);
}

Any I_Language::symbolAt(String const& text, Any const& scope, uint32_t position) const {
  Any got = unwrap(call_language(*this, symbolAt_key(), &symbol_or_none(),
                                 {text, scope, Any(static_cast<long long>(position))}));
  return is_error_result(got) ? Any(None::value()) : got;
}

I_Sequence_Generic I_Language::completions(String const& text, Any const& scope, Any const& position) const {
  static Type const wanted = I_Sequence_Generic::getType();
  Any got = unwrap(call_language(*this, completions_key(), &wanted,
                                 {text, scope, position.empty() ? Any(None::value()) : position}));
  Union<I_Sequence_Generic, None> sequence =
      is_error_result(got) ? Union<I_Sequence_Generic, None>() : I_Sequence_Generic::cast(got);
  if (!sequence.empty()) return I_Sequence_Generic(static_cast<Any const&>(sequence));
  return I_Sequence_Generic(Any(List_Generic::create({}, I_Symbol::getType())));
}

}  // namespace quon
