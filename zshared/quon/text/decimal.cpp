#include "zshared/quon/text/decimal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/dates/value_class.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

namespace {

using internal::DefClassEntries;
using internal::description_entry;

String text_of(Any const& decimal) {
  Any text = internal::value_slot(decimal, 0);
  return text.is_kind(internal::ObjectType::STRING) ? String(text) : String();
}

Decimal from_text(String text) {
  return Decimal(internal::make_value_instance(Decimal::getClass(), {std::move(text)}));
}

bool is_white_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool all_digits(std::u16string_view text) {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

Error not_a_number(std::u16string_view part) {
  return Error(String("Not a number: {}.").arg(String(part)));
}

// A decimal text read for comparison: its sign, the integer part without
// leading zeros ("0" when it has no digit, as ".5" has none) and the
// fraction without trailing zeros. Zero is never negative: "-0" equals "0".
struct signed_text {
  bool negative = false;
  std::u16string_view whole;
  std::u16string_view fraction;
};

signed_text read_signed(std::u16string_view text) {
  signed_text read;
  if (!text.empty() && text.front() == u'-') {
    read.negative = true;
    text.remove_prefix(1);
  }
  std::size_t point = text.find(u'.');
  std::u16string_view whole = point == std::u16string_view::npos ? text : text.substr(0, point);
  std::u16string_view fraction =
      point == std::u16string_view::npos ? std::u16string_view() : text.substr(point + 1);
  std::size_t first = whole.find_first_not_of(u'0');
  read.whole = first == std::u16string_view::npos ? std::u16string_view(u"0") : whole.substr(first);
  std::size_t last = fraction.find_last_not_of(u'0');
  read.fraction = last == std::u16string_view::npos ? std::u16string_view() : fraction.substr(0, last + 1);
  if (read.whole == u"0" && read.fraction.empty()) read.negative = false;
  return read;
}

// Longer integer parts are larger; equal lengths compare by code units,
// equal integer parts by their fractions in string order; a negative
// number is below every other and the order of two negatives is reversed.
int compare_texts(String const& a, String const& b) {
  signed_text x = read_signed(a.u16());
  signed_text y = read_signed(b.u16());
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int magnitude = 0;
  if (x.whole.size() != y.whole.size()) {
    magnitude = x.whole.size() < y.whole.size() ? -1 : 1;
  } else if (int c = x.whole.compare(y.whole); c != 0) {
    magnitude = c < 0 ? -1 : 1;
  } else if (int f = x.fraction.compare(y.fraction); f != 0) {
    magnitude = f < 0 ? -1 : 1;
  }
  return x.negative ? -magnitude : magnitude;
}

Any decimal_compare(std::span<Any const> args) {
  String self = text_of(args[0]);
  Any const& other = args[1];
  if (Union<Decimal, None> d = Decimal::cast(other); !d.empty()) return Any(compare_texts(self, text_of(d)));
  Any value = internal::unwrap(other);
  if (value.is_kind(internal::ObjectType::INTEGER))
    return Any(compare_texts(self, Decimal(Integer(value).value()).toString()));
  if (value.is_kind(internal::ObjectType::FLOAT))
    return Any(compare_texts(self, Decimal(Float(value).value()).toString()));
  if (value.is_kind(internal::ObjectType::STRING)) {
    int c = internal::compare_objects_value(self, value);
    return Any(c == unordered_comparison ? c : (c < 0 ? -1 : (c > 0 ? 1 : 0)));
  }
  return Any(internal::identity_order(args[0], other));
}

Any decimal_is_same(std::span<Any const> args) {
  Union<Decimal, None> other = Decimal::cast(args[1]);
  return Any(!other.empty() && text_of(args[0]).u16() == text_of(other).u16());
}

Any decimal_init(std::span<Any const> args) {
  Any source = internal::unwrap(args[0]);
  if (source.is_kind(internal::ObjectType::INTEGER)) return Decimal(Integer(source).value());
  if (source.is_kind(internal::ObjectType::FLOAT)) return Decimal(Float(source).value());
  if (source.is_kind(internal::ObjectType::STRING)) return Decimal::fromString(String(source));
  if (Error error = Error::cast(args[0]); error.hasError()) return error;
  internal::throw_bad_argument(Decimal::getType(), args[0]);
}

// To Boolean, Float, Integer or String, by the identity of the class.
Any decimal_convert(std::span<Any const> args) {
  Decimal self(args[0]);
  Union<Class_Generic, None> target = Class_Generic::cast(args[1]);
  internal::object_value_class const* cls = target.empty() ? nullptr : Class_Generic(target).object();
  if (cls == internal::builtin_class(internal::builtin::BOOLEAN)) return Any(self.toString().u8() != "0");
  if (cls == internal::builtin_class(internal::builtin::FLOAT)) return self.toFloat();
  if (cls == internal::builtin_class(internal::builtin::INTEGER)) return self.toInteger();
  if (cls == internal::builtin_class(internal::builtin::STRING)) return self.toString();
  return internal::unsupported_conversion();
}

Any decimal_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(internal::cast_bits::DECIMAL);
  return None::value();
}

I_Callable_Generic script_constructor() {
  I_Callable_Generic made = internal::value_method("__init__", decimal_init, "source", true);
  made.object()->set_defaults({Any(0)});
  return made;
}

}  // namespace

Decimal::Decimal()
    : Any([] {
        static Any const shared = internal::make_value_instance(getClass(), {String("0")});
        return shared;
      }()) {}

Decimal::Decimal(int64_t value) : Decimal(from_text(String(std::string_view(std::to_string(value))))) {}

Decimal::Decimal(double value) : Any() {
  char buffer[400];
  int written = std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string text(buffer, written > 0 ? static_cast<std::size_t>(written) : 0);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  Any::operator=(from_text(String(std::string_view(text))));
}

String Decimal::toString() const {
  return text_of(*this);
}

Union<Integer, Computed<Integer>, Error> Decimal::toInteger() const {
  using result = Union<Integer, Computed<Integer>, Error>;
  std::string_view text = toString().u8();
  if (text.find('.') != std::string_view::npos)
    return result(Error(String("The decimal has fractional part.")));
  long long value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure == std::errc::result_out_of_range) return result(Error(String("stoll argument out of range")));
  if (failure != std::errc() || end == text.data()) return result(Error(String("invalid stoll argument")));
  return result(Integer(value));
}

Union<Float, Computed<Float>, Error> Decimal::toFloat() const {
  using result = Union<Float, Computed<Float>, Error>;
  String text = toString();
  std::string bytes(text.u8());
  char* end = nullptr;
  double value = std::strtod(bytes.c_str(), &end);
  if (end == bytes.c_str()) return result(Error(String("Unable to convert: '{}'.").arg(text)));
  return result(Float(value));
}

Union<Decimal, Computed<Decimal>, Error> Decimal::fromString(String const& text) {
  using result = Union<Decimal, Computed<Decimal>, Error>;
  std::u16string_view whole = text.u16();
  if (whole.empty()) return result(Decimal());
  std::u16string_view integer = whole;
  std::u16string_view fraction;
  bool has_fraction = false;
  std::size_t separator = whole.find(u'.');
  if (separator == std::u16string_view::npos) separator = whole.find(u',');
  if (separator != std::u16string_view::npos) {
    integer = whole.substr(0, separator);
    fraction = whole.substr(separator + 1);
    has_fraction = true;
  }
  integer = trimmed(integer);
  std::size_t first = integer.find_first_not_of(u'0');
  integer = first == std::u16string_view::npos ? std::u16string_view(u"0") : integer.substr(first);
  if (!all_digits(integer)) return result(not_a_number(integer));
  if (has_fraction) {
    fraction = trimmed(fraction);
    std::size_t last = fraction.find_last_not_of(u'0');
    fraction = last == std::u16string_view::npos ? std::u16string_view() : fraction.substr(0, last + 1);
    if (!all_digits(fraction)) return result(not_a_number(fraction));
  }
  if (fraction.empty()) return result(from_text(String(integer)));
  std::u16string joined(integer);
  joined += u'.';
  joined += fraction;
  return result(from_text(String(std::u16string_view(joined))));
}

Union<Decimal, None> Decimal::cast(Any const& value) {
  return Union<Decimal, None>(internal::cast_by_bit(value, internal::cast_bits::DECIMAL));
}

Class_Generic const& Decimal::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "Decimal");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    char const* self_doc = "Returns self (immutable).";
    return internal::define_value_class({
        Any("Decimal"),
        description_entry(DefClassEntries::final),
        description_entry(DefClassEntries::extends, {I_Cloneable::getClass(), I_Immutable::getClass()}),
        description_entry(DefClassEntries::validator,
                          {internal::make_native_function("Decimal validator", decimal_validator, "cls")}),
        description_entry(DefClassEntries::module, {Any("quon")}),
        description_entry(DefClassEntries::doc, {Any("Numeric value of any length.")}),
        description_entry(DefClassEntries::example,
                          {Any("C++"), Any("const Decimal d( 123 ); const String text = d.toString();")}),
        description_entry(
            DefClassEntries::methods_override,
            {I_Cloneable::getClass(),
             internal::value_method("clone", internal::value_self, "self", false, self_doc),
             internal::value_method("deepClone", internal::value_self, "self", false, self_doc)}),
        description_entry(
            DefClassEntries::methods,
            {internal::value_method("__compare__", decimal_compare, "self, other"), script_constructor(),
             internal::value_method("__isSame__", decimal_is_same, "self, other"),
             internal::value_method("__tryConvertTo__", decimal_convert, "self, cls", false,
                                    "Converts to String, Boolean, Integer, or Float.")}),
        description_entry(DefClassEntries::fields, {internal::value_field("_str", 0, &String::getType)}),
    });
  }();
  return cls;
}

Type const& Decimal::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
