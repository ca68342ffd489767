#include "zshared/quon/definitions/enum_classes.h"

#include <span>

#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;

Any entry(std::initializer_list<Any> values) {
  internal::small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any kind(DefClassEntries which) {
  return Any(static_cast<int>(which));
}

// An interface class, defined once and findable by its name. A failure here
// is a fault of the library itself.
Class_Generic define_interface(std::initializer_list<Any> description) {
  Union<Class_Generic, Error> defined = defclass(List_Generic(entry(description)));
  if (defined.isError()) throw Error::cast(defined);
  Class_Generic cls(defined);
  internal::register_class(cls);
  return cls;
}

bool derives_from(Class_Generic const& cls, Class_Generic const& iface) {
  if (cls.empty()) return false;
  return cls.same_object(iface) || cls.object()->is_ancestor(iface.object());
}

// A class-level value of the enum class (its labels, names or values).
Tuple_Generic class_value(Class_Generic const& cls, char const* name) {
  if (cls.empty()) return Tuple_Generic();
  Union<Property, None> property = cls.object()->dynamic_property(meta_property_untyped(name));
  if (property.empty()) return Tuple_Generic();
  Any value = Property(Any(property)).getValue(cls);
  return value.is_kind(internal::ObjectType::TUPLE) ? Tuple_Generic(value) : Tuple_Generic();
}

// The class's own lookup method called with one argument; empty when the
// class has none or it finds nothing.
Any lookup(Class_Generic const& cls, char const* method, Any const& argument) {
  if (cls.empty()) return Any();
  I_Callable_Generic const* fn = cls.object()->find_method(meta_method_untyped(method));
  if (!fn || fn->empty()) return Any();
  Any found = (*fn)(argument);
  found = internal::unwrap(found);
  if (found.empty() || found.same_object(None::value()) || internal::is_error_result(found)) return Any();
  return found;
}

internal::object_value_instance* string_enum_instance(Any const& value) {
  if (!value.is_kind(internal::ObjectType::INSTANCE)) return nullptr;
  auto* instance = static_cast<internal::object_value_instance*>(value.get());
  internal::object_value_class const* cls = instance->class_value();
  internal::object_value_class const* iface = I_StringEnum::getClass().object();
  return cls && (cls == iface || cls->is_ancestor(iface)) ? instance : nullptr;
}

}  // namespace

namespace internal {

bool is_enum_class(Class_Generic const& cls) {
  return derives_from(cls, I_Enum::getClass());
}

bool is_string_enum_class(Class_Generic const& cls) {
  return derives_from(cls, I_StringEnum::getClass());
}

}  // namespace internal

// ---- integer enums

int I_Enum::value() const noexcept {
  if (!is_kind(internal::ObjectType::INTEGER)) return 0;
  return static_cast<int>(static_cast<internal::object_value_integer*>(get())->value());
}

String I_Enum::name() const {
  auto const* e = dynamic_cast<internal::object_value_enum_value const*>(get());
  return e ? e->name() : String();
}

String I_Enum::label() const {
  auto const* e = dynamic_cast<internal::object_value_enum_value const*>(get());
  return e ? e->label() : String();
}

namespace {

// The validators that give each enum class the bit of the interface it
// implements.
template <uint64_t Bit>
Any mark_enum_class(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty()) Class_Generic(cast).object()->set_cast_mask_flag(Bit);
  return None::value();
}

template <uint64_t Bit>
Any enum_marker(char const* name) {
  return entry(
      {kind(DefClassEntries::validator), internal::make_native_function(name, mark_enum_class<Bit>, "cls")});
}

}  // namespace

Class_Generic const& I_Enum::getClass() {
  static Class_Generic const cls = define_interface(
      {Any("I_Enum"),
       entry({kind(DefClassEntries::doc), Any("Closed enumeration: its values are its constants.")})});
  return cls;
}

Type const& I_Enum::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_Enum, None> I_Enum::cast(Any const& value) {
  Any v = internal::unwrap(value);
  if (!v.is_kind(internal::ObjectType::INTEGER)) return Union<I_Enum, None>();
  internal::object_value_class* cls = internal::enum_class_of(v.get());
  if (!cls) return Union<I_Enum, None>();
  return Union<I_Enum, None>(I_Enum(v));
}

Tuple_Generic I_Enum::labels(Class_Generic const& cls) {
  return class_value(cls, "labels");
}

Tuple_Generic I_Enum::names(Class_Generic const& cls) {
  return class_value(cls, "names");
}

Tuple_Generic I_Enum::values(Class_Generic const& cls) {
  return class_value(cls, "values");
}

Union<I_Enum, None> I_Enum::tryFromName(String const& name, Class_Generic const& cls) {
  Any found = lookup(cls, "tryFromName", name);
  return found.empty() ? Union<I_Enum, None>() : Union<I_Enum, None>(I_Enum(found));
}

Union<I_Enum, None> I_Enum::tryFromValue(int64_t value, Class_Generic const& cls) {
  Any found = lookup(cls, "tryFromValue", Any(static_cast<long long>(value)));
  return found.empty() ? Union<I_Enum, None>() : Union<I_Enum, None>(I_Enum(found));
}

Class_Generic const& I_OpenEnum::getClass() {
  static Class_Generic const cls = define_interface(
      {Any("I_OpenEnum"), entry({kind(DefClassEntries::extends), I_Enum::getClass()}),
       enum_marker<internal::cast_bits::OPEN_ENUM>("I_OpenEnum validator"),
       entry({kind(DefClassEntries::doc), Any("Open enumeration: any integer is a value.")})});
  return cls;
}

Type const& I_OpenEnum::getType() {
  static Type const type(getClass());
  return type;
}

I_OpenEnum I_OpenEnum::fromValue(int64_t value, Class_Generic const& cls) {
  Any found = lookup(cls, "fromValue", Any(static_cast<long long>(value)));
  if (found.empty()) throw internal::bad_option_access(getType());
  return I_OpenEnum(found);
}

Class_Generic const& I_Flags::getClass() {
  static Class_Generic const cls = define_interface(
      {Any("I_Flags"), entry({kind(DefClassEntries::extends), I_Enum::getClass()}),
       enum_marker<internal::cast_bits::FLAGS>("I_Flags validator"),
       entry({kind(DefClassEntries::doc), Any("Set of bit flags: any combination is a value.")})});
  return cls;
}

Type const& I_Flags::getType() {
  static Type const type(getClass());
  return type;
}

I_Flags I_Flags::fromValue(int64_t value, Class_Generic const& cls) {
  Any found = lookup(cls, "fromValue", Any(static_cast<long long>(value)));
  if (found.empty()) throw internal::bad_option_access(getType());
  return I_Flags(found);
}

// ---- string enums

String I_StringEnum::text() const {
  internal::object_value_instance* instance = string_enum_instance(*this);
  return instance ? String(instance->raw_field_unsafe(0)) : String();
}

String I_StringEnum::label() const {
  internal::object_value_instance* instance = string_enum_instance(*this);
  return instance ? String(instance->raw_field_unsafe(1)) : String();
}

Class_Generic const& I_StringEnum::getClass() {
  // The two fields come first in every string-enum class: the text, then its
  // label.
  static Class_Generic const cls = define_interface(
      {Any("I_StringEnum"), entry({kind(DefClassEntries::fields), Any("_value"), Any("_label")}),
       enum_marker<internal::cast_bits::STRING_ENUM>("I_StringEnum validator"),
       entry({kind(DefClassEntries::doc), Any("Closed string enumeration: its values are its constants.")})});
  return cls;
}

Type const& I_StringEnum::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_StringEnum, None> I_StringEnum::cast(Any const& value) {
  Any v = internal::unwrap(value);
  if (!string_enum_instance(v)) return Union<I_StringEnum, None>();
  return Union<I_StringEnum, None>(I_StringEnum(v));
}

Tuple_Generic I_StringEnum::labels(Class_Generic const& cls) {
  return class_value(cls, "labels");
}

Tuple_Generic I_StringEnum::values(Class_Generic const& cls) {
  return class_value(cls, "values");
}

Union<I_StringEnum, None> I_StringEnum::tryFromString(String const& text, Class_Generic const& cls) {
  Any found = lookup(cls, "tryFromString", text);
  return found.empty() ? Union<I_StringEnum, None>() : Union<I_StringEnum, None>(I_StringEnum(found));
}

Class_Generic const& I_OpenStringEnum::getClass() {
  static Class_Generic const cls = define_interface(
      {Any("I_OpenStringEnum"), entry({kind(DefClassEntries::extends), I_StringEnum::getClass()}),
       enum_marker<internal::cast_bits::OPEN_STRING_ENUM>("I_OpenStringEnum validator"),
       entry({kind(DefClassEntries::doc), Any("Open string enumeration: any text is a value.")})});
  return cls;
}

Type const& I_OpenStringEnum::getType() {
  static Type const type(getClass());
  return type;
}

I_OpenStringEnum I_OpenStringEnum::fromString(String const& text, Class_Generic const& cls) {
  Any found = lookup(cls, "fromString", text);
  if (found.empty()) throw internal::bad_option_access(getType());
  return I_OpenStringEnum(found);
}

}  // namespace quon
