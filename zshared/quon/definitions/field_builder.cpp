#include "zshared/quon/definitions/field_builder.h"

#include <string_view>

#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

String trimmed(String const& text) {
  std::string_view s = text.u8();
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return String(s);
}

// The value a field of the class holds when the binding states none.
std::optional<Any> implicit_initial_value(Class_Generic const& cls) {
  if (cls == builtin_class_handle(builtin::BOOLEAN)) return Any(false);
  if (cls == builtin_class_handle(builtin::INTEGER)) return Any(Integer(0));
  if (cls == builtin_class_handle(builtin::FLOAT)) return Any(Float(0.0));
  if (cls == builtin_class_handle(builtin::STRING)) return Any(String());
  if (cls == builtin_class_handle(builtin::BYTE_ARRAY)) return Any(ByteArray());
  return std::nullopt;
}

}  // namespace

void field_builder_base::warn_type_already_set(bool same) const {
  log_warning(String(same ? "[field_builder::type] [{}] A type was already specified."
                          : "[field_builder::type] [{}] An another type was already specified.")
                  .arg(m_name));
}

void field_builder_base::assign_type(Type type) {
  Union<Class_Generic, None> cls = type.empty() ? Union<Class_Generic, None>() : type.toClass();
  if (!m_type.empty() && !cls.empty()) warn_type_already_set(m_type == type);
  if (!m_initial_value && !cls.empty()) {
    std::optional<Any> implicit = implicit_initial_value(Class_Generic(cls));
    if (implicit) m_initial_value = std::move(*implicit);
  }
  m_type = std::move(type);
}

void field_builder_base::assign_type(String type_text) {
  if (!m_type.empty() && type_text.length() > 0) warn_type_already_set(m_type == type_text);
  m_type = std::move(type_text);
}

void field_builder_base::assign_initial_value(Any value) {
  if (m_initial_value && !m_initial_value->empty() && *m_initial_value == value)
    log_warning(
        String("[field_builder::default_value] [{}] No need to specify a default value.").arg(m_name));
  m_initial_value = std::move(value);
  m_initializer.reset();
}

void field_builder_base::assign_initializer(I_Callable<Any> initializer) {
  m_initializer = std::move(initializer);
  m_initial_value.reset();
}

Field field_builder_base::build() const {
  Field field;
  for (auto const& [key, value] : m_annotations) field.setAnnotation(key, value);
  if (m_initial_value && !m_initial_value->empty()) field.setInitialValue(*m_initial_value);
  if (m_doc && !m_doc->empty() && m_doc->length() > 0) field.setDoc(trimmed(*m_doc));
  if (m_fixed_index) field.setFixedIndex(Integer(static_cast<long long>(*m_fixed_index)));
  if (m_indexed) field.setIndexed(true);
  if (m_initializer && !m_initializer->empty()) field.setInitializer(*m_initializer);
  if (Union<Type, None> as_type = Type::cast(m_type); !as_type.empty())
    field.setType(Type(as_type));
  else if (!m_type.empty())
    field.setType(String(m_type));
  return field;
}

field_builder_base::operator Tuple_Generic() const {
  return Tuple_Generic(class_builder_base::field_entry(*this));
}

}  // namespace quon::internal
