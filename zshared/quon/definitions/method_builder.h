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
#include "zshared/quon/text/string.h"

namespace quon::internal {

class method_builder_base {
 public:
  using result_type_function = Type const& (*)();

  String const& name() const noexcept { return m_name; }

  // The held callable (shared, not copied), or a new abstract one whose
  // result has the type `result_type` gives (Any when null), decorated.
  I_Callable_Generic build(result_type_function result_type = nullptr) const;

  // A new abstract callable that fails when called.
  static I_Callable_Generic create_abstract_function(result_type_function result_type);

 protected:
  explicit method_builder_base(String name) : m_name(std::move(name)) {}

  void assign_function(I_Callable_Generic function) { m_function = std::move(function); }
  void assign_signature(String text) { m_signature = std::move(text); }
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
  I_Callable_Generic m_function;
  std::optional<int> m_importance;
  bool m_independent = false;
  String m_name;
  std::optional<String> m_signature;
};

}  // namespace quon::internal
