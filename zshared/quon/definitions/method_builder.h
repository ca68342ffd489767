// The native description of one method: what a class binding states about it
// (the implementing callable, documentation, signature text, default values
// of trailing parameters, importance, the independent mark, annotations),
// applied to the callable that becomes the method. A description without a
// callable becomes an abstract method.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

class method_builder_base {
 public:
  using result_type_function = Type const& (*)();

  String const& name() const noexcept { return m_name; }
  // Empty until the first example.
  HashMap_Generic const& examples() const noexcept { return m_examples; }

  // The held callable (shared, not copied), or a new abstract one whose
  // result has the type `result_type` gives (Any when null), decorated.
  I_Callable_Generic build(result_type_function result_type = nullptr) const;

  // A new abstract callable that fails when called.
  static I_Callable_Generic create_abstract_function(result_type_function result_type);

 protected:
  explicit method_builder_base(String name) : m_name(std::move(name)) {}

  void assign_function(I_Callable_Generic function) { m_function = std::move(function); }
  void assign_func(I_Callable_Generic function) { m_function = std::move(function); }
  // A plain value becomes an independent constant callable that gives it.
  void assign_value(Any value);
  void assign_getter_field(meta_field_untyped key, accessor_type_getter type);
  void assign_getter_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
  void assign_setter_field(meta_field_untyped key, accessor_type_getter type);
  void assign_setter_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
  void assign_doc(String&& doc) { m_doc = std::move(doc); }
  // The examples table is made on the first example and shared by every
  // callable decorated from the builder.
  void assign_example(String const& language, String&& code) {
    set_builder_example(m_examples, language, std::move(code));
  }
  void assign_example_cpp(String&& code) { assign_example(language_name_cpp(), std::move(code)); }
  void assign_example_js(String&& code) { assign_example(language_name_js(), std::move(code)); }
  void assign_example_py(String&& code) { assign_example(language_name_python(), std::move(code)); }
  void assign_signature(String text) { m_signature = std::move(text); }
  void signature(String text) { m_signature = std::move(text); }
  void assign_defaults(std::vector<Any> defaults) { m_defaults = std::move(defaults); }
  void assign_importance(int importance) { m_importance = importance; }
  void assign_independent(bool independent) { m_independent = independent; }

  // Applies the description to `function`; a step the callable cannot take
  // is logged as an error and skipped, so a binding never fails here.
  void decorate(I_Callable_Generic const& function) const;

  std::vector<std::pair<String, Any>> m_annotations;
  std::optional<String> m_doc;

 private:
  std::vector<Any> m_defaults;
  HashMap_Generic m_examples;
  I_Callable_Generic m_function;
  std::optional<int> m_importance;
  bool m_independent = false;
  String m_name;
  std::optional<String> m_signature;
};

}  // namespace quon::internal
