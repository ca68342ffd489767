#include "zshared/quon/definitions/property_builder.h"

#include "zshared/quon/definitions/class_builder.h"

namespace quon::internal {

property_builder_base::~property_builder_base() = default;

Property property_builder_base::build() const {
  Property property = Property::create(m_getter, m_setter);
  if (m_doc && m_doc->length() > 0) property.setDoc(*m_doc);
  if (m_importance) property.setImportance(*m_importance);
  for (auto const& [key, value] : m_annotations) property.setAnnotation(key, value);
  return property;
}

property_builder_base::operator Tuple_Generic() const {
  return Tuple_Generic(class_builder_base::property_entry(m_name, build()));
}

}  // namespace quon::internal
