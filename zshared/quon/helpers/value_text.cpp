#include "zshared/quon/helpers/value_text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/helpers/text_conversion.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_byte_array.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/types/class_caches.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace internal {

namespace {

constexpr unsigned max_text_depth = 256;

small_vector<object_value const*, 16>& writing() {
  thread_local small_vector<object_value const*, 16> stack;
  return stack;
}

// Marks a container while its items are written; a container met again
// inside itself, or nesting beyond the limit, is written as "...".
class writing_guard {
 public:
  explicit writing_guard(object_value const* container) {
    auto& stack = writing();
    if (stack.size() >= max_text_depth) return;
    for (object_value const* c : stack)
      if (c == container) return;
    stack.push_back(container);
    m_entered = true;
  }
  ~writing_guard() {
    if (m_entered) writing().pop_back();
  }
  writing_guard(writing_guard const&) = delete;
  writing_guard& operator=(writing_guard const&) = delete;
  bool entered() const noexcept { return m_entered; }

 private:
  bool m_entered = false;
};

void append_ascii(string_builder& out, std::string_view text) {
  for (char c : text) out.append(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

void append_literal(string_builder& out, char16_t const* text) {
  out.append(text);
}

template <class Items>
void write_items(string_builder& out, bool display_style, Items const& items) {
  bool first = true;
  for (Any const& item : items) {
    if (!first) out.append(u',');
    first = false;
    write_value_text(out, display_style, item);
  }
}

void open_container(string_builder& out, bool display_style, Any const& value) {
  if (!display_style) return;
  out.append(u'<');
  out.append(class_of(value).name());
  out.append(u' ');
}

// The instances whose own text is being asked for on this thread: a member
// that fails for such an instance (a conversion refusing it, say) names it
// in its message, and that nested text is the class name alone rather than
// the same question again, for ever.
thread_local std::vector<object_value const*> t_instances_shown;

void write_instance(string_builder& out, Any const& value) {
  object_value_class const* cls = static_cast<object_value_instance*>(value.get())->class_value();
  out.append(u'<');
  out.append(cls->name());
  if (std::find(t_instances_shown.begin(), t_instances_shown.end(), value.get()) != t_instances_shown.end()) {
    out.append(u'>');
    return;
  }
  t_instances_shown.push_back(value.get());
  struct shown_guard {
    ~shown_guard() { t_instances_shown.pop_back(); }
  } const done;
  static meta_method_untyped const display_key = helpers::create_literal_meta_method("__display__", 11);
  static meta_property_untyped const name_key = helpers::create_literal_meta_property("name", 4);
  if (I_Callable_Generic const* shown = cls->find_method(display_key)) {
    I_Callable_Generic fn = *shown;
    out.append(u' ');
    out.append(to_string(fn.isIndependent() ? fn() : fn(value)));
  } else if (cls->find_property_getter(name_key)) {
    Any name = value.propertyValue(name_key);
    out.append(u' ');
    out.append(to_string(name));
  } else if (Error e = Error::cast(value); !e.empty()) {
    out.append(u' ');
    out.append(e.message());
  } else if (std::optional<Any> text =
                 try_convert_to(value, Class_Generic(builtin_class_handle(builtin::STRING)))) {
    out.append(u' ');
    out.append(to_string(*text));
  }
  out.append(u'>');
}

}  // namespace

String escape_bytes_text(Any const& bytes) {
  auto const* b = static_cast<object_value_byte_array const*>(bytes.get());
  if (!b || b->length() == 0) return String();
  static char const hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(b->length());
  for (uint32_t i = 0; i < b->length(); ++i) {
    auto c = static_cast<unsigned char>(b->data()[i]);
    if (c >= 0x20 && c <= 0x7F) {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  return String(std::string_view(text));
}

void write_value_text(string_builder& out, bool display_style, Any value) {
  value = unwrap(std::move(value));
  object_value* p = value.get();
  if (!p) {
    append_literal(out, u"none");
    return;
  }
  switch (p->type()) {
    case ObjectType::NONE:
      append_literal(out, u"none");
      return;
    case ObjectType::UNDEFINED:
      append_literal(out, u"undefined");
      return;
    case ObjectType::BOOLEAN:
      append_literal(out, p == g_value_boolean_true ? u"true" : u"false");
      return;
    case ObjectType::BYTE_ARRAY:
      if (display_style) append_literal(out, u"b'");
      out.append(escape_bytes_text(value));
      if (display_style) out.append(u'\'');
      return;
    case ObjectType::CALLABLE: {
      auto* fn = static_cast<object_value_callable*>(p);
      append_literal(out, u"<function ");
      out.append(fn->name());
      out.append(fn->signature().toString(0));
      out.append(u'>');
      return;
    }
    case ObjectType::CLASS: {
      auto* cls = static_cast<object_value_class*>(p);
      append_literal(out, cls->parameter_count() != 0 ? u"<generic " : u"<class ");
      out.append(cls->name());
      out.append(u'>');
      return;
    }
    case ObjectType::FLOAT: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, static_cast<object_value_float*>(p)->value());
      append_ascii(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      return;
    }
    case ObjectType::INTEGER: {
      if (auto* e = dynamic_cast<object_value_enum_value*>(p)) {
        out.append(e->name());
        return;
      }
      auto* i = static_cast<object_value_integer*>(p);
      char buf[32];
      auto r = i->is_unsigned() ? std::to_chars(buf, buf + sizeof buf, i->bits())
                                : std::to_chars(buf, buf + sizeof buf, i->value());
      append_ascii(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      return;
    }
    case ObjectType::STRING:
      if (display_style) out.append(u'\'');
      out.append(String(value));
      if (display_style) out.append(u'\'');
      return;
    case ObjectType::INSTANCE:
      write_instance(out, value);
      return;
    case ObjectType::BOXED:
      append_literal(out, u"<boxed>");
      return;
    case ObjectType::COMPUTED:
    case ObjectType::EXTERNAL:
    case ObjectType::WEAK_REF:
      return;
    default:
      break;
  }
  writing_guard guard(p);
  switch (p->type()) {
    case ObjectType::HASH_MAP: {
      open_container(out, display_style, value);
      out.append(u'{');
      if (guard.entered()) {
        bool first = true;
        for (auto const& e : static_cast<object_value_hash_map*>(p)->copy_and_load_pairs()) {
          if (!first) out.append(u',');
          first = false;
          write_value_text(out, display_style, e.first);
          out.append(u':');
          write_value_text(out, display_style, e.second);
        }
      } else {
        append_literal(out, u"...");
      }
      out.append(u'}');
      if (display_style) out.append(u'>');
      return;
    }
    case ObjectType::HASH_SET: {
      open_container(out, display_style, value);
      out.append(u'{');
      if (guard.entered()) {
        bool first = true;
        for (auto const& e : static_cast<object_value_hash_set*>(p)->copy_items()) {
          if (!first) out.append(u',');
          first = false;
          write_value_text(out, display_style, e.first);
        }
      } else {
        append_literal(out, u"...");
      }
      out.append(u'}');
      if (display_style) out.append(u'>');
      return;
    }
    case ObjectType::LIST:
      open_container(out, display_style, value);
      out.append(u'[');
      if (guard.entered())
        write_items(out, display_style, static_cast<object_value_list*>(p)->copy_and_load_items());
      else
        append_literal(out, u"...");
      out.append(u']');
      if (display_style) out.append(u'>');
      return;
    case ObjectType::TUPLE:
      out.append(u'(');
      if (guard.entered())
        write_items(out, display_style, static_cast<object_value_tuple*>(p)->copy_and_load_items());
      else
        append_literal(out, u"...");
      out.append(u')');
      return;
    default:
      return;
  }
}

String plain_text_of(std::span<Any const> values) {
  string_builder out;
  for (Any const& v : values) write_value_text(out, false, v);
  return out.build();
}

}  // namespace internal

String display(Any const& value) {
  string_builder out;
  write_value_text(out, true, value);
  return out.build();
}

}  // namespace quon
