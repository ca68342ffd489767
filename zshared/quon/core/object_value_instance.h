// Instances of classes: a strong reference to the class and one field slot per
// field of the class, inline behind the object. Slots are read and written
// under the instance's lock; a replaced value is released after the lock.
#pragma once

#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"

namespace quon::internal {

class object_value_class;

class object_value_instance : public object_value {
 public:
  ~object_value_instance() override;
  ObjectType type() const noexcept override { return ObjectType::INSTANCE; }
  // Tells the watchers (the class's static ones too) and runs the class's
  // finalizers before the instance goes; any of them may keep it alive.
  void on_release_last_strong() override;

  // A new instance of `cls` with empty slots; null on exhausted memory.
  static object_value_instance* create(object_value_class* cls) noexcept;
  static object_value_instance* create(Class_Generic const& cls) noexcept;

  object_value_class* class_value() const noexcept;
  // The class the instance presents itself as: what the class's __class__
  // getter names, when that is a class, else its own class.
  Class_Generic effective_class_value() const;
  unsigned slot_count() const noexcept { return m_slots; }
  Any* raw_fields_ptr_unsafe() noexcept { return m_fields; }
  // A slot beyond the instance's reads as empty and refuses writes.
  Any raw_field_unsafe(unsigned index) const;
  void set_raw_field_unsafe(unsigned index, Any value) const;

  // The text an instance of a string-like class stands for, kept with the
  // instance so that views of it live as long as the instance: an equal
  // text given again gives the one kept, another text is kept beside it.
  // Null for a `text` that is no string object.
  object_value* keep_stored_text(Any const& text) noexcept;

 protected:
  object_value_instance(Any&& cls, unsigned slots) noexcept;

 private:
  Any m_class;
  unsigned m_slots;
  Any* m_fields;
  // The texts kept by keep_stored_text, made on first need.
  std::vector<Any>* m_stored_texts = nullptr;
};

}  // namespace quon::internal
