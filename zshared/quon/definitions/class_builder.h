// The native form of a class description: a list whose first element names
// the class, written entry by entry by binding code and read by the
// class-definition engine. Every builder derived from the base shares one
// description list; copies share it too.
#pragma once

#include <initializer_list>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/modules/module.h"

namespace quon::internal {

class field_builder_base;
class property_builder_base;

class class_builder_base {
 public:
  class_builder_base();
  virtual ~class_builder_base();
  class_builder_base(class_builder_base const&) = default;
  class_builder_base& operator=(class_builder_base const&) = default;

  // The description written so far.
  List_Generic const& description() const noexcept { return m_description; }

  // A field entry value: (name, field descriptor) with the type, optionally
  // at a fixed slot. The function form is called only when the type is
  // first needed, so classes may name each other's types.
  static Any field_entry(String const& name, Type type);
  static Any field_entry(String const& name, Type const& (*get_type)());
  static Any field_entry(String const& name, unsigned fixed_index, Type type);
  static Any field_entry(String const& name, unsigned fixed_index, Type const& (*get_type)());
  static Any field_entry(String name) { return name; }
  // (name, descriptor) of a finished field builder.
  static Any field_entry(field_builder_base const& builder);
  static Any property_entry(String const& name, Property const& property);
  // (name, descriptor) of a finished property builder.
  static Any property_entry(property_builder_base const& builder);
  static Any method_entry(String name) { return name; }
  static Any method_entry(meta_method_untyped key) { return key.name(); }
  static Any module_entry(String name) { return name; }
  static Any module_entry(Module module) { return module; }
  static Any enum_entry(Class_Generic cls) { return cls; }

 protected:
  // Appends the value as it is (the class name, or an entry made elsewhere).
  void add_entry(Any value) const;
  // Appends a new list of the values: the kind, then its arguments.
  void add_entry(std::initializer_list<Any> values) const;

 private:
  List_Generic m_description;
};

}  // namespace quon::internal
