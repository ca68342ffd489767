// The native description of one property: what a class binding states about
// it (getter, optional setter, documentation, examples, importance,
// annotations), turned into a property descriptor for the class description.
// Typed builders derive from this base, name the property's value type and
// may be destroyed through it.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

class property_builder_base {
 public:
  virtual ~property_builder_base();
  property_builder_base(property_builder_base const&) = default;
  property_builder_base(property_builder_base&&) noexcept = default;
  property_builder_base& operator=(property_builder_base const&) = default;
  property_builder_base& operator=(property_builder_base&&) noexcept = default;

  // The function that gives the property's type; null when untyped.
  virtual accessor_type_getter value_type_getter() const { return nullptr; }

  String const& name() const noexcept { return m_name; }
  I_Callable_Generic const& getter_function() const noexcept { return m_getter; }
  I_Callable_Generic const& setter_function() const noexcept { return m_setter; }
  // Empty until the first example.
  HashMap_Generic const& examples() const noexcept { return m_examples; }

  // A new descriptor on each call. Without a getter the descriptor gets an
  // abstract one of the value type; unnamed native accessors are named after
  // the property, and a setter without signature gets "value" or "self,
  // value".
  Property build() const;
  operator Property() const { return build(); }
  // (name, descriptor): the property entry of a class description.
  operator Tuple_Generic() const;
  operator std::pair<String, Property>() const { return {m_name, build()}; }

  // The defaults of a native callable, else those its signature lists.
  static int function_defaults_count(I_Callable_Generic const& callable);

 protected:
  explicit property_builder_base(String name) : m_name(std::move(name)) {}

  void assign_getter(I_Callable_Generic getter) { m_getter = std::move(getter); }
  void assign_setter(I_Callable_Generic setter) { m_setter = std::move(setter); }
  void assign_importance(int importance) { m_importance = importance; }

  void assign_get_field(meta_field_untyped key, accessor_type_getter type);
  void assign_get_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
  void assign_get_set_field(meta_field_untyped key, accessor_type_getter type);
  void assign_get_set_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
  void assign_get_set_field(meta_field_untyped key, accessor_type_getter type, String&& transaction);
  void assign_get_set_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type,
                                  String&& transaction);
  void assign_setter_field(meta_field_untyped key, accessor_type_getter type);
  void assign_setter_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
  void assign_setter_field(meta_field_untyped key, accessor_type_getter type, String&& transaction);
  void assign_setter_field_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type,
                                 String&& transaction);
  // The getter calls the method of the key on the instance.
  void assign_getter_method(meta_method_untyped key);
  // The getter is an independent constant callable that gives the value.
  void assign_getter_value(Any value);
  void assign_doc(String&& doc) { m_doc = std::move(doc); }
  void assign_example(String const& language, String&& code) {
    set_builder_example(m_examples, language, std::move(code));
  }
  void assign_example_cpp(String&& code) { assign_example(language_name_cpp(), std::move(code)); }
  void assign_example_js(String&& code) { assign_example(language_name_js(), std::move(code)); }
  void assign_example_py(String&& code) { assign_example(language_name_python(), std::move(code)); }

  std::vector<std::pair<String, Any>> m_annotations;
  std::optional<String> m_doc;

 private:
  HashMap_Generic m_examples;
  I_Callable_Generic m_getter;
  // Unset leaves the descriptor's own default.
  std::optional<int> m_importance;
  String m_name;
  I_Callable_Generic m_setter;
};

// The checks of the typed builders' getter and setter: they log and mark,
// never refuse.
void check_getter(I_Callable_Generic const& getter);
void check_setter(I_Callable_Generic const& setter);

// The builder of a property whose values are T: it checks the accessors it
// is given against the parameters a getter (the instance) and a setter (the
// instance and the value) take, and says T's type.
template <class T>
class property_builder : public property_builder_base {
 public:
  explicit property_builder(String name) : property_builder_base(std::move(name)) {}
  property_builder(meta_property_untyped key) : property_builder_base(key.name()) {}

  accessor_type_getter value_type_getter() const override { return &type_of; }

  // More than one required parameter is logged; no parameter at all makes
  // the getter independent. The getter is stored in every case.
  property_builder& getter(I_Callable_Generic getter_callable) {
    check_getter(getter_callable);
    assign_getter(std::move(getter_callable));
    return *this;
  }
  // One parameter makes the setter independent (it gets the value only);
  // more than two required parameters are logged. Stored in every case.
  property_builder& setter(I_Callable_Generic setter_callable) {
    check_setter(setter_callable);
    assign_setter(std::move(setter_callable));
    return *this;
  }
  property_builder& doc(String text) {
    assign_doc(std::move(text));
    return *this;
  }
  property_builder& importance(int value) {
    assign_importance(value);
    return *this;
  }
  property_builder& annotation(String name, Any value = None::value()) {
    m_annotations.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  property_builder& value(Any constant) {
    assign_getter_value(std::move(constant));
    return *this;
  }
  property_builder& example_cpp(String code) {
    assign_example_cpp(std::move(code));
    return *this;
  }
  property_builder& example_js(String code) {
    assign_example_js(std::move(code));
    return *this;
  }
  property_builder& example_py(String code) {
    assign_example_py(std::move(code));
    return *this;
  }

 private:
  static Type const& type_of() { return T::getType(); }
};

}  // namespace quon::internal
