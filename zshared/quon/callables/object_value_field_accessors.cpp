#include "zshared/quon/callables/object_value_field_accessors.h"

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/field_store.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

void notify_object(Any const& object, MessageId id, Any const& payload) {
  if (object_value* o = object.get()) o->notify(message_value(id), payload);
}

// The begin notice, the store, the end notice; the store's result.
template <class Store>
Any in_transaction(Any const& object, String const& name, Store&& store) {
  notify_object(object, MessageId::TRANSACTION_BEGIN, name);
  Any result = store();
  notify_object(object, MessageId::TRANSACTION_END, name);
  return result;
}

}  // namespace

Any set_field_value_by_key(Any const& object, meta_field_untyped key, Any value) {
  if (!object.is_kind(ObjectType::INSTANCE)) return Error(String("Unable to set a field of {}.").arg(object));
  auto* instance = static_cast<object_value_instance*>(object.get());
  object_value_class* cls = instance->class_value();
  if (cls->set_field_value_hook) return cls->set_field_value_hook(object, key, std::move(value));
  int slot = cls->find_field(key);
  if (slot < 0) return Error(String("A field not found: {}.{}, in {}.").arg(cls->name(), key.name(), object));
  Any result = set_field_value_by_index_impl(object, static_cast<unsigned>(slot), std::move(value));
  if (!is_error_result(result)) notify_object(object, MessageId::FIELD_CHANGED, key.name());
  return result;
}

// ---- getters ----------------------------------------------------------------------

object_value_getter_field::~object_value_getter_field() = default;

std::vector<Type> object_value_getter_field::generate_signature(std::vector<String>* names) const {
  if (names) *names = {String("self")};
  Union<Class_Generic, None> cls = Class_Generic::cast(declaring_context());
  return {result_type(), cls.empty() ? Any::getType() : Type(Class_Generic(cls))};
}

Type object_value_getter_field::result_type() const {
  return m_type ? m_type() : Any::getType();
}

Any object_value_getter_field::call_span(std::span<Any const> args) {
  if (args.empty()) return object_value_callable::call_span(args);
  return field_value_impl(field_key(), args[0]);
}

object_value_getter_field_fixed::~object_value_getter_field_fixed() = default;

Any object_value_getter_field_fixed::call_span(std::span<Any const> args) {
  if (args.empty()) return object_value_callable::call_span(args);
  Any const& object = args[0];
  if (!object.is_kind(ObjectType::INSTANCE))
    return Error(String("Invalid access by index: {}.{}.").arg(class_of(object).name(), m_index));
  auto* instance = static_cast<object_value_instance*>(object.get());
  if (m_index >= instance->slot_count())
    return Error(String("Field index out of range: {}.{}.").arg(instance->class_value()->name(), m_index));
  return instance->raw_field_unsafe(m_index);
}

// ---- setters ----------------------------------------------------------------------

object_value_setter_field::~object_value_setter_field() = default;

Any object_value_setter_field::call_span(std::span<Any const> args) {
  if (args.size() != 2) return object_value_callable::call_span(args);
  return set_field_value_by_key(args[0], field(), args[1]);
}

object_value_setter_field_fixed::~object_value_setter_field_fixed() = default;

Any object_value_setter_field_fixed::call_span(std::span<Any const> args) {
  if (args.size() != 2) return object_value_callable::call_span(args);
  return set_field_value_by_index_impl(args[0], m_index, args[1]);
}

object_value_setter_field_transaction::~object_value_setter_field_transaction() = default;

Any object_value_setter_field_transaction::call_span(std::span<Any const> args) {
  if (args.size() != 2) return object_value_callable::call_span(args);
  return in_transaction(args[0], m_transaction,
                        [&] { return set_field_value_by_key(args[0], field(), args[1]); });
}

object_value_setter_field_fixed_transaction::~object_value_setter_field_fixed_transaction() = default;

Any object_value_setter_field_fixed_transaction::call_span(std::span<Any const> args) {
  if (args.size() != 2) return object_value_callable::call_span(args);
  return in_transaction(args[0], m_transaction,
                        [&] { return set_field_value_by_index_impl(args[0], m_index, args[1]); });
}

}  // namespace quon::internal
