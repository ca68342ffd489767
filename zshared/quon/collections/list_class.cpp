// The script class "List<T>": the built-in generic takes its members on
// first use. Each member works on the item list of its receiver (a list
// object, or the "_items" list of an instance of a derived class) and never
// dispatches: a derived class that defines a member replaces it for its own
// instances. Instantiating the generic for an element type gives the class
// whose factory makes list objects of that type; a class that extends one
// gets a new item list per instance, and its instance is told of the changes
// of that list.
#include <span>
#include <string>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/list_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using none_result = List_Generic::none_result;

constexpr int lc_k_secondary = 20;

meta_field_untyped lc_items_field() {
  static meta_field_untyped const key = helpers::create_literal_meta_field("_items", 6);
  return key;
}

Error lc_invalid_object(List_Generic const& self, char const* member) {
  std::string text = std::string("[{}::") + member + "] An invalid object.";
  return Error(String(std::string_view(text)).arg(list_class_name(self)));
}

Error lc_invalid_item(List_Generic const& self, char const* member) {
  std::string text = std::string("[{}::") + member + "] An invalid item.";
  return Error(String(std::string_view(text)).arg(list_class_name(self)));
}

// ---- the members

Any l_append(List_Generic self, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "append");
  if (!items->elements_type().matches(obj)) return lc_invalid_item(self, "append");
  if (!items->append(std::move(obj))) return Error::frozen();
  return Any();
}

// A refused item is told as append's, as the member's text has it.
Any l_append_at(List_Generic self, int index, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "appendAt");
  if (!items->elements_type().matches(obj)) return lc_invalid_item(self, "append");
  if (!items->append_at(index, std::move(obj))) return Error::frozen();
  return Any();
}

Any l_set(List_Generic self, int index, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "set");
  if (!items->elements_type().matches(obj)) return lc_invalid_item(self, "set");
  return items->set(index, std::move(obj));
}

Any l_at(List_Generic self, int index) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "at");
  return items->at(index);
}

Any l_at_or(List_Generic self, int index, Any def) {
  object_value_list* items = raw_list_value(self);
  if (!items) return def;
  Any got = items->at_or(index, def);
  return is_error_result(got) ? def : got;
}

Any l_pop(List_Generic self, int index) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "pop");
  if (items->is_frozen()) return Error::frozen();
  return items->pop(index);
}

Any l_remove_at(List_Generic self, int index, int count) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "removeAt");
  return items->remove_at(index, static_cast<unsigned>(count));
}

Any l_remove_all(List_Generic self, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "removeAll");
  if (items->is_frozen()) return Error::frozen();
  return Any(static_cast<long long>(items->remove_all(obj)));
}

Any l_remove_if(List_Generic self, I_Callable<Boolean> filter) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "removeIf");
  return items->remove_if(filter);
}

Any l_remove_one(List_Generic self, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "removeOne");
  if (items->is_frozen()) return Error::frozen();
  return Any(items->remove_one(obj));
}

Any l_swap_items_at(List_Generic self, int index1, int index2) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "swapItemsAt");
  return items->swap_items_at(index1, index2);
}

Any l_clear(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "clear");
  if (!items->clear()) return Error::frozen();
  return Any();
}

Any l_contains(List_Generic self, Any obj) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "contains");
  return Any(items->index_of(obj, 0) >= 0);
}

Any l_index_of(List_Generic self, Any obj, int start) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "indexOf");
  return Any(items->index_of(obj, start));
}

Any l_last_index_of(List_Generic self, Any obj, int start) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "lastIndexOf");
  return Any(items->last_index_of(obj, start));
}

Any l_clone(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "copy");
  return items->copy();
}

Any l_deep_clone(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "deepClone");
  return items->deepcopy();
}

Any l_collect_reversed(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "collectReversed");
  object_value_list::items_t copied = items->copy_items_unsafe();
  object_value_list::items_t reversed;
  reversed.reserve(copied.size());
  for (std::size_t i = copied.size(); i > 0; --i) reversed.push_back(std::move(copied[i - 1]));
  return List_Generic::create(std::move(reversed), items->element_type_unsafe());
}

// The end of the slice is an integer, or none for the end of the list.
Any l_sliced(List_Generic self, int start, Any stop) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "slice");
  Any end = unwrap(stop);
  if (end.empty() || end.is_kind(ObjectType::NONE)) return items->sliced(start);
  Union<Integer, None> number = Integer::cast(end);
  if (number.empty()) {
    if (Error error = Error::cast(end); error.hasError()) return error;
    return bad_argument_error(Integer::getType(), stop);
  }
  return items->sliced(start, static_cast<int>(Integer(static_cast<Any const&>(number)).value()));
}

Any l_extend(List_Generic self, I_Iterable_Generic source) {
  object_value_list* items = raw_list_value(self);
  if (!items) return lc_invalid_object(self, "extend");
  Any from = source;
  if (Union<List_Generic, None> given = List_Generic::cast(source); !given.empty()) {
    from = given;
  } else {
    Any collected = unwrap(source.collect());
    if (is_error_result(collected)) return collected;
    from = collected;
  }
  object_value_list* other = raw_list_value(from);
  if (!other) return Error(String("[{}::extend] An invalid object: {}.").arg(list_class_name(self), source));
  Type type = items->elements_type();
  object_value_list::items_t taken = other->copy_and_load_items();
  for (Any const& item : taken)
    if (!type.matches(item))
      return Error(
          String("[{}::extend] An object doesn't match the type-mask: {}.").arg(list_class_name(self), item));
  if (!items->extend(std::move(taken))) return Error::frozen();
  return Any();
}

Any l_swap(List_Generic self, List_Generic other) {
  object_value_list* items = raw_list_value(self);
  object_value_list* theirs = raw_list_value(other);
  if (!items || !theirs) return lc_invalid_object(self, "swap");
  if (items->elements_type() != theirs->elements_type())
    return Error(String("[{}::swap] Elements types mismatch.").arg(list_class_name(self)));
  if (!items->swap(*theirs)) return Error::frozen();
  return Any();
}

Any l_add(List_Generic self, I_Iterable_Generic source) {
  Any copied = unwrap(I_Iterable_Generic(static_cast<Any const&>(self)).collectImpl(self.elementsType()));
  if (is_error_result(copied)) return copied;
  Any extended = l_extend(List_Generic(copied), std::move(source));
  return is_error_result(extended) ? extended : copied;
}

void l_freeze(List_Generic self) {
  if (object_value_list* items = raw_list_value(self)) items->freeze();
}

String l_display(List_Generic self) {
  return String("{} items").arg(static_cast<long long>(self.length()));
}

void l_reserve(List_Generic self, int count) {
  self.reserve(count);
}

bool l_is_empty(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  return !items || items->is_empty();
}

unsigned l_length(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  return items ? items->length() : 0u;
}

// ---- the hooks

bool lc_accepts_items(predicate_data const&, Any const& value) {
  return value.empty() || value.is_kind(ObjectType::LIST);
}

// The field the built-in class was made with takes its type and doc.
void lc_describe_items_field(object_value_class* cls) {
  for (field_info& f : cls->fields_unsafe()) {
    if (f.key != lc_items_field()) continue;
    small_vector<Any, 6> parts;
    parts.push_back(builtin_class_handle(builtin::LIST));
    f.set_type_spec(make_type(make_predicate(lc_accepts_items, predicate_data{}), std::move(parts), 0));
    f.doc = String("Value for instances of classes extended from 'List' class.");
  }
}

Any lc_new_empty_list(Type const& type) {
  object_value_list* made = object_value_list::create(type, object_value_list::items_t());
  return made ? Any(instance_ptr{made}) : Any();
}

Any lc_list_from_items(Type const& type, I_Iterable_Generic const& source) {
  object_value_list::items_t taken;
  for (Any const& item : source) {
    if (is_error_result(item) && !type.matches(item)) return item;
    if (!type.matches(item))
      return Error(String("[List<{}>] The item type is incompatible: {}.").arg(type.name(), item));
    taken.push_back(item);
  }
  return List_Generic::create(std::move(taken), type);
}

object_value_class const* lc_iterable_generic() {
  return I_Iterable_Generic::getClass().object();
}

Any list_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  object_value_class* c = cls.object();
  c->set_cast_mask_flag(cast_bits::LIST);
  if (c->parameter_count() != 0) return None::value();
  object_value_class const* list_generic = builtin_class(builtin::LIST);
  Type iterable_type, list_type;
  auto argument_of = [](object_value_class const* k) {
    return k->parameter_values().empty() ? Type() : k->parameter_values()[0];
  };
  if (c->parent_generic() == lc_iterable_generic()) iterable_type = argument_of(c);
  if (c->parent_generic() == list_generic) list_type = argument_of(c);
  for (Any const& ancestor : c->ancestors()) {
    auto const* k = static_cast<object_value_class const*>(ancestor.get());
    if (k->parent_generic() == lc_iterable_generic()) {
      Type argument = argument_of(k);
      if (argument.empty()) continue;
      if (argument.isTypeVariable()) return None::value();
      if (iterable_type.empty() || argument.conformsTo(iterable_type)) {
        iterable_type = argument;
      } else if (!iterable_type.conformsTo(argument)) {
        return Error(String("[{}] Found incompatible parent classes: I_Iterable<{}>, I_Iterable<{}>.")
                         .arg(cls.name(), iterable_type.name(), argument.name()));
      }
    } else if (k->parent_generic() == list_generic) {
      list_type = argument_of(k);
    }
  }
  if (!list_type.empty() && !iterable_type.empty() && compare_objects_value(list_type, iterable_type) != 0)
    return Error(String("[{}] Found incompatible parent classes: I_Iterable<{}>, List<{}>.")
                     .arg(cls.name(), iterable_type.name(), list_type.name()));
  static meta_method_untyped const swap_key("swap");
  object_value_class const* defining = c->defining_class_of_method(swap_key);
  if (defining && defining != c && defining != c->parent_generic())
    return Error(String(std::string_view("[" + std::string(cls.name().u8()) +
                                         "] Need to override or delete the 'swap' method defined into '" +
                                         std::string(defining->name().u8()) + "'.")));
  if (list_type.empty() || list_type == None::getType()) return None::value();
  if (list_type.conformsTo(I_RuntimeOnly::getClass())) attach_interface(c, I_RuntimeOnly::getClass());
  Type element = list_type;
  auto empty_maker = [element]() -> Any { return lc_new_empty_list(element); };
  if (c->parent_generic() == list_generic) {
    auto filled_maker = [element](I_Iterable_Generic source) -> Any {
      return lc_list_from_items(element, source);
    };
    Multimethod_Generic factory = Multimethod_Generic::make(
        {make_closure_of<Any>(empty_maker, String()),
         make_closure_of<Any, I_Iterable_Generic>(std::move(filled_maker), String())});
    factory.setIndependent(true);
    c->set_factory_unsafe(I_Callable<Any>(factory));
  }
  I_Callable_Generic initializer = make_closure_of<Any>(std::move(empty_maker), String());
  initializer.setIndependent(true);
  c->set_field_initializer_unsafe(lc_items_field(), I_Callable<Any>(initializer));
  return None::value();
}

// The instance hears of every change of its item list: a reset without a
// payload comes on as a reset with TRUE, a reset with one is its own echo.
void list_post_init(List_Generic self) {
  object_value_list* items = raw_list_value(self);
  if (!items || !self.is_kind(ObjectType::INSTANCE)) return;
  WeakRef_Generic weak(self);
  auto forward = [weak](Any message, Any payload) {
    Any target = weak.lock();
    if (target.empty()) return;
    Any id = unwrap(message);
    bool reset = id.is_kind(ObjectType::INTEGER) && Integer(id).value() == static_cast<int>(MessageId::RESET);
    if (!reset) {
      target.get()->notify(message, payload);
    } else if (payload.empty()) {
      target.get()->notify(message, Any(true));
    }
  };
  items->watch(I_Callable<None>(make_closure_of<void, Any, Any>(std::move(forward), String())));
}

// A new list in "_items" resets the instance; a reset of the instance resets
// its item list.
void list_message_hook(Any instance, Any message, Any payload) {
  Any id = unwrap(message);
  if (!id.is_kind(ObjectType::INTEGER)) return;
  int64_t which = Integer(id).value();
  if (which == static_cast<int>(MessageId::FIELD_CHANGED)) {
    Any named = unwrap(payload);
    bool is_items = named.is_kind(ObjectType::STRING) && String(named).u8() == "_items";
    if (is_items) instance.get()->notify(message_value(MessageId::RESET), Any(true));
  } else if (which == static_cast<int>(MessageId::RESET) && payload.empty()) {
    if (object_value_list* items = raw_list_value(instance))
      items->notify(message_value(MessageId::RESET), Any(true));
  }
}

I_Callable_Generic lc_secondary(I_Callable_Generic method) {
  method.object()->set_importance(lc_k_secondary);
  return method;
}

void bind_list_members() {
  Class_Generic cls = builtin_class_handle(builtin::LIST);
  Class_Generic const& mutable_sequence = I_MutableSequence_Generic::getClass();
  Class_Generic const& sequence = I_Sequence_Generic::getClass();
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  Class_Generic const& cloneable = I_Cloneable::getClass();
  I_Callable_Generic hook = make_closure(&list_message_hook, String("List message hook"));
  hook.setIndependent(true);
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::extends, {cloneable, mutable_sequence}),
      class_entry(DefClassEntries::instantiates, {mutable_sequence}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("List validator", list_validator, "cls")}),
      class_entry(DefClassEntries::watcher, {hook}),
      class_entry(DefClassEntries::doc, {Any("A mutable ordered collection.")}),
      class_entry(DefClassEntries::post_init, {make_closure(&list_post_init, String("List post-init"))}),
      class_entry(DefClassEntries::example, {Any("C++"), Any("const List<Integer> l = { 1, 2, 3 };")}),
      class_entry(DefClassEntries::example,
                  {Any("JavaScript"), Any("l = quon.List( quon.Any )()\nl.extend([ 1, 2, 3 ])\nl")}),
      class_entry(DefClassEntries::example,
                  {Any("Python"), Any("l = quon.List( quon.Any )()\nl.extend([ 1, 2, 3 ])\nreturn l")}),
      class_entry(DefClassEntries::methods_override,
                  {cloneable,
                   script_method("deepClone", &l_deep_clone, "( self: @Self ) -> List<@T>",
                                 "Creates new list via deep copying of a source object."),
                   script_method("clone", &l_clone, "( self: @Self ) -> List<@T>",
                                 "Creates new list, share child objects.")}),
      class_entry(
          DefClassEntries::methods_override,
          {mutable_sequence,
           script_method("swapItemsAt", &l_swap_items_at,
                         "( self, index1: Integer, index2: Integer ) -> Error?",
                         "Swaps two elements at specified positions."),
           script_method("removeOne", &l_remove_one, "( self, obj: @T ) -> Boolean",
                         "Removes a single instance of the object from the list."),
           script_method("removeIf", &l_remove_if, "( self, filter: I_Callable<Boolean> ) -> Integer",
                         "Removes all elements that match the predicate."),
           script_method("removeAll", &l_remove_all, "( self, obj: @T ) -> Integer",
                         "Removes all instances of the object from the list."),
           script_method("removeAt", &l_remove_at, "self, index, count",
                         "Removes element from the sequence by index.", {}, false, {Any(1)}),
           script_method("pop", &l_pop, "( self, index: Integer = -1 ) -> @T",
                         "Retrieves object from the list by index and also remove it.", {}, false, {Any(-1)}),
           script_method("set", &l_set, "( self, index: Integer, obj: @T ) -> Error?",
                         "Replaces element in the list."),
           script_method("extend", &l_extend, "( self, items: I_Iterable<@T> ) -> Error?",
                         "Appends items to the tail of the list."),
           script_method("clear", &l_clear, nullptr, "Removes all elements from the list."),
           script_method("appendAt", &l_append_at, "( self, index: Integer, obj: @T ) -> Error?",
                         "Inserts object in the list at a specified position."),
           script_method("append", &l_append, "( self, obj: @T ) -> Error?",
                         "Appends an object to the list.")}),
      class_entry(DefClassEntries::methods_override, {iterable, script_method("collect", &l_clone),
                                                      script_method("collectReversed", &l_collect_reversed)}),
      class_entry(DefClassEntries::methods,
                  {script_method("__add__", &l_add), script_method("__freeze__", &l_freeze),
                   script_method("swap", &l_swap, "( self, other: List<@T> ) -> Error?",
                                 "Swaps elements of two lists.")}),
      class_entry(
          DefClassEntries::methods_override,
          {sequence,
           script_method("sliced", &l_sliced,
                         "( self, start: Integer = 0, stop: Integer? = none ) -> List<@T>",
                         "Returns list's part.", {}, false, {Any(0), None::value()}),
           script_method("lastIndexOf", &l_last_index_of, nullptr,
                         "Returns index of last instance of an object in a list, or -1 if not found.", {},
                         false, {Any(-1)}),
           script_method("indexOf", &l_index_of, nullptr,
                         "Returns index of first instance of an object in a list, or -1 if not found.", {},
                         false, {Any(0)}),
           script_method("contains", &l_contains, nullptr, "Returns TRUE if a list contains an object."),
           script_method("atOr", &l_at_or, nullptr, "Returns item from a list by index or default value."),
           script_method("at", &l_at, nullptr, "Returns item from a list by index.")}),
      class_entry(DefClassEntries::methods,
                  {script_method("__display__", &l_display),
                   lc_secondary(script_method("reserve", &l_reserve, "self, count",
                                              "Increase the capacity of the list."))}),
      class_entry(
          DefClassEntries::properties_override,
          {sequence, script_property<Boolean>("__isEmpty__", &l_is_empty, "TRUE if the list is empty."),
           script_property<Integer>("__len__", &l_length, "Count of items in the list.")}),
  });
  lc_describe_items_field(cls.object());
}

member_binding g_list_members{bind_list_members};

// The class is built while the object system starts, before any thread can
// race for it.
[[maybe_unused]] bool const g_list_registered = [] {
  add_init_handler(InitLevel::Classes, [] { static_cast<void>(List_Generic::getClass()); });
  return true;
}();

}  // namespace

Generic<List_Generic> const& List_Generic::getClass() {
  static Generic<List_Generic> const cls(builtin_class_handle(builtin::LIST));
  g_list_members.ensure();
  return cls;
}

namespace internal {

namespace {
// Set while this thread instantiates the class of a list: a list met on the
// way (a type's parts are lists) reports the generic class instead of
// instantiating again.
thread_local bool t_instantiating_list_class = false;

Class_Generic lc_instantiated_or_generic(Type const& element_type) {
  struct restore_flag {
    bool outer = t_instantiating_list_class;
    ~restore_flag() { t_instantiating_list_class = outer; }
  } const restored;
  t_instantiating_list_class = true;
  object_value_class::type_arguments arguments;
  arguments.push_back(element_type);
  Any made = unwrap(List_Generic::getClass().object()->instantiate(std::move(arguments)));
  // An element type the generic refuses (a type variable, say) names no
  // instantiation: such a list is a plain list.
  if (made.empty() || is_error_result(made) || !made.is_kind(ObjectType::CLASS))
    return List_Generic::getClass();
  return Class_Generic(made);
}
}  // namespace

Class_Generic list_class_of(Any const& list) {
  Class_Generic const& generic = List_Generic::getClass();
  if (t_instantiating_list_class || !list.is_kind(ObjectType::LIST)) return generic;
  Any const& type = static_cast<object_value_list*>(list.get())->element_type_unsafe();
  if (type.empty()) {
    static Class_Generic const untyped = lc_instantiated_or_generic(Any::getType());
    if (!untyped.same_object(generic)) return untyped;
    return lc_instantiated_or_generic(Any::getType());
  }
  return lc_instantiated_or_generic(Type(type));
}

}  // namespace internal

}  // namespace quon
