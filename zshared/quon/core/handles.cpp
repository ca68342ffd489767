#include "zshared/quon/core/handles.h"

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/callables/object_value_field_accessors.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/iterable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

bool Boolean::value() const noexcept {
  return get() == g_value_boolean_true;
}

int64_t Integer::value() const noexcept {
  return empty() ? 0 : static_cast<object_value_integer*>(get())->value();
}

double Float::value() const noexcept {
  return static_cast<object_value_float*>(get())->value();
}

object_value_class* Class_Generic::object() const noexcept {
  return static_cast<object_value_class*>(get());
}
String Class_Generic::name() const {
  return empty() ? String() : object()->name();
}

// ---- callables -------------------------------------------------------------------

object_value_callable* I_Callable_Generic::object() const noexcept {
  return is_kind(ObjectType::CALLABLE) ? static_cast<object_value_callable*>(get()) : nullptr;
}

// A class is called through its initializer: the counts are the
// initializer's, less the instance that the call itself supplies.
namespace {
I_Callable_Generic const* class_initializer(Any const& cls) {
  I_Callable_Generic const* init =
      static_cast<object_value_class*>(cls.get())->methods_raw()[raw_method::INIT];
  return init && !init->empty() ? init : nullptr;
}
int counted_by_caller(I_Callable_Generic const& init, int count) {
  return count > 0 && !init.isIndependent() ? count - 1 : count;
}
object_value_class* class_object(Any const& value) {
  return static_cast<object_value_class*>(value.get());
}

// The member of a script object that implements the callable interface by
// properties; empty when the read fails.
Any callable_property(Any const& self, char const* name) {
  if (self.empty()) return Any();
  Any value = unwrap(Any(self.propertyValue(meta_property_untyped(name))));
  return is_error_result(value) ? Any() : value;
}
bool property_is_true(Any const& self, char const* name) {
  return callable_property(self, name).get() == g_value_boolean_true;
}
int property_integer(Any const& self, char const* name, int fallback) {
  Any value = callable_property(self, name);
  return value.is_kind(ObjectType::INTEGER) ? static_cast<int>(Integer(value).value()) : fallback;
}
}  // namespace

String I_Callable_Generic::name() const {
  if (is_kind(ObjectType::CLASS)) return class_object(*this)->name();
  if (object()) return object()->name();
  Any named = callable_property(*this, "name");
  return named.is_kind(ObjectType::STRING) ? String(named) : String();
}
int I_Callable_Generic::parameterCount() const {
  if (is_kind(ObjectType::CLASS)) {
    if (int generics = class_object(*this)->parameter_count(); generics != 0) return generics;
    I_Callable_Generic const* init = class_initializer(*this);
    return init ? counted_by_caller(*init, init->parameterCount()) : 0;
  }
  if (object()) return object()->parameter_count();
  return property_integer(*this, "parameterCount", 0);
}
int I_Callable_Generic::requiredParameterCount() const {
  if (is_kind(ObjectType::CLASS)) {
    I_Callable_Generic const* init = class_initializer(*this);
    return init ? counted_by_caller(*init, init->requiredParameterCount()) : 0;
  }
  if (object()) return static_cast<int>(object()->required_parameter_count());
  return property_integer(*this, "requiredParameterCount", 0);
}
bool I_Callable_Generic::hasVariadicParameters() const {
  if (is_kind(ObjectType::CLASS)) {
    I_Callable_Generic const* init = class_initializer(*this);
    return init && init->hasVariadicParameters();
  }
  if (object()) return object()->has_variadic_parameters();
  return property_is_true(*this, "hasVariadicParameters");
}
// Classes are called without an instance.
bool I_Callable_Generic::isIndependent() const {
  if (is_kind(ObjectType::CLASS)) return true;
  if (object()) return object()->is_independent();
  return property_is_true(*this, "isIndependent");
}
Type I_Callable_Generic::resultType() const {
  if (is_kind(ObjectType::CLASS)) {
    auto const& arguments = class_object(*this)->parameter_values();
    if (!arguments.empty() && class_object(*this)->parent_generic()) return arguments[0];
    return Type(Class_Generic(static_cast<Any const&>(*this)));
  }
  if (object()) return object()->result_type();
  Any type = callable_property(*this, "resultType");
  return is_type_object(type) ? Type(type) : Undefined::getType();
}
Signature I_Callable_Generic::signature() const {
  if (is_kind(ObjectType::CLASS)) {
    Type made(Class_Generic(static_cast<Any const&>(*this)));
    I_Callable_Generic const* init = class_initializer(*this);
    if (!init) return Signature(made, small_vector<Any, 6>());
    Signature own = init->signature();
    small_vector<Any, 6> parameters = own.empty() ? small_vector<Any, 6>() : own.parameter_items();
    small_vector<Any, 6> defaults = own.empty() ? small_vector<Any, 6>() : own.default_items();
    // The call itself supplies the instance.
    if (!init->isIndependent() && !parameters.empty()) parameters.erase(parameters.begin());
    while (defaults.size() > parameters.size()) defaults.erase(defaults.begin());
    return Signature(made, parameters, defaults);
  }
  if (object()) return object()->signature();
  Union<Signature, None> read = Signature::cast(callable_property(*this, "signature"));
  if (!read.empty()) return Signature(static_cast<Any const&>(read));
  return Signature(resultType(), small_vector<Any, 6>());
}
Any I_Callable_Generic::declaringContext() const {
  if (is_kind(ObjectType::CLASS)) return class_object(*this)->declaring_context();
  if (object()) return object()->declaring_context();
  Any context = callable_property(*this, "declaringContext");
  return context.empty() ? Any(None::value()) : context;
}
void I_Callable_Generic::setDeclaringContext(Any const& context) const {
  if (is_kind(ObjectType::CLASS)) return class_object(*this)->set_declaring_context(context);
  if (object_value_callable* fn = object()) {
    if (fn->is_value()) {
      // The value a constant gives takes the context when it has none.
      Any const& value = static_cast<object_value_callable_constant*>(fn)->value();
      if (value.is_kind(ObjectType::CALLABLE) || value.is_kind(ObjectType::CLASS)) {
        Any own = I_Callable_Generic(value).declaringContext();
        if (own.empty() || own.is_kind(ObjectType::NONE))
          I_Callable_Generic(value).setDeclaringContext(context);
      } else if (is_type_object(value)) {
        Type type(value);
        Any own = type.declaringContext();
        if ((own.empty() || own.is_kind(ObjectType::NONE)) && type.toClass().empty())
          type.setDeclaringContext(context);
      }
    }
    return fn->set_declaring_context(context);
  }
  if (!empty()) setPropertyValue(meta_property_untyped("declaringContext"), context);
}
int I_Callable_Generic::importance() const {
  if (is_kind(ObjectType::CLASS)) return class_object(*this)->importance();
  if (object()) return object()->importance();
  if (empty()) return 30;
  Any field = unwrap(Any(fieldValue(meta_field_untyped("_importance"))));
  return field.is_kind(ObjectType::INTEGER) ? static_cast<int>(Integer(field).value()) : 30;
}
void I_Callable_Generic::setImportance(int importance) const {
  if (is_kind(ObjectType::CLASS)) return class_object(*this)->set_importance(importance);
  if (object_value_callable* fn = object()) return fn->set_importance(importance);
  if (is_kind(ObjectType::INSTANCE)) {
    setFieldValue(meta_field_untyped("_importance"), Any(importance));
    return;
  }
  if (!empty()) setPropertyValue(meta_property_untyped("importance"), Any(importance));
}
void I_Callable_Generic::setIndependent(bool independent) const {
  if (object_value_callable* fn = object()) return fn->set_independent(independent);
  if (!empty()) setPropertyValue(meta_property_untyped("isIndependent"), Any(independent));
}
Error I_Callable_Generic::errorTooManyArguments() const {
  return Error(String("{}Too many arguments.").arg(callable_error_prefix(*this)));
}
bool I_Callable_Generic::is_callable(Any const& value) noexcept {
  return is_callable_part(value);
}
// Computed values are evaluated, weak references resolved and other objects
// tried through their prototypes; the None object is no callable.
Union<I_Callable_Generic, None> I_Callable_Generic::cast(Any const& value) {
  Any current = unwrap(value);
  // Bounded like every prototype walk; set_prototype refuses cycles.
  for (int step = 0; step < 256 && !current.empty() && !current.is_kind(ObjectType::NONE); ++step) {
    if (is_callable_part(current)) return Union<I_Callable_Generic, None>(current);
    Any prototype = current.get()->prototype();
    if (prototype.same_object(current)) break;
    current = unwrap(std::move(prototype));
  }
  return Union<I_Callable_Generic, None>();
}

// ---- bindings

namespace {
bool is_value_like(I_Callable_Generic const& callable) {
  return callable.object() && callable.object()->is_value();
}
}  // namespace

I_Callable_Generic I_Callable_Generic::bindInstance(Any const& instance) const {
  if (internal::object_value_multimethod* set = internal::as_overload_set(*this))
    return set->has_dependent_functions() ? set->bind_instance(instance) : *this;
  if (empty()) return I_Callable_Generic();
  if (isIndependent() || is_value_like(*this)) return *this;
  small_vector<Any, 6> values;
  values.push_back(instance);
  return bind_positional(*this, std::move(values), true);
}

I_Callable_Generic I_Callable_Generic::bindArgumentsFrom(List_Generic const& arguments) const {
  std::vector<Any> items;
  if (!arguments.empty() && arguments.is_kind(ObjectType::LIST)) items = arguments.copyAndLoadItems();
  if (items.empty()) return *this;
  small_vector<Any, 6> values;
  for (Any& item : items) values.push_back(std::move(item));
  bool single = values.size() == 1;
  return bind_positional(*this, std::move(values), single);
}

I_Callable_Generic I_Callable_Generic::bindArgumentsFrom(I_Sequence_Generic const& arguments) const {
  std::optional<std::vector<Any>> collected = iterable_items(arguments);
  if (!collected || collected->empty()) return *this;
  small_vector<Any, 6> values;
  for (Any& item : *collected) values.push_back(std::move(item));
  bool single = values.size() == 1;
  return bind_positional(*this, std::move(values), single);
}

I_Callable_Generic I_Callable_Generic::bindSingleArgumentImpl(Any value) const {
  if (is_value_like(*this)) return *this;
  small_vector<Any, 6> values;
  values.push_back(std::move(value));
  return bind_positional(*this, std::move(values), true);
}

I_Callable_Generic I_Callable_Generic::bindMultipleArgumentsImpl(std::initializer_list<Any> values) const {
  if (is_value_like(*this)) return *this;
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return bind_positional(*this, std::move(items), false);
}

namespace {
// The entries of the map whose keys are strings, in the map's order; a name
// given twice keeps its first value.
named_values named_entries(HashMap_Generic const& arguments) {
  named_values named;
  if (!arguments.empty() && arguments.is_kind(ObjectType::HASH_MAP))
    for (Any const& key : arguments.object()->keys()) {
      if (!key.is_kind(ObjectType::STRING)) continue;
      String name(key);
      bool seen = false;
      for (auto const& entry : named) seen = seen || entry.first == name;
      if (!seen) named.emplace_back(std::move(name), arguments.get(key));
    }
  return named;
}
}  // namespace

I_Callable_Generic I_Callable_Generic::bindNamedArgumentsFrom(HashMap_Generic const& arguments) const {
  return bind_named(*this, named_entries(arguments));
}

I_Callable_Generic I_Callable_Generic::bindResultType(Type const& type) const {
  return bind_result_type(*this, type);
}

// ---- calls

Any I_Callable_Generic::callWith(List_Generic const& arguments) const {
  std::vector<Any> items;
  if (!arguments.empty() && arguments.is_kind(ObjectType::LIST)) items = arguments.copyAndLoadItems();
  if (items.size() > 12) return errorTooManyArguments();
  return call_n(items.data(), static_cast<unsigned>(items.size()));
}

Any I_Callable_Generic::callWith(I_Sequence_Generic const& arguments) const {
  std::optional<std::vector<Any>> collected = iterable_items(arguments);
  std::vector<Any> items;
  if (collected) {
    items = std::move(*collected);
  } else if (!arguments.empty()) {
    // Strings, byte arrays and sequence instances give their items by index.
    unsigned n = arguments.length();
    if (n > 12) return errorTooManyArguments();
    items.reserve(n);
    for (unsigned i = 0; i < n; ++i) items.push_back(arguments.atOr(static_cast<int>(i), Any()));
  }
  if (items.size() > 12) return errorTooManyArguments();
  return call_n(items.data(), static_cast<unsigned>(items.size()));
}

Any I_Callable_Generic::callWithSpan(small_vector<Any, 6> const& arguments) const {
  if (arguments.size() > 12) return errorTooManyArguments();
  return call_n(arguments.data(), static_cast<unsigned>(arguments.size()));
}

Any I_Callable_Generic::callWithNamed(HashMap_Generic const& arguments) const {
  try {
    std::vector<Any> items;
    if (Any refused = fill_named_arguments(*this, items, named_entries(arguments), true); !refused.empty())
      return refused;
    if (items.size() > 12) return errorTooManyArguments();
    return call_n(items.data(), static_cast<unsigned>(items.size()));
  } catch (...) {
    // A failure while the arguments are gathered is the call's result.
    return Error::fromCurrentException();
  }
}

namespace internal {
String callable_error_prefix(I_Callable_Generic const& callable) {
  std::string text = "[";
  Any context = callable.declaringContext();
  if (Union<Module, None> module = Module::cast(context); !module.empty())
    text += Module(static_cast<Any const&>(module)).name().u8(), text += '.';
  else if (context.is_kind(ObjectType::CLASS))
    text += static_cast<object_value_class*>(context.get())->name().u8(), text += '.';
  String own = callable.name();
  text += own.length() != 0 ? std::string(own.u8()) : std::string("<anonymous function>");
  text += "] ";
  return String(std::string_view(text));
}

Any typed_call_result(Any result, Type const& wanted) {
  if (is_error_result(result)) return result;
  if (is_lazy_result(result)) {
    Type declared = static_cast<object_value_computed*>(result.get())->source_result_type();
    if (declared.conformsTo(wanted)) return result;
  } else if (wanted.matches(result)) {
    return result;
  }
  std::string name(wanted.name().u8());
  return result_error_cast_source(name.c_str(), result);
}

bool callable_result_conforms(I_Callable_Generic const& callable, Type const& wanted) {
  if (wanted.same_object(None::getType()) || wanted.isAny() || wanted.isUntyped()) return true;
  return callable.resultType().conformsTo(wanted);
}
}  // namespace internal

// ---- properties -------------------------------------------------------------------

namespace internal {
Property make_property_of(object_value_class* property_class, I_Callable_Generic getter,
                          I_Callable_Generic setter) {
  object_value_instance* obj = object_value_instance::create(property_class);
  if (!obj) throw std::bad_alloc();
  Property made(Any(instance_ptr{obj}));
  obj->set_raw_field_unsafe(0, std::move(getter));
  obj->set_raw_field_unsafe(1, std::move(setter));
  return made;
}
}  // namespace internal

Property Property::create(I_Callable_Generic getter, I_Callable_Generic setter) {
  return make_property_of(builtin_class(builtin::PROPERTY), std::move(getter), std::move(setter));
}

I_Callable_Generic Property::getter() const {
  if (!is_kind(ObjectType::INSTANCE)) return I_Callable_Generic();
  return I_Callable_Generic(static_cast<object_value_instance*>(get())->raw_field_unsafe(0));
}

I_Callable_Generic Property::setter() const {
  if (!is_kind(ObjectType::INSTANCE)) return I_Callable_Generic();
  return I_Callable_Generic(static_cast<object_value_instance*>(get())->raw_field_unsafe(1));
}

Any Property::getValue(Any const& owner) const {
  I_Callable_Generic g = getter();
  object_value_callable* fn = g.object();
  if (!fn) return Any();
  if (fn->is_value()) return static_cast<object_value_callable_constant*>(fn)->value();
  return fn->is_independent() || fn->parameter_count() == 0 ? g() : g(owner);
}

// ---- collections ------------------------------------------------------------------

namespace internal {
Class_Generic instantiate_list(Type const& element_type) {
  Any made = unwrap(List_Generic::getClass()(element_type));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}
}  // namespace internal

object_value_tuple* Tuple_Generic::object() const noexcept {
  return static_cast<object_value_tuple*>(get());
}
unsigned Tuple_Generic::length() const {
  return object()->length();
}
Any Tuple_Generic::at(int index) const {
  return object()->at(index);
}
unsigned Ellipsis_Generic::length() const {
  return is_kind(ObjectType::TUPLE) ? static_cast<object_value_tuple*>(get())->length() : 0;
}
Any Ellipsis_Generic::at(unsigned index) const {
  return is_kind(ObjectType::TUPLE)
             ? static_cast<object_value_tuple*>(get())->at_or(static_cast<int>(index), Any())
             : Any();
}
Generic<Ellipsis_Generic> const& Ellipsis_Generic::getClass() {
  static Generic<Ellipsis_Generic> const cls(builtin_class_handle(builtin::ELLIPSIS));
  return cls;
}

namespace {

bool is_pack_object(Any const& value) {
  return value.is_kind(ObjectType::TUPLE) && dynamic_cast<object_value_ellipsis*>(value.get()) != nullptr;
}

// Every item of the pack matches the item type held in `first`.
bool test_pack_items(predicate_data const& data, Any const& value) {
  Union<Ellipsis_Generic, None> pack = Ellipsis_Generic::cast(value);
  if (pack.empty()) return false;
  Ellipsis_Generic items(pack);
  Type item_type(data.first);
  for (unsigned i = 0, n = items.length(); i < n; ++i)
    if (!item_type.matches(items.at(i))) return false;
  return true;
}

}  // namespace

Union<Ellipsis_Generic, None> Ellipsis_Generic::cast(Any const& value) {
  Any current = unwrap(value);
  // Bounded like every prototype walk; set_prototype refuses cycles.
  for (int step = 0; step < 256 && current.is_kind(ObjectType::TUPLE); ++step) {
    if (is_pack_object(current)) return Union<Ellipsis_Generic, None>(current);
    Any prototype = current.get()->prototype();
    if (prototype.same_object(current)) break;
    current = unwrap(std::move(prototype));
  }
  return Union<Ellipsis_Generic, None>();
}

Type const& Ellipsis_Generic::getType() {
  static Type const t = [] {
    small_vector<Any, 6> parts;
    parts.push_back(getClass());
    return make_type(
        make_predicate([](predicate_data const&, Any const& v) { return is_pack_object(unwrap(v)); },
                       predicate_data{}),
        std::move(parts), 0);
  }();
  return t;
}

Type Ellipsis_Generic::getTypeInstance(Type const& item_type, Class_Generic const& cls) {
  predicate_data data;
  data.first = item_type;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  Type made = make_type(make_predicate(&test_pack_items, std::move(data)), std::move(parts), 0);
  set_type_slot(made, TYPE_CONFORMED_BY, Type::conformancePredicate(cls));
  return made;
}

namespace internal {

namespace {

using pack_body = Any (*)(Ellipsis_Generic const& pack);

Type const& any_pack_type() {
  return Ellipsis<Any>::getType();
}

// A member that takes all its arguments as one pack of Any.
class object_value_pack_function final : public object_value_callable {
 public:
  object_value_pack_function(pack_body body, Type (*result)()) noexcept : m_body(body), m_result(result) {}
  ~object_value_pack_function() override = default;

  std::vector<Type> generate_signature(std::vector<String>* names) const override {
    if (names) *names = {String("items")};
    return {result_type(), any_pack_type()};
  }
  bool has_variadic_parameters() const override { return true; }
  int parameter_count() const override { return 1; }
  Type result_type() const override { return m_result(); }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_pack_function(m_body, m_result));
  }
  bool is_same(object_value_callable const& other) const override {
    auto const* same = dynamic_cast<object_value_pack_function const*>(&other);
    return same && same->m_body == m_body;
  }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    object_value_ellipsis* pack =
        object_value_ellipsis::create(Type(Any::getType()), static_cast<unsigned>(args.size()));
    if (!pack) return Error(BadAlloc());
    Any handle(instance_ptr{pack});
    for (std::size_t i = 0; i < args.size(); ++i) assign_ellipsis_item(static_cast<int>(i), handle, args[i]);
    return m_body(Ellipsis_Generic(handle));
  }

 private:
  pack_body m_body;
  Type (*m_result)();
};

Type pack_type() {
  return any_pack_type();
}
Type none_type() {
  return None::getType();
}

Any make_pack(Ellipsis_Generic const& pack) {
  return pack;
}
Any init_pack(Ellipsis_Generic const&) {
  return Any();
}

// A pack is its own copy, shallow or deep.
Any same_pack(std::span<Any const> args) {
  Union<Ellipsis_Generic, None> pack = Ellipsis_Generic::cast(args[0]);
  if (pack.empty()) return BadArgument(String("Expected a variadic pack but found: {}.").arg(args[0]));
  return Any(pack);
}

Any ellipsis_type_factory(std::span<Any const> args) {
  Union<Class_Generic, None> given = Class_Generic::cast(args[0]);
  if (given.empty()) return Ellipsis_Generic::getType();
  Class_Generic cls(given);
  object_value_class* k = cls.object();
  if (!k->parent_generic() || k->parameter_values().size() == 0) return Ellipsis_Generic::getType();
  return Ellipsis_Generic::getTypeInstance(k->parameter_values()[0], cls);
}

// Made while the built-in classes are, so without the String type.
HashMap_Generic examples_of(char const* cpp, char const* js) {
  object_value_hash_map* made = object_value_hash_map::create(Any(), Any(), immutable_map());
  if (!made) throw std::bad_alloc();
  HashMap_Generic map(Any(instance_ptr{made}));
  made->set(language_name_cpp(), String(cpp));
  made->set(language_name_js(), String(js));
  return map;
}

void add_ellipsis_method(object_value_class* cls, I_Callable_Generic fn, char const* name, char const* doc,
                         HashMap_Generic const& examples) {
  object_value_callable* made = fn.object();
  made->rename(String(name));
  if (doc) made->set_doc(String(doc));
  if (!examples.empty()) made->set_annotation(String("@examples"), examples);
  cls->add_class_method_unsafe(meta_method_untyped(name), cls, std::move(fn));
}

}  // namespace

void bind_ellipsis_members(object_value_class* const* classes) {
  object_value_class* ellipsis = classes[std::size_t(builtin::ELLIPSIS)];
  object_value_class* tuple = classes[std::size_t(builtin::TUPLE)];
  tuple->add_strong();
  ellipsis->add_parent_unsafe(Class_Generic(Any(instance_ptr{tuple})));
  tuple->add_child(ellipsis);
  // Each instantiation Ellipsis<X> takes Tuple<X> as a parent, with the same
  // type arguments.
  tuple->add_strong();
  ellipsis->instantiation_data_unsafe().try_emplace(Class_Generic(Any(instance_ptr{tuple})),
                                                    Union<I_Callable<List<Type>>, None>());
  ellipsis->set_doc_unsafe(String("A finite ordered list of elements."));
  ellipsis->set_type_factory_unsafe(make_native_function("Ellipsis<T>", ellipsis_type_factory, "cls"));
  I_Callable_Generic make(Any(instance_ptr{new object_value_pack_function(make_pack, pack_type)}));
  make.object()->set_independent(true);
  add_ellipsis_method(ellipsis, make, "make", "Creates new tuple object.",
                      examples_of("const Tuple<Integer> t( 0 );", "quon.Tuple.make( 1, false )"));
  add_ellipsis_method(
      ellipsis, make_native_function("deepClone", same_pack, "self"), "deepClone",
      "Creates a new tuple via deep copying of the source object.",
      examples_of("const Tuple t = Tuple<Integer>( 0 ).deepClone();", "quon.Tuple.make( 1 ).deepClone()"));
  add_ellipsis_method(
      ellipsis, make_native_function("clone", same_pack, "self"), "clone",
      "Creates new tuple, shares child objects.",
      examples_of("const Tuple t = Tuple<Integer>( 0 ).copy();", "quon.Tuple.make( 1 ).copy()"));
  I_Callable_Generic init(Any(instance_ptr{new object_value_pack_function(init_pack, none_type)}));
  init.object()->set_independent(true);
  add_ellipsis_method(ellipsis, init, "__init__", nullptr, HashMap_Generic());
  // A pack is made by the call machinery alone: it does not take over the
  // tuples' conversion of other values.
  ellipsis->delete_class_method_unsafe(meta_method_untyped("__tryFrom__"));
  ellipsis->set_finalized_unsafe(true);
  ellipsis->cache_methods(meta_method_untyped(""));
}

Class_Generic instantiate_ellipsis(Type const& item_type) {
  object_value_class::type_arguments arguments;
  arguments.push_back(item_type);
  Union<Class_Generic, Computed<Class_Generic>, Error> made =
      Ellipsis_Generic::getClass().object()->instantiate(std::move(arguments));
  Any outcome = unwrap(made);
  if (Error error = Error::cast(outcome); error.hasError()) throw error;
  return Class_Generic(outcome);
}

}  // namespace internal

// ---- immutables -------------------------------------------------------------------

Type const& I_Immutable::getType() {
  static Type const t =
      make_type(make_predicate([](predicate_data const&, Any const& v) { return is_immutable_value(v); },
                               predicate_data{}),
                {}, 0, String("I_Immutable"));
  return t;
}

Union<I_Immutable, None> I_Immutable::cast(Any const& value) {
  Any immutable = immutable_form(value);
  return immutable.empty() ? Union<I_Immutable, None>() : Union<I_Immutable, None>(immutable);
}

Type const& I_RuntimeOnly::getType() {
  static Type const t(getClass());
  return t;
}

Union<I_RuntimeOnly, None> I_RuntimeOnly::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    switch (p->type()) {
      case ObjectType::CALLABLE:
      case ObjectType::BOXED:
      case ObjectType::UNDEFINED:
        return Union<I_RuntimeOnly, None>(current);
      case ObjectType::COMPUTED:
      case ObjectType::WEAK_REF:
        current = unwrap(std::move(current));
        continue;
      case ObjectType::INSTANCE:
        if (Class_Generic cls = static_cast<object_value_instance*>(p)->effective_class_value();
            !cls.empty() && (cls.object()->cast_mask() & cast_bits::RUNTIME_ONLY) != 0)
          return Union<I_RuntimeOnly, None>(current);
        break;
      default:
        break;
    }
    if (!p->has_prototype()) break;
    Any prototype = p->prototype();
    if (prototype.get() == p) break;
    current = std::move(prototype);
  }
  return Union<I_RuntimeOnly, None>();
}

void property_changed(Any const& object, meta_property_untyped const& key) {
  if (object.empty()) return;
  object.get()->notify(Any(static_cast<int>(MessageId::PROPERTY_CHANGED)), key.name());
}

// ---- member writes and bound methods

namespace internal {

namespace {

// Wrappers and prototypes followed before a write gives up as not found.
constexpr int max_write_steps = 256;

// What a computed value or weak reference stands for; empty for others.
Any look_through(object_value* p) {
  if (p->type() == ObjectType::COMPUTED) return static_cast<object_value_computed*>(p)->evaluate();
  if (p->type() == ObjectType::WEAK_REF) return static_cast<weak_ref_builtin*>(p)->resolve();
  return Any();
}

bool is_wrapper(object_value const* p) {
  return p->type() == ObjectType::COMPUTED || p->type() == ObjectType::WEAK_REF;
}

Any call_setter(I_Callable_Generic const& setter, bool independent, Any const& object, Any const& value) {
  Any result = independent ? setter(value) : setter(object, value);
  if (is_error_result(result) || result.is_kind(ObjectType::COMPUTED)) return result;
  return Any();
}

}  // namespace

Any set_field_value_impl(meta_field_untyped key, Any const& object, Any value) {
  Any current = object;
  for (int step = 0; step < max_write_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    if (p->type() == ObjectType::INSTANCE) return set_field_value_by_key(current, key, std::move(value));
    if (!is_wrapper(p)) break;
    current = look_through(p);
  }
  Class_Generic cls = class_of(object);
  return Error(String("A field not found: {}.{}.").arg(cls.empty() ? String() : cls.name(), key.name()));
}

Any set_property_value_impl(Any const& object, meta_property_untyped key, Any const& value) {
  Any current = object;
  for (int step = 0; step < max_write_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    if (Union<Property, None> dynamic = p->dynamic_property(key); !dynamic.empty()) {
      Property property(dynamic);
      I_Callable_Generic setter = property.setter();
      if (setter.empty())
        return Error(String("The property '{}' is read-only for '{}'.").arg(key.name(), object));
      return call_setter(setter, setter.isIndependent(), current, value);
    }
    if (is_wrapper(p)) {
      current = look_through(p);
      continue;
    }
    Class_Generic cls_handle = class_of(current);
    if (object_value_class const* cls = cls_handle.empty() ? nullptr : cls_handle.object()) {
      if (p->type() == ObjectType::INSTANCE && cls->set_property_value_hook)
        return cls->set_property_value_hook(current, key, value);
      if (auto const* setter = cls->find_property_setter(key))
        return call_setter(setter->callable, setter->independent, current, value);
      if (cls->find_property_getter(key))
        return Error(String("The property '{}' is read-only for '{}'.").arg(key.name(), object));
    }
    Any prototype = p->prototype();
    if (prototype.get() == p) break;
    current = std::move(prototype);
  }
  return Error(String("The property '{}' not found for '{}'.").arg(key.name(), object));
}

I_Callable_Generic bind_instance(I_Callable_Generic const& callable, Any const& instance) {
  if (callable.empty() || callable.isIndependent()) return callable;
  small_vector<Any, 6> values;
  values.push_back(instance);
  return bind_positional(callable, std::move(values), true);
}

}  // namespace internal

Union<None, Computed<None>, Error> Any::setFieldValue(meta_field_untyped const& key, Any value) const {
  return Union<None, Computed<None>, Error>(internal::set_field_value_impl(key, *this, std::move(value)));
}

Union<None, Computed<None>, Error> Any::setPropertyValue(meta_property_untyped const& key,
                                                         Any const& value) const {
  return Union<None, Computed<None>, Error>(internal::set_property_value_impl(*this, key, value));
}

Union<I_Callable_Generic, None> Any::boundMethod(meta_method_untyped const& key) const {
  Union<I_Callable_Generic, None> found = method_of(*this, key);
  if (found.empty() || found.same_object(None::value())) return Union<I_Callable_Generic, None>();
  return Union<I_Callable_Generic, None>(internal::bind_instance(I_Callable_Generic(Any(found)), *this));
}

}  // namespace quon
