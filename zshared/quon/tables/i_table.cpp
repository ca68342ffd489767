#include "zshared/quon/tables/i_table.h"

#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {

using namespace internal;

namespace {

// The slots of the column iterables that columnValues hands out, and of
// their iterators.
constexpr unsigned k_values_table_slot = 0;
constexpr unsigned k_values_column_slot = 1;
constexpr unsigned k_values_type_slot = 2;
constexpr unsigned k_iterator_rows_slot = 0;
constexpr unsigned k_iterator_column_slot = 1;

// How deep the defaults may ask each other before they give up: a class
// whose own members send them round in circles ends with an Error.
constexpr int k_max_default_depth = 64;
thread_local int t_default_depth = 0;

struct default_depth {
  default_depth() { ++t_default_depth; }
  ~default_depth() { --t_default_depth; }
  default_depth(default_depth const&) = delete;
  default_depth& operator=(default_depth const&) = delete;
  bool too_deep() const noexcept { return t_default_depth > k_max_default_depth; }
};

Type const& integer_or_none() {
  static Type const type = [] {
    small_vector<Any, 6> parts;
    parts.push_back(Integer::getType());
    parts.push_back(None::getType());
    return Type::unionOf(List_Generic::create(std::move(parts)));
  }();
  return type;
}

// The member called by name: an independent one without the table.
Any call_table_member(Any const& self, meta_method_untyped const& key, Type const& wanted,
                      std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> found = method_of(self, key);
  if (found.empty() || found.is_kind(ObjectType::NONE))
    return helpers::error_method_not_found(key.name(), self);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  if (!member_result_fits(fn, wanted)) return helpers::error_method_not_found(key.name(), self);
  small_vector<Any, 6> items;
  if (!fn.isIndependent()) items.push_back(self);
  for (Any const& a : args) items.push_back(a);
  return fn.callWithSpan(items);
}

Any read_table_property(Any const& self, meta_property_untyped const& key) {
  return unwrap(property_value_impl(self, key));
}

// Whether the member in effect for the table is the interface's own default
// over `body`.
bool method_is_default(Any const& self, meta_method_untyped const& key, void* body) {
  Union<I_Callable_Generic, None> found = method_of(self, key);
  if (found.empty() || found.is_kind(ObjectType::NONE)) return false;
  object_value_callable* fn = I_Callable_Generic(static_cast<Any const&>(found)).object();
  return fn && fn->as_pointer() == body;
}

bool property_is_default(Any const& self, meta_property_untyped const& key, void* body) {
  Any v = unwrap(self);
  if (!v.is_kind(ObjectType::INSTANCE)) return false;
  auto* inst = static_cast<object_value_instance*>(v.get());
  if (inst->has_dynamic_properties()) return false;
  Property const* property = inst->class_value()->find_property(key);
  if (!property) return false;
  I_Callable_Generic getter = property->getter();
  return !getter.empty() && getter.object() && getter.object()->as_pointer() == body;
}

Any default_column_name(I_Table self, int column);
Any default_column_names(I_Table self);

List_Generic new_list_of(Type const& type) {
  return List_Generic::create({}, type);
}

// ---- the defaults

Any default_columns(I_Table self) {
  default_depth depth;
  if (depth.too_deep()) return helpers::error_method_not_found(I_Table::columns_key().name(), self);
  List_Generic columns = new_list_of(Column::getType());
  int n = self.columnCount();
  if (n > 0) columns.object()->reserve_unsafe(static_cast<unsigned>(n));
  for (int i = 0; i < n; ++i) {
    String name(self.columnName(i).unwrap());
    columns.append(Column(name));
  }
  return columns;
}

Any default_column_names(I_Table self) {
  default_depth depth;
  if (depth.too_deep() ||
      method_is_default(self, I_Table::columnName_key(), reinterpret_cast<void*>(&default_column_name)))
    return helpers::error_method_not_found(I_Table::columnName_key().name(), self);
  List_Generic names = new_list_of(String::getType());
  int n = self.columnCount();
  for (int i = 0; i < n; ++i) names.append(String(self.columnName(i).unwrap()));
  return names;
}

Any default_column_index(I_Table self, String name) {
  return Any(self.columnNames().indexOf(name, 0));
}

Any default_column_name(I_Table self, int column) {
  default_depth depth;
  if (depth.too_deep() ||
      property_is_default(self, I_Table::columnNames_key(), reinterpret_cast<void*>(&default_column_names)))
    return helpers::error_method_not_found(I_Table::columnNames_key().name(), self);
  Any item = unwrap(Any(self.columnNames().I_Sequence_Generic::at(column)));
  return typed_call_result(item, String::getType());
}

// The position a column argument names: an Integer as it is, a text by
// columnIndex; an Error for a text that names no column.
Any column_position(I_Table const& self, Any const& column, char const* member) {
  Any v = unwrap(column);
  if (v.is_kind(ObjectType::INTEGER)) return v;
  if (Error error = Error::cast(v); error.hasError()) return error;
  Union<String, None> name = String::cast(v);
  if (name.empty())
    return bad_argument_error(Type::unionOf(List_Generic::create({Integer::getType(), String::getType()})),
                              v);
  Union<Integer, None> found = self.columnIndex(String(static_cast<Any const&>(name)));
  if (!found.empty() && Integer(static_cast<Any const&>(found)).value() >= 0) return Any(found);
  return Error(String("[{}::{}] No column named '{}'.")
                   .arg(class_of(self).name(), String(member), String(static_cast<Any const&>(name))));
}

Any default_column_type(I_Table self, Any column) {
  Any position = column_position(self, column, "columnType");
  if (!position.is_kind(ObjectType::INTEGER)) return position;
  Any item = unwrap(Any(self.columns().I_Sequence_Generic::at(static_cast<int>(Integer(position).value()))));
  if (is_error_result(item)) return item;
  Union<Column, None> found = Column::cast(item);
  if (found.empty()) return typed_call_result(item, Column::getType());
  return Column(static_cast<Any const&>(found)).type();
}

Class_Generic const& column_values_class();

Any default_column_values(I_Table self, Any column) {
  Any position = column_position(self, column, "columnValues");
  if (!position.is_kind(ObjectType::INTEGER)) return position;
  Any type = unwrap(Any(self.columnType(static_cast<int>(Integer(position).value()))));
  if (is_error_result(type)) return type;
  object_value_instance* made = object_value_instance::create(column_values_class());
  if (!made) throw std::bad_alloc();
  Any values(instance_ptr{made});
  made->set_raw_field_unsafe(k_values_table_slot, self);
  made->set_raw_field_unsafe(k_values_column_slot, position);
  made->set_raw_field_unsafe(k_values_type_slot, type);
  return values;
}

Any default_filtered(I_Table, I_Callable<Boolean>) {
  return Error::notImplemented();
}

Any default_select_columns(I_Table, Any) {
  return Error::notImplemented();
}

// ---- the values of one column: an iterable over the table's rows as they
// are when each iteration starts, read one row at a time.

Class_Generic const& column_iterator_class();

Any column_values_iter(Any self) {
  auto* inst = static_cast<object_value_instance*>(unwrap(self).get());
  I_Iterable_Generic rows(inst->raw_field_unsafe(k_values_table_slot));
  object_value_instance* made = object_value_instance::create(column_iterator_class());
  if (!made) throw std::bad_alloc();
  Any iterator(instance_ptr{made});
  made->set_raw_field_unsafe(k_iterator_rows_slot, rows.iter());
  made->set_raw_field_unsafe(k_iterator_column_slot, inst->raw_field_unsafe(k_values_column_slot));
  return iterator;
}

Type column_values_elements_type(Any self) {
  Any v = unwrap(self);
  Any type = v.is_kind(ObjectType::INSTANCE)
                 ? static_cast<object_value_instance*>(v.get())->raw_field_unsafe(k_values_type_slot)
                 : Any();
  Union<Type, None> cast = Type::cast(type);
  return cast.empty() ? Any::getType() : Type(static_cast<Any const&>(cast));
}

// The row's item at the column, or the row's Error (StopIteration ends the
// values where the rows end).
Any column_iterator_next(Any self) {
  auto* inst = static_cast<object_value_instance*>(unwrap(self).get());
  I_Iterator_Generic rows(inst->raw_field_unsafe(k_iterator_rows_slot));
  Any row = unwrap(Any(rows.next()));
  if (is_error_result(row)) return row;
  Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(row);
  if (sequence.empty()) return typed_call_result(row, I_Sequence_Generic::getType());
  int column = static_cast<int>(Integer(inst->raw_field_unsafe(k_iterator_column_slot)).value());
  return Any(I_Sequence_Generic(static_cast<Any const&>(sequence)).at(column));
}

Class_Generic define_unlisted_class(std::initializer_list<Any> description) {
  small_vector<Any, 6> items;
  for (Any const& a : description) items.push_back(a);
  Union<Class_Generic, Error> defined = defclass(List_Generic::create(std::move(items)));
  if (defined.isError()) throw Error::cast(defined);
  return Class_Generic(defined);
}

// One class for every column's values, whatever the column's type: the
// type is kept with each iterable and given by its elementsType.
Class_Generic const& column_values_class() {
  static Class_Generic const cls = [] {
    Class_Generic iterable = I_Iterable_Generic::genericInstance(Any::getType());
    property_builder<Type> elements_type{String("elementsType")};
    elements_type.getter(make_closure(&column_values_elements_type, String("elementsType")));
    return define_unlisted_class(
        {Any("Column"), class_entry(DefClassEntries::extends, {iterable}),
         class_entry(DefClassEntries::doc, {Any("Values of one column of a table.")}),
         class_entry(DefClassEntries::methods_override,
                     {iterable, script_method("iter", &column_values_iter)}),
         class_entry(DefClassEntries::properties_override,
                     {iterable, class_builder_base::property_entry(elements_type)}),
         class_entry(
             DefClassEntries::fields,
             {class_builder_base::field_entry(String("_table"), k_values_table_slot, &Any::getType),
              class_builder_base::field_entry(String("_column"), k_values_column_slot, &Integer::getType),
              class_builder_base::field_entry(String("_type"), k_values_type_slot, &Type::getType)})});
  }();
  return cls;
}

Class_Generic const& column_iterator_class() {
  static Class_Generic const cls = [] {
    Class_Generic iterator = I_Iterator_Generic::genericInstance(Any::getType());
    return define_unlisted_class(
        {Any("ColumnIterator"), class_entry(DefClassEntries::extends, {iterator}),
         class_entry(DefClassEntries::doc, {Any("Iterator over the values of one column of a table.")}),
         class_entry(DefClassEntries::methods_override,
                     {iterator, script_method("next", &column_iterator_next)}),
         class_entry(DefClassEntries::fields,
                     {class_builder_base::field_entry(String("_rows"), k_iterator_rows_slot, &Any::getType),
                      class_builder_base::field_entry(String("_column"), k_iterator_column_slot,
                                                      &Integer::getType)})});
  }();
  return cls;
}

bool table_instance(Any const& v) {
  if (!v.is_kind(ObjectType::INSTANCE)) return false;
  Class_Generic cls = static_cast<object_value_instance*>(v.get())->effective_class_value();
  Class_Generic const& iface = I_Table::getClass();
  return !cls.empty() && (cls.same_object(iface) || cls.object()->is_ancestor(iface.object()));
}

Class_Generic build_table_interface() {
  Class_Generic rows = I_Iterable_Generic::genericInstance(I_Sequence_Generic::getType());
  property_builder<Integer> column_count(I_Table::columnCount_key());
  column_count.doc(String("Returns a number of columns in the table."));
  return define_builtin_class(
      {Any("I_Table"), class_entry(DefClassEntries::abstract), class_entry(DefClassEntries::extends, {rows}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Base class for table-structered data.")}),
       class_entry(
           DefClassEntries::properties,
           {script_property<I_Sequence_Generic>("columns", &default_columns, "Columns in the table."),
            script_property<I_Sequence_Generic>("columnNames", &default_column_names, "Names of columns.")}),
       class_entry(DefClassEntries::properties_abstract, {class_builder_base::property_entry(column_count)}),
       class_entry(
           DefClassEntries::methods,
           {script_method("columnIndex", &default_column_index, "( self: @Self, name: String ) -> Integer?",
                          "Returns a column index by its name."),
            script_method("columnName", &default_column_name, "( self: @Self, column: Integer ) -> String",
                          "Returns a column name by its index."),
            script_method("columnType", &default_column_type, "self, column", "Returns a column type."),
            script_method("columnValues", &default_column_values, "self, column",
                          "Returns values from the column."),
            script_method("filtered", &default_filtered, "self, filter",
                          "Returns a new table with filtered records."),
            script_method("selectColumns", &default_select_columns, "self, columns",
                          "Returns a new table with selected columns.")})},
      false);
}

}  // namespace

// ---- keys

meta_property_untyped const& I_Table::columns_key() {
  static meta_property_untyped const key("columns");
  return key;
}
meta_property_untyped const& I_Table::columnNames_key() {
  static meta_property_untyped const key("columnNames");
  return key;
}
meta_property_untyped const& I_Table::columnCount_key() {
  static meta_property_untyped const key("columnCount");
  return key;
}
meta_method_untyped const& I_Table::columnIndex_key() {
  static meta_method_untyped const key("columnIndex");
  return key;
}
meta_method_untyped const& I_Table::columnName_key() {
  static meta_method_untyped const key("columnName");
  return key;
}
meta_method_untyped const& I_Table::columnType_key() {
  static meta_method_untyped const key("columnType");
  return key;
}
meta_method_untyped const& I_Table::columnValues_key() {
  static meta_method_untyped const key("columnValues");
  return key;
}
meta_method_untyped const& I_Table::filtered_key() {
  static meta_method_untyped const key("filtered");
  return key;
}
meta_method_untyped const& I_Table::selectColumns_key() {
  static meta_method_untyped const key("selectColumns");
  return key;
}

// ---- class, type and cast

Class_Generic const& I_Table::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Table");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_table_interface();
  }();
  return cls;
}

Type const& I_Table::getType() {
  static Type const type{getClass()};
  return type;
}

Union<I_Table, None> I_Table::cast(Any const& value) {
  return cast_along_prototypes<I_Table>(value, table_instance);
}

// ---- operations

I_Sequence<Column> I_Table::columns() const {
  Any got = read_table_property(*this, columns_key());
  Union<I_Sequence_Generic, None> cast =
      is_error_result(got) ? Union<I_Sequence_Generic, None>() : I_Sequence_Generic::cast(got);
  if (cast.empty()) return I_Sequence<Column>(Any(new_list_of(Column::getType())));
  return I_Sequence<Column>(static_cast<Any const&>(cast));
}

I_Sequence<String> I_Table::columnNames() const {
  Any got = read_table_property(*this, columnNames_key());
  Union<I_Sequence_Generic, None> cast =
      is_error_result(got) ? Union<I_Sequence_Generic, None>() : I_Sequence_Generic::cast(got);
  if (cast.empty()) return I_Sequence<String>(Any(new_list_of(String::getType())));
  return I_Sequence<String>(static_cast<Any const&>(cast));
}

int I_Table::columnCount() const {
  Any got = read_table_property(*this, columnCount_key());
  if (!got.is_kind(ObjectType::INTEGER)) return 0;
  int64_t n = Integer(got).value();
  return n < 0 ? 0 : (n > INT32_MAX ? INT32_MAX : static_cast<int>(n));
}

Union<Integer, None> I_Table::columnIndex(String const& name) const {
  Any got = unwrap(call_table_member(*this, columnIndex_key(), integer_or_none(), {name}));
  if (!got.is_kind(ObjectType::INTEGER)) return Union<Integer, None>();
  return Union<Integer, None>(got);
}

I_Table::result<String> I_Table::columnName(int column) const {
  return result<String>(typed_call_result(
      call_table_member(*this, columnName_key(), String::getType(), {Any(column)}), String::getType()));
}

I_Table::result<Type> I_Table::columnType(int column) const {
  return result<Type>(typed_call_result(
      call_table_member(*this, columnType_key(), Type::getType(), {Any(column)}), Type::getType()));
}

I_Table::result<Type> I_Table::columnType(String const& name) const {
  return result<Type>(typed_call_result(call_table_member(*this, columnType_key(), Type::getType(), {name}),
                                        Type::getType()));
}

I_Table::result<I_Iterable_Generic> I_Table::columnValues(int column) const {
  return result<I_Iterable_Generic>(typed_call_result(
      call_table_member(*this, columnValues_key(), I_Iterable_Generic::getType(), {Any(column)}),
      I_Iterable_Generic::getType()));
}

I_Table::result<I_Iterable_Generic> I_Table::columnValues(String const& name) const {
  return result<I_Iterable_Generic>(
      typed_call_result(call_table_member(*this, columnValues_key(), I_Iterable_Generic::getType(), {name}),
                        I_Iterable_Generic::getType()));
}

I_Table::result<I_Table> I_Table::filtered(I_Callable<Boolean> const& filter) const {
  return result<I_Table>(
      typed_call_result(call_table_member(*this, filtered_key(), getType(), {filter}), getType()));
}

I_Table::result<I_Table> I_Table::selectColumns(I_Iterable_Generic const& columns) const {
  return result<I_Table>(
      typed_call_result(call_table_member(*this, selectColumns_key(), getType(), {columns}), getType()));
}

}  // namespace quon
