// The type text language: names, generic arguments in angle or square
// brackets, "|" unions, "&" intersections binding tighter, "?" for an optional
// type, "@" type variables, "^" boxed native types and literal values.
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

// Nested generic arguments deeper than this are refused: the parser
// recurses once per level.
constexpr int max_type_text_depth = 64;

struct type_text_parser {
  std::u16string_view text;
  std::size_t position = 0;
  int depth = 0;
};

[[noreturn]] void fail(char const* message) {
  throw Error(String(message));
}

bool is_single(char16_t c) {
  switch (c) {
    case u'&':
    case u',':
    case u'<':
    case u'>':
    case u'?':
    case u'[':
    case u']':
    case u'|':
      return true;
    default:
      return false;
  }
}

std::u16string next_token(type_text_parser& p) {
  std::u16string token;
  bool quoted = false;
  while (p.position < p.text.size()) {
    char16_t c = p.text[p.position];
    if (c == u'\'') {
      quoted = !quoted;
      token += c;
      ++p.position;
      continue;
    }
    if (quoted) {
      token += c;
      ++p.position;
      continue;
    }
    if (c == u' ' || c == u'\t') {
      ++p.position;
      if (token.empty()) continue;
      return token;
    }
    if (is_single(c)) {
      if (token.empty()) {
        ++p.position;
        return std::u16string(1, c);
      }
      return token;
    }
    token += c;
    ++p.position;
  }
  return token;
}

String to_string(std::u16string_view text) {
  return String(text);
}

Type parse_union(type_text_parser& p);

Type parse_number(std::u16string const& token) {
  std::string ascii(String(std::u16string_view(token)).u8());
  if (token.find(u'.') != std::u16string::npos) {
    char* end = nullptr;
    double v = std::strtod(ascii.c_str(), &end);
    if (end != ascii.c_str() + ascii.size())
      throw Error(String("Unable to convert '{}' to a float.").arg(ascii));
    return type_value(TypeValue(Any(v)));
  }
  long long v = 0;
  auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ec != std::errc() || ptr != ascii.data() + ascii.size())
    throw Error(String("Unable to convert '{}' to an integer.").arg(ascii));
  return type_value(TypeValue(Any(v)));
}

// A class, with its argument list when it is a generic definition.
Type class_term(type_text_parser& p, Class_Generic const& cls) {
  if (cls.object()->parameter_count() == 0) return Type(cls);
  std::size_t mark = p.position;
  std::u16string open = next_token(p);
  if (open != u"<" && open != u"[") {
    p.position = mark;
    return Type(cls);
  }
  if (++p.depth > max_type_text_depth) fail("[Type::__init__] The type is nested too deeply.");
  object_value_class::type_arguments arguments;
  for (;;) {
    std::size_t before = p.position;
    std::u16string token = next_token(p);
    if (token.empty()) fail("[Type::__init__] Unexpected end of string.");
    if (token == u",") continue;
    if (token == u">" || token == u"]") break;
    p.position = before;
    arguments.push_back(parse_union(p));
  }
  --p.depth;
  auto made = cls.object()->instantiate(std::move(arguments));
  if (made.isError()) throw Error::cast(made);
  return Type(Class_Generic(made));
}

Type parse_term(type_text_parser& p) {
  std::u16string t = next_token(p);
  if (t.empty()) fail("[Type::__init__] Expected a class' name.");
  if (t == u"Any") return Any::getType();
  if (t == u"Untyped") return Untyped::getType();
  if (t == u"FALSE") return type_value(TypeValue(Any(false)));
  if (t[0] >= u'0' && t[0] <= u'9') return parse_number(t);
  if (t.size() > 1 && t.front() == u'\'' && t.back() == u'\'') {
    std::u16string inner;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      if (t[i] == u'\\' && i + 2 < t.size() && t[i + 1] == u'\'') continue;
      inner += t[i];
    }
    return type_value(TypeValue(to_string(inner)));
  }
  if (t == u"TRUE") return type_value(TypeValue(Any(true)));
  if (t == u"UNDEFINED") return Undefined::getType();
  if (t[0] == u'@') return type_variable(TypeVariable(to_string(std::u16string_view(t).substr(1))));
  if (t[0] == u'^') {
    std::u16string name = t.substr(1);
    std::size_t mark = p.position;
    std::u16string token = next_token(p);
    if (token == u"<") {
      name += token;
      int nesting = 1;
      while (nesting > 0) {
        token = next_token(p);
        if (token.empty()) fail("[Type::__init__] Unexpected end of string.");
        if (token == u"<") ++nesting;
        if (token == u">") --nesting;
        name += token;
      }
    } else {
      p.position = mark;
    }
    Class_Generic placeholder = get_placeholder_class(to_string(name));
    object_value_class::type_arguments arguments;
    arguments.push_back(Type(placeholder));
    auto boxed = builtin_class(builtin::BOXED)->instantiate(std::move(arguments));
    if (boxed.isError()) throw Error::cast(boxed);
    if (boxed.empty()) throw bad_option_access(Type(Class_Generic::getClass()));
    return class_term(p, Class_Generic(boxed));
  }
  String name = to_string(t);
  Union<Class_Generic, None> cls = find_class(name);
  if (!cls.empty()) return class_term(p, Class_Generic(cls));
  Any registered = parse_type_name(name);
  if (!registered.empty()) return Type(registered);
  std::string message = "[Type::__init__] Unable to find a class: ";
  message += name.u8();
  message += '.';
  throw Error(String(std::string_view(message)));
}

Type parse_union(type_text_parser& p) {
  if (++p.depth > max_type_text_depth) fail("[Type::__init__] The type is nested too deeply.");
  std::vector<Any> members;
  members.push_back(parse_term(p));
  for (;;) {
    std::size_t mark = p.position;
    std::u16string token = next_token(p);
    if (token.empty()) break;
    if (token[0] == u']' || token[0] == u'>' || token[0] == u',') {
      p.position = mark;
      break;
    }
    if (token == u"&") {
      Type term = parse_term(p);
      members.back() = type_intersection_unsafe({members.back(), term});
    } else if (token == u"?") {
      members.push_back(Class_Generic(builtin_class_handle(builtin::NONE)));
    } else if (token == u"|") {
      members.push_back(parse_term(p));
    }
  }
  --p.depth;
  return type_union_of_unsafe(members);
}

}  // namespace

Union<Type, Computed<Type>, Error> parse_type_text(String const& text) {
  using result = Union<Type, Computed<Type>, Error>;
  if (text.length() == 0) return result(void_type());
  try {
    type_text_parser p{text.u16()};
    return result(parse_union(p));
  } catch (Error const& e) {
    return result(e);
  } catch (std::exception const& e) {
    return result(Error(String(e.what())));
  } catch (...) {
    // The parse reports every failure as its result.
    return result(Error(String("Unknown exception.")));
  }
}

}  // namespace internal

Union<Type, Computed<Type>, Error> Type::parse(String const& text) {
  return parse_type_text(text);
}

}  // namespace quon
