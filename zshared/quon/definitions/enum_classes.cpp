#include "zshared/quon/definitions/enum_classes.h"

#include <span>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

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

// A class-level sequence of the enum class (its labels, names or values);
// bad_option_access when the class has no such property or its getter
// gives no tuple.
Tuple_Generic class_value(Class_Generic const& cls, char const* name) {
  if (cls.empty())
    throw internal::bad_option_access(Type(internal::builtin_class_handle(internal::builtin::PROPERTY)));
  Union<Property, None> property = cls.object()->dynamic_property(meta_property_untyped(name));
  if (property.empty())
    throw internal::bad_option_access(Type(internal::builtin_class_handle(internal::builtin::PROPERTY)));
  Any value = internal::unwrap(Property(Any(property)).getValue(cls));
  if (!value.is_kind(internal::ObjectType::TUPLE))
    throw internal::bad_option_access(I_Sequence_Generic::getType());
  return Tuple_Generic(value);
}

// The class's member found afresh in its method table; empty when it is
// absent or declares a result of another type.
I_Callable_Generic class_member(Class_Generic const& cls, char const* method, Type const& wanted) {
  if (cls.empty()) return I_Callable_Generic();
  I_Callable_Generic const* fn = cls.object()->find_method(meta_method_untyped(method));
  if (!fn || fn->empty() || !member_result_fits(*fn, wanted)) return I_Callable_Generic();
  return *fn;
}

// The member's outcome with computed values evaluated.
Any call_class_member(Class_Generic const& cls, I_Callable_Generic const& fn, Any const& argument) {
  return internal::unwrap(fn.isIndependent() ? fn(argument) : fn(cls, argument));
}

// The class's try-operation: its value, or empty for an absent member, an
// Error (a thrown one included), None or a value `accepts` refuses.
template <class Accepts>
Any try_lookup(Class_Generic const& cls, char const* method, Type const& wanted, Any const& argument,
               Accepts accepts) {
  I_Callable_Generic fn = class_member(cls, method, wanted);
  if (fn.empty()) return Any();
  Any found = call_class_member(cls, fn, argument);
  if (found.empty() || found.is_kind(internal::ObjectType::NONE) || internal::is_error_result(found) ||
      !accepts(found))
    return Any();
  return found;
}

// The class's must-produce operation: bad_option_access for an absent
// member, the member's Error thrown, a value `accepts` refuses the cast
// Error thrown.
template <class Accepts>
Any must_lookup(Class_Generic const& cls, char const* method, Type const& wanted, Any const& argument,
                Accepts accepts) {
  I_Callable_Generic fn = class_member(cls, method, wanted);
  if (fn.empty()) throw internal::bad_option_access(Type(internal::instantiate_callable(wanted)));
  Any found = call_class_member(cls, fn, argument);
  if (internal::is_error_result(found)) throw Error::cast(found);
  if (!accepts(found)) throw Error::cast(internal::typed_call_result(found, wanted));
  return found;
}

Type const& enum_or_none() {
  static Type const type = Type::unionOf(List_Generic::create({I_Enum::getType(), None::getType()}));
  return type;
}

Type const& string_enum_or_none() {
  static Type const type = Type::unionOf(List_Generic::create({I_StringEnum::getType(), None::getType()}));
  return type;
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

namespace {

// ---- the default members of the interfaces, which the classes the enum
// builders make replace with their own

Any enum_self(std::span<Any const> args) {
  return args.empty() ? Any() : args[0];
}

Any enum_none(std::span<Any const>) {
  return None::value();
}

Any enum_not_implemented(std::span<Any const>) {
  return Error::notImplemented();
}

Any enum_name(std::span<Any const> args) {
  return args.empty() ? String() : I_Enum(internal::unwrap(args[0])).name();
}

// A number is looked up by value, a text by name: an enum value of another
// class is found by its number.
Any enum_try_from(std::span<Any const> args) {
  if (args.size() < 2) return None::value();
  Union<Class_Generic, None> cls = Class_Generic::cast(args[1]);
  if (cls.empty()) return None::value();
  Class_Generic enum_class(static_cast<Any const&>(cls));
  if (Union<Integer, None> number = Integer::cast(args[0]); !number.empty()) {
    Any found = I_Enum::tryFromValue(Integer(static_cast<Any const&>(number)).value(), enum_class);
    return found.empty() ? Any(None::value()) : found;
  }
  if (Union<String, None> text = String::cast(args[0]); !text.empty()) {
    Any found = I_Enum::tryFromName(String(static_cast<Any const&>(text)), enum_class);
    return found.empty() ? Any(None::value()) : found;
  }
  return None::value();
}

Any string_enum_try_from(std::span<Any const> args) {
  if (args.size() < 2) return None::value();
  Union<Class_Generic, None> cls = Class_Generic::cast(args[1]);
  Union<String, None> text = String::cast(args[0]);
  if (cls.empty() || text.empty()) return None::value();
  Any found = I_StringEnum::tryFromString(String(static_cast<Any const&>(text)),
                                          Class_Generic(static_cast<Any const&>(cls)));
  return found.empty() ? Any(None::value()) : found;
}

// The text of a value: its own field for a string enum value, else the
// string cast.
Any string_enum_text(Any const& value) {
  Any v = internal::unwrap(value);
  if (!I_StringEnum::cast(v).empty()) return I_StringEnum(v).text();
  Union<String, None> text = String::cast(v);
  return text.empty() ? Any() : Any(text);
}

Any string_enum_to_string(std::span<Any const> args) {
  Any text = args.empty() ? Any() : string_enum_text(args[0]);
  return text.empty() ? Any(String()) : text;
}

// Texts compare as texts; a value that is no text is ordered by identity.
Any string_enum_compare(std::span<Any const> args) {
  if (args.size() < 2) return Any(2);
  Any other = string_enum_text(args[1]);
  if (!other.empty()) {
    Any self = string_enum_text(args[0]);
    int c = String(self).u8().compare(String(other).u8());
    return Any(c < 0 ? -1 : (c > 0 ? 1 : 0));
  }
  auto a = reinterpret_cast<intptr_t>(internal::unwrap(args[0]).get());
  auto b = reinterpret_cast<intptr_t>(internal::unwrap(args[1]).get());
  return Any(a < b ? -1 : (a > b ? 1 : 0));
}

I_Callable_Generic enum_method(char const* name, internal::native_body body, char const* parameters,
                               bool independent, char const* doc = nullptr) {
  I_Callable_Generic fn = internal::make_native_function(name, body, parameters, independent);
  if (doc) fn.object()->set_doc(String(doc));
  return fn;
}

// The constructor every enum class gives: called on the class, without a
// value.
I_Callable_Generic abstract_init(char const* signature) {
  I_Callable_Generic made = internal::method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String("__init__"));
  made.object()->set_signature(String(signature));
  made.object()->set_independent(true);
  return made;
}

// The members an interface gives over a parent class: an override entry for
// those the parent has, a methods entry for the rest.
Any overrides_of(Class_Generic const& parent, std::vector<I_Callable_Generic> const& methods) {
  small_vector<Any, 6> items;
  items.push_back(kind(DefClassEntries::methods_override));
  items.push_back(parent);
  for (I_Callable_Generic const& fn : methods)
    if (parent.object()->find_method(meta_method_untyped(fn.name()))) items.push_back(fn);
  return List_Generic::create(std::move(items));
}
Any own_beside(Class_Generic const& parent, std::vector<I_Callable_Generic> const& methods) {
  small_vector<Any, 6> items;
  items.push_back(kind(DefClassEntries::methods));
  for (I_Callable_Generic const& fn : methods)
    if (!parent.object()->find_method(meta_method_untyped(fn.name()))) items.push_back(fn);
  return List_Generic::create(std::move(items));
}

// A class-level property: its getter takes no argument.
Any enum_class_property(char const* name, char const* doc) {
  Property property = Property::create(enum_method(name, enum_not_implemented, "", true));
  property.setDoc(String(doc));
  return internal::class_builder_base::property_entry(String(name), property);
}

// An interface over an enum interface: abstract, marked by its cast bit
// through its validator, with its own `__init__`, one method of its own, and
// the parent's copies answered by the value itself.
template <uint64_t Bit>
Class_Generic define_enum_refinement(char const* name, Class_Generic const& parent, char const* doc,
                                     char const* init, I_Callable_Generic const& method) {
  std::string const validator = std::string(name) + " validator";
  return define_interface(
      {Any(name), entry({kind(DefClassEntries::abstract)}), entry({kind(DefClassEntries::extends), parent}),
       enum_marker<Bit>(validator.c_str()), entry({kind(DefClassEntries::doc), Any(doc)}),
       entry({kind(DefClassEntries::methods_abstract), abstract_init(init)}),
       entry({kind(DefClassEntries::methods), method}),
       entry({kind(DefClassEntries::methods_override), parent, enum_method("clone", enum_self, "self", false),
              enum_method("deepClone", enum_self, "self", false)})});
}

}  // namespace

Class_Generic const& I_Enum::getClass() {
  static Class_Generic const cls = define_interface(
      {Any("I_Enum"), entry({kind(DefClassEntries::abstract)}),
       entry({kind(DefClassEntries::extends), Integer::getClass(), I_HasName::getClass()}),
       entry({kind(DefClassEntries::doc), Any("Interface for enum values.")}),
       entry(
           {kind(DefClassEntries::methods_abstract), abstract_init("( value: Integer | String ) -> I_Enum")}),
       entry({kind(DefClassEntries::methods),
              enum_method("tryFromValue", enum_none, "value", true,
                          "Try to find an enum constant by its value."),
              enum_method("tryFromName", enum_none, "name", true,
                          "Try to find an enum constant by its name.")}),
       entry({kind(DefClassEntries::methods_override), Integer::getClass(),
              enum_method("clone", enum_self, "self", false),
              enum_method("deepClone", enum_self, "self", false),
              enum_method("__tryFrom__", enum_try_from, "value, enumClass", true)}),
       entry({kind(DefClassEntries::properties_override), I_HasName::getClass(),
              internal::class_builder_base::property_entry(
                  String("name"), Property::create(enum_method("name", enum_name, "self", false)))}),
       entry({kind(DefClassEntries::properties),
              enum_class_property("labels", "Display labels of the enum values."),
              enum_class_property("names", "Names of the enum values."),
              enum_class_property("values", "Values of the enum.")})});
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

namespace {
bool is_enum_value(Any const& v) {
  return !I_Enum::cast(v).empty();
}
bool is_flags_value(Any const& v) {
  return !I_Flags::cast(v).empty();
}
bool is_open_enum_value(Any const& v) {
  return !I_OpenEnum::cast(v).empty();
}
}  // namespace

Union<I_Enum, None> I_Enum::tryFromName(String const& name, Class_Generic const& cls) {
  Any found = try_lookup(cls, "tryFromName", enum_or_none(), name, is_enum_value);
  return found.empty() ? Union<I_Enum, None>() : Union<I_Enum, None>(I_Enum(found));
}

Union<I_Enum, None> I_Enum::tryFromValue(int64_t value, Class_Generic const& cls) {
  Any found =
      try_lookup(cls, "tryFromValue", enum_or_none(), Any(static_cast<long long>(value)), is_enum_value);
  return found.empty() ? Union<I_Enum, None>() : Union<I_Enum, None>(I_Enum(found));
}

Class_Generic const& I_OpenEnum::getClass() {
  static Class_Generic const cls = define_enum_refinement<internal::cast_bits::OPEN_ENUM>(
      "I_OpenEnum", I_Enum::getClass(), "Interface for open enum values.", "( value: Integer ) -> I_OpenEnum",
      enum_method("fromValue", enum_not_implemented, "value", true,
                  "Tries to find a constant by its value or creates new."));
  return cls;
}

Type const& I_OpenEnum::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_OpenEnum, None> I_OpenEnum::cast(Any const& value) {
  Any v = internal::unwrap(value);
  Union<I_Enum, None> e = I_Enum::cast(v);
  if (e.empty()) return Union<I_OpenEnum, None>();
  internal::object_value_class* cls = internal::enum_class_of(v.get());
  if (!cls || (cls->cast_mask() & internal::cast_bits::OPEN_ENUM) == 0) return Union<I_OpenEnum, None>();
  return Union<I_OpenEnum, None>(I_OpenEnum(v));
}

Union<I_OpenEnum, None> I_OpenEnum::tryFromValue(int64_t value, Class_Generic const& cls) {
  Any found =
      try_lookup(cls, "tryFromValue", enum_or_none(), Any(static_cast<long long>(value)), is_open_enum_value);
  return found.empty() ? Union<I_OpenEnum, None>() : Union<I_OpenEnum, None>(I_OpenEnum(found));
}

Union<I_OpenEnum, None> I_OpenEnum::tryFromName(String const& name, Class_Generic const& cls) {
  Any found = try_lookup(cls, "tryFromName", enum_or_none(), name, is_open_enum_value);
  return found.empty() ? Union<I_OpenEnum, None>() : Union<I_OpenEnum, None>(I_OpenEnum(found));
}

I_OpenEnum I_OpenEnum::fromValue(int64_t value, Class_Generic const& cls) {
  return I_OpenEnum(
      must_lookup(cls, "fromValue", getType(), Any(static_cast<long long>(value)), is_open_enum_value));
}

Class_Generic const& I_Flags::getClass() {
  static Class_Generic const cls = define_enum_refinement<internal::cast_bits::FLAGS>(
      "I_Flags", I_Enum::getClass(), "Interface for working with bit flags, extending I_Enum.",
      "( value: Integer ) -> I_Flags",
      enum_method("fromValue", enum_not_implemented, "value", true,
                  "Tries to find a constant by its value or creates new."));
  return cls;
}

Type const& I_Flags::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_Flags, None> I_Flags::cast(Any const& value) {
  Any v = internal::unwrap(value);
  if (I_Enum::cast(v).empty()) return Union<I_Flags, None>();
  internal::object_value_class* cls = internal::enum_class_of(v.get());
  if (!cls || (cls->cast_mask() & internal::cast_bits::FLAGS) == 0) return Union<I_Flags, None>();
  return Union<I_Flags, None>(I_Flags(v));
}

Union<I_Flags, None> I_Flags::tryFromValue(int64_t value, Class_Generic const& cls) {
  Any found =
      try_lookup(cls, "tryFromValue", enum_or_none(), Any(static_cast<long long>(value)), is_flags_value);
  return found.empty() ? Union<I_Flags, None>() : Union<I_Flags, None>(I_Flags(found));
}

Union<I_Flags, None> I_Flags::tryFromName(String const& name, Class_Generic const& cls) {
  Any found = try_lookup(cls, "tryFromName", enum_or_none(), name, is_flags_value);
  return found.empty() ? Union<I_Flags, None>() : Union<I_Flags, None>(I_Flags(found));
}

I_Flags I_Flags::fromValue(int64_t value, Class_Generic const& cls) {
  return I_Flags(
      must_lookup(cls, "fromValue", getType(), Any(static_cast<long long>(value)), is_flags_value));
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

namespace {
// What a string enum value answers in place of the string it extends.
std::vector<I_Callable_Generic> string_enum_members() {
  return {enum_method("__tryFrom__", string_enum_try_from, "value, enumClass", true),
          enum_method("__compare__", string_enum_compare, "self, other", false),
          enum_method("clone", enum_self, "self", false), enum_method("deepClone", enum_self, "self", false),
          enum_method("toString", string_enum_to_string, "self", false)};
}
}  // namespace

Class_Generic const& I_StringEnum::getClass() {
  // The two fields come first in every string-enum class: the text, then its
  // label.
  static Class_Generic const cls = [] {
    std::vector<I_Callable_Generic> const members = string_enum_members();
    return define_interface(
        {Any("I_StringEnum"), entry({kind(DefClassEntries::abstract)}),
         entry({kind(DefClassEntries::extends), String::getClass()}),
         entry({kind(DefClassEntries::fields), Any("_value"), Any("_label")}),
         enum_marker<internal::cast_bits::STRING_ENUM>("I_StringEnum validator"),
         entry({kind(DefClassEntries::doc), Any("Interface for string enum values.")}),
         entry({kind(DefClassEntries::methods_abstract), abstract_init("( value: String ) -> I_StringEnum")}),
         entry({kind(DefClassEntries::methods), enum_method("tryFromString", enum_none, "value", true,
                                                            "Try to find an enum constant by its value.")}),
         overrides_of(String::getClass(), members), own_beside(String::getClass(), members),
         entry({kind(DefClassEntries::properties),
                enum_class_property("labels", "Display labels of the enum values."),
                enum_class_property("values", "Values of the enum.")})});
  }();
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
  Any found = try_lookup(cls, "tryFromString", string_enum_or_none(), text,
                         [](Any const& v) { return !I_StringEnum::cast(v).empty(); });
  return found.empty() ? Union<I_StringEnum, None>() : Union<I_StringEnum, None>(I_StringEnum(found));
}

Class_Generic const& I_OpenStringEnum::getClass() {
  static Class_Generic const cls = define_enum_refinement<internal::cast_bits::OPEN_STRING_ENUM>(
      "I_OpenStringEnum", I_StringEnum::getClass(), "Interface for open string enum values.",
      "( value: String ) -> I_OpenStringEnum",
      enum_method("fromString", enum_not_implemented, "value", true,
                  "Try to find an enum constant by its value."));
  return cls;
}

Type const& I_OpenStringEnum::getType() {
  static Type const type(getClass());
  return type;
}

Union<I_OpenStringEnum, None> I_OpenStringEnum::cast(Any const& value) {
  Any v = internal::unwrap(value);
  if (I_StringEnum::cast(v).empty()) return Union<I_OpenStringEnum, None>();
  Class_Generic cls = static_cast<internal::object_value_instance*>(v.get())->effective_class_value();
  if (cls.empty() || (cls.object()->cast_mask() & internal::cast_bits::OPEN_STRING_ENUM) == 0)
    return Union<I_OpenStringEnum, None>();
  return Union<I_OpenStringEnum, None>(I_OpenStringEnum(v));
}

I_OpenStringEnum I_OpenStringEnum::fromString(String const& text, Class_Generic const& cls) {
  return I_OpenStringEnum(must_lookup(cls, "fromString", getType(), text,
                                      [](Any const& v) { return !I_OpenStringEnum::cast(v).empty(); }));
}

}  // namespace quon
