// Type objects: the single-part forms, matching, names, documentation,
// annotations, the declaring context, the conversions and the casts.
#include <cstdint>
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/string_builder.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

// Prototype chains are followed this many steps at most.
constexpr int max_prototype_steps = 256;

uint64_t class_mask_of(Any const& value) noexcept {
  if (!value.is_kind(ObjectType::INSTANCE)) return 0;
  return static_cast<object_value_instance*>(value.get())->class_value()->cast_mask();
}

object_value_instance* type_instance(Any const& type) noexcept {
  return type.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(type.get()) : nullptr;
}

// The value looked at through computed values, weak references and
// prototypes until `accept` takes it; empty when nothing does.
template <class Accept>
Any look_through(Any value, Accept&& accept) {
  for (int step = 0; step < max_prototype_steps && !value.empty(); ++step) {
    if (accept(value)) return value;
    object_value* p = value.get();
    switch (p->type()) {
      case ObjectType::COMPUTED:
        value = static_cast<object_value_computed*>(p)->evaluate();
        break;
      case ObjectType::WEAK_REF:
        value = static_cast<weak_ref_builtin*>(p)->resolve();
        break;
      default: {
        Any prototype = p->prototype();
        if (prototype.same_object(value)) return Any();
        value = std::move(prototype);
      }
    }
  }
  return Any();
}

}  // namespace

Any cast_by_mask(Any const& value, uint64_t mask) {
  return look_through(value, [mask](Any const& v) { return (class_mask_of(v) & mask) != 0; });
}

Any cast_to_class(Any const& value, object_value_class const* cls) {
  return look_through(value, [cls](Any const& v) {
    if (!v.is_kind(ObjectType::INSTANCE)) return false;
    object_value_class const* own = static_cast<object_value_instance*>(v.get())->class_value();
    return own == cls || own->is_ancestor(cls);
  });
}

bool is_type_object(Any const& value) noexcept {
  return (class_mask_of(value) & cast_bits::TYPE) != 0;
}
bool is_type_value_object(Any const& value) noexcept {
  return (class_mask_of(value) & cast_bits::TYPE_VALUE) != 0;
}
bool is_type_variable_object(Any const& value) noexcept {
  return (class_mask_of(value) & cast_bits::TYPE_VARIABLE) != 0;
}
bool is_callable_part(Any const& value) noexcept {
  return value.is_kind(ObjectType::CALLABLE) || (class_mask_of(value) & cast_bits::CALLABLE) != 0;
}

Any type_slot_value(Any const& type, type_slot slot) {
  object_value_instance* t = type_instance(type);
  return t ? t->raw_field_unsafe(slot) : Any();
}

void set_type_slot(Any const& type, type_slot slot, Any value) {
  if (object_value_instance* t = type_instance(type)) t->set_raw_field_unsafe(slot, std::move(value));
}

Type make_type(Any predicate, small_vector<Any, 6>&& parts, uint32_t flags, Any name) {
  object_value_instance* obj = object_value_instance::create(builtin_class(builtin::TYPE));
  if (!obj) throw std::bad_alloc();
  Type made{Any(instance_ptr{obj})};
  obj->set_raw_field_unsafe(TYPE_PREDICATE, std::move(predicate));
  obj->set_raw_field_unsafe(TYPE_PARTS, List_Generic::create(std::move(parts)));
  if (flags) obj->set_raw_field_unsafe(TYPE_FLAGS, Any(static_cast<long long>(flags)));
  if (!name.empty()) obj->set_raw_field_unsafe(TYPE_NAME, std::move(name));
  return made;
}

namespace {
small_vector<Any, 6> one(Any part) {
  small_vector<Any, 6> parts;
  parts.push_back(std::move(part));
  return parts;
}
}  // namespace

Type type_class(Class_Generic const& cls) {
  object_value_class* k = cls.object();
  Any mask = k->typemask();
  if (!mask.empty()) return Type(std::move(mask));
  predicate_data data;
  data.first = cls;
  Type made = make_type(make_predicate(test_class, std::move(data)), one(cls), 0);
  return Type(k->set_typemask_if_empty(made));
}

Type type_callable(Any const& callable) {
  Any predicate = callable;
  if (!callable.is_kind(ObjectType::CALLABLE)) {
    predicate_data data;
    data.first = callable;
    predicate = make_predicate(test_call, std::move(data));
  }
  return make_type(std::move(predicate), one(callable), 0);
}

Type type_value(TypeValue const& value) {
  predicate_data data;
  data.first = value.value();
  return make_type(make_predicate(test_value, std::move(data)), one(value), Type::TYPE_VALUE);
}

Type type_variable(TypeVariable const& variable) {
  return make_type(make_constant_callable(Any(false)), one(variable), Type::TYPE_VARIABLE, variable.name());
}

Type const& void_type() {
  static Type const t = make_type(make_constant_callable(Any(false)), {}, 0, String("Void"));
  return t;
}

Type type_from_part(Any const& part) {
  if (is_type_object(part)) return Type(part);
  if (is_callable_part(part)) return type_callable(part);
  Union<TypeValue, None> tv = TypeValue::cast(part);
  if (!tv.empty()) return type_value(TypeValue::adopt(tv));
  Union<TypeVariable, None> var = TypeVariable::cast(part);
  if (!var.empty()) return type_variable(TypeVariable::adopt(var));
  if (part.is_kind(ObjectType::CLASS)) return type_class(Class_Generic(part));
  return void_type();
}

Type type_of_value(Any const& value) {
  Class_Generic cls = class_of(unwrap(value));
  return cls.empty() ? Any::getType() : Type(cls);
}

bool class_matches(Any const& value, object_value_class const* cls) {
  if (cls->has_type_factory()) {
    Any mask = cls->typemask();
    if (!mask.empty()) return Type(std::move(mask)).matches(value);
  }
  cls->add_strong();
  return kind_of(value, Class_Generic(Any(instance_ptr{const_cast<object_value_class*>(cls)})));
}

// ---- predicates ---------------------------------------------------------------

object_value_type_predicate::~object_value_type_predicate() = default;

std::vector<Type> object_value_type_predicate::generate_signature(std::vector<String>*) const {
  return {Boolean::getType(), Any::getType()};
}

Type object_value_type_predicate::result_type() const {
  return Boolean::getType();
}

object_value_callable* object_value_type_predicate::clone() const {
  predicate_data copy = m_data;
  return with_state_of_this(new object_value_type_predicate(m_test, std::move(copy)));
}

Any object_value_type_predicate::call_span(std::span<Any const> args) {
  if (args.size() != 1) return error_arguments_count(static_cast<int>(args.size()));
  return Any(m_test(m_data, args[0]));
}

I_Callable<Boolean> make_predicate(predicate_test test, predicate_data&& data) {
  auto* p = new object_value_type_predicate(test, std::move(data));
  if (!p) throw std::bad_alloc();
  return I_Callable<Boolean>(I_Callable_Generic(Any(instance_ptr{p})));
}

namespace {
bool answers_true(Any const& callable, Any const& value) {
  Any answer = I_Callable_Generic(callable)(value);
  return answer.get() == g_value_boolean_true || compare_objects_value(answer, Any(true)) == 0;
}
}  // namespace

bool test_class(predicate_data const& data, Any const& value) {
  return class_matches(value, static_cast<object_value_class const*>(data.first.get()));
}

bool test_value(predicate_data const& data, Any const& value) {
  return compare_objects_value(data.first, value) == 0;
}

bool test_call(predicate_data const& data, Any const& value) {
  return answers_true(data.first, value);
}

bool test_union_classes(predicate_data const& data, Any const& value) {
  for (Any const& cls : data.classes)
    if (class_matches(value, static_cast<object_value_class const*>(cls.get()))) return true;
  return false;
}

bool test_union(predicate_data const& data, Any const& value) {
  if (test_union_classes(data, value)) return true;
  for (Any const& fn : data.callables)
    if (answers_true(fn, value)) return true;
  for (Any const& t : data.types)
    if (Type(t).matches(value)) return true;
  for (Any const& v : data.values)
    if (compare_objects_value(TypeValue::adopt(v).value(), value) == 0) return true;
  return false;
}

bool test_intersection_classes(predicate_data const& data, Any const& value) {
  for (Any const& cls : data.classes)
    if (!class_matches(value, static_cast<object_value_class const*>(cls.get()))) return false;
  return true;
}

bool test_intersection(predicate_data const& data, Any const& value) {
  if (!test_intersection_classes(data, value)) return false;
  for (Any const& fn : data.callables)
    if (!answers_true(fn, value)) return false;
  for (Any const& t : data.types)
    if (!Type(t).matches(value)) return false;
  return true;
}

bool test_difference(predicate_data const& data, Any const& value) {
  return Type(data.first).matches(value) && !Type(data.second).matches(value);
}

bool test_true(predicate_data const&, Any const&) {
  return true;
}

bool test_false(predicate_data const&, Any const&) {
  return false;
}

bool test_instance_mark(predicate_data const& data, Any const& value) {
  return (class_mask_of(unwrap(value)) & data.mark) != 0;
}

namespace {
bool test_exact_class(predicate_data const& data, Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::INSTANCE) &&
         static_cast<object_value_instance*>(plain.get())->class_value() == data.first.get();
}
}  // namespace

}  // namespace internal

// ---- the handle -------------------------------------------------------------------

Type::Type(Class_Generic const& cls) : Any(cls.empty() ? Any() : Any(type_class(cls))) {}
Type::Type(I_Callable<Boolean> const& predicate) : Any(type_callable(predicate)) {}
Type::Type(TypeValue const& value) : Any(type_value(value)) {}
Type::Type(TypeVariable const& variable) : Any(type_variable(variable)) {}

uint32_t Type::flags() const {
  Any f = type_slot_value(*this, TYPE_FLAGS);
  return f.is_kind(ObjectType::INTEGER) ? static_cast<uint32_t>(Integer(f).value()) : 0u;
}

small_vector<Any, 6> Type::part_items() const {
  Any parts = type_slot_value(*this, TYPE_PARTS);
  if (!parts.is_kind(ObjectType::LIST)) return {};
  return static_cast<object_value_list*>(parts.get())->copy_items_unsafe();
}

namespace {
bool predicate_accepts(Type const& type, Any const& value) {
  Any predicate = type_slot_value(type, TYPE_PREDICATE);
  if (auto* p = dynamic_cast<object_value_type_predicate*>(predicate.get())) return p->test(value);
  if (!predicate.is_kind(ObjectType::CALLABLE)) return false;
  return I_Callable_Generic(predicate)(value).get() == g_value_boolean_true;
}
}  // namespace

bool Type::matches(Any const& value) const {
  if (value.empty() || empty()) return false;
  if (predicate_accepts(*this, value)) return true;
  small_vector<Any, 6> parts = part_items();
  if (parts.size() != 1 || !parts[0].is_kind(ObjectType::CLASS)) return false;
  Any current = value;
  for (int step = 0; step < max_prototype_steps; ++step) {
    Any prototype = current.get()->prototype();
    if (prototype.empty() || prototype.same_object(current)) return false;
    if (predicate_accepts(*this, prototype)) return true;
    current = std::move(prototype);
  }
  return false;
}

String Type::name() const {
  Any stored = type_slot_value(*this, TYPE_NAME);
  if (stored.is_kind(ObjectType::STRING)) return String(stored);
  uint32_t f = flags();
  char16_t const* separator = (f & INTERSECTION) ? u" & " : ((f & DIFFERENCE) ? u" - " : u" | ");
  string_builder text;
  for (Any const& part : part_items()) {
    if (!text.empty()) text.append(separator, 3);
    if (part.is_kind(ObjectType::CLASS)) {
      text.append(Class_Generic(part).name());
    } else if (is_type_object(part)) {
      Type t(part);
      String n = t.name();
      bool frame = (f & INTERSECTION) && t.isUnion() && t.part_items().size() >= 2;
      if (frame) text.append(u"( ", 2);
      text.append(n.length() ? n : String("{function}"));
      if (frame) text.append(u" )", 2);
    } else if (part.is_kind(ObjectType::CALLABLE)) {
      String n = I_Callable_Generic(part).name();
      text.append(n.length() ? n : String("{function}"));
    } else if (is_type_variable_object(part)) {
      String n = TypeVariable::adopt(part).name();
      text.append(n.length() ? n : String("{function}"));
    } else {
      Union<TypeValue, None> tv = TypeValue::cast(part);
      if (!tv.empty())
        text.append(display(TypeValue::adopt(tv).value()));
      else
        text.append(String("{function}"));
    }
  }
  String made = text.build();
  set_type_slot(*this, TYPE_NAME, made);
  return made;
}

void Type::rename(String name) const {
  set_type_slot(*this, TYPE_FLAGS, Any(static_cast<long long>(flags() | EXPLICIT_NAME)));
  set_type_slot(*this, TYPE_NAME, std::move(name));
}

String Type::doc() const {
  Any d = type_slot_value(*this, TYPE_DOC);
  return d.is_kind(ObjectType::STRING) ? String(d) : String();
}

void Type::setDoc(String doc) const {
  set_type_slot(*this, TYPE_DOC, std::move(doc));
}

namespace {
object_value_hash_map* annotation_map_of(Any const& map) {
  return map.is_kind(ObjectType::HASH_MAP) ? static_cast<object_value_hash_map*>(map.get()) : nullptr;
}
}  // namespace

HashMap<String, Any> Type::annotations() const {
  Any map = type_slot_value(*this, TYPE_ANNOTATIONS);
  immutable_map pairs;
  if (object_value_hash_map* m = annotation_map_of(map)) pairs = m->copy_pairs_unsafe();
  auto* made = object_value_hash_map::create(Any(String::getType()), Any(), std::move(pairs));
  if (!made) throw std::bad_alloc();
  return HashMap<String, Any>(HashMap_Generic(Any(instance_ptr{made})));
}

Union<Any, None> Type::annotationValue(String const& name) const {
  Any map = type_slot_value(*this, TYPE_ANNOTATIONS);
  object_value_hash_map* m = annotation_map_of(map);
  return m ? Union<Any, None>(m->get(name, Any())) : Union<Any, None>();
}

bool Type::hasAnnotation(String const& name) const {
  Any map = type_slot_value(*this, TYPE_ANNOTATIONS);
  object_value_hash_map* m = annotation_map_of(map);
  return m && m->contains(name);
}

void Type::setAnnotation(String name, Any value) const {
  if (name.length() == 0) return;
  Any map = type_slot_value(*this, TYPE_ANNOTATIONS);
  if (object_value_hash_map* m = annotation_map_of(map)) {
    if (m->set(name, std::move(value))) property_changed(*this, annotations_key());
    return;
  }
  if (get()->is_frozen()) return;
  immutable_map pairs;
  pairs.try_emplace(std::move(name), std::move(value));
  auto* made = object_value_hash_map::create(Any(String::getType()), Any(), std::move(pairs));
  if (!made) throw std::bad_alloc();
  set_type_slot(*this, TYPE_ANNOTATIONS, Any(instance_ptr{made}));
  property_changed(*this, annotations_key());
}

void Type::removeAnnotation(String const& name) const {
  if (name.length() == 0) return;
  Any map = type_slot_value(*this, TYPE_ANNOTATIONS);
  object_value_hash_map* m = annotation_map_of(map);
  if (!m || !m->contains(name)) return;
  Any removed = m->remove(name);
  property_changed(*this, annotations_key());
}

Any Type::declaringContext() const {
  return type_slot_value(*this, TYPE_DECL);
}

void Type::setDeclaringContext(Any context) const {
  set_type_slot(*this, TYPE_DECL, std::move(context));
}

namespace {
// The type of the elements of a part list: the union of the five part kinds.
Type const& part_type() {
  static Type const t = type_union_of_unsafe(
      {Type(Class_Generic::getClass()),
       make_predicate([](predicate_data const&, Any const& v) { return is_callable_part(v); },
                      predicate_data{}),
       Type::getType(), TypeValue::getType(), TypeVariable::getType()});
  return t;
}
}  // namespace

List_Generic Type::parts() const {
  return List_Generic::create(part_items(), part_type());
}

I_Callable<Boolean> Type::predicate() const {
  return I_Callable<Boolean>(I_Callable_Generic(type_slot_value(*this, TYPE_PREDICATE)));
}

Union<Class_Generic, None> Type::toClass() const {
  small_vector<Any, 6> parts = part_items();
  if (parts.size() != 1 || !parts[0].is_kind(ObjectType::CLASS)) return Union<Class_Generic, None>();
  return Union<Class_Generic, None>(parts[0]);
}

Union<I_Callable<Boolean>, None> Type::toCallable() const {
  small_vector<Any, 6> parts = part_items();
  if (parts.size() != 1) return Union<I_Callable<Boolean>, None>();
  if (is_callable_part(parts[0]) || parts[0].is_kind(ObjectType::CLASS))
    return Union<I_Callable<Boolean>, None>(parts[0]);
  return Union<I_Callable<Boolean>, None>();
}

Union<TypeValue, None> Type::toTypeValue() const {
  small_vector<Any, 6> parts = part_items();
  if (parts.size() != 1) return Union<TypeValue, None>();
  return TypeValue::cast(parts[0]);
}

Union<TypeVariable, None> Type::toTypeVariable() const {
  small_vector<Any, 6> parts = part_items();
  if (parts.size() != 1) return Union<TypeVariable, None>();
  return TypeVariable::cast(parts[0]);
}

bool Type::operator==(Type const& other) const {
  return same_object(other) || type_compare(*this, other) == 0;
}

bool Type::operator!=(Type const& other) const {
  return !(*this == other);
}

bool Type::operator<(Type const& other) const {
  return !same_object(other) && type_compare(*this, other) < 0;
}

Union<Type, None> Type::cast(Any const& value) {
  return Union<Type, None>(cast_by_mask(value, cast_bits::TYPE));
}

namespace {

// The first use of the built-in classes attaches their interfaces, whose
// definitions ask for these same types: that runs before a getter enters its
// own static, or the getter would re-enter its initialisation.
void attach_builtin_interfaces_first() {
  builtin_class(builtin::CLASS);
}

}  // namespace

Type const& Type::getType() {
  attach_builtin_interfaces_first();
  static Type const t = [] {
    predicate_data data;
    data.first = builtin_class_handle(builtin::TYPE);
    return make_type(make_predicate(test_exact_class, std::move(data)),
                     one(builtin_class_handle(builtin::TYPE)), 0);
  }();
  return t;
}

Class_Generic const& Type::getClass() {
  attach_builtin_interfaces_first();
  static Class_Generic const cls = builtin_class_handle(builtin::TYPE);
  return cls;
}

Type const& Any::getType() {
  static Type const t = [] {
    Type made = make_type(make_constant_callable(Any(true)), {}, Type::ANY, String("Any"));
    set_type_slot(
        made, TYPE_DOC,
        String("Unconstrained type that matches any value.\n\n**C++**\n\nWrapper around Quon objects with "
               "smart pointer semantics (intrusive ref-counting).\nProvides access to properties, methods, "
               "and fields.\n\nSpecialized wrappers (Boolean, Integer, String, etc.) add static typing "
               "and implicit conversions.\nUse WeakRef to break reference cycles."));
    return made;
  }();
  return t;
}

Type const& Untyped::getType() {
  static Type const t = [] {
    Type made = make_type(make_constant_callable(Any(true)), {}, Type::UNTYPED, String("Untyped"));
    set_type_slot(
        made, TYPE_DOC,
        String(
            "Special type to use with untyped languages (like JavaScript or Python).\nHere we cannot "
            "declare, "
            "for example, I_Callable<String> or I_Sequence<Integer>. But we need to create such values for "
            "function arguments. So the solution is mark such values as untyped.\nAnother purpose is to use "
            "it "
            "for function parameters that refer to a dynamic type that doesn't have a C++ class wrapper. Or "
            "to "
            "avoid recursion when defining types.In such cases, it is necessary to specify the type as "
            "'Untyped' and, if possible, provide the type as a string."));
    return made;
  }();
  return t;
}

Type const& None::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::NONE));
  return t;
}

Type const& Boolean::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::BOOLEAN));
  return t;
}

Type const& Integer::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::INTEGER));
  return t;
}

Type const& Float::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::FLOAT));
  return t;
}

Type const& String::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::STRING));
  return t;
}

Union<Class_Generic, None> Class_Generic::cast(Any const& value) {
  return Union<Class_Generic, None>(
      look_through(value, [](Any const& v) { return v.is_kind(ObjectType::CLASS); }));
}

Union<Class_Generic, None> Class_Generic::cast(internal::Argument argument) {
  if (!argument.object) return Union<Class_Generic, None>();
  // An owned reference is adopted as it is; a borrowed one gets its own.
  if (!argument.owned) argument.object->add_strong();
  Any value(instance_ptr{argument.object});
  return cast(value);
}

bool Class_Generic::operator<(Class_Generic const& other) const noexcept {
  return reinterpret_cast<std::uintptr_t>(get()) < reinterpret_cast<std::uintptr_t>(other.get());
}

Type const& Class_Generic::getType() {
  attach_builtin_interfaces_first();
  static Type const t(builtin_class_handle(builtin::CLASS));
  return t;
}

Generic<Class_Generic> const& Class_Generic::getClass() {
  ensure_class_members();
  static Generic<Class_Generic> const cls(builtin_class_handle(builtin::CLASS));
  return cls;
}

}  // namespace quon
