// The callables that read or write one field of the object they are called
// on, found by field key or by fixed slot index, so that methods and
// properties which only expose a field need no native code of their own. The
// transaction setters wrap the store in a begin and an end notice to the
// object's watchers, with the transaction name as payload.
#pragma once

#include <span>

#include "zshared/quon/callables/object_value_accessors.h"
#include "zshared/quon/callables/object_value_getter_field.h"

namespace quon::internal {

using field_type_getter = Type const& (*)();

// Reads the field by key through the instance's class (its hooks first),
// or the prototype chain of other objects.
class object_value_getter_field : public object_value_getter_field_base {
 public:
  object_value_getter_field(meta_field_untyped key, field_type_getter field_type) noexcept
      : object_value_getter_field_base(key), m_type(field_type) {}
  ~object_value_getter_field() override;

  // One parameter, typed as the declaring class (Any outside a class); the
  // result is the field's type.
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_getter_field(field_key(), m_type));
  }

 protected:
  // The first argument is the object; later ones are ignored.
  Any call_span(std::span<Any const> args) override;
  field_type_getter type_getter() const noexcept { return m_type; }

 private:
  field_type_getter m_type;
};

// Reads the instance slot at the fixed index: "Field index out of range:
// <class>.<index>." or, for what is no instance, "Invalid access by index:
// <class>.<index>.".
class object_value_getter_field_fixed : public object_value_getter_field {
 public:
  object_value_getter_field_fixed(meta_field_untyped key, field_type_getter field_type,
                                  unsigned index) noexcept
      : object_value_getter_field(key, field_type), m_index(index) {}
  ~object_value_getter_field_fixed() override;

  unsigned fixed_index() const noexcept { return m_index; }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_getter_field_fixed(field_key(), type_getter(), m_index));
  }

 protected:
  Any call_span(std::span<Any const> args) override;

 private:
  unsigned m_index;
};

// Writes the field by key: checked against the field's type, then the
// watchers hear of the change. Gives None or an Error.
class object_value_setter_field : public object_value_setter_base {
 public:
  using object_value_setter_base::object_value_setter_base;
  ~object_value_setter_field() override;

 protected:
  // Two arguments, the object and the value; other counts are the common
  // callable's.
  Any call_span(std::span<Any const> args) override;

 public:
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_setter_field(field(), value_type_getter()));
  }
};

// Writes the slot at the fixed index, checked against the field's type.
class object_value_setter_field_fixed : public object_value_setter_base {
 public:
  object_value_setter_field_fixed(meta_field_untyped key, type_getter value_type, unsigned index) noexcept
      : object_value_setter_base(key, value_type), m_index(index) {}
  ~object_value_setter_field_fixed() override;

  unsigned fixed_index() const noexcept { return m_index; }

 protected:
  // Two arguments, the object and the value; other counts are the common
  // callable's.
  Any call_span(std::span<Any const> args) override;

 public:
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_setter_field_fixed(field(), value_type_getter(), m_index));
  }

 private:
  unsigned m_index;
};

class object_value_setter_field_transaction : public object_value_setter_base {
 public:
  object_value_setter_field_transaction(meta_field_untyped key, type_getter value_type,
                                        String transaction) noexcept
      : object_value_setter_base(key, value_type), m_transaction(std::move(transaction)) {}
  ~object_value_setter_field_transaction() override;

  String const& transaction() const noexcept { return m_transaction; }

 protected:
  // Two arguments, the object and the value; other counts are the common
  // callable's.
  Any call_span(std::span<Any const> args) override;

 public:
  object_value_callable* clone() const override {
    return with_state_of_this(
        new object_value_setter_field_transaction(field(), value_type_getter(), m_transaction));
  }

 private:
  String m_transaction;
};

class object_value_setter_field_fixed_transaction : public object_value_setter_base {
 public:
  object_value_setter_field_fixed_transaction(meta_field_untyped key, unsigned index, type_getter value_type,
                                              String transaction) noexcept
      : object_value_setter_base(key, value_type), m_index(index), m_transaction(std::move(transaction)) {}
  ~object_value_setter_field_fixed_transaction() override;

  unsigned fixed_index() const noexcept { return m_index; }
  String const& transaction() const noexcept { return m_transaction; }

 protected:
  // Two arguments, the object and the value; other counts are the common
  // callable's.
  Any call_span(std::span<Any const> args) override;

 public:
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_setter_field_fixed_transaction(
        field(), m_index, value_type_getter(), m_transaction));
  }

 private:
  unsigned m_index;
  String m_transaction;
};

// The store of the key setter, for other callers: the class's field-store
// hook when it has one, else the checked store into the field's slot, then
// a field-changed notice with the field's name.
Any set_field_value_by_key(Any const& object, meta_field_untyped key, Any value);

}  // namespace quon::internal
