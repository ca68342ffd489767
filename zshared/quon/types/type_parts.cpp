// The leaves of types (TypeValue, TypeVariable), Undefined, and weak
// references with the generic class "WeakRef<T>".
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

Any new_instance_with(builtin which, Any slot0) {
  object_value_instance* obj = object_value_instance::create(builtin_class(which));
  if (!obj) throw std::bad_alloc();
  Any made(instance_ptr{obj});
  obj->set_raw_field_unsafe(0, std::move(slot0));
  return made;
}

Any slot0(Any const& instance) {
  if (!instance.is_kind(ObjectType::INSTANCE)) return Any();
  return static_cast<object_value_instance*>(instance.get())->raw_field_unsafe(0);
}

small_vector<Any, 6> one(Any part) {
  small_vector<Any, 6> parts;
  parts.push_back(std::move(part));
  return parts;
}

Type mark_type(builtin which, uint64_t mark) {
  predicate_data data;
  data.mark = mark;
  return make_type(make_predicate(test_instance_mark, std::move(data)), one(builtin_class_handle(which)), 0);
}

}  // namespace

// ---- TypeValue and TypeVariable ---------------------------------------------------

TypeValue::TypeValue(Any value) : Any(new_instance_with(builtin::TYPE_VALUE, std::move(value))) {}

TypeValue TypeValue::adopt(Any object) noexcept {
  TypeValue v;
  static_cast<Any&>(v) = std::move(object);
  return v;
}

Any TypeValue::value() const {
  return slot0(*this);
}

Union<TypeValue, None> TypeValue::cast(Any const& value) {
  return Union<TypeValue, None>(cast_by_mask(value, cast_bits::TYPE_VALUE));
}

Type const& TypeValue::getType() {
  static Type const t = mark_type(builtin::TYPE_VALUE, cast_bits::TYPE_VALUE);
  return t;
}

Class_Generic const& TypeValue::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::TYPE_VALUE);
  return cls;
}

TypeVariable::TypeVariable(String name) : Any(new_instance_with(builtin::TYPE_VARIABLE, std::move(name))) {}

TypeVariable TypeVariable::adopt(Any object) noexcept {
  TypeVariable v;
  static_cast<Any&>(v) = std::move(object);
  return v;
}

String TypeVariable::name() const {
  Any n = slot0(*this);
  return n.is_kind(ObjectType::STRING) ? String(n) : String();
}

Union<TypeVariable, None> TypeVariable::cast(Any const& value) {
  return Union<TypeVariable, None>(cast_by_mask(value, cast_bits::TYPE_VARIABLE));
}

Type const& TypeVariable::getType() {
  static Type const t = mark_type(builtin::TYPE_VARIABLE, cast_bits::TYPE_VARIABLE);
  return t;
}

Class_Generic const& TypeVariable::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::TYPE_VARIABLE);
  return cls;
}

namespace internal {

namespace {

Any type_value_init(std::span<Any const> args) {
  return TypeValue(args[0]);
}

// Equal stored values order as the values do; anything that is no
// TypeValue orders by identity.
Any type_value_compare(std::span<Any const> args) {
  Union<TypeValue, None> other = TypeValue::cast(args[1]);
  if (other.empty()) {
    auto a = reinterpret_cast<intptr_t>(args[0].get()), b = reinterpret_cast<intptr_t>(args[1].get());
    return Any(static_cast<int>(ordering_from_sign(a < b ? -1 : (a > b ? 1 : 0))));
  }
  int c = compare_objects_value(slot0(args[0]), TypeValue::adopt(other).value());
  return Any(c);
}

Any type_value_value(std::span<Any const> args) {
  return slot0(args[0]);
}

Any type_variable_init(std::span<Any const> args) {
  if (!args[0].is_kind(ObjectType::STRING))
    return BadArgument(String("Expected argument of type 'String' but got '{}' instead.\n").arg(args[0]));
  return TypeVariable(String(args[0]));
}

Any type_variable_name(std::span<Any const> args) {
  return slot0(args[0]);
}

void add_method(object_value_class* cls, char const* name, native_body body, char const* parameters,
                bool independent = false) {
  meta_method_untyped key(name);
  cls->add_class_method_unsafe(key, cls, make_native_function(name, body, parameters, independent));
}

}  // namespace

Property make_property_of(object_value_class* property_class, I_Callable_Generic getter,
                          I_Callable_Generic setter);

void add_native_property(object_value_class* cls, object_value_class* property_class, char const* name,
                         native_body getter, native_body setter) {
  I_Callable_Generic get = make_native_function(name, getter, "self");
  I_Callable_Generic set = setter ? make_native_function(name, setter, "self, value") : I_Callable_Generic();
  cls->add_class_property_unsafe(meta_property_untyped(name), cls,
                                 make_property_of(property_class, std::move(get), std::move(set)));
}

void add_native_method(object_value_class* cls, char const* name, native_body body, char const* parameters,
                       bool independent) {
  add_method(cls, name, body, parameters, independent);
}

void bind_type_part_members(object_value_class* const* classes) {
  object_value_class* property = classes[std::size_t(builtin::PROPERTY)];
  object_value_class* value = classes[std::size_t(builtin::TYPE_VALUE)];
  add_method(value, "__init__", type_value_init, "value", true);
  add_method(value, "__compare__", type_value_compare, "self, other");
  add_native_property(value, property, "value", type_value_value, nullptr);
  value->cache_methods(meta_method_untyped(""));
  value->cache_properties(meta_property_untyped(""));

  object_value_class* variable = classes[std::size_t(builtin::TYPE_VARIABLE)];
  add_method(variable, "__init__", type_variable_init, "name", true);
  add_native_property(variable, property, "name", type_variable_name, nullptr);
  variable->cache_methods(meta_method_untyped(""));
  variable->cache_properties(meta_property_untyped(""));
}

}  // namespace internal

// ---- Undefined ----------------------------------------------------------------------

Undefined::Undefined() noexcept : Any(instance_ptr{g_value_undefined}) {}

bool is_undefined(Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::UNDEFINED);
}

Union<Undefined, None> Undefined::cast(Any const& value) {
  return is_undefined(value) ? Union<Undefined, None>(Undefined()) : Union<Undefined, None>();
}

Type const& Undefined::getType() {
  static Type const t = make_type(
      make_predicate([](predicate_data const&, Any const& v) { return is_undefined(v); }, predicate_data{}),
      one(builtin_class_handle(builtin::UNDEFINED)), 0);
  return t;
}

Class_Generic const& Undefined::getClass() {
  static Class_Generic const cls = builtin_class_handle(builtin::UNDEFINED);
  return cls;
}

// ---- weak references ----------------------------------------------------------------

WeakRef_Generic::WeakRef_Generic() noexcept : Any(instance_ptr{g_value_weak_ref_empty}) {}

WeakRef_Generic::WeakRef_Generic(Any const& target) {
  if (target.empty()) {
    Any::operator=(Any(instance_ptr{g_value_weak_ref_empty}));
    return;
  }
  auto* w = new object_value_weak_ref(target);
  if (!w) throw std::bad_alloc();
  Any::operator=(Any(instance_ptr{w}));
}

Union<Untyped, None> WeakRef_Generic::lock() const {
  if (!is_kind(ObjectType::WEAK_REF)) return Union<Untyped, None>();
  return Union<Untyped, None>(static_cast<weak_ref_builtin*>(get())->resolve());
}

bool WeakRef_Generic::expired() const {
  return lock().empty();
}

long WeakRef_Generic::use_count() const {
  Any strong = lock();
  return strong.empty() ? 0 : static_cast<long>(strong.get()->strong_count()) - 1;
}

Union<WeakRef_Generic, None> WeakRef_Generic::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < 256 && !current.empty(); ++step) {
    object_value* p = current.get();
    if (p->type() == ObjectType::WEAK_REF) return Union<WeakRef_Generic, None>(current);
    if (p->type() == ObjectType::COMPUTED) {
      current = static_cast<object_value_computed*>(p)->evaluate();
      continue;
    }
    Any prototype = p->prototype();
    if (prototype.same_object(current)) break;
    current = std::move(prototype);
  }
  return Union<WeakRef_Generic, None>();
}

Union<WeakRef_Generic, None> WeakRef_Generic::castInstance(Any value, Type const& type) {
  while (value.is_kind(ObjectType::COMPUTED))
    value = static_cast<object_value_computed*>(value.get())->evaluate();
  if (!value.is_kind(ObjectType::WEAK_REF)) return Union<WeakRef_Generic, None>();
  Any target = static_cast<weak_ref_builtin*>(value.get())->resolve();
  if (!target.empty() && !type.matches(target)) return Union<WeakRef_Generic, None>();
  return Union<WeakRef_Generic, None>(value);
}

WeakRef_Generic WeakRef_Generic::createInstance() {
  return WeakRef_Generic();
}

WeakRef_Generic WeakRef_Generic::createInstance(Any const& value) {
  return WeakRef_Generic(value);
}

namespace {

bool test_weak_ref(predicate_data const&, Any const& value) {
  Any v = value;
  while (v.is_kind(ObjectType::COMPUTED)) v = static_cast<object_value_computed*>(v.get())->evaluate();
  return v.is_kind(ObjectType::WEAK_REF);
}

bool test_weak_ref_of(predicate_data const& data, Any const& value) {
  Any v = value;
  while (v.is_kind(ObjectType::COMPUTED)) v = static_cast<object_value_computed*>(v.get())->evaluate();
  if (!v.is_kind(ObjectType::WEAK_REF)) return false;
  Any target = static_cast<weak_ref_builtin*>(v.get())->resolve();
  return Type(data.first).matches(target);
}

}  // namespace

Type const& WeakRef_Generic::getType() {
  static Type const t = make_type(make_predicate(test_weak_ref, predicate_data{}),
                                  one(builtin_class_handle(builtin::WEAK_REF)), 0);
  return t;
}

Type WeakRef_Generic::getTypeInstance(Type const& target, Class_Generic const& cls) {
  predicate_data data;
  data.first = target;
  Type made = make_type(make_predicate(test_weak_ref_of, std::move(data)), one(cls), 0);
  set_type_slot(made, TYPE_CONFORMED_BY, Type::conformancePredicate(cls));
  return made;
}

Generic<WeakRef_Generic> const& WeakRef_Generic::getClass() {
  static Generic<WeakRef_Generic> const cls = [] {
    Generic<WeakRef_Generic> c(builtin_class_handle(builtin::WEAK_REF));
    c.object()->set_parameter_defaults({Any::getType()});
    return c;
  }();
  return cls;
}

bool is_weak_ref(Any const& value) {
  return value.is_kind(ObjectType::WEAK_REF);
}

WeakRef_Generic weak_ref(Any const& value) {
  return WeakRef_Generic::createInstance(value);
}

namespace internal {

namespace {

// What calling WeakRef<T> gives: the shared empty reference, a reference to
// a value that T accepts, or an Error.
class weak_ref_factory : public object_value_callable {
 public:
  explicit weak_ref_factory(Type target) noexcept : m_target(std::move(target)) { set_independent(true); }
  std::vector<Type> generate_signature(std::vector<String>*) const override {
    return {WeakRef_Generic::getType(), m_target};
  }
  bool has_variadic_parameters() const override { return false; }
  int parameter_count() const override { return -1; }
  Type result_type() const override { return WeakRef_Generic::getType(); }
  object_value_callable* clone() const override { return with_state_of_this(new weak_ref_factory(m_target)); }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    if (args.empty()) return WeakRef_Generic();
    if (args.size() > 1) return error_arguments_count(static_cast<int>(args.size()));
    Any const& x = args[0];
    if (m_target.matches(x)) return WeakRef_Generic(x);
    if (x.empty() || x.is_kind(ObjectType::NONE)) return WeakRef_Generic();
    return Error(String("Invalid argument: {}").arg(x));
  }

 private:
  Type m_target;
};

Any weak_ref_validator(std::span<Any const> args) {
  if (!args[0].is_kind(ObjectType::CLASS)) return Any();
  object_value_class* cls = Class_Generic(args[0]).object();
  cls->set_initial_value_for_fields(I_Immutable(Any(WeakRef_Generic())));
  if (cls->parameter_values().size()) {
    auto* factory = new weak_ref_factory(cls->parameter_values()[0]);
    if (!factory) throw std::bad_alloc();
    cls->set_factory_unsafe(I_Callable<Any>(I_Callable_Generic(Any(instance_ptr{factory}))));
  }
  return Any();
}

Any weak_ref_type_factory(std::span<Any const> args) {
  Class_Generic cls(args[0]);
  if (cls.object()->parameter_values().size() == 0) return WeakRef_Generic::getType();
  return WeakRef_Generic::getTypeInstance(cls.object()->parameter_values()[0], cls);
}

Any weak_ref_resolve(std::span<Any const> args) {
  Union<WeakRef_Generic, None> w = WeakRef_Generic::cast(args[0]);
  if (w.empty()) return Any();
  return WeakRef_Generic(Any(w)).resolve();
}

Any weak_ref_init(std::span<Any const>) {
  return Any();
}

}  // namespace

void bind_weak_ref_members(object_value_class* const* classes) {
  object_value_class* weak = classes[std::size_t(builtin::WEAK_REF)];
  weak->add_validator_unsafe(make_native_function("WeakRef<T>", weak_ref_validator, "cls"));
  weak->set_type_factory_unsafe(make_native_function("WeakRef<T>", weak_ref_type_factory, "cls"));
  add_method(weak, "resolve", weak_ref_resolve, "self");
  add_method(weak, "__init__", weak_ref_init, "self, obj");
  weak->cache_methods(meta_method_untyped(""));
}

}  // namespace internal
}  // namespace quon
