// The native description of one property: what a class binding states about
// it (getter, optional setter, documentation, importance, annotations),
// turned into a property descriptor for the class description. Typed
// builders derive from this base and may be destroyed through it.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

class property_builder_base {
 public:
  virtual ~property_builder_base();
  property_builder_base(property_builder_base const&) = default;
  property_builder_base(property_builder_base&&) noexcept = default;
  property_builder_base& operator=(property_builder_base const&) = default;
  property_builder_base& operator=(property_builder_base&&) noexcept = default;

  String const& name() const noexcept { return m_name; }

  // A new descriptor on each call; the builder stays as it is.
  Property build() const;
  operator Property() const { return build(); }
  // (name, descriptor): the property entry of a class description.
  operator Tuple_Generic() const;

 protected:
  explicit property_builder_base(String name) : m_name(std::move(name)) {}

  void assign_getter(I_Callable_Generic getter) { m_getter = std::move(getter); }
  void assign_setter(I_Callable_Generic setter) { m_setter = std::move(setter); }
  void assign_importance(int importance) { m_importance = importance; }

  std::vector<std::pair<String, Any>> m_annotations;
  std::optional<String> m_doc;

 private:
  I_Callable_Generic m_getter;
  I_Callable_Generic m_setter;
  // Unset leaves the descriptor's own default.
  std::optional<int> m_importance;
  String m_name;
};

}  // namespace quon::internal
