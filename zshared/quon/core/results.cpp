// Classification of result handles and the errors that report their misuse.
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {
bool is_error_object(object_value const* p) {
  if (!p || p->type() != ObjectType::INSTANCE) return false;
  object_value_class const* cls = static_cast<object_value_instance const*>(p)->class_value();
  return cls && (cls->cast_mask() & cast_bits::ERROR) != 0;
}
}  // namespace

bool is_error_result(Any const& v) {
  return is_error_object(v.get());
}

bool is_lazy_result(Any const& v) {
  return v.is_kind(ObjectType::COMPUTED) && !static_cast<object_value_computed*>(v.get())->evaluated();
}

bool is_lazy_error_result(Any const& v) {
  object_value* p = v.get();
  if (!p) return false;
  if (p->type() == ObjectType::INSTANCE) return is_error_object(p);
  if (p->type() == ObjectType::COMPUTED) {
    auto* c = static_cast<object_value_computed*>(p);
    return c->evaluated() && is_error_object(c->evaluate().get());
  }
  return false;
}

Any result_unwrap_lazy(Any const& v) {
  return static_cast<object_value_computed*>(v.get())->evaluate();
}

Error result_error_cast_source(char const* type_name, Any const& source) {
  try {
    std::string text = "[Result<";
    text += type_name;
    text += ">] Unable to cast the source object: ";
    text += display(source).u8();
    text += ".\n";
    text += stack_text();
    return Error(String(std::string_view(text)));
  } catch (...) {
    // Whatever fails while composing the message, an error is still the
    // answer: the shared "Allocation failed" one.
    return BadAlloc();
  }
}

Error result_error_no_error() {
  try {
    std::string text = "The result doesn't contain an error.\n" + stack_text();
    return Error(String(std::string_view(text)));
  } catch (...) {
    // As above: the shared "Allocation failed" error.
    return BadAlloc();
  }
}

void throw_error_result(Any const& error) {
  throw Error::cast(error);
}

void throw_bad_result_access(char const* type_name) {
  throw bad_result_access(type_name);
}

}  // namespace quon::internal
