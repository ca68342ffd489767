// The callable kind of field getters: called with an instance, it gives the
// value in the slot of the field it names. Classes recognise these getters to
// record which of their methods and properties read a slot directly.
#pragma once

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/members/meta_key.h"

namespace quon::internal {

class object_value_getter_field_base : public object_value_callable_fixed {
 public:
  explicit object_value_getter_field_base(meta_field_untyped key) noexcept
      : object_value_callable_fixed(false, 1), m_key(key) {}
  ~object_value_getter_field_base() override;

  meta_field_untyped field_key() const noexcept { return m_key; }

  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_getter_field_base(m_key));
  }
  bool is_same(object_value_callable const& other) const override;

 protected:
  // One argument, the instance; an object without the field gives
  // "A field not found: <class>.<field>, in <object>.".
  Any call_span(std::span<Any const> args) override;

 private:
  meta_field_untyped m_key;
};

}  // namespace quon::internal
