#include "zshared/quon/definitions/class_builder.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/field_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/members/field.h"

namespace quon::internal {

namespace {

Any pair(String const& name, Any second) {
  small_vector<Any, 6> items;
  items.push_back(name);
  items.push_back(std::move(second));
  object_value_tuple* tuple = object_value_tuple::create(std::move(items));
  if (!tuple) throw std::bad_alloc();
  return Any(instance_ptr{tuple});
}

Field typed_field(Type type) {
  Field field;
  field.setType(std::move(type));
  return field;
}

Field lazily_typed_field(Type const& (*get_type)()) {
  Field field;
  field.setType(make_closure_of<Type>([get_type]() { return get_type(); }, String("getType")));
  return field;
}

}  // namespace

class_builder_base::class_builder_base() : m_description(List_Generic::create({})) {}
class_builder_base::~class_builder_base() = default;

Any class_builder_base::field_entry(String const& name, Type type) {
  return pair(name, typed_field(std::move(type)));
}

Any class_builder_base::field_entry(String const& name, Type const& (*get_type)()) {
  return pair(name, lazily_typed_field(get_type));
}

Any class_builder_base::field_entry(String const& name, unsigned fixed_index, Type type) {
  Field field = typed_field(std::move(type));
  field.setFixedIndex(Integer(static_cast<long long>(fixed_index)));
  return pair(name, field);
}

Any class_builder_base::field_entry(String const& name, unsigned fixed_index, Type const& (*get_type)()) {
  Field field = lazily_typed_field(get_type);
  field.setFixedIndex(Integer(static_cast<long long>(fixed_index)));
  return pair(name, field);
}

Any class_builder_base::field_entry(field_builder_base const& builder) {
  return pair(builder.name(), builder.build());
}

Any class_builder_base::property_entry(String const& name, Property const& property) {
  return pair(name, property);
}

Any class_builder_base::property_entry(property_builder_base const& builder) {
  return pair(builder.name(), builder.build());
}

void class_builder_base::add_entry(Any value) const {
  m_description.append(std::move(value));
}

void class_builder_base::add_entry(std::initializer_list<Any> values) const {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  m_description.append(List_Generic::create(std::move(items)));
}

}  // namespace quon::internal
