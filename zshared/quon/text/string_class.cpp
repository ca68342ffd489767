// The script class "String": the built-in class takes its members on first
// use. Calling the class gives the empty string, or a value's text.
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/scalar_factories.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

String text_of(Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::STRING) ? String(plain) : display(plain);
}

char16_t unit_of(Any const& value) {
  Any plain = unwrap(value);
  if (plain.is_kind(ObjectType::STRING) && String(plain).length() > 0) return String(plain).u16()[0];
  if (plain.is_kind(ObjectType::INTEGER)) return static_cast<char16_t>(Integer(plain).value());
  return u' ';
}

String s_self(String self) {
  return self;
}
String s_deep_clone(String self) {
  return self.deepClone();
}
bool s_is_view(String self) {
  return self.isView();
}

// A parameter that holds one code unit (an integer from 0 to 65535) or a
// whole string.
struct unit_or_text {
  bool is_unit = false;
  char16_t unit = 0;
  String text;
};

unit_or_text unit_or_text_of(Any const& value) {
  Any plain = unwrap(value);
  if (plain.is_kind(ObjectType::INTEGER)) {
    int64_t v = Integer(plain).value();
    if (v < 0 || v > 0xFFFF) throw Error(String("Unsupported argument: {}.").arg(value));
    return {true, static_cast<char16_t>(v), String()};
  }
  Union<String, None> text = String::cast(plain);
  if (text.empty()) {
    if (Error error = Error::cast(plain); error.hasError()) throw error;
    throw Error(String("Unsupported argument: {}.").arg(value));
  }
  return {false, 0, String(static_cast<Any const&>(text))};
}

int s_find(String self, Any what, int from) {
  unit_or_text w = unit_or_text_of(what);
  return w.is_unit ? self.indexOf(w.unit, from) : self.indexOf(w.text, from);
}
Any s_compare(String self, Any other) {
  Union<String, None> text = String::cast(other);
  if (text.empty()) {
    // Not a string: ordered by identity, as unrelated objects are.
    auto a = reinterpret_cast<std::uintptr_t>(self.get()), b = reinterpret_cast<std::uintptr_t>(other.get());
    return Any(a < b ? -1 : (a > b ? 1 : 0));
  }
  String that(static_cast<Any const&>(text));
  // UTF-8 bytes when both have them at hand, else UTF-16 units: the two
  // orders differ only where surrogates meet units above them.
  int c = self.object()->has_u8_data() && that.object()->has_u8_data() ? self.u8().compare(that.u8())
                                                                       : self.u16().compare(that.u16());
  return Any(c < 0 ? -1 : (c > 0 ? 1 : 0));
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
void s_init(Any) {}
String s_add(String self, Any other) {
  std::u16string joined(self.u16());
  joined += text_of(other).u16();
  return String(std::u16string_view(joined));
}
Any s_mul(String self, Any count) {
  Any plain = unwrap(count);
  if (!plain.is_kind(ObjectType::INTEGER)) return Error(String("Unsupported argument: {}.").arg(count));
  return self.repeated(Integer(plain).value());
}
String s_arg(String self, Ellipsis_Generic values) {
  std::vector<Any> items;
  for (unsigned i = 0; i < values.length(); ++i) items.push_back(values.at(i));
  return self.arg_n(items.data(), static_cast<unsigned>(items.size()));
}
int s_at(String self, int index) {
  return self.at(index);
}
int s_index_of(String self, String needle, int from) {
  return self.indexOf(needle, from);
}
int s_at_or(String self, int index, Any fallback) {
  return self.atOr(index, unit_of(fallback));
}
int s_last_index_of(String self, Any needle, int from) {
  unit_or_text n = unit_or_text_of(needle);
  return n.is_unit ? self.lastIndexOf(n.unit, from) : self.lastIndexOf(n.text, from);
}
String s_substr(String self, int start, int count) {
  return self.substr(start, count);
}
String s_section(String self, Any separator, int start, int end) {
  return self.section(unit_of(separator), start, end);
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
Any s_to_integer_and_tail(String self) {
  return self.toIntegerAndTail();
}
Any s_to_float_and_tail(String self) {
  return self.toFloatAndTail();
}
bool s_contains(String self, Any needle) {
  unit_or_text n = unit_or_text_of(needle);
  return n.is_unit ? self.contains(n.unit) : self.contains(n.text);
}
int s_count(String self, Any needle) {
  unit_or_text n = unit_or_text_of(needle);
  return n.is_unit ? self.count(n.unit) : self.count(n.text);
}
bool s_starts_with(String self, Any prefix) {
  unit_or_text p = unit_or_text_of(prefix);
  return p.is_unit ? self.startsWith(p.unit) : self.startsWith(p.text);
}
bool s_ends_with(String self, Any suffix) {
  unit_or_text p = unit_or_text_of(suffix);
  return p.is_unit ? self.endsWith(p.unit) : self.endsWith(p.text);
}
String s_sliced(String self, int from, Any to) {
  Any end = unwrap(to);
  if (end.empty() || end.is_kind(ObjectType::NONE)) return self.sliced(from);
  return self.sliced(from, static_cast<int>(Integer(end).value()));
}
Any s_split(String self, Any separator) {
  unit_or_text p = unit_or_text_of(separator);
  return p.is_unit ? self.split(p.unit) : self.split(p.text);
}
Any s_split_skip_empty(String self, Any separator) {
  unit_or_text p = unit_or_text_of(separator);
  return p.is_unit ? self.splitSkipEmpty(p.unit) : self.splitSkipEmpty(p.text);
}
String s_join(String self, Any items) {
  return self.join(items);
}
String s_replaced(String self, Any before, Any after) {
  unit_or_text b = unit_or_text_of(before), a = unit_or_text_of(after);
  if (b.is_unit) return a.is_unit ? self.replaced(b.unit, a.unit) : self.replaced(b.unit, a.text);
  return a.is_unit ? self.replaced(b.text, a.unit) : self.replaced(b.text, a.text);
}
String s_repeated(String self, int64_t count) {
  return self.repeated(count);
}
String s_padded_left(String self, int width, Any fill) {
  return self.paddedLeft(width, unit_of(fill));
}
String s_padded_right(String self, int width, Any fill) {
  return self.paddedRight(width, unit_of(fill));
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
Any s_to_integer(String self) {
  return self.toInteger();
}
Any s_to_float(String self) {
  return self.toFloat();
}
int s_length(String self) {
  return self.length();
}
bool s_is_same(String self, Any other) {
  Any plain = unwrap(other);
  return plain.is_kind(ObjectType::STRING) && String(plain).u16() == self.u16();
}
// To Boolean (not empty), Float and Integer (when the text reads as one).
Any s_convert(String self, Class_Generic cls) {
  object_value_class const* target = cls.object();
  if (target == builtin_class(builtin::BOOLEAN)) return Any(self.length() != 0);
  if (target == builtin_class(builtin::FLOAT)) {
    Any read = self.toFloat();
    return is_error_result(read) ? Any(unsupported_conversion()) : read;
  }
  if (target == builtin_class(builtin::INTEGER)) {
    Any read = self.toInteger();
    return is_error_result(read) ? Any(unsupported_conversion()) : read;
  }
  return unsupported_conversion();
}
Any s_from(Any value) {
  return text_of(value);
}

void bind_string_members() {
  Class_Generic cls = builtin_class_handle(builtin::STRING);
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
      class_entry(
          DefClassEntries::methods_override,
          {I_Cloneable::getClass(), script_method("clone", &s_self, nullptr, "Returns self (immutable)."),
           script_method("deepClone", &s_deep_clone, nullptr,
                         "Returns self, or a copy owning its text when this string is a view.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__init__", &s_init, "source", nullptr, {}, true, {None::value()}),
           script_method("__add__", &s_add),
           script_method("__mul__", &s_mul),
           script_method("__isSame__", &s_is_same),
           script_method("__tryConvertTo__", &s_convert, nullptr, "Converts to Boolean, Float, or Integer."),
           script_method("arg", &s_arg, "( self, args...: Any ) -> String",
                         "Fills the placeholders with the values."),
           script_method("at", &s_at, "self, index", "The UTF-16 unit at the index."),
           script_method("indexOf", &s_index_of, "self, needle, from",
                         "Position of the first occurrence, or -1.", {}, false, {Any(0)}),
           script_method("atOr", &s_at_or, "self, index, fallback",
                         "The UTF-16 unit at the index, or the fallback's first unit."),
           script_method("lastIndexOf", &s_last_index_of, "self, needle, from",
                         "Position of the last occurrence at or before from, or -1.", {}, false,
                         {Any(INT32_MAX)}),
           script_method("substr", &s_substr, "self, start, count", "The count units from start."),
           script_method("section", &s_section, "self, separator, start, end",
                         "Fields start to end of the text split at the separator.", {}, false, {Any(-1)}),
           script_method("compareNatural", &s_compare_natural, "self, other",
                         "-1, 0 or 1; numbers ending equal texts compare by value, case is ignored."),
           script_method("matchesWildcard", &s_matches_wildcard, "self, pattern",
                         "TRUE if the text matches the pattern of '?' and '*'."),
           script_method("ltrimmed", &s_ltrimmed, nullptr, "White space removed at the start."),
           script_method("rtrimmed", &s_rtrimmed, nullptr, "White space removed at the end."),
           script_method("toIntegerAndTail", &s_to_integer_and_tail, nullptr,
                         "The integer that starts the text and the rest of the text."),
           script_method("toFloatAndTail", &s_to_float_and_tail, nullptr,
                         "The float that starts the text and the rest of the text."),
           script_method("contains", &s_contains, "self, needle", "TRUE if the text occurs."),
           script_method("count", &s_count, "self, needle", "Number of non-overlapping occurrences."),
           script_method("startsWith", &s_starts_with, "self, prefix", "TRUE if the text starts so."),
           script_method("endsWith", &s_ends_with, "self, suffix", "TRUE if the text ends so."),
           script_method("sliced", &s_sliced, "self, start, end", "The text from start up to end.", {}, false,
                         {None::value()}),
           script_method("split", &s_split, "self, separator", "The fields between separators.", {}, false,
                         {Any(",")}),
           script_method("splitSkipEmpty", &s_split_skip_empty, "self, separator", "The non-empty fields.",
                         {}, false, {Any(",")}),
           script_method("find", &s_find, "self, what, from",
                         "Searches for sub string or character in the string.", {}, false, {Any(0)}),
           script_method("toString", &s_self, nullptr, "Returns itself."),
           script_method("__compare__", &s_compare),
           script_method("__display__", &s_display),
           script_method("toUtf8", &s_to_utf8, nullptr, "Converts string to UTF-8 encoded data."),
           script_method("toUtf16", &s_to_utf16, nullptr, "Converts string to UTF-16 encoded data."),
           script_method("toUtf32", &s_to_utf32, nullptr, "Converts string to UTF-32 encoded data."),
           script_method("fromUtf8", &s_from_utf8, "data", "Creates a string from UTF-8 encoded data.", {},
                         true),
           script_method("fromUtf16", &s_from_utf16, "data", "Creates a string from UTF-16 encoded data.", {},
                         true),
           script_method("fromUtf32", &s_from_utf32, "data", "Creates a string from UTF-32 encoded data.", {},
                         true),
           script_method("tryFromUtf8", &s_try_from_utf8, "data",
                         "Creates a string from valid UTF-8 encoded data.", {}, true),
           script_method("tryFromUtf16", &s_try_from_utf16, "data",
                         "Creates a string from valid UTF-16 encoded data.", {}, true),
           script_method("tryFromUtf32", &s_try_from_utf32, "data",
                         "Creates a string from valid UTF-32 encoded data.", {}, true),
           script_method("join", &s_join, "self, items", "The items joined with this text between them."),
           script_method("replaced", &s_replaced, "self, before, after", "Every occurrence replaced."),
           script_method("repeated", &s_repeated, "self, count", "The text repeated."),
           script_method("paddedLeft", &s_padded_left, "self, width, fill", "Widened to width on the left.",
                         {}, false, {Any(" ")}),
           script_method("paddedRight", &s_padded_right, "self, width, fill",
                         "Widened to width on the right.", {}, false, {Any(" ")}),
           script_method("trimmed", &s_trimmed, nullptr, "White space removed at both ends."),
           script_method("toLower", &s_to_lower, nullptr, "The text in lower case."),
           script_method("toUpper", &s_to_upper, nullptr, "The text in upper case."),
           script_method("capitalized", &s_capitalized, nullptr,
                         "The first character upper-cased, the rest lower."),
           script_method("reversed", &s_reversed, nullptr, "The characters in reverse order."),
           script_method("toInteger", &s_to_integer, nullptr, "The text read as an integer."),
           script_method("toFloat", &s_to_float, nullptr, "The text read as a float.")}),
      class_entry(
          DefClassEntries::properties,
          {script_property<Integer>("length", &s_length, "Number of UTF-16 units."),
           script_property<Integer>("__len__", &s_length, "Count of characters in the string."),
           script_property<Boolean>("isView", &s_is_view,
                                    "TRUE if the string is a view of external data without owning it.")}),
  });
  cls.object()->set_initial_value_for_fields(I_Immutable(Any(String())));
  cls.object()->set_factory_unsafe(scalar_factory(String(), make_closure(&s_from, String())));
}

member_binding g_string_members{bind_string_members};

}  // namespace

Class_Generic const& String::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::STRING));
  g_string_members.ensure();
  return cls;
}

}  // namespace quon
