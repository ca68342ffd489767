#include "zshared/quon/tables/list_items.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"

namespace quon::internal {

List_Generic instance_items(Any const& self, unsigned slot) {
  Any v = unwrap(self);
  if (!v.is_kind(ObjectType::INSTANCE)) return List_Generic();
  Any items = static_cast<object_value_instance*>(v.get())->raw_field_unsafe(slot);
  return items.is_kind(ObjectType::LIST) ? List_Generic(items) : List_Generic();
}

list_face_entries table_list_face(unsigned slot, Type const& (*item_type)()) {
  list_face_entries entries;
  auto at = [slot](Any self, int index) -> Any {
    List_Generic items = instance_items(self, slot);
    int n = items.empty() ? 0 : static_cast<int>(items.length());
    int adjusted = index < 0 ? index + n : index;
    if (adjusted < 0 || adjusted >= n)
      return I_Sequence_Generic::errorOutOfRange(I_Sequence_Generic(self), String("at"), adjusted);
    return items.object()->at(adjusted);
  };
  auto length = [slot](Any self) -> int64_t {
    List_Generic items = instance_items(self, slot);
    return items.empty() ? 0 : static_cast<int64_t>(items.length());
  };
  auto is_empty = [slot](Any self) -> bool {
    List_Generic items = instance_items(self, slot);
    return items.empty() || items.length() == 0;
  };
  auto append = [slot, item_type](Any self, Any item) -> Any {
    Any v = unwrap(self);
    if (!v.empty() && v.get()->is_frozen()) return Error::frozen();
    if (!item_type().matches(item))
      return Error(String("[{}::append] An invalid item: {}.").arg(class_of(v).name(), item));
    List_Generic items = instance_items(v, slot);
    if (items.empty() || !items.append(item)) return Error::frozen();
    return None::value();
  };
  auto iter = [slot](Any self) -> I_Iterator_Generic {
    List_Generic items = instance_items(self, slot);
    if (items.empty()) items = List_Generic::create({});
    return I_Iterable_Generic(static_cast<Any const&>(items)).iter();
  };
  entries.methods = {
      describe_method(make_closure_of<Any, Any, int>(at, String("at")),
                      "( self: @Self, index: Integer ) -> Any", "Returns the item at the index."),
      describe_method(make_closure_of<Any, Any, Any>(append, String("append")), "self, item",
                      "Appends an item."),
      describe_method(make_closure_of<I_Iterator_Generic, Any>(iter, String("iter")), nullptr,
                      "Creates iterator over the collection.")};
  entries.properties = {
      script_property<Integer>("__len__", make_closure_of<int64_t, Any>(length, String("__len__")),
                               I_Callable_Generic(), "Count of items."),
      script_property<Boolean>("__isEmpty__", make_closure_of<bool, Any>(is_empty, String("__isEmpty__")),
                               I_Callable_Generic(), "TRUE when there are no items.")};
  return entries;
}

}  // namespace quon::internal
