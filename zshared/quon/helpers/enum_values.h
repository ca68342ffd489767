// Enum values: integer objects that carry the name and label of a constant
// of an enum class (or none, for a number without a constant), and the
// conversions behind the native faces of enum, flags, open-enum and
// string-enum classes.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/scalars.h"

namespace quon::internal {

class object_value_class;

class object_value_enum_value : public object_value_integer {
 public:
  // The class owns its constants: it is not counted here.
  object_value_enum_value(String name, String label, int64_t value, object_value_class* cls) noexcept
      : object_value_integer(static_cast<uint64_t>(value), false),
        m_name(std::move(name)),
        m_label(std::move(label)),
        m_class(cls) {}
  ~object_value_enum_value() override;

  String const& name() const noexcept { return m_name; }
  String const& label() const noexcept { return m_label; }
  object_value_class* class_value() const noexcept { return m_class; }
  void set_class_unsafe(object_value_class* cls) noexcept { m_class = cls; }

 private:
  String m_name;
  String m_label;
  object_value_class* m_class;
};

// The enum class of an enum value, or null for any other object.
object_value_class* enum_class_of(object_value const* value) noexcept;

// The constant of the class that the value stands for, or empty.
Any enum_cast(Any const& value, Class_Generic const& cls);
// As enum_cast; a number without a constant gives a new value of the class.
Any open_enum_cast(Any const& value, Class_Generic const& cls);
Any flags_cast(Any const& value, Class_Generic const& cls);
// The type of the values of the class: its enum values only.
Type enum_type(Class_Generic const& cls);
Any make_enum_instance(Class_Generic const& cls, int64_t value);
// A new instance of a string-enum class holding the text as value and label.
Any make_string_enum_instance(Class_Generic const& cls, String text);
// The constant whose value is the text, else a new instance.
Any make_string_enum_item(Class_Generic const& cls, String text);

}  // namespace quon::internal
