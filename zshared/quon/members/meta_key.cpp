#include "zshared/quon/members/meta_key.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

namespace {

// One process-wide table per member kind. Entries are keyed by a view of the
// name object's own text; name objects are never freed.
class symbol_table {
 public:
  symbol_table() {
    m_map.max_load_factor(1.0f);
    m_map.rehash(512);
  }

  object_value_string* intern(char const* text, std::size_t length, bool literal) {
    data_lock_guard guard(m_lock);
    return intern_locked(text, length, literal);
  }

  object_value_string* intern(String const& s) {
    data_lock_guard guard(m_lock);
    // The table's lock is taken before the string's, never after.
    std::string_view bytes = s.u8();
    return intern_locked(bytes.data(), bytes.size(), false);
  }

 private:
  object_value_string* intern_locked(char const* text, std::size_t length, bool literal) {
    if (!text) length = 0;
    std::string_view view(text ? text : "", length);
    auto it = m_map.find(view);
    if (it != m_map.end()) return it->second;
    if (length > UINT32_MAX) throw std::length_error("name too long");
    auto n = static_cast<uint32_t>(length);
    object_value_string_u8* name =
        literal ? object_value_string_u8::create_literal(text, n) : object_value_string_u8::create(text, n);
    if (!name) throw std::bad_alloc();
    m_map.emplace(std::string_view(name->u8_data(), n), name);
    return name;
  }

  alignas(object_alignment) spinlock m_lock;
  std::unordered_map<std::string_view, object_value_string*> m_map;
};

// The tables outlive every static destructor: keys in static handles stay
// valid until the process ends.
symbol_table& table_of(member_kind kind) {
  static symbol_table* const tables = new symbol_table[3];
  return tables[static_cast<int>(kind)];
}

}  // namespace

object_value_string* intern_copy(member_kind kind, char const* text, std::size_t length) {
  return table_of(kind).intern(text, length, false);
}

object_value_string* intern_string(member_kind kind, String const& text) {
  return table_of(kind).intern(text);
}

object_value_string* intern_literal(member_kind kind, char const* literal, std::size_t length) {
  return table_of(kind).intern(literal, length, true);
}

String meta_key_base::name() const {
  m_name->add_strong();
  return String(Any(instance_ptr{m_name}));
}

namespace helpers {
meta_field<Any> create_literal_meta_field(char const* literal, unsigned length) {
  return meta_field<Any>(
      meta_field_untyped::from_interned(intern_literal(member_kind::FIELD, literal, length)));
}
meta_method<Any> create_literal_meta_method(char const* literal, unsigned length) {
  return meta_method<Any>(
      meta_method_untyped::from_interned(intern_literal(member_kind::METHOD, literal, length)));
}
meta_property<Any> create_literal_meta_property(char const* literal, unsigned length) {
  return meta_property<Any>(
      meta_property_untyped::from_interned(intern_literal(member_kind::PROPERTY, literal, length)));
}
}  // namespace helpers

}  // namespace quon::internal

namespace quon {

template <internal::member_kind K>
meta_key_untyped<K>::meta_key_untyped(char const* text)
    : meta_key_base(internal::intern_copy(K, text, text ? std::strlen(text) : 0)) {}

template <internal::member_kind K>
meta_key_untyped<K>::meta_key_untyped(String const& text) : meta_key_base(internal::intern_string(K, text)) {}

template class meta_key_untyped<internal::member_kind::FIELD>;
template class meta_key_untyped<internal::member_kind::METHOD>;
template class meta_key_untyped<internal::member_kind::PROPERTY>;

}  // namespace quon
