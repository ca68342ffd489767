#include "zshared/quon/tables/table_header.h"

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/modules/class_init_guard.h"

namespace quon {

namespace {

Any entry(internal::DefClassEntries kind, Any value) {
  return List_Generic::create({Any(static_cast<int>(kind)), std::move(value)});
}

}  // namespace

Union<TableHeader, None> TableHeader::cast(Any const& value) {
  if (!value.is_kind(internal::ObjectType::INSTANCE)) return Union<TableHeader, None>();
  Class_Generic cls = static_cast<internal::object_value_instance*>(value.get())->effective_class_value();
  if (cls.empty() || !cls.isAncestor(getClass())) return Union<TableHeader, None>();
  return Union<TableHeader, None>(value);
}

Class_Generic const& TableHeader::getClass() {
  thread_local bool building = false;
  internal::refuse_recursive_class_build(building, "TableHeader");
  static Class_Generic const cls = [] {
    internal::class_init_guard guard(building);
    List_Generic definition = List_Generic::create(
        {Any("TableHeader"),
         entry(internal::DefClassEntries::doc, Any("Table header to return from generators.")),
         entry(internal::DefClassEntries::extends, List<Any>::getClass()),
         // A header keeps its own columns: exchanging them with a list is not offered.
         List_Generic::create({Any(static_cast<int>(internal::DefClassEntries::methods_delete)),
                               List<Any>::getClass(), Any("swap")}),
         entry(internal::DefClassEntries::module, Any("quon"))});
    return defclass(definition).unwrap();
  }();
  return cls;
}

}  // namespace quon
