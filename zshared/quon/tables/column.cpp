#include "zshared/quon/tables/column.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/field_store.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

constexpr unsigned k_name_slot = 0;
constexpr unsigned k_type_slot = 1;

meta_property_untyped const& type_key() {
  static meta_property_untyped const key("type");
  return key;
}

// A property read and written as one fixed field of the column.
template <class T>
class column_field_property : public property_builder<T> {
 public:
  column_field_property(char const* name, char const* field, unsigned slot)
      : property_builder<T>(String(name)) {
    this->assign_get_set_field_fixed(meta_field_untyped(field), slot, &T::getType);
  }
};

Any new_column_object(String const& name, Type const& type) {
  Union<Any, Computed<Any>, Error> made = Column::getClass().allocateInstance();
  if (made.isError()) throw Error::cast(made);
  Any object(made);
  static_cast<void>(set_field_value_by_index_impl(object, k_name_slot, name));
  static_cast<void>(set_field_value_by_index_impl(object, k_type_slot, type));
  return object;
}

object_value_instance* column_instance(Any const& self) {
  return self.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(self.get()) : nullptr;
}

// The fields are written straight into their slots: no setter, check or
// watcher runs.
void column_init(Column self, String name, Type type) {
  if (object_value_instance* inst = column_instance(self)) {
    inst->set_raw_field_unsafe(k_name_slot, std::move(name));
    inst->set_raw_field_unsafe(k_type_slot, std::move(type));
  }
}

Type type_or_any(Any const& value) {
  Union<Type, None> type = Type::cast(unwrap(value));
  return type.empty() ? Any::getType() : Type(static_cast<Any const&>(type));
}

Any column_try_from(std::span<Any const> args) {
  Any value = args.empty() ? Any() : unwrap(args[0]);
  if (value.empty() || value.is_kind(ObjectType::NONE)) return None::value();
  if (value.is_kind(ObjectType::STRING)) return Column(String(value));
  if (Union<Type, None> type = Type::cast(value); !type.empty())
    return Column(String(), Type(static_cast<Any const&>(type)));
  Union<I_Sequence_Generic, None> cast = I_Sequence_Generic::cast(value);
  if (cast.empty()) return None::value();
  I_Sequence_Generic sequence(static_cast<Any const&>(cast));
  unsigned length = sequence.length();
  if (length == 0) return None::value();
  Any first = unwrap(Any(sequence.at(0)));
  if (!first.is_kind(ObjectType::STRING)) return None::value();
  if (length == 1) return Column(String(first));
  return Column(String(first), type_or_any(Any(sequence.at(1))));
}

Any column_try_convert_to(Column self, Class_Generic cls) {
  if (cls.same_object(String::getClass())) return self.name();
  if (cls.same_object(Type::getClass())) return self.type();
  return unsupported_conversion();
}

Class_Generic build_column_class() {
  column_field_property<String> name("name", "_name", k_name_slot);
  column_field_property<Type> type("type", "_type", k_type_slot);
  type.doc(String("Type of the column's values."));
  I_Callable_Generic try_from = make_native_function("__tryFrom__", column_try_from, "value, class", true);
  try_from.object()->set_defaults({None::value()});
  return define_builtin_class(
      {Any("Column"), class_entry(DefClassEntries::extends, {I_HasName::getClass()}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Column in a table.")}),
       class_entry(DefClassEntries::properties_override,
                   {I_HasName::getClass(), class_builder_base::property_entry(name)}),
       class_entry(DefClassEntries::properties, {class_builder_base::property_entry(type)}),
       class_entry(DefClassEntries::fields,
                   {class_builder_base::field_entry(String("_name"), k_name_slot, &String::getType),
                    class_builder_base::field_entry(String("_type"), k_type_slot, &Type::getType)}),
       class_entry(DefClassEntries::methods,
                   {try_from, script_method("__tryConvertTo__", &column_try_convert_to, "self, class"),
                    script_method("__init__", &column_init, "self, name, type", nullptr, {}, false,
                                  {Any::getType()})})},
      false);
}

}  // namespace

Column::Column(String const& name) : Column(name, Any::getType()) {}

Column::Column(String const& name, Type const& type) : Any(new_column_object(name, type)) {}

Type Column::type() const {
  return type_or_any(unwrap(property_value_impl(*this, type_key())));
}

void Column::setType(Type const& type) const {
  static_cast<void>(set_property_value_impl(*this, type_key(), type));
}

Union<Column, None> Column::cast(Any const& value) {
  Any found = cast_object(value, getClass());
  return found.empty() ? Union<Column, None>() : Union<Column, None>(found);
}

Type const& Column::getType() {
  static Type const type{getClass()};
  return type;
}

Class_Generic const& Column::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "Column");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_column_class();
  }();
  return cls;
}

}  // namespace quon
