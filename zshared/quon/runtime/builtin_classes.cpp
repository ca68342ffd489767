#include "zshared/quon/runtime/builtin_classes.h"

#include <array>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace internal {

namespace {

struct builtin_spec {
  char const* name;
  uint64_t cast_mask;
  int parent;  // index into the table, or -1
};

constexpr std::array<builtin_spec, 15> specs = {{
    {"Error", cast_bits::ERROR, -1},
    {"BadAlloc", 0, 0},
    {"BadArgument", 0, 0},
    {"EvaluationError", 0, 0},
    {"StopIteration", 0, 0},
    {"UnsupportedConversion", 0, 0},
    {"xException", 0, 0},
    {"Integer", 0, -1},
    {"Float", 0, -1},
    {"Boolean", 0, -1},
    {"String", cast_bits::SEQUENCE, -1},
    {"None", 0, -1},
    {"List", cast_bits::SEQUENCE, -1},
    {"Type", cast_bits::TYPE, -1},
    {"Property", 0, -1},
}};

struct builtin_table {
  std::array<object_value_class*, specs.size()> classes{};

  builtin_table() {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      auto* cls = new object_value_class(String(specs[i].name));
      if (!cls) std::abort();
      cls->set_cast_mask_flag(specs[i].cast_mask);
      if (specs[i].parent >= 0) {
        object_value_class* parent = classes[specs[i].parent];
        parent->add_strong();
        cls->add_parent_unsafe(Class_Generic(Any(instance_ptr{parent})));
        // A derived class keeps its parent's slots first.
        for (field_info const& f : parent->fields()) cls->add_field_unsafe(f);
        parent->add_child(cls);
      }
      classes[i] = cls;
    }
    auto* error = classes[std::size_t(builtin::ERROR)];
    if (error->find_field(error_message_field()) < 0)
      error->add_field_unsafe(field_info(error_message_field()));
    // Derived errors were made before the field existed on the parent.
    for (std::size_t i = 1; i <= std::size_t(builtin::KERNEL_EXCEPTION); ++i) {
      field_info f(error_message_field());
      f.defining_class = error;
      classes[i]->add_field_unsafe(std::move(f));
    }
    auto* property = classes[std::size_t(builtin::PROPERTY)];
    property->add_field_unsafe(field_info(property_getter_field()));
    property->add_field_unsafe(field_info(property_setter_field()));
  }
};

builtin_table const& table() {
  static builtin_table const t;  // lives for the process
  return t;
}

}  // namespace

object_value_class* builtin_class(builtin which) {
  return table().classes[std::size_t(which)];
}

Class_Generic builtin_class_handle(builtin which) {
  object_value_class* cls = builtin_class(which);
  cls->add_strong();
  return Class_Generic(Any(instance_ptr{cls}));
}

meta_field_untyped error_message_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("message", 7);
  return key;
}
meta_field_untyped property_getter_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("getter", 6);
  return key;
}
meta_field_untyped property_setter_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("setter", 6);
  return key;
}

bool is_type_value(Any const& value) {
  return value.is_kind(ObjectType::CLASS);
}

Any parse_type_name(String const& name) {
  if (name.empty()) return Any();
  for (std::size_t i = 0; i < specs.size(); ++i)
    if (name.u8() == specs[i].name) return builtin_class_handle(builtin(i));
  return Any();
}

}  // namespace internal

Class_Generic class_of(Any const& value) {
  using internal::builtin;
  using internal::ObjectType;
  internal::object_value* p = value.get();
  if (!p) return Class_Generic();
  switch (p->type()) {
    case ObjectType::INSTANCE: {
      auto* cls = static_cast<internal::object_value_instance*>(p)->class_value();
      cls->add_strong();
      return Class_Generic(Any(internal::instance_ptr{cls}));
    }
    case ObjectType::INTEGER:
      return internal::builtin_class_handle(builtin::INTEGER);
    case ObjectType::FLOAT:
      return internal::builtin_class_handle(builtin::FLOAT);
    case ObjectType::BOOLEAN:
      return internal::builtin_class_handle(builtin::BOOLEAN);
    case ObjectType::STRING:
      return internal::builtin_class_handle(builtin::STRING);
    case ObjectType::NONE:
      return internal::builtin_class_handle(builtin::NONE);
    case ObjectType::LIST:
      return internal::builtin_class_handle(builtin::LIST);
    case ObjectType::CLASS:
      return internal::builtin_class_handle(builtin::TYPE);
    default:
      return Class_Generic();
  }
}

}  // namespace quon
