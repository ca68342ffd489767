// The text form of signatures, such as "( self, index: Integer = -1 ) -> @T":
// reading it into a Signature and writing a Signature back.
#include <charconv>
#include <cstdint>
#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

struct parsed_signature {
  bool has_optional = false;
  small_vector<Any, 6> defaults;
  String error{Any()};  // empty while the text is sound
  small_vector<Any, 6> parameters;
  small_vector<Any, 6> parameter_types;
  Type result_type;
};

std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool ends_with(std::u16string_view text, std::u16string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

Type known_type(small_vector<Type, 2> const* known, unsigned index) {
  if (!known || index >= known->size()) return Type();
  Type const& t = (*known)[index];
  return is_type_object(t) ? t : Type();
}

Type default_result_type(small_vector<Type, 2> const* known) {
  Type t = known_type(known, 0);
  return t.empty() ? None::getType() : t;
}

// The type that a type text gives, or the message of the parse's Error.
Type parse_type(std::u16string_view text, String& error) {
  Any parsed = parse_type_text(String(text));
  if (is_error_result(parsed)) {
    error = Error::cast(parsed).message();
    return Type();
  }
  return Type(parsed);
}

Type ellipsis_of(Type const& item) {
  object_value_class::type_arguments arguments;
  arguments.push_back(item);
  Class_Generic made = builtin_class(builtin::ELLIPSIS)->instantiate_unsafe(std::move(arguments));
  return made.empty() ? item : Type(made);
}

void parse_parameter(parsed_signature& out, std::u16string_view piece, small_vector<Type, 2> const* known,
                     unsigned index) {
  piece = trim(piece);
  bool with_default = false, optional = false, variadic = false;
  std::size_t eq = piece.find(u'=');
  Any default_value;
  if (eq != std::u16string_view::npos) {
    default_value = parse_default_literal(trim(piece.substr(eq + 1)));
    piece = trim(piece.substr(0, eq));
    with_default = true;
  }
  int64_t colon = find_top_level(piece, u':', 0);
  Type type = known_type(known, index);
  if (type.empty()) type = Any::getType();
  std::u16string_view name;
  String type_error{Any()};
  if (colon < 0) {
    name = piece;
    if (name == u"self") {
      type = type_variable(TypeVariable(String("Self")));
    } else if (ends_with(name, u"...")) {
      name.remove_suffix(3);
      variadic = true;
    }
  } else {
    name = trim(piece.substr(0, static_cast<std::size_t>(colon)));
    type = parse_type(trim(piece.substr(static_cast<std::size_t>(colon) + 1)), type_error);
    if (ends_with(name, u"...")) {
      name.remove_suffix(3);
      variadic = true;
    } else if (ends_with(name, u"?")) {
      name.remove_suffix(1);
      optional = true;
    }
  }
  if (!with_default && !optional && !variadic && out.has_optional) {
    out.error = String("Default argument is missing.");
    return;
  }
  if (with_default || optional || variadic) out.has_optional = true;
  if (!type_error.empty()) {
    out.error = type_error;
    return;
  }
  if (is_error_result(default_value)) {
    out.error = Error::cast(default_value).message();
    return;
  }
  if (with_default) out.defaults.push_back(std::move(default_value));
  Type final_type = variadic ? ellipsis_of(type) : type;
  Parameter made(String(name), final_type);
  made.setOptional(optional);
  out.parameters.push_back(std::move(made));
  out.parameter_types.push_back(std::move(final_type));
}

void parse_parameter_list(parsed_signature& out, std::u16string_view text,
                          small_vector<Type, 2> const* known) {
  if (text.empty()) return;
  std::size_t start = 0;
  unsigned index = 1;
  for (;;) {
    int64_t comma = find_top_level(text, u',', start);
    std::size_t end = comma < 0 ? text.size() : static_cast<std::size_t>(comma);
    parse_parameter(out, text.substr(start, end - start), known, index++);
    if (comma < 0) break;
    start = end + 1;
  }
}

void parse_result_type(parsed_signature& out, std::u16string_view text) {
  if (text.empty()) {
    out.error = String("Expected type name");
    return;
  }
  String error{Any()};
  Type t = parse_type(text, error);
  if (!error.empty())
    out.error = error;
  else
    out.result_type = t;
}

void parse_signature_text(parsed_signature& out, std::u16string_view text,
                          small_vector<Type, 2> const* known) {
  int64_t open = find_top_level(text, u'(', 0);
  if (open < 0) {
    out.result_type = default_result_type(known);
    parse_parameter_list(out, trim(text), known);
    return;
  }
  int depth = 1;
  bool quoted = false;
  std::size_t close = std::u16string_view::npos;
  for (std::size_t i = static_cast<std::size_t>(open) + 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\'') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == u'(') ++depth;
      if (c == u')' && --depth == 0) {
        close = i;
        break;
      }
    }
  }
  if (close == std::u16string_view::npos) {
    out.error = String("')' not found");
    return;
  }
  parse_parameter_list(out, trim(text.substr(static_cast<std::size_t>(open) + 1, close - open - 1)), known);
  std::size_t arrow = text.find(u"->", close + 1);
  if (arrow == std::u16string_view::npos)
    out.result_type = default_result_type(known);
  else
    parse_result_type(out, trim(text.substr(arrow + 2)));
}

Union<Signature, Computed<Signature>, Error> read(String const& text, small_vector<Type, 2> const* known) {
  using result = Union<Signature, Computed<Signature>, Error>;
  parsed_signature parsed;
  parse_signature_text(parsed, text.u16(), known);
  if (!parsed.error.empty()) {
    std::string message(text.u8());
    message += ": ";
    message += parsed.error.u8();
    return result(Error(String(std::string_view(message))));
  }
  return result(make_signature_unchecked(std::move(parsed.result_type), std::move(parsed.parameters),
                                         std::move(parsed.defaults)));
}

}  // namespace

int64_t find_top_level(std::u16string_view text, char16_t ch, std::size_t from) {
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'<') {
      ++depth;
    } else if (c == u'>') {
      --depth;
    } else if (c == ch && depth == 0) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// Integers keep their 64 bits; a number beyond them is refused with an Error.
Any parse_default_literal(std::u16string_view text) {
  text = trim(text);
  if (text.empty() || text == u"none") return None::value();
  if (text == u"false") return Any(false);
  if (text == u"true") return Any(true);
  if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'') {
    std::u16string inner;
    std::u16string_view body = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
      inner += body[i];
      if (body[i] == u'\'' && i + 1 < body.size() && body[i + 1] == u'\'') ++i;
    }
    return String(std::u16string_view(inner));
  }
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) ascii += c < 0x80 ? static_cast<char>(c) : '\x7f';
  char const* begin = ascii.data();
  char const* end = ascii.data() + ascii.size();
  if (text.find(u'.') != std::u16string_view::npos) {
    char const* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    double v = 0;
    auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ptr != p && ec == std::errc()) return Any(negative ? -v : v);
  }
  char const* p = begin;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  char const* digits = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  if (p == digits) return String(text);
  std::string number(negative ? "-" : "");
  number.append(digits, p);
  long long v = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec != std::errc())
    return Error(String("The default value {} lies beyond the 64-bit integers.").arg(String(text)));
  return Any(v);
}

String default_value_text(Any const& value) {
  object_value* p = value.get();
  if (!p) return String("none");
  switch (p->type()) {
    case ObjectType::BOOLEAN:
      return String(p == g_value_boolean_true ? "true" : "false");
    case ObjectType::BYTE_ARRAY:
      return String("{bytea}");
    case ObjectType::CALLABLE:
      return String("{function}");
    case ObjectType::CLASS:
      return String("{class}");
    case ObjectType::FLOAT:
    case ObjectType::INTEGER:
      return display(value);
    case ObjectType::HASH_MAP:
      return String("{hash-map}");
    case ObjectType::HASH_SET:
      return String("{hash-set}");
    case ObjectType::INSTANCE: {
      std::string text = "{";
      text += static_cast<object_value_instance*>(p)->class_value()->name().u8();
      text += "}";
      return String(std::string_view(text));
    }
    case ObjectType::LIST:
      return String("{list}");
    case ObjectType::STRING: {
      String s(value);
      if (s.length() > 12) return String("{string}");
      std::u16string text(u"'");
      for (char16_t c : s.u16()) {
        text += c;
        if (c == u'\'') text += c;
      }
      text += u'\'';
      return String(std::u16string_view(text));
    }
    case ObjectType::TUPLE:
      return String("{tuple}");
    case ObjectType::BOXED:
      return String("{boxed}");
    case ObjectType::COMPUTED:
      return default_value_text(static_cast<object_value_computed*>(p)->evaluate());
    case ObjectType::WEAK_REF:
      return default_value_text(static_cast<weak_ref_builtin*>(p)->resolve());
    case ObjectType::NONE:
      return String("none");
    case ObjectType::UNDEFINED:
      return String("undefined");
    case ObjectType::EXTERNAL:
      return String();
  }
  return String();
}

Union<Signature, Computed<Signature>, Error> signature_from_text(String const& text,
                                                                 small_vector<Type, 2> const* known) {
  try {
    return read(text, known);
  } catch (...) {
    // Any failure while reading, memory exhaustion among them, answers the
    // shared allocation error.
    return Union<Signature, Computed<Signature>, Error>(BadAlloc());
  }
}

}  // namespace internal

Union<Signature, Computed<Signature>, Error> Signature::fromString(String const& text) {
  return signature_from_text(text, nullptr);
}

namespace {

// Asks the language for the text of a type or of a default value through its
// method of the key; empty when it has no such method or gives no string.
String language_text(Any const& language, meta_method_untyped key, Any const& value) {
  Union<I_Callable_Generic, None> found = method_of(language, key);
  if (found.empty() || found.is_kind(ObjectType::NONE)) return String();
  I_Callable_Generic fn(found);
  Any text = fn.isIndependent() ? fn(value) : fn(language, value);
  if (text.empty() || text.get()->type() != ObjectType::STRING) return String();
  return String(text);
}

}  // namespace

String Signature::toString(uint32_t format, Any const& language) const {
  bool with_language = !language.empty() && language.get()->type() != ObjectType::NONE;
  static meta_method_untyped const type_name_key = helpers::create_literal_meta_method("nativeTypeName", 14);
  static meta_method_untyped const code_key = helpers::create_literal_meta_method("toCode", 6);
  auto type_text = [format, with_language, &language](Type const& t) {
    if (with_language)
      if (String named = language_text(language, type_name_key, t); named.length() > 0) return named;
    if (t.empty()) return String("Any");
    return (format & QUALNAMES) ? qualname(t) : t.name();
  };
  bool braces = !(format & REMOVE_BRACES);
  std::u16string out;
  auto add = [&out](String const& s) { out += s.u16(); };
  if (braces) out += u"(";
  small_vector<Any, 6> params = parameter_items();
  small_vector<Any, 6> defaults = default_items();
  std::size_t n = params.size(), d = defaults.size();
  if (n > 0) {
    if (braces) out += u" ";
    for (std::size_t i = 0; i < n; ++i) {
      Parameter p(params[static_cast<unsigned>(i)]);
      if (i > 0) out += u", ";
      String name = p.name();
      bool named = name.length() > 0;
      if (named) {
        add(name);
        if (p.isEllipsis())
          out += u"...";
        else if (p.isOptional())
          out += u"?";
      }
      Type t = p.type();
      bool skip_type =
          i == 0 && name.u8() == "self" && (format & REMOVE_SELF_TYPE) && !t.empty() && !t.toClass().empty();
      if (!skip_type) {
        if (named) out += u": ";
        if (p.isEllipsis()) {
          Class_Generic cls(t.toClass());
          auto const& arguments = cls.object()->parameter_values();
          add(type_text(arguments.size() ? arguments[0] : t));
        } else {
          add(type_text(t));
        }
      }
      if ((format & WITH_DEFAULTS) && d > 0) {
        int64_t g = int64_t(i) + int64_t(d) - int64_t(n);
        if (g >= 0 && g < int64_t(d)) {
          out += u" = ";
          Any const& value = defaults[static_cast<unsigned>(g)];
          String code = with_language ? language_text(language, code_key, value) : String();
          add(code.length() > 0 ? code : default_value_text(value));
        }
      }
    }
    if (braces) out += u" )";
  } else if (braces) {
    out += u")";
  }
  if (!(format & REMOVE_RESULT_TYPE)) {
    Type result = resultType();
    bool none = !result.empty() && result == None::getType();
    if (!none || (format & WITH_NONE_RESULT_TYPE)) {
      out += u" -> ";
      add(type_text(result));
    }
  }
  return String(std::u16string_view(out));
}

}  // namespace quon
