// The finished description of a class that the definition engine hands to a
// class object: every table the class takes over, in the class's own types.
// Filling a class exchanges these members with the class's, so after the fill
// the description holds the class's previous contents.
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

struct class_info {
  template <class K, class V>
  using key_map = object_value_class::key_map<K, V>;
  using field_key_set = object_value_class::field_key_set;

  annotation_map annotations;
  std::vector<Any> ancestors;
  bool is_extension = false;
  bool finalized = false;
  int importance = -1;
  std::vector<I_Callable_Generic> finalizers;
  std::vector<I_Callable_Generic> post_initializers;
  std::vector<I_Callable_Generic> static_watchers;
  std::vector<I_Callable_Generic> validators;
  object_value_class::instantiation_map instantiation_data;
  int parameter_count = 0;
  small_vector<Type, 2> parameter_defaults;
  std::vector<String> parameter_names;
  std::optional<I_Callable_Generic> type_factory;
  String doc;
  std::vector<Any> parent_classes;
  std::vector<field_info> fields;
  key_map<meta_field_untyped, unsigned> fields_fixed;
  field_key_set fields_indexed;
  key_map<meta_field_untyped, unsigned> fields_indexes;
  field_key_set fields_local;
  field_key_set fields_persistent;
  field_key_set fields_versioned;
  key_map<meta_method_untyped, I_Callable_Generic> methods;
  key_map<meta_method_untyped, I_Callable_Generic> methods_abstract;
  std::unordered_set<meta_method_untyped> methods_final;
  // Methods the class gives up (none of its parents hands them down later).
  std::unordered_set<meta_method_untyped> methods_deleted;
  key_map<meta_method_untyped, object_value_class*> methods_origins;
  key_map<meta_property_untyped, Property> properties;
  key_map<meta_property_untyped, Property> properties_abstract;
  key_map<meta_property_untyped, object_value_class*> properties_origins;
};

}  // namespace quon::internal
