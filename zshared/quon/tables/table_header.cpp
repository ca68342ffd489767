#include "zshared/quon/tables/table_header.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon {

using namespace internal;

namespace {

// The items when every one is a Column, as the checked extension of a list
// of columns takes them: one item of another kind and none is added.
void header_init(TableHeader self, Any columns) {
  Any v = unwrap(columns);
  if (v.empty() || v.is_kind(ObjectType::NONE)) return;
  if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
  Union<I_Iterable_Generic, None> items = I_Iterable_Generic::cast(v);
  if (items.empty()) throw_bad_argument(I_Iterable_Generic::getType(), v);
  object_value_list* held = raw_list_value(self);
  if (!held) return;
  small_vector<Any, 6> checked;
  for (Any const& item : I_Iterable_Generic(static_cast<Any const&>(items))) {
    Any plain = unwrap(item);
    if (is_error_result(plain)) throw closure_stop{plain};
    if (Column::cast(plain).empty()) return;
    checked.push_back(plain);
  }
  for (Any& column : checked) held->append(std::move(column));
}

// The items, and every list member but those below, come from List<Column>.
// A header keeps its own columns: copying it, or exchanging its columns with
// a list, is not offered.
Class_Generic build_header_class() {
  Class_Generic const& columns = List<Column>::getClass();
  return define_builtin_class(
      {Any("TableHeader"), class_entry(DefClassEntries::extends, {columns}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Table header to return from generators.")}),
       class_entry(DefClassEntries::methods_delete, {columns, Any("clone"), Any("deepClone"), Any("swap")}),
       class_entry(DefClassEntries::methods, {script_method("__init__", &header_init, "self, columns",
                                                            nullptr, {}, false, {None::value()})})},
      false);
}

}  // namespace

TableHeader TableHeader::make() {
  Any made = Any(getClass().callWith(List_Generic::create({})));
  if (is_error_result(made)) throw Error::cast(made);
  return TableHeader(made);
}

TableHeader TableHeader::make(I_Iterable_Generic const& columns) {
  Any made = Any(getClass().callWith(List_Generic::create({columns})));
  if (is_error_result(made)) throw Error::cast(made);
  return TableHeader(made);
}

unsigned TableHeader::length() const {
  object_value_list* items = raw_list_value(*this);
  return items ? items->length() : 0;
}

Column TableHeader::at(int index) const {
  object_value_list* items = raw_list_value(*this);
  if (!items) return Column();
  Union<Column, None> cast = Column::cast(items->at_or(index, Any()));
  return cast.empty() ? Column() : Column(static_cast<Any const&>(cast));
}

List_Generic TableHeader::columns() const {
  object_value_list* items = raw_list_value(*this);
  return items ? items->copy() : List_Generic::create({}, Column::getType());
}

Union<TableHeader, None> TableHeader::cast(Any const& value) {
  Any found = cast_object(value, getClass());
  return found.empty() ? Union<TableHeader, None>() : Union<TableHeader, None>(found);
}

Type const& TableHeader::getType() {
  static Type const type{getClass()};
  return type;
}

Class_Generic const& TableHeader::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "TableHeader");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_header_class();
  }();
  return cls;
}

}  // namespace quon
