#include "zshared/quon/tables/table.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/field_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/tables/table_header.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

// The rows are the list items, kept by List in the first slot; the column
// model follows them.
constexpr unsigned k_columns_slot = 1;
constexpr unsigned k_count_slot = 2;
constexpr unsigned k_names_slot = 3;
constexpr unsigned k_types_slot = 4;

// A field that starts as a new empty list of its element type in every
// instance.
class list_field : public field_builder_base {
 public:
  list_field(char const* name, unsigned slot, I_Callable_Generic make)
      : field_builder_base(String(name), slot) {
    assign_type(Any::getType());
    assign_initializer(I_Callable<Any>(std::move(make)));
  }
};

Any new_columns() {
  return List_Generic::create({}, Column::getType());
}
Any new_names() {
  return List_Generic::create({}, String::getType());
}
Any new_types() {
  return List_Generic::create({}, Type::getType());
}

object_value_instance* table_object(Any const& self) {
  Any v = unwrap(self);
  return v.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(v.get()) : nullptr;
}

List_Generic table_list(Any const& self, unsigned slot) {
  object_value_instance* inst = table_object(self);
  Any items = inst ? inst->raw_field_unsafe(slot) : Any();
  return items.is_kind(ObjectType::LIST) ? List_Generic(items) : List_Generic();
}

// The member "addColumn": the name, the column and its type go to their
// lists, and the count follows the names. A frozen table keeps its columns,
// whether the table itself or its rows were frozen.
Any table_add_column(Table self, Column column) {
  object_value_instance* inst = table_object(self);
  if (!inst) return None::value();
  object_value_list* rows = raw_list_value(self);
  if (inst->is_frozen() || (rows && rows->is_frozen())) return Error::frozen();
  List_Generic names = table_list(self, k_names_slot);
  List_Generic columns = table_list(self, k_columns_slot);
  List_Generic types = table_list(self, k_types_slot);
  if (!names.empty()) names.append(column.name());
  if (!columns.empty()) columns.append(column);
  if (!types.empty()) types.append(column.type());
  inst->set_raw_field_unsafe(k_count_slot, Any(static_cast<long long>(names.empty() ? 0 : names.length())));
  return None::value();
}

void table_add_row(Table self, I_Map_Generic row) {
  self.addRow(row);
}

Any table_column_type(Table self, int column) {
  List_Generic types = table_list(self, k_types_slot);
  if (types.empty()) return index_out_of_range(column);
  return typed_call_result(Any(I_Sequence_Generic(static_cast<Any const&>(types)).at(column)),
                           Type::getType());
}

Any table_column_name(Table self, int column) {
  List_Generic names = table_list(self, k_names_slot);
  if (names.empty()) return index_out_of_range(column);
  return typed_call_result(Any(I_Sequence_Generic(static_cast<Any const&>(names)).at(column)),
                           String::getType());
}

// None, not -1, for a name that names no column.
Any table_column_index(Table self, String name) {
  List_Generic names = table_list(self, k_names_slot);
  int found = names.empty() ? -1 : names.object()->index_of(name, 0);
  return found < 0 ? Any(None::value()) : Any(found);
}

Any table_columns(Table self) {
  List_Generic columns = table_list(self, k_columns_slot);
  return columns.empty() ? new_columns() : Any(columns.object()->copy());
}

Any table_column_names(Table self) {
  List_Generic names = table_list(self, k_names_slot);
  return names.empty() ? new_names() : Any(names.object()->copy());
}

int64_t table_column_count(Table self) {
  object_value_instance* inst = table_object(self);
  Any count = inst ? inst->raw_field_unsafe(k_count_slot) : Any();
  return count.is_kind(ObjectType::INTEGER) ? Integer(count).value() : 0;
}

// The member found by name, called with the table first unless it is
// independent; the method-not-found Error when there is none.
Any call_table_member_by_name(Any const& self, char const* name, Any const& argument) {
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty() || found.is_kind(ObjectType::NONE))
    return helpers::error_method_not_found(String(name), self);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  return fn.isIndependent() ? fn(argument) : fn(self, argument);
}

// The rows, and the list members that work on them, come from the list
// class; a table is neither copied nor has its rows exchanged with a list.
Class_Generic build_table_class() {
  Class_Generic const& iface = I_Table::getClass();
  Class_Generic rows = instantiate_list(I_Sequence_Generic::getType());
  std::vector<Any> methods;
  methods.push_back(script_method("addColumn", &table_add_column, "self, column", "Adds a column.", {}, false,
                                  {Any::getType()}));
  methods.push_back(script_method("addRow", &table_add_row, "self, row",
                                  "Adds a row of the values of a map by column name."));
  return define_builtin_class(
      {Any("Table"), class_entry(DefClassEntries::extends, {iface, rows}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Default implementation of table.")}),
       class_entry(DefClassEntries::methods_delete, {rows, Any("clone"), Any("deepClone"), Any("swap")}),
       class_entry(DefClassEntries::methods, {}, methods),
       class_entry(DefClassEntries::methods_override, {iface, script_method("columnType", &table_column_type),
                                                       script_method("columnName", &table_column_name),
                                                       script_method("columnIndex", &table_column_index)}),
       class_entry(DefClassEntries::properties_override,
                   {iface, script_property<I_Sequence_Generic>("columns", &table_columns, nullptr),
                    script_property<Integer>("columnCount", &table_column_count, nullptr),
                    script_property<I_Sequence_Generic>("columnNames", &table_column_names, nullptr)}),
       class_entry(DefClassEntries::fields,
                   {class_builder_base::field_entry(list_field(
                        "_columns", k_columns_slot, make_closure(&new_columns, String("_columns")))),
                    class_builder_base::field_entry(String("_column_count"), k_count_slot, &Integer::getType),
                    class_builder_base::field_entry(list_field(
                        "_column_names", k_names_slot, make_closure(&new_names, String("_column_names")))),
                    class_builder_base::field_entry(list_field(
                        "_column_types", k_types_slot, make_closure(&new_types, String("_column_types"))))})},
      false);
}

// The table classes are built when the object system starts, before any
// thread can ask for them: a first build racing another class's build on
// a second thread could otherwise wait on it in a cycle.
void build_table_classes() {
  static_cast<void>(Column::getClass());
  static_cast<void>(I_Table::getClass());
  static_cast<void>(Table::getClass());
  static_cast<void>(TableHeader::getClass());
}

[[maybe_unused]] bool const g_table_classes_registered = [] {
  add_init_handler(InitLevel::Classes, build_table_classes);
  return true;
}();

}  // namespace

Table Table::make() {
  Any made = Any(getClass().callWith(List_Generic::create({})));
  if (is_error_result(made)) throw Error::cast(made);
  return Table(made);
}

void Table::addColumn(Column const& column) const {
  static_cast<void>(call_table_member_by_name(*this, "addColumn", column));
}

void Table::addRow(I_Map_Generic const& row) const {
  small_vector<Any, 6> values;
  int n = columnCount();
  for (int i = 0; i < n; ++i) values.push_back(None::value());
  List_Generic made = List_Generic::create(std::move(values));
  for (Any const& entry : row) {
    Any item = unwrap(entry);
    if (is_error_result(item)) break;
    Union<Tuple_Generic, None> pair = Tuple_Generic::cast(item);
    if (pair.empty()) continue;
    Tuple_Generic tuple(static_cast<Any const&>(pair));
    Union<String, None> key = String::cast(tuple.at(0));
    if (key.empty()) continue;
    String name(static_cast<Any const&>(key));
    Any value = tuple.at(1);
    Union<Integer, None> position = columnIndex(name);
    if (position.empty() || Integer(static_cast<Any const&>(position)).value() < 0) {
      addColumn(Column(name, Any::getType()));
      made.append(value);
    } else {
      static_cast<void>(
          made.object()->set(static_cast<int>(Integer(static_cast<Any const&>(position)).value()), value));
    }
  }
  static_cast<void>(append(made));
}

unsigned Table::length() const {
  object_value_list* rows = raw_list_value(*this);
  return rows ? rows->length() : 0;
}

Union<Any, Computed<Any>, Error> Table::at(int index) const {
  return I_Sequence_Generic(static_cast<Any const&>(*this)).at(index);
}

Union<None, Computed<None>, Error> Table::append(Any const& row) const {
  return Union<None, Computed<None>, Error>(call_table_member_by_name(*this, "append", row));
}

Union<Table, None> Table::cast(Any const& value) {
  Any found = cast_object(value, getClass());
  return found.empty() ? Union<Table, None>() : Union<Table, None>(found);
}

Type const& Table::getType() {
  static Type const type{getClass()};
  return type;
}

Class_Generic const& Table::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "Table");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_table_class();
  }();
  return cls;
}

}  // namespace quon
