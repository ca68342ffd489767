#include "zshared/quon/definitions/property_builder.h"

#include <string>

#include "zshared/quon/callables/object_value_accessors.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

String trimmed(String const& text) {
  std::string_view bytes = text.u8();
  while (!bytes.empty() && is_space(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && is_space(bytes.back())) bytes.remove_suffix(1);
  return String(bytes);
}

// "set" and the name with its first letter in upper case and the rest in
// lower case: maxSize gives setMaxsize.
String setter_name(String const& property) {
  std::string name(property.u8());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char& c = name[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return String(std::string_view("set" + name));
}

}  // namespace

property_builder_base::~property_builder_base() = default;

int property_builder_base::function_defaults_count(I_Callable_Generic const& callable) {
  if (callable.empty()) return 0;
  if (object_value_callable* fn = callable.object()) return static_cast<int>(fn->defaults_count());
  Signature signature = callable.signature();
  return signature.empty() ? 0 : static_cast<int>(signature.defaults().length());
}

Property property_builder_base::build() const {
  I_Callable_Generic getter = m_getter;
  if (getter.empty()) getter = method_builder_base::create_abstract_function(value_type_getter());
  if (object_value_callable* fn = getter.object(); fn && fn->name().length() == 0) fn->rename(m_name);
  if (object_value_callable* fn = m_setter.object()) {
    if (fn->name().length() == 0) fn->rename(setter_name(m_name));
    if (fn->signature_stored().empty())
      fn->set_signature(String(fn->is_independent() ? "value" : "self, value"));
  }
  Property property = Property::create(getter, m_setter);
  String doc = m_doc ? trimmed(*m_doc) : String();
  if (doc.length() > 0) property.setDoc(doc);
  if (m_importance) property.setImportance(*m_importance);
  for (auto const& [key, value] : m_annotations) property.setAnnotation(key, value);
  if (!m_examples.empty()) property.setAnnotation(String("@examples"), m_examples);
  return property;
}

property_builder_base::operator Tuple_Generic() const {
  return Tuple_Generic(class_builder_base::property_entry(m_name, build()));
}

void property_builder_base::assign_get_field(meta_field_untyped key, accessor_type_getter type) {
  m_getter = make_field_getter(key, type);
}

void property_builder_base::assign_get_field_fixed(meta_field_untyped key, unsigned index,
                                                   accessor_type_getter type) {
  m_getter = make_field_getter_fixed(key, index, type);
}

void property_builder_base::assign_get_set_field(meta_field_untyped key, accessor_type_getter type) {
  m_getter = make_field_getter(key, type);
  m_setter = make_field_setter(key, type);
}

void property_builder_base::assign_get_set_field_fixed(meta_field_untyped key, unsigned index,
                                                       accessor_type_getter type) {
  m_getter = make_field_getter_fixed(key, index, type);
  m_setter = make_field_setter_fixed(key, index, type);
}

void property_builder_base::assign_get_set_field(meta_field_untyped key, accessor_type_getter type,
                                                 String&& transaction) {
  m_getter = make_field_getter(key, type);
  m_setter = make_field_setter(key, type, std::move(transaction));
}

void property_builder_base::assign_get_set_field_fixed(meta_field_untyped key, unsigned index,
                                                       accessor_type_getter type, String&& transaction) {
  m_getter = make_field_getter_fixed(key, index, type);
  m_setter = make_field_setter_fixed(key, index, type, std::move(transaction));
}

void property_builder_base::assign_setter_field(meta_field_untyped key, accessor_type_getter type) {
  m_setter = make_field_setter(key, type);
}

void property_builder_base::assign_setter_field_fixed(meta_field_untyped key, unsigned index,
                                                      accessor_type_getter type) {
  m_setter = make_field_setter_fixed(key, index, type);
}

void property_builder_base::assign_setter_field(meta_field_untyped key, accessor_type_getter type,
                                                String&& transaction) {
  m_setter = make_field_setter(key, type, std::move(transaction));
}

void property_builder_base::assign_setter_field_fixed(meta_field_untyped key, unsigned index,
                                                      accessor_type_getter type, String&& transaction) {
  m_setter = make_field_setter_fixed(key, index, type, std::move(transaction));
}

void property_builder_base::assign_getter_method(meta_method_untyped key) {
  m_getter = I_Callable_Generic(Any(instance_ptr{new object_value_getter_method(key)}));
}

void property_builder_base::assign_getter_value(Any value) {
  m_getter = make_value_function(std::move(value));
}

void check_getter(I_Callable_Generic const& getter) {
  if (getter.empty()) return;
  int parameters = getter.parameterCount();
  int defaults = property_builder_base::function_defaults_count(getter);
  if (parameters - defaults > 1)
    log_error(String("[property_builder::getter] Too many parameters in the getter function."));
  if (parameters == 0)
    if (object_value_callable* fn = getter.object()) fn->set_independent(true);
}

void check_setter(I_Callable_Generic const& setter) {
  if (setter.empty()) return;
  int parameters = setter.parameterCount();
  if (parameters == 1)
    if (object_value_callable* fn = setter.object()) fn->set_independent(true);
  int defaults = property_builder_base::function_defaults_count(setter);
  if (parameters - defaults > 2)
    log_error(String("[property_builder::setter] Too many parameters in the setter function."));
}

}  // namespace quon::internal
