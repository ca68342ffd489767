// What the member builders share: the examples table (language name to
// example code) and the field accessors that a method or property may be.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

using accessor_type_getter = Type const& (*)();

// Creates the table on the first example; a later example for the same
// language replaces the earlier one.
void set_builder_example(HashMap_Generic& examples, String const& language, String&& code);

I_Callable_Generic make_field_getter(meta_field_untyped key, accessor_type_getter type);
I_Callable_Generic make_field_getter_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
I_Callable_Generic make_field_setter(meta_field_untyped key, accessor_type_getter type);
I_Callable_Generic make_field_setter_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type);
// Setters that wrap the store in the transaction messages named `transaction`.
I_Callable_Generic make_field_setter(meta_field_untyped key, accessor_type_getter type, String transaction);
I_Callable_Generic make_field_setter_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type,
                                           String transaction);
// An independent constant callable that gives `value`.
I_Callable_Generic make_value_function(Any value);

}  // namespace quon::internal
