// Reading fields and properties of any value by member key. Both look through
// computed values (evaluated) and weak references (resolved), ask the class
// (its native hook or special method first, then its tables) and then the
// prototype chain, which is followed a bounded number of steps; what is not
// found gives an Error value.
#pragma once

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/meta_key.h"

namespace quon::internal {

// The field's value, or "A field not found: <class>.<field>, in <object>.".
Any field_value_impl(meta_field_untyped key, Any const& object);
// The property's value, or "The property '<name>' not found for '<object>'.".
Any property_value_impl(Any const& object, meta_property_untyped key);

}  // namespace quon::internal

namespace quon {

// Inserts the property into the object itself, without its class's
// __insertProperty__, and announces it: None, or an Error for no object, a
// nameless key, a getter of two or more parameters, a setter of another
// count than two, or a frozen object.
Union<None, Error> raw_insert_property(Any const& object, meta_property_untyped key,
                                       Property const& property);
// The same through the __insertProperty__ (self, name, property) of the
// object's class when it defines one.
Union<None, Error> insert_property(Any const& object, meta_property_untyped key, Property const& property);

}  // namespace quon
