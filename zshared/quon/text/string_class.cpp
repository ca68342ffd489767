// The script class "String": the built-in class takes its members on first
// use. Calling the class gives the empty string, or a value's text.
#include <algorithm>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/json/json.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/text/decimal.h"
#include "zshared/quon/text/join_parts.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

bool is_nothing(Any const& value) {
  Any plain = unwrap(value);
  return plain.empty() || plain.is_kind(ObjectType::NONE);
}

Error unsupported_argument(Any const& value) {
  return Error(String("Unsupported argument: {}.").arg(value));
}

String s_self(String self) {
  return self;
}
Union<String, Computed<String>, Error> s_deep_clone(String self) {
  return self.deepClone();
}
bool s_is_view(String self) {
  return self.isView();
}

}  // namespace

// A parameter that holds one code unit (a UInt16) or a whole string.
struct string_unit_or_text {
  bool is_unit = false;
  char16_t unit = 0;
  String text;
};

struct string_stop {
  bool given = false;
  int stop = 0;
};

// The parts of join: an iterable of Int8, UInt16 and String items.
struct string_join;
using string_join_parts = join_parts<string_join>;

namespace internal {

// Its type is the union of the two; a value of neither is refused with the
// BadArgument error that names it, an Error given ends the call with itself.
template <>
struct argument_conversion<string_unit_or_text> {
  static Type const& type() {
    // The union flattens its parts to their classes: it keeps the name.
    static Type const both = [] {
      Type made = type_union_of_unsafe({UInt16::getType(), String::getType()});
      made.rename(String("UInt16 | String"));
      return made;
    }();
    return both;
  }
  static string_unit_or_text convert(Any const& value) {
    if (Union<UInt16, None> unit = UInt16::cast(value); !unit.empty())
      return {true, UInt16(static_cast<Any const&>(unit)).unit(), String()};
    if (Union<String, None> text = String::cast(value); !text.empty())
      return {false, 0, String(static_cast<Any const&>(text))};
    if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
    throw_bad_argument(type(), value);
  }
};

// The end of a slice: an integer, or None for the end of the text; its
// type is the union of the two.
template <>
struct argument_conversion<string_stop> {
  static Type const& type() {
    static Type const both = [] {
      Type made = type_union_of_unsafe({Integer::getType(), None::getType()});
      made.rename(String("Integer | None"));
      return made;
    }();
    return both;
  }
  static string_stop convert(Any const& value) {
    Any plain = unwrap(value);
    if (plain.empty() || plain.is_kind(ObjectType::NONE)) return {};
    if (Union<Integer, None> number = Integer::cast(value); !number.empty()) {
      // Any end beyond the text is the end of the text: the stop is clamped
      // to 32 bits, never cut to them.
      int64_t stop = Integer(static_cast<Any const&>(number)).value();
      return {true, static_cast<int>(std::clamp<int64_t>(stop, INT32_MIN, INT32_MAX))};
    }
    if (Error error = Error::cast(value); error.hasError()) throw closure_stop{error};
    throw_bad_argument(type(), value);
  }
};

// The items conform to the union of Int8, UInt16 and String.
template <>
struct argument_conversion<string_join_parts>
    : join_parts_conversion<string_join_parts, argument_conversion<string_join_parts>> {
  static Type const& item_type() {
    static Type const items = [] {
      Type made = type_union_of_unsafe({Int8::getType(), UInt16::getType(), String::getType()});
      made.rename(String("Int8 | UInt16 | String"));
      return made;
    }();
    return items;
  }
};

}  // namespace internal

namespace {

using unit_or_text = string_unit_or_text;

int s_find(String self, unit_or_text w, int from) {
  return w.is_unit ? self.indexOf(w.unit, from) : self.indexOf(w.text, from);
}
// Unit by unit (UTF-8 bytes when both have them at hand, else UTF-16 units,
// without the code-point adjustment of the native operators); a value that
// is no string orders by identity, as unrelated objects do.
Any s_compare(String self, Any other) {
  Union<String, None> text = String::cast(other);
  if (text.empty()) {
    auto a = reinterpret_cast<std::uintptr_t>(self.get()), b = reinterpret_cast<std::uintptr_t>(other.get());
    return Any(static_cast<int>(ordering_from_sign(a < b ? -1 : (a > b ? 1 : 0))));
  }
  String that(static_cast<Any const&>(text));
  int c = self.object()->has_u8_data() && that.object()->has_u8_data() ? self.u8().compare(that.u8())
                                                                       : self.u16().compare(that.u16());
  return Any(static_cast<int>(ordering_from_sign(c)));
}
String s_display(String self) {
  std::u16string quoted(u"'");
  quoted += self.u16();
  quoted += u'\'';
  return String(std::u16string_view(quoted));
}
ByteArray s_to_utf8(String self) {
  return self.toUtf8();
}
ByteArray s_to_utf16(String self) {
  return self.toUtf16();
}
ByteArray s_to_utf32(String self) {
  return self.toUtf32();
}
String s_from_utf8(ByteArray data) {
  return String::fromUtf8(data);
}
String s_from_utf16(ByteArray data) {
  return String::fromUtf16(data);
}
String s_from_utf32(ByteArray data) {
  return String::fromUtf32(data);
}
Any s_try_from_utf8(ByteArray data) {
  return String::tryFromUtf8(data);
}
Any s_try_from_utf16(ByteArray data) {
  return String::tryFromUtf16(data);
}
Any s_try_from_utf32(ByteArray data) {
  return String::tryFromUtf32(data);
}
// The constructor's parameters are checked (`base` must be an integer);
// the value is made by the factory.
void s_init(Any, int) {}
Any s_add(String self, Any other) {
  if (is_nothing(other)) return self;
  Union<String, None> text = String::cast(other);
  if (text.empty()) {
    Union<Any, Computed<Any>, Error> coerced = String::getClass().coerce(other);
    if (!coerced.empty() && !coerced.isError() && !coerced.isLazy()) text = String::cast(Any(coerced));
  }
  if (text.empty()) return unsupported_argument(other);
  std::u16string joined(self.u16());
  joined += String(static_cast<Any const&>(text)).u16();
  return String(std::u16string_view(joined));
}
Any s_mul(String self, Any count) {
  if (is_nothing(count)) return String();
  Union<Integer, None> times = Integer::cast(count);
  if (times.empty()) {
    Union<Any, Computed<Any>, Error> coerced = Integer::getClass().coerce(count);
    if (!coerced.empty() && !coerced.isError() && !coerced.isLazy()) times = Integer::cast(Any(coerced));
  }
  if (times.empty()) return unsupported_argument(count);
  // The count is the low 32 bits of the integer.
  return self.repeated(
      static_cast<int32_t>(static_cast<uint64_t>(Integer(static_cast<Any const&>(times)).value())));
}
// The built-in expansion whatever the receiver: a derived class's own `arg`
// that calls this one must not come back to itself.
String s_arg(String self, Ellipsis_Generic values) {
  std::vector<Any> items;
  for (unsigned i = 0; i < values.length(); ++i) items.push_back(values.at(i));
  return self.argImplBuiltin(items.data(), static_cast<unsigned>(items.size()));
}
// Positions below 0 count from the end, once.
int64_t string_position(String const& self, int index) {
  return index < 0 ? int64_t(index) + self.length() : int64_t(index);
}
Any s_at(String self, int index) {
  int64_t i = string_position(self, index);
  if (i < 0 || i >= self.length())
    return I_Sequence_Generic::errorOutOfRange(I_Sequence_Generic(self), String("at"), static_cast<int>(i));
  return Any(static_cast<int>(self.u16()[std::size_t(i)]));
}
UInt16 s_at_or(String self, int index, UInt16 fallback) {
  int64_t i = string_position(self, index);
  if (i < 0 || i >= self.length()) return fallback;
  return UInt16(self.u16()[std::size_t(i)]);
}
// The item's low 16 bits are the unit searched for.
int s_index_of(String self, int64_t item, int from) {
  return self.indexOf(static_cast<char16_t>(static_cast<uint64_t>(item) & 0xFFFF), from);
}
int s_last_index_of(String self, unit_or_text n, int from) {
  return n.is_unit ? self.lastIndexOf(n.unit, from) : self.lastIndexOf(n.text, from);
}
String s_section(String self, UInt16 separator, int start, int end) {
  return self.section(separator.unit(), start, end);
}
int64_t s_compare_natural(String self, String other) {
  return self.compareNatural(other);
}
bool s_matches_wildcard(String self, String pattern) {
  return self.matchesWildcard(pattern);
}
String s_ltrimmed(String self) {
  return self.ltrimmed();
}
String s_rtrimmed(String self) {
  return self.rtrimmed();
}
bool s_contains(String self, unit_or_text n) {
  return n.is_unit ? self.contains(n.unit) : self.indexOf(n.text, 0) >= 0;
}
int s_count(String self, unit_or_text n) {
  return n.is_unit ? self.count(n.unit) : self.count(n.text);
}
bool s_starts_with(String self, unit_or_text p) {
  return p.is_unit ? self.startsWith(p.unit) : self.startsWith(p.text);
}
bool s_ends_with(String self, unit_or_text p) {
  return p.is_unit ? self.endsWith(p.unit) : self.endsWith(p.text);
}
String s_sliced(String self, int from, string_stop to) {
  return to.given ? self.sliced(from, to.stop) : self.sliced(from);
}
Any s_split(String self, unit_or_text p) {
  return p.is_unit ? self.split(p.unit) : self.split(p.text);
}
Any s_split_skip_empty(String self, unit_or_text p) {
  return p.is_unit ? self.splitSkipEmpty(p.unit) : self.splitSkipEmpty(p.text);
}
// The parts are any iterable; a value that is none is refused naming the
// iterable type.
String s_join(String self, string_join_parts parts) {
  return self.join(parts.items);
}
String s_replaced(String self, unit_or_text b, unit_or_text a) {
  if (b.is_unit) return a.is_unit ? self.replaced(b.unit, a.unit) : self.replaced(b.unit, a.text);
  return a.is_unit ? self.replaced(b.text, a.unit) : self.replaced(b.text, a.text);
}
String s_repeated(String self, int count) {
  return self.repeated(count);
}
String s_padded_left(String self, int width, UInt16 fill) {
  return self.paddedLeft(width, fill.unit());
}
String s_padded_right(String self, int width, UInt16 fill) {
  return self.paddedRight(width, fill.unit());
}
String s_trimmed(String self) {
  return self.trimmed();
}
String s_to_lower(String self) {
  return self.toLower();
}
String s_to_upper(String self) {
  return self.toUpper();
}
String s_capitalized(String self) {
  return self.capitalized();
}
String s_reversed(String self) {
  return self.reversed();
}
// The code units of the stored text, whatever a class says its length is.
int s_length(String self) {
  return self.empty() ? 0 : static_cast<int>(self.object()->u16_length());
}
bool s_is_same(String self, Any other) {
  Any plain = unwrap(other);
  return plain.is_kind(ObjectType::STRING) && String(plain).u16() == self.u16();
}
// To the classes the text reads as; a class derived from one of them is
// none of them.
Any s_convert(String self, Class_Generic cls) {
  object_value_class const* target = cls.object();
  auto is = [target](Class_Generic const& c) { return target == c.object(); };
  if (is(Boolean::getClass())) return Any(self.length() != 0);
  if (is(ByteArray::getClass())) return self.toUtf8();
  if (is(Decimal::getClass())) return Decimal::fromString(self);
  if (is(Float::getClass())) return self.toFloat();
  if (is(Integer::getClass())) return self.isEmpty() ? Any(unsupported_conversion()) : Any(self.toInteger());
  if (is(JsonArray::getClass())) return JsonArray::fromString(self);
  if (is(JsonObject::getClass())) return JsonObject::fromString(self);
  if (is(None::getClass())) return self.isEmpty() ? None::value() : Any(unsupported_conversion());
  if (is(Signature::getClass())) return Signature::fromString(self);
  if (is(String::getClass())) return self.toString();
  if (is(Type::getClass())) return Type::parse(self);
  return unsupported_conversion();
}
// The script constructor: nothing gives "", a string itself, an integer its
// digits in the base, a byte array its bytes as UTF-8 text (read from hex
// digits with base 16); any other value converts itself or is refused.
Any s_from(Any source, int base) {
  Any plain = unwrap(source);
  if (plain.empty() || plain.is_kind(ObjectType::NONE)) return String();
  if (Union<String, None> text = String::cast(plain); !text.empty()) return text;
  if (Union<Integer, None> number = Integer::cast(plain); !number.empty())
    return String::fromInteger(Integer(static_cast<Any const&>(number)).value(), base);
  if (Union<ByteArray, None> bytes = ByteArray::cast(plain); !bytes.empty()) {
    ByteArray data(static_cast<Any const&>(bytes));
    if (base != 16) return String::fromUtf8(data);
    Union<ByteArray, Computed<ByteArray>, Error> decoded = ByteArray::fromHex(data);
    if (decoded.isError() || decoded.isLazy()) return decoded;
    return String::fromUtf8(ByteArray(Any(decoded)));
  }
  if (std::optional<Any> converted = try_convert_to(plain, String::getClass())) return *converted;
  return Error(String("Invalid argument: {}").arg(source));
}

// Run when String or a class derived from it is defined: a derived class
// starts its instances' fields from the empty string, and one that can have
// instances must say how they become a stored string.
Any string_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  object_value_class* c = cls.object();
  if (c == builtin_class(builtin::STRING)) return None::value();
  c->set_cast_mask_flag(cast_bits::STRING);  // its instances are strings
  c->set_initial_value_for_fields(I_Immutable(Any(String())));
  if (c->is_abstract()) return None::value();
  static meta_method_untyped const to_string_key("toString");
  object_value_class const* defining = c->defining_class_of_method(to_string_key);
  if (defining && defining != c)
    return Error(
        String("[{}] Need to override 'toString' method to convert instance to a stored regular string.")
            .arg(cls.name()));
  return None::value();
}

void bind_string_members() {
  Class_Generic cls = builtin_class_handle(builtin::STRING);
  // A string is the sequence of its UTF-16 code units.
  Class_Generic units = instantiate_interface(I_Sequence_Generic::getClass(), {UInt16::getType()});
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass(), units}),
      class_entry(DefClassEntries::example, {Any("C++"), Any("const String s( \"test\" );")}),
      class_entry(DefClassEntries::annotations, {Any("@cppNativeName"), Any("std::string")}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("String validator", string_validator, "cls")}),
      class_entry(DefClassEntries::methods_override,
                  {I_Cloneable::getClass(),
                   script_method("deepClone", &s_deep_clone, nullptr,
                                 "Creates a fully independent copy with its own data."),
                   script_method("clone", &s_self, nullptr,
                                 "Since the class is immutable, cloning is just returning self.")}),
      class_entry(DefClassEntries::methods_override,
                  {units,
                   script_method("sliced", &s_sliced, "self, start, stop", "Returns part of a string.", {},
                                 false, {Any(0), None::value()}),
                   script_method("lastIndexOf", &s_last_index_of, "self, other, from",
                                 "Searches for sub string or character in the string beginning from the end.",
                                 {}, false, {Any(-1)}),
                   script_method("indexOf", &s_index_of, "self, item, from",
                                 "Returns index of character by it's value (or -1 if not found).", {}, false,
                                 {Any(0)}),
                   script_method("count", &s_count, "self, value",
                                 "Returns count of occurrences of a character or string."),
                   script_method("contains", &s_contains, "self, other",
                                 "Returns TRUE if the string contains a character or string."),
                   script_method("atOr", &s_at_or, "( self, index: Integer, def: @T ) -> @T",
                                 "Returns character's value by it's index or default value."),
                   script_method("at", &s_at, "( self, index: Integer ) -> @T",
                                 "Returns character's value by it's index.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("arg", &s_arg, "( self, args...: Any ) -> String",
                         "Uses argument(s) to format the source string."),
           script_method("capitalized", &s_capitalized, nullptr,
                         "Returns a copy of the string with its first character capitalized and the rest "
                         "lowercased."),
           script_method("compareNatural", &s_compare_natural, "self, other",
                         "Compares strings using 'natural order', i.e. A11 > A2."),
           script_method("endsWith", &s_ends_with, "self, other",
                         "Returns TRUE if the string ends with the specified suffix."),
           script_method("find", &s_find, "self, what, from",
                         "Searches for sub string or character in the string.", {}, false, {Any(0)}),
           script_method("fromUtf8", &s_from_utf8, "data", "Creates a string from UTF-8 encoded data.", {},
                         true),
           script_method("fromUtf16", &s_from_utf16, "data", "Creates a string from UTF-16 encoded data.", {},
                         true),
           script_method("fromUtf32", &s_from_utf32, "data", "Creates a string from UTF-32 encoded data.", {},
                         true),
           script_method("join", &s_join, "self, parts",
                         "Concatenates strings (converts an object to string, if need).\nThe string whose "
                         "method is called is inserted in between each given element."),
           script_method("ltrimmed", &s_ltrimmed, nullptr,
                         "Returns string without leading whitespace characters."),
           script_method(
               "matchesWildcard", &s_matches_wildcard, "self, pattern",
               "Returns TRUE if the string matches the wildcard pattern. '*' matches any sequence of "
               "characters, '?' matches exactly one character."),
           script_method("paddedLeft", &s_padded_left, "self, width, fill",
                         "Returns a copy of the string left-padded to the specified width.", {}, false,
                         {Any(0x20)}),
           script_method("paddedRight", &s_padded_right, "self, width, fill",
                         "Returns a copy of the string right-padded to the specified width.", {}, false,
                         {Any(0x20)}),
           script_method("repeated", &s_repeated, "self, count",
                         "Returns a copy of this string repeated the specified number of times."),
           script_method("replaced", &s_replaced, "self, from, to",
                         "Returns a new string resulting from replacing all occurrences of sub string or "
                         "character."),
           script_method("reversed", &s_reversed, nullptr, "Returns a reversed string."),
           script_method("rtrimmed", &s_rtrimmed, nullptr,
                         "Returns string without trailing whitespace characters."),
           script_method("section", &s_section, "self, separator, start, end",
                         "Returns a section of the string.", {}, false, {Any(-1)}),
           script_method("split", &s_split, "self, separator",
                         "Splits string to list of sub strings using specified separator.", {}, false,
                         {Any(",")}),
           script_method("splitSkipEmpty", &s_split_skip_empty, "self, separator",
                         "Splits string to list of sub strings using specified separator. Skip empty parts.",
                         {}, false, {Any(",")}),
           script_method("startsWith", &s_starts_with, "self, other",
                         "Returns TRUE if the string starts with the specified prefix."),
           script_method("toLower", &s_to_lower, nullptr, "Converts all of the characters to lower case."),
           script_method("toString", &s_self, nullptr, "Returns itself."),
           script_method("toUpper", &s_to_upper, nullptr, "Converts all of the characters to upper case."),
           script_method("toUtf8", &s_to_utf8, nullptr, "Converts string to UTF-8 encoded data."),
           script_method("toUtf16", &s_to_utf16, nullptr, "Converts string to UTF-16 encoded data."),
           script_method("toUtf32", &s_to_utf32, nullptr, "Converts string to UTF-32 encoded data."),
           script_method("trimmed", &s_trimmed, nullptr,
                         "Returns string without leading and trailing whitespace characters."),
           script_method("tryFromUtf8", &s_try_from_utf8, "data",
                         "Creates a string from valid UTF-8 encoded data.", {}, true),
           script_method("tryFromUtf16", &s_try_from_utf16, "data",
                         "Creates a string from valid UTF-16 encoded data.", {}, true),
           script_method("tryFromUtf32", &s_try_from_utf32, "data",
                         "Creates a string from valid UTF-32 encoded data.", {}, true),
           // The protocol.
           script_method("__add__", &s_add), script_method("__compare__", &s_compare),
           script_method("__display__", &s_display),
           script_method(
               "__init__", &s_init, "source, base",
               "Constructs string from an UTF-8 encoded data or a source object.",
               {"const String s( \"test\" );", "s = quon.String( 123, 16 )", "s = quon.String( 123, 16 )"},
               true, {None::value(), Any(10)}),
           script_method("__isSame__", &s_is_same), script_method("__mul__", &s_mul),
           script_method("__tryConvertTo__", &s_convert, "( self: @Self, class: Class ) -> Any",
                         "Converts to Integer, Float, ByteArray, or other compatible types.")}),
      class_entry(
          DefClassEntries::properties_override,
          {units, script_property<Integer>("__len__", &s_length, "Count of characters in the string.")}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Boolean>("isView", &s_is_view,
                                    "TRUE if the string is a view of external data without owning it.")}),
  });
  cls.object()->set_initial_value_for_fields(I_Immutable(Any(String())));
  I_Callable_Generic from_source =
      describe_method(make_closure(&s_from, String("String")), "source, base", nullptr, {}, true, {Any(10)});
  cls.object()->set_factory_unsafe(scalar_factory(String(), from_source));
}

member_binding g_string_members{bind_string_members};

}  // namespace

Class_Generic const& String::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::STRING));
  g_string_members.ensure();
  return cls;
}

}  // namespace quon
