#include "zshared/quon/callables/object_value_closure.h"

#include <string>

#include "zshared/quon/runtime/unwrap.h"

namespace quon::internal {

BadArgument bad_argument_error(Type const& expected, Any const& value) {
  std::string text = "Expected argument of type '";
  text += expected.name().u8();
  text += "' but got '{}' instead.\n";
  return BadArgument(String(std::string_view(text)).arg(value));
}

void throw_bad_argument(Type const& expected, Any const& value) {
  throw bad_argument_error(expected, value);
}

String argument_conversion<String>::convert(Any const& v) {
  for (Any candidate : {unwrap(v), v.empty() ? Any() : v.get()->prototype()}) {
    if (candidate.is_kind(ObjectType::STRING)) return String(candidate);
    // An instance of a class derived from String stands for its text.
    if (candidate.is_kind(ObjectType::INSTANCE))
      if (Union<String, None> text = String::cast(candidate); !text.empty())
        return String(static_cast<Any const&>(text));
  }
  if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
  throw_bad_argument(type(), v);
}

}  // namespace quon::internal
