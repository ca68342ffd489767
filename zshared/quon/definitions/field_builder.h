// The native description of one instance field: what a class binding states
// about a field (type, documentation, initial value or initializer, fixed
// slot, indexed flag, annotations), turned into a field descriptor for the
// class description. Conflicting or redundant statements are only warned
// about; the later one wins, so a binding never fails here.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

class field_builder_base {
 public:
  explicit field_builder_base(String name) : m_name(std::move(name)) {}
  field_builder_base(String name, unsigned fixed_index)
      : m_fixed_index(fixed_index), m_name(std::move(name)) {}

  String const& name() const noexcept { return m_name; }

  // A new descriptor on each call; the builder stays as it is.
  Field build() const;
  operator Field() const { return build(); }
  // (name, descriptor): the field entry of a class description.
  operator Tuple_Generic() const;

 protected:
  // A class type also gives the implicit initial value of its class
  // (false, 0, 0.0, the empty string or byte array) when none is set yet.
  void assign_type(Type type);
  // Resolved when the type is first asked for; no implicit initial value.
  void assign_type(String type_text);
  // Drops any initializer.
  void assign_initial_value(Any value);
  // Drops any initial value.
  void assign_initializer(I_Callable<Any> initializer);

  std::vector<std::pair<String, Any>> m_annotations;
  std::optional<String> m_doc;
  bool m_indexed = false;

 private:
  void warn_type_already_set(bool same) const;

  std::optional<unsigned> m_fixed_index;
  std::optional<I_Callable<Any>> m_initializer;
  std::optional<Any> m_initial_value;
  String m_name;
  // Nothing, a Type, or a type text.
  Any m_type;
};

}  // namespace quon::internal
