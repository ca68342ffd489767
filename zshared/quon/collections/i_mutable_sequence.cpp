#include "zshared/quon/collections/i_mutable_sequence.h"

#include <span>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using none_result = I_MutableSequence_Generic::none_result;

constexpr int k_mutable_primary = 40;
constexpr int k_mutable_secondary = 20;

object_value_list* list_of_value(Any const& v) {
  return v.is_kind(ObjectType::LIST) ? static_cast<object_value_list*>(v.get()) : nullptr;
}

// An instance refuses every change once frozen, then answers through the
// member its class caches or the member found by name; other kinds only by
// name.
Any dispatch(Any const& self, raw_method which, char const* name, std::initializer_list<Any> args) {
  if (self.empty()) return helpers::error_method_not_found(String(name), self);
  if (self.is_kind(ObjectType::INSTANCE) && static_cast<object_value_instance*>(self.get())->is_frozen())
    return Error::frozen();
  return call_interface_member(self, which, name, args);
}

String element_type_name(object_value_list* list) {
  return list->elements_type().name();
}

// ---- the script class's defaults

Any mutable_extend(I_MutableSequence_Generic self, I_Iterable_Generic items) {
  for (Any const& item : items) {
    if (is_error_result(item)) return item;
    Any done = unwrap(self.append(item));
    if (is_error_result(done)) return done;
  }
  return None::value();
}

Any mutable_remove_all(I_MutableSequence_Generic self, Any item) {
  int64_t removed = 0;
  for (;;) {
    Any answer = unwrap(self.removeOne(item));
    if (is_error_result(answer)) return answer;
    if (!answer.is_kind(ObjectType::BOOLEAN) || !Boolean(answer).value()) break;
    ++removed;
  }
  return Any(removed);
}

Any mutable_remove_if(I_MutableSequence_Generic self, I_Callable<Boolean> filter) {
  int64_t removed = 0;
  for (int64_t i = static_cast<int64_t>(self.length()) - 1; i >= 0; --i) {
    Any element = unwrap(self.at(static_cast<int>(i)));
    if (is_error_result(element)) return element;
    Any answer = unwrap(filter(element));
    if (is_error_result(answer)) return answer;
    Union<Boolean, None> truth = Boolean::cast(answer);
    if (truth.empty()) return bad_argument_error(Boolean::getType(), answer);
    if (!Boolean(static_cast<Any const&>(truth)).value()) continue;
    Any done = unwrap(self.removeAt(static_cast<int>(i), 1));
    if (is_error_result(done)) return done;
    ++removed;
  }
  return Any(removed);
}

Any mutable_swap_items_at(I_MutableSequence_Generic self, int index1, int index2) {
  if (index1 == index2) return None::value();
  Any a = unwrap(self.at(index1));
  if (is_error_result(a)) return a;
  Any b = unwrap(self.at(index2));
  if (is_error_result(b)) return b;
  Any done = unwrap(self.set(index1, b));
  if (is_error_result(done)) return done;
  done = unwrap(self.set(index2, a));
  return is_error_result(done) ? done : Any(None::value());
}

Any mutable_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::MUTABLE_SEQUENCE);
}

bool test_mutable(predicate_data const&, Any const& value) {
  return !I_MutableSequence_Generic::cast(value).empty();
}

bool test_mutable_of(predicate_data const& data, Any const& value) {
  Union<I_MutableSequence_Generic, None> cast = I_MutableSequence_Generic::cast(value);
  if (cast.empty()) return false;
  Type type = I_Iterable_Generic(static_cast<Any const&>(cast)).elementsType();
  return type.isUntyped() || type == Type(data.first);
}

I_Callable_Generic abstract_member(char const* name, char const* signature, char const* doc, int importance,
                                   std::vector<Any> defaults = {}) {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String(name));
  describe_method(made, signature, doc, {}, false, std::move(defaults));
  made.object()->set_importance(importance);
  return made;
}

template <class R, class... P>
I_Callable_Generic default_member(char const* name, R (*fn)(P...), char const* signature, char const* doc) {
  I_Callable_Generic made = script_method(name, fn, signature, doc);
  made.object()->set_importance(k_mutable_secondary);
  return made;
}

Generic<I_MutableSequence_Generic> build_mutable_sequence_interface() {
  Class_Generic const& sequence = I_Sequence_Generic::getClass();
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_MutableSequence<T>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {Any::getType()}),
           class_entry(DefClassEntries::doc,
                       {Any("Base class for mutable sequences. For example, for 'List' class.")}),
           class_entry(DefClassEntries::extends, {sequence}),
           class_entry(DefClassEntries::instantiates, {sequence}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_MutableSequence validator", mutable_validator, "cls")}),
           class_entry(
               DefClassEntries::methods,
               {default_member("extend", &mutable_extend, "( self, items: I_Iterable<@T> ) -> Error?",
                               "Appends items to the tail of the sequence."),
                default_member("removeAll", &mutable_remove_all, "( self, obj: @T ) -> Integer",
                               "Removes all instances of the object and returns the count of removed "
                               "elements."),
                default_member("removeIf", &mutable_remove_if,
                               "( self, filter: I_Callable<Boolean> ) -> Integer",
                               "Removes all elements that match the predicate and returns the count of "
                               "removed elements."),
                default_member("swapItemsAt", &mutable_swap_items_at,
                               "( self, index1: Integer, index2: Integer ) -> Error?",
                               "Swaps two elements at specified positions.")}),
           class_entry(DefClassEntries::methods_abstract,
                       {abstract_member("append", "( self, obj: @T ) -> Error?",
                                        "Appends an object to the sequence.", k_mutable_primary),
                        abstract_member("appendAt", "( self, index: Integer, obj: @T ) -> Error?",
                                        "Inserts object at a specified position.", k_mutable_primary),
                        abstract_member("clear", "( self: @Self ) -> Error?",
                                        "Removes all elements from the sequence.", k_mutable_primary),
                        abstract_member("pop", "( self, index: Integer = -1 ) -> @T",
                                        "Retrieves object from the sequence by index and also removes it.",
                                        k_mutable_primary, {Any(-1)}),
                        abstract_member("removeAt", "( self, index: Integer, count: Integer = 1 ) -> Error?",
                                        "Removes element(s) from the sequence by index.", k_mutable_primary,
                                        {Any(1)}),
                        abstract_member("removeOne", "( self, obj: @T ) -> Boolean",
                                        "Removes a first instance of the object.", k_mutable_secondary),
                        abstract_member("set", "( self, index: Integer, obj: @T ) -> Error?",
                                        "Replaces element in the sequence.", k_mutable_secondary)}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_MutableSequence_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::MUTABLE_SEQUENCE);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_MutableSequence_Generic> const& I_MutableSequence_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_MutableSequence");
  static Generic<I_MutableSequence_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_mutable_sequence_interface();
  }();
  return cls;
}

Type const& I_MutableSequence_Generic::getType() {
  static Type const type = interface_type(getClass(), test_mutable);
  return type;
}

Type I_MutableSequence_Generic::getTypeInstance(Type const& element_type) {
  predicate_data data;
  data.first = element_type;
  return interface_type(instantiate_interface(getClass(), {element_type}), test_mutable_of, std::move(data));
}

Union<I_MutableSequence_Generic, None> I_MutableSequence_Generic::cast(Any const& value) {
  return cast_along_prototypes<I_MutableSequence_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::LIST) || instance_has_cast_bit(v, cast_bits::MUTABLE_SEQUENCE);
  });
}

none_result I_MutableSequence_Generic::append(Any const& item) const {
  if (object_value_list* list = list_of_value(*this)) {
    if (!list->elements_type().matches(item))
      return none_result(
          Error(String("[List<{}>::append] An invalid object {}.").arg(element_type_name(list), item)));
    if (!list->append(item)) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(dispatch(*this, raw_method::APPEND, "append", {item}));
}

none_result I_MutableSequence_Generic::appendAt(int index, Any const& item) const {
  if (object_value_list* list = list_of_value(*this)) {
    if (!list->elements_type().matches(item))
      return none_result(
          Error(String("[List<{}>::appendAt] An invalid object.").arg(element_type_name(list))));
    if (!list->append_at(index, item)) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(dispatch(*this, raw_method::APPEND_AT, "appendAt", {Any(index), item}));
}

none_result I_MutableSequence_Generic::clear() const {
  if (object_value_list* list = list_of_value(*this)) {
    if (!list->clear()) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(dispatch(*this, raw_method::CLEAR, "clear", {}));
}

none_result I_MutableSequence_Generic::extend(I_Iterable_Generic const& items) const {
  if (object_value_list* list = list_of_value(*this)) {
    Type type = list->elements_type();
    object_value_list::items_t taken;
    for (Any const& item : items) {
      if (is_error_result(item)) return none_result(item);
      if (!type.matches(item))
        return none_result(
            Error(String("[List::extend] The object's type isn't match to list: {}.").arg(item)));
      taken.push_back(item);
    }
    if (!list->extend(std::move(taken))) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(dispatch(*this, raw_method::EXTEND, "extend", {items}));
}

Union<Any, Computed<Any>, Error> I_MutableSequence_Generic::pop(int index) const {
  if (object_value_list* list = list_of_value(*this)) {
    if (list->is_frozen()) return Union<Any, Computed<Any>, Error>(Error::frozen());
    return Union<Any, Computed<Any>, Error>(list->pop(index));
  }
  return Union<Any, Computed<Any>, Error>(dispatch(*this, raw_method::POP, "pop", {Any(index)}));
}

Union<Boolean, Computed<Boolean>, Error> I_MutableSequence_Generic::removeOne(Any const& item) const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_list* list = list_of_value(*this)) {
    if (list->is_frozen()) return result(Error::frozen());
    return result(Boolean(list->remove_one(item)));
  }
  return result(checked_answer(dispatch(*this, raw_method::REMOVE_ONE, "removeOne", {item}),
                               ObjectType::BOOLEAN, Boolean::getType()));
}

Union<Integer, Computed<Integer>, Error> I_MutableSequence_Generic::removeAll(Any const& item) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_list* list = list_of_value(*this)) {
    if (list->is_frozen()) return result(Error::frozen());
    return result(Integer(static_cast<long long>(list->remove_all(item))));
  }
  return result(checked_answer(dispatch(*this, raw_method::REMOVE_ALL, "removeAll", {item}),
                               ObjectType::INTEGER, Integer::getType()));
}

Union<Integer, Computed<Integer>, Error> I_MutableSequence_Generic::removeIf(
    I_Callable<Boolean> const& filter) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_list* list = list_of_value(*this)) return list->remove_if(filter);
  return result(checked_answer(dispatch(*this, raw_method::REMOVE_IF, "removeIf", {filter}),
                               ObjectType::INTEGER, Integer::getType()));
}

none_result I_MutableSequence_Generic::removeAt(int index, int count) const {
  if (object_value_list* list = list_of_value(*this))
    return list->remove_at(index, static_cast<unsigned>(count));
  return none_result(dispatch(*this, raw_method::REMOVE_AT, "removeAt", {Any(index), Any(count)}));
}

none_result I_MutableSequence_Generic::set(int index, Any const& item) const {
  if (object_value_list* list = list_of_value(*this)) {
    if (list->is_frozen()) return none_result(Error::frozen());
    if (!list->elements_type().matches(item))
      return none_result(
          Error(String("[List<{}>::set] An invalid object: {}.").arg(element_type_name(list), item)));
    return list->set(index, item);
  }
  return none_result(dispatch(*this, raw_method::SET, "set", {Any(index), item}));
}

none_result I_MutableSequence_Generic::swapItemsAt(int index1, int index2) const {
  if (!empty() && get()->is_frozen()) return none_result(Error::frozen());
  if (object_value_list* list = list_of_value(*this)) return list->swap_items_at(index1, index2);
  return none_result(dispatch(*this, raw_method::SWAP_ITEMS_AT, "swapItemsAt", {Any(index1), Any(index2)}));
}

}  // namespace quon
