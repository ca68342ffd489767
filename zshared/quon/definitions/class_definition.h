// The class-definition engine. A definition list names a class in its first
// element; every further element is an entry (a list whose first element is
// the entry's kind) or a documentation string. One run reads the list into a
// `class_definition` record, merges what the parents give, checks the result
// and builds (or, for an extension, extends) the class object.
//
// A run is one of six kinds: new class, generic or extension, each checked or
// unchecked. Unchecked runs skip every check that only reports mistakes;
// parse errors still end them. The first failing step ends a run with its
// Error, and before the build no class object or module is changed.
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/types/class_info.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

// The entry kinds; the numbers are written by every producer of definition
// lists.
enum class DefClassEntries : int {
  abstract = 1,
  annotations = 2,
  default_parameters = 3,
  doc = 4,
  entries = 5,
  enums = 6,
  enums_expose = 7,
  example = 8,
  extends = 9,
  fields = 10,
  fields_local = 11,
  fields_persistent = 12,
  fields_versioned = 13,
  final = 14,
  finalizer = 15,
  importance = 16,
  instantiates = 17,
  methods = 18,
  methods_abstract = 19,
  methods_delete = 20,
  methods_final = 21,
  methods_inherit = 22,
  methods_override = 23,
  methods_override_final = 24,
  module = 25,
  post_init = 26,
  properties = 27,
  properties_abstract = 28,
  properties_delete = 29,
  properties_inherit = 30,
  properties_override = 31,
  type_factory = 32,
  validator = 33,
  watcher = 34,
};

// How deep groups of entries may nest before a run is refused.
inline constexpr int k_max_entry_depth = 64;

// The record of one definition run: what the class object takes over (the
// `class_info` part, moved in by init_from) and what only the run needs.
struct class_definition : class_info {
  class_definition(bool extension, bool generic, bool unchecked);

  using class_key_map_m = key_map<meta_method_untyped, Class_Generic>;
  using class_key_map_p = key_map<meta_property_untyped, Class_Generic>;
  using property_map = key_map<meta_property_untyped, Property>;
  using method_map = key_map<meta_method_untyped, I_Callable_Generic>;

  bool is_abstract = false;
  annotation_map annotations_own;
  property_map class_properties_own;
  property_map class_properties;
  std::vector<Class_Generic> enum_classes;
  Any examples;
  Class_Generic extended_class;
  bool generic = false;
  bool unchecked = false;
  std::vector<field_info> fields_own;
  method_map methods_own;
  method_map methods_abstract_own;
  class_key_map_m methods_delete;
  class_key_map_m methods_inherit;
  std::vector<Module> modules;
  String name;
  property_map properties_own;
  property_map properties_abstract_own;
  class_key_map_p properties_delete;
  class_key_map_p properties_inherit;
  std::vector<String> warnings;
  int depth = 0;

  bool extension() const noexcept { return is_extension; }

  // ---- inheritance helpers
  std::unordered_set<object_value_class*> method_carriers(meta_method_untyped key) const;
  std::unordered_set<object_value_class*> property_carriers(meta_property_untyped key) const;
  static void update_child_method(I_Callable_Generic const& child, I_Callable_Generic const& base);
  static void update_child_property(Property const& child, Property const& base);
  void add_warning(String const& text);
};

// ---- the steps of a run; each gives None or the Error that ends the run
Union<None, Error> parse_head(class_definition& def, Any const& head);
Union<None, Error> read_entries(class_definition& def, List_Generic const& list);
Union<None, Error> read_fields(class_definition& def, int kind, std::vector<Any> const& entry);
Union<None, Error> read_method_entry(class_definition& def, int kind, std::vector<Any> const& entry);
Union<None, Error> read_module_or_property_entry(class_definition& def, int kind,
                                                 std::vector<Any> const& entry);
Union<None, Error> parse(class_definition& def, List_Generic const& list);
Union<None, Error> merge_methods(class_definition& def);
Union<None, Error> merge_abstract_methods(class_definition& def);
Union<None, Error> merge_class_properties(class_definition& def);
Union<None, Error> layout_fields(class_definition& def);
Union<None, Error> merge_properties(class_definition& def);
Union<None, Error> merge_abstract_properties(class_definition& def);
Union<None, Error> check_deleted_methods(class_definition& def);
Union<None, Error> check_overridden_methods(class_definition& def);
Union<None, Error> check_property_accessors(class_definition& def);
Union<None, Error> check_deleted_properties(class_definition& def);
Union<None, Error> check_overridden_properties(class_definition& def);
Union<None, Error> validate(class_definition& def);
void check_naming(class_definition& def);

// ---- reading elements as values of a kind; none when they do not read so
std::optional<String> read_string(Any const& element);
std::optional<int64_t> read_integer(Any const& element);
Class_Generic read_class(Any const& element);
I_Callable_Generic read_callable(Any const& element);
// The elements of a list value, or none for anything else.
std::optional<std::vector<Any>> read_list(Any const& element);
// The name of a callable: a callable object's own, a class's name; empty
// for an anonymous one.
String callable_name(I_Callable_Generic const& callable);
Error definition_error(char const* text, class_definition const& def);

}  // namespace quon::internal

namespace quon {

// The definition runs. Each takes the definition list and gives the class or
// the Error of the first failing step.
Union<Class_Generic, Error> defclass(List_Generic const& definition);
Union<Class_Generic, Error> defgeneric(List_Generic const& definition);
Union<Class_Generic, Error> extension(List_Generic const& definition);
Union<Class_Generic, Error> defclass_unchecked(List_Generic const& definition);
Union<Class_Generic, Error> defgeneric_unchecked(List_Generic const& definition);
Union<Class_Generic, Error> extension_unchecked(List_Generic const& definition);

}  // namespace quon
