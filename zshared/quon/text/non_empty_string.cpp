#include "zshared/quon/text/non_empty_string.h"

#include "zshared/quon/core/handles.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

bool has_text(Any const& value) {
  Any text = String::cast(value);
  return !text.empty() && String(text).length() > 0;
}

}  // namespace

Union<NonEmpty<String>, None> NonEmpty<String>::cast(Any const& value) {
  Any text = String::cast(value);
  if (text.empty() || String(text).length() == 0) return Union<NonEmpty<String>, None>();
  return Union<NonEmpty<String>, None>(std::move(text));
}

Type const& NonEmpty<String>::getType() {
  static Type const type =
      make_type(make_predicate([](predicate_data const&, Any const& value) { return has_text(value); },
                               predicate_data{}),
                {}, Type::EXPLICIT_NAME, String("NonEmpty<String>"));
  return type;
}

}  // namespace quon
