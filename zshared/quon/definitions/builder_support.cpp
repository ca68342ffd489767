#include "zshared/quon/definitions/builder_support.h"

#include <new>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_field_accessors.h"
#include "zshared/quon/collections/object_value_hash_map.h"

namespace quon::internal {

namespace {

I_Callable_Generic adopt(object_value_callable* made) {
  if (!made) throw std::bad_alloc();
  return I_Callable_Generic(Any(instance_ptr{made}));
}

}  // namespace

void set_builder_example(HashMap_Generic& examples, String const& language, String&& code) {
  if (examples.empty()) {
    object_value_hash_map* made =
        object_value_hash_map::create(Any(String::getType()), Any(String::getType()), immutable_map());
    if (!made) throw std::bad_alloc();
    examples = HashMap_Generic(Any(instance_ptr{made}));
  }
  examples.object()->set(language, std::move(code));
}

I_Callable_Generic make_field_getter(meta_field_untyped key, accessor_type_getter type) {
  return adopt(new object_value_getter_field(key, type));
}

I_Callable_Generic make_field_getter_fixed(meta_field_untyped key, unsigned index,
                                           accessor_type_getter type) {
  return adopt(new object_value_getter_field_fixed(key, type, index));
}

I_Callable_Generic make_field_setter(meta_field_untyped key, accessor_type_getter type) {
  return adopt(new object_value_setter_field(key, type));
}

I_Callable_Generic make_field_setter_fixed(meta_field_untyped key, unsigned index,
                                           accessor_type_getter type) {
  return adopt(new object_value_setter_field_fixed(key, type, index));
}

I_Callable_Generic make_field_setter(meta_field_untyped key, accessor_type_getter type, String transaction) {
  return adopt(new object_value_setter_field_transaction(key, type, std::move(transaction)));
}

I_Callable_Generic make_field_setter_fixed(meta_field_untyped key, unsigned index, accessor_type_getter type,
                                           String transaction) {
  return adopt(new object_value_setter_field_fixed_transaction(key, index, type, std::move(transaction)));
}

I_Callable_Generic make_value_function(Any value) {
  I_Callable_Generic fn = make_constant_callable(std::move(value));
  fn.object()->set_independent(true);
  return fn;
}

}  // namespace quon::internal
