// Filling a class object from its description, and updating a class after a
// parent changed.
#include <algorithm>

#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

template <class Map>
auto const* find_in(Map const& map, typename Map::key_type const& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

object_value_class::stored_function stored(I_Callable_Generic const& callable) {
  return {callable, !callable.empty() && callable.isIndependent()};
}

}  // namespace

void object_value_class::init_from(class_info& info) {
  {
    data_lock_guard guard(m_annotations_lock);
    m_annotations.swap(info.annotations);
  }
  m_ancestors.swap(info.ancestors);
  m_is_extension = info.is_extension;
  m_finalized = info.finalized;
  m_importance = info.importance;
  m_finalizers.swap(info.finalizers);
  m_instantiation_data.swap(info.instantiation_data);
  m_parameter_defaults = std::move(info.parameter_defaults);
  m_post_initializers.swap(info.post_initializers);
  m_static_watchers.swap(info.static_watchers);
  if (info.type_factory)
    m_type_factory = *info.type_factory;
  else
    m_type_factory.reset();
  m_validators.swap(info.validators);

  if (!info.is_extension) {
    std::swap(m_doc, info.doc);
    m_parent_classes.swap(info.parent_classes);
    for (Any const& parent : m_parent_classes)
      static_cast<object_value_class*>(parent.get())->add_child(this);
    m_parameter_count = info.parameter_count;
    m_parameter_names.swap(info.parameter_names);
  } else {
    m_tables_owner = nullptr;
    for (Any const& parent : info.parent_classes) {
      bool known = std::any_of(m_parent_classes.begin(), m_parent_classes.end(),
                               [&](Any const& p) { return p.same_object(parent); });
      if (known) continue;
      m_parent_classes.push_back(parent);
      static_cast<object_value_class*>(parent.get())->add_child(this);
    }
  }

  m_methods.swap(info.methods);
  m_methods_abstract.swap(info.methods_abstract);
  m_methods_final.swap(info.methods_final);
  m_methods_origins.swap(info.methods_origins);
  cache_methods(meta_method_untyped(""));

  m_properties.swap(info.properties);
  m_properties_abstract.swap(info.properties_abstract);
  m_properties_origins.swap(info.properties_origins);
  m_properties_getters.clear();
  m_properties_setters.clear();
  for (auto const& [key, property] : m_properties) {
    m_properties_getters.emplace(key, stored(property.getter()));
    I_Callable_Generic setter = property.setter();
    if (!setter.empty()) m_properties_setters.emplace(key, stored(setter));
  }
  cache_properties(meta_property_untyped(""));

  if (info.is_extension) {
    m_fields_initializers.clear();
    m_fields_methods_getters.clear();
    m_fields_properties_getters.clear();
    data_lock_guard guard(m_fields_raw.fields_types_lock);
    m_fields_raw.fields_types.clear();
  }

  m_fields_count = static_cast<unsigned>(info.fields.size());
  m_fields.swap(info.fields);
  m_fields_fixed.swap(info.fields_fixed);
  m_fields_indexed.swap(info.fields_indexed);
  m_fields_indexes.swap(info.fields_indexes);
  m_fields_local.swap(info.fields_local);
  m_fields_persistent.swap(info.fields_persistent);
  m_fields_versioned.swap(info.fields_versioned);
  for (field_info& f : m_fields)
    if (!f.defining_class) f.defining_class = this;

  collect_field_types();
  collect_getters();
  cache_fields();

  for (Any const& ancestor : m_ancestors) {
    auto const* cls = static_cast<object_value_class const*>(ancestor.get());
    m_ancestor_set.insert(cls);
    if (cls->m_parent_generic) m_ancestor_set.insert(cls->m_parent_generic);
  }
}

bool object_value_class::update_from_parent(object_value_class* parent) {
  if (m_parent_generic) return true;
  bool changed = false;
  for (Any const& ancestor : parent->m_ancestors) {
    auto const* cls = static_cast<object_value_class const*>(ancestor.get());
    if (!m_ancestor_set.insert(cls).second) continue;
    m_ancestors.push_back(ancestor);
    changed = true;
  }
  if ((parent->m_cast_mask & ~m_cast_mask) != 0) {
    m_cast_mask |= parent->m_cast_mask;
    changed = true;
  }

  // Methods replaced in the parent reach the class where both recorded the
  // same origin for them.
  for (auto const& [key, origin] : m_methods_origins) {
    auto const* parent_origin = find_in(parent->m_methods_origins, key);
    auto const* parent_method = find_in(parent->m_methods, key);
    auto own = m_methods.find(key);
    if (!parent_origin || *parent_origin != origin || !parent_method || own == m_methods.end()) continue;
    if (own->second.same_object(*parent_method)) continue;
    own->second = *parent_method;
    cache_methods(key);
    changed = true;
  }
  for (auto const& [key, method] : parent->m_methods) {
    if (m_methods.count(key)) continue;
    m_methods.emplace(key, method);
    m_methods_origins.try_emplace(key, parent);
    if (parent->m_methods_final.count(key)) m_methods_final.insert(key);
    cache_methods(key);
    changed = true;
  }

  auto take_property = [this](meta_property_untyped key, Property const& property) {
    m_properties_getters[key] = stored(property.getter());
    I_Callable_Generic setter = property.setter();
    if (setter.empty())
      m_properties_setters.erase(key);
    else
      m_properties_setters[key] = stored(setter);
    cache_properties(key);
  };
  for (auto const& [key, origin] : m_properties_origins) {
    auto const* parent_origin = find_in(parent->m_properties_origins, key);
    auto const* parent_property = find_in(parent->m_properties, key);
    auto own = m_properties.find(key);
    if (!parent_origin || *parent_origin != origin || !parent_property || own == m_properties.end()) continue;
    if (own->second.same_object(*parent_property)) continue;
    own->second = *parent_property;
    take_property(key, own->second);
    changed = true;
  }
  for (auto const& [key, property] : parent->m_properties) {
    if (m_properties.count(key)) continue;
    m_properties.emplace(key, property);
    m_properties_origins.try_emplace(key, parent);
    take_property(key, property);
    changed = true;
  }
  return changed;
}

}  // namespace quon::internal
