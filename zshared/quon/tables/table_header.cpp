#include "zshared/quon/tables/table_header.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/field_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/tables/list_items.h"

namespace quon {

using namespace internal;

namespace {

constexpr unsigned k_header_items_slot = 0;

class header_items_field : public field_builder_base {
 public:
  explicit header_items_field(I_Callable_Generic make)
      : field_builder_base(String("_items"), k_header_items_slot) {
    assign_type(Any::getType());
    assign_initializer(I_Callable<Any>(std::move(make)));
  }
};

Any new_header_items() {
  return List_Generic::create({}, Column::getType());
}

// The items when every one is a Column, as the checked extension of a list
// of columns takes them: one item of another kind and none is added.
void header_init(TableHeader self, Any columns) {
  Any v = unwrap(columns);
  if (v.empty() || v.is_kind(ObjectType::NONE)) return;
  if (Error error = Error::cast(v); error.hasError()) throw closure_stop{error};
  Union<I_Iterable_Generic, None> items = I_Iterable_Generic::cast(v);
  if (items.empty()) throw_bad_argument(I_Iterable_Generic::getType(), v);
  List_Generic held = instance_items(self, k_header_items_slot);
  if (held.empty()) return;
  small_vector<Any, 6> checked;
  for (Any const& item : I_Iterable_Generic(static_cast<Any const&>(items))) {
    Any plain = unwrap(item);
    if (is_error_result(plain)) throw closure_stop{plain};
    if (Column::cast(plain).empty()) return;
    checked.push_back(plain);
  }
  for (Any& column : checked) held.append(std::move(column));
}

Class_Generic build_header_class() {
  list_face_entries face = table_list_face(k_header_items_slot, &Column::getType);
  std::vector<Any> methods = face.methods;
  methods.push_back(
      script_method("__init__", &header_init, "self, columns", nullptr, {}, false, {None::value()}));
  return define_builtin_class(
      {Any("TableHeader"), class_entry(DefClassEntries::extends, {List<Column>::getClass()}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Table header to return from generators.")}),
       class_entry(DefClassEntries::methods, {}, methods),
       class_entry(DefClassEntries::properties, {}, face.properties),
       class_entry(DefClassEntries::fields, {class_builder_base::field_entry(header_items_field(
                                                make_closure(&new_header_items, String("_items"))))})},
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
  List_Generic items = instance_items(*this, k_header_items_slot);
  return items.empty() ? 0 : items.length();
}

Column TableHeader::at(int index) const {
  List_Generic items = instance_items(*this, k_header_items_slot);
  if (items.empty()) return Column();
  Union<Column, None> cast = Column::cast(items.object()->at_or(index, Any()));
  return cast.empty() ? Column() : Column(static_cast<Any const&>(cast));
}

List_Generic TableHeader::columns() const {
  List_Generic items = instance_items(*this, k_header_items_slot);
  return items.empty() ? List_Generic::create({}, Column::getType()) : items.object()->copy();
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
