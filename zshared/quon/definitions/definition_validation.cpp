// The checks of a checked run after the merges, in a fixed order where the
// first failure wins, and the naming and documentation rules that only warn.
#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

Union<None, Error> ok() {
  return Union<None, Error>();
}
template <class... A>
Union<None, Error> fail_with(char const* text, A const&... args) {
  return Union<None, Error>(Error(String(text).arg(args...)));
}

template <class Map, class Origins>
String unimplemented(Map const& members, Origins const& origins) {
  std::string out;
  for (auto const& [key, member] : members) {
    (void)member;
    if (!out.empty()) out += ", ";
    auto origin = origins.find(key);
    if (origin != origins.end() && origin->second) {
      out += origin->second->name().u8();
      out += '.';
    }
    out += key.name().u8();
  }
  return String(std::string_view(out));
}

bool text_empty(Any const& doc) {
  return !doc.is_kind(ObjectType::STRING) || String(doc).length() == 0;
}

bool starts_with_underscore(String const& name) {
  return !name.u8().empty() && name.u8()[0] == '_';
}

}  // namespace

Union<None, Error> validate(class_definition& def) {
  // 1. kind of run
  if (!def.extension()) {
    if (def.generic && def.parameter_count == 0)
      return fail_with("[{}] Use defclass to define a regular class.", def.name);
    if (!def.generic && def.parameter_count != 0)
      return fail_with("[{}] Use defgeneric to define a generic.", def.name);
  }
  // 2. abstractness
  bool extends_abstract =
      def.extension() && !def.extended_class.empty() && def.extended_class.object()->is_abstract();
  if (!extends_abstract) {
    if (!def.is_abstract && !def.methods_abstract.empty())
      return fail_with("[{}] Unimplemented methods: {}.", def.name,
                       unimplemented(def.methods_abstract, def.methods_origins));
    if (!def.is_abstract && !def.properties_abstract.empty())
      return fail_with("[{}] Unimplemented properties: {}.", def.name,
                       unimplemented(def.properties_abstract, def.properties_origins));
    if (def.is_abstract && def.methods_abstract.empty() && def.properties_abstract.empty())
      return fail_with("[{}] No need to define the class as abstract.", def.name);
  }
  // 3. field count
  if (def.fields.size() > 255) return fail_with("[{}] Too many fields in the class.", def.name);
  // 4. default type arguments
  if (!def.parameter_defaults.empty()) {
    if (!def.generic)
      return fail_with(
          "[{}] For regular classes default parameters should be specified by '__init__' method.", def.name);
    if (def.parameter_count > 0 &&
        static_cast<std::size_t>(def.parameter_count) < def.parameter_defaults.size())
      return fail_with("[{}] Too many default parameters.", def.name);
  }
  // 5. independent methods from member pointers
  for (auto const& [key, method] : def.methods_own)
    if (method.isIndependent() && method.object() && method.object()->is_method_pointer())
      return fail_with("[{}] Independent method must not be created from method pointer: {}.", def.name,
                       key.name());
  // 6, 7
  if (Union<None, Error> r = check_deleted_methods(def); !r.empty()) return r;
  if (Union<None, Error> r = check_overridden_methods(def); !r.empty()) return r;
  // 8. abstract functions as methods
  for (auto const& [key, method] : def.methods_own)
    if (is_abstract_callable(method))
      return fail_with("[{}] Unable to use abstract function '{}' as method.", def.name, key.name());
  // 9, 10, 11
  if (Union<None, Error> r = check_property_accessors(def); !r.empty()) return r;
  if (Union<None, Error> r = check_deleted_properties(def); !r.empty()) return r;
  if (Union<None, Error> r = check_overridden_properties(def); !r.empty()) return r;
  // 12. extensions
  if (def.extension()) {
    if (def.extended_class.empty())
      return fail_with("[{}] Unable to add extension to a non-class object.", def.name);
    if (!def.modules.empty()) return fail_with("[{}] Extension cannot change module of a class.", def.name);
  }
  // 13. fixed fields
  for (auto const& [key, fixed] : def.fields_fixed) {
    auto slot = def.fields_indexes.find(key);
    if (slot != def.fields_indexes.end() && slot->second != fixed)
      return fail_with("[{}] The fixed field '{}' has index {}, but expected {}.", def.name, key.name(),
                       static_cast<long long>(slot->second), static_cast<long long>(fixed));
  }
  if (!def.fields_fixed.empty() && (def.methods.count(meta_method_untyped("__fieldValue__")) ||
                                    def.methods.count(meta_method_untyped("__setFieldValue__"))))
    return fail_with(
        "[{}] Unable to use magic methods '__fieldValue__' and '__setFieldValue__' in class with fixed "
        "fields.",
        def.name);
  // 14. finalized parents
  for (Any const& parent : def.parent_classes) {
    auto const* p = static_cast<object_value_class const*>(parent.get());
    if (p->finalized() && !parent.same_object(def.extended_class))
      return fail_with("[{}] Unable to use finalized class '{}' as parent.", def.name, p->name());
  }
  // 15. generic parents
  for (Any const& parent : def.parent_classes) {
    if (def.extension() && parent.same_object(def.extended_class)) continue;
    auto const* p = static_cast<object_value_class const*>(parent.get());
    if (p->parameter_count() == 0 || !p->parameter_values().empty() || p->parent_generic()) continue;
    if (def.instantiation_data.count(Class_Generic(parent))) continue;
    bool instantiated =
        std::any_of(def.parent_classes.begin(), def.parent_classes.end(), [&](Any const& other) {
          return static_cast<object_value_class const*>(other.get())->parent_generic() == p;
        });
    if (!instantiated)
      return fail_with("[{}] The parent generic class must be instantiated: {}.", def.name, p->name());
  }
  return ok();
}

void check_naming(class_definition& def) {
  if (def.modules.empty()) return;
  if (is_warning_enabled(WarningID::CLASS_NAME_FIRST_NOT_UPPER) && def.name.length() > 0) {
    char first = def.name.u8()[0];
    if (first >= 'a' && first <= 'z')
      def.add_warning(String("[defclass] [{}] A name of a class must be started with an uppercase letter.")
                          .arg(def.name));
  }
  if (def.extension() || !is_warning_enabled(WarningID::CLASS_MISSING_DOC)) return;
  if (def.doc.length() == 0) def.add_warning(String("[defclass] [{}] Missing documentation.").arg(def.name));
  for (auto const& [key, method] : def.methods_abstract_own)
    if (!starts_with_underscore(key.name()) && (!method.object() || text_empty(method.object()->doc())))
      def.add_warning(
          String("[defclass] [{}:{}] Missing abstract method's documentation.").arg(def.name, key.name()));
  for (auto const& [key, method] : def.methods_own)
    if (!starts_with_underscore(key.name()) && (!method.object() || text_empty(method.object()->doc())))
      def.add_warning(String("[defclass] [{}:{}] Missing method's documentation.").arg(def.name, key.name()));
  for (auto const& [key, property] : def.properties_abstract_own)
    if (!starts_with_underscore(key.name()) && property.doc().length() == 0)
      def.add_warning(
          String("[defclass] [{}:{}] Missing abstract property's documentation.").arg(def.name, key.name()));
  for (auto const& [key, property] : def.properties_own)
    if (!starts_with_underscore(key.name()) && property.doc().length() == 0)
      def.add_warning(
          String("[defclass] [{}:{}] Missing property's documentation.").arg(def.name, key.name()));
}

}  // namespace quon::internal
