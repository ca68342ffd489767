// The native face of lists. A list object is served from its storage; an
// instance of a class derived from List calls the member its class has for
// the operation (cached, else found by name), so a script override sees the
// native calls as well, and the answer is brought to the operation's result.
#include <stdexcept>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_mutable_sequence.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/list_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using none_result = List_Generic::none_result;
using list_result = List_Generic::list_result;

object_value_list* lg_list_object(Any const& v) {
  return v.is_kind(ObjectType::LIST) ? static_cast<object_value_list*>(v.get()) : nullptr;
}

Any lg_call_member(Any const& self, raw_method which, char const* name, std::initializer_list<Any> args) {
  if (self.empty()) return helpers::error_method_not_found(String(name), self);
  return call_interface_member(self, which, name, args);
}

// A member the classes keep no cache for: found by name, self first unless
// it is independent.
Any lg_call_named(Any const& self, char const* name, std::initializer_list<Any> args) {
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty()) return helpers::error_method_not_found(String(name), self);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  small_vector<Any, 6> items;
  if (!fn.isIndependent()) items.push_back(self);
  for (Any const& a : args) items.push_back(a);
  return fn.callWithSpan(items);
}

// An override's answer where nothing but success or failure is expected.
none_result lg_none_answer(Any got) {
  if (got.empty() || got.is_kind(ObjectType::NONE)) return none_result();
  return none_result(checked_answer(got, ObjectType::NONE, None::getType()));
}

int lg_int_answer(Any const& got, int otherwise) {
  Any plain = unwrap(got);
  return plain.is_kind(ObjectType::INTEGER) ? static_cast<int>(Integer(plain).value()) : otherwise;
}

String lg_element_type_name(object_value_list* list) {
  return list->elements_type().name();
}

Error lg_invalid_item(char const* operation, object_value_list* list, Any const& item) {
  return Error(String(operation).arg(lg_element_type_name(list), item));
}

bool lg_is_derived_list_class(object_value_class const* cls) {
  return (cls->cast_mask() & cast_bits::LIST) != 0;
}

bool lg_accepts_list(Any const& v) {
  if (v.is_kind(ObjectType::LIST)) return true;
  if (!v.is_kind(ObjectType::INSTANCE)) return false;
  return lg_is_derived_list_class(
      static_cast<object_value_instance*>(v.get())->effective_class_value().object());
}

bool lg_test_list(predicate_data const&, Any const& value) {
  return lg_accepts_list(unwrap(value));
}

}  // namespace

namespace internal {

bool is_list_value(Any const& value) {
  return lg_accepts_list(value);
}

Any list_item_or_throw(List_Generic const& list, int index) {
  object_value_list* items = raw_list_value(list);
  if (!items) throw index_out_of_range(index);
  Any got = items->at(index);
  if (Error error = Error::cast(got); error.hasError()) throw error;
  return got;
}

List_Generic::list_result list_plus_item(List_Generic const& list, Type const& type, Any const& item) {
  Any made = unwrap(I_Iterable_Generic(static_cast<Any const&>(list)).collectImpl(type));
  if (is_error_result(made)) return list_result(made);
  List_Generic copy(made);
  if (Any failed = unwrap(copy.append(item)); is_error_result(failed)) return list_result(failed);
  return list_result(copy);
}

List_Generic::list_result list_plus_items(List_Generic const& list, Type const& type,
                                          I_Iterable_Generic const& items) {
  Any made = unwrap(I_Iterable_Generic(static_cast<Any const&>(list)).collectImpl(type));
  if (is_error_result(made)) return list_result(made);
  List_Generic copy(made);
  if (Any failed = unwrap(copy.extendChecked(items)); is_error_result(failed)) return list_result(failed);
  return list_result(copy);
}

void list_pop_back(List_Generic const& list) {
  static_cast<void>(I_MutableSequence_Generic(static_cast<Any const&>(list)).removeAt(-1, 1));
}

List_Generic::none_result list_assign(List_Generic const& list, Type const& type,
                                      I_Iterable_Generic const& items) {
  // Filled as extend fills a list, so that an untyped source is tested item
  // by item; the list itself changes only when every item was taken.
  List_Generic made = List_Generic::create({}, type);
  if (Any failed = unwrap(made.extendChecked(items)); is_error_result(failed)) return none_result(failed);
  return list.swapChecked(made);
}

List_Generic::none_result list_assign(List_Generic const& list, small_vector<Any, 6>&& items,
                                      Type const& type) {
  return list.swapChecked(List_Generic::create(std::move(items), type));
}

String list_class_name(Any const& value) {
  // A list object is named as the class of its element type.
  if (value.is_kind(ObjectType::LIST))
    return String("List<{}>").arg(static_cast<object_value_list*>(value.get())->elements_type().name());
  Class_Generic cls = class_of(value);
  return cls.empty() ? String("List") : cls.name();
}

}  // namespace internal

List_Generic List_Generic::create(small_vector<Any, 6>&& items, Any element_type) {
  object_value_list* list = object_value_list::create(std::move(element_type), std::move(items));
  if (!list) throw std::bad_alloc();
  return List_Generic(Any(instance_ptr{list}));
}

object_value_list* List_Generic::object() const noexcept {
  return static_cast<object_value_list*>(get());
}

unsigned List_Generic::length() const {
  if (object_value_list* list = lg_list_object(*this)) return list->length();
  if (empty()) return 0;
  int n = lg_int_answer(read_interface_property(*this, raw_property::LEN, "__len__"), 0);
  return n < 0 ? 0u : static_cast<unsigned>(n);
}

bool List_Generic::isEmpty() const {
  if (object_value_list* list = lg_list_object(*this)) return list->is_empty();
  if (empty()) return true;
  Any answer = unwrap(read_interface_property(*this, raw_property::IS_EMPTY, "__isEmpty__"));
  return answer.is_kind(ObjectType::BOOLEAN) && Boolean(answer).value();
}

Any List_Generic::at(unsigned index) const {
  if (object_value_list* list = lg_list_object(*this)) return list->at_or(static_cast<int>(index), Any());
  object_value_list* items = raw_list_value(*this);
  return items ? items->at_or(static_cast<int>(index), Any()) : Any();
}

Type List_Generic::elementsType() const {
  object_value_list* items = raw_list_value(*this);
  return items ? items->elements_type() : Any::getType();
}

none_result List_Generic::append(Any item) const {
  if (object_value_list* list = lg_list_object(*this)) {
    if (!list->elements_type().matches(item))
      return none_result(lg_invalid_item("[List<{}>::append] Invalid item: {}.", list, item));
    if (!list->append(std::move(item))) return none_result(Error::frozen());
    return none_result();
  }
  return lg_none_answer(lg_call_member(*this, raw_method::APPEND, "append", {item}));
}

none_result List_Generic::appendAt(int index, Any item) const {
  if (object_value_list* list = lg_list_object(*this)) {
    if (!list->elements_type().matches(item))
      return none_result(lg_invalid_item("[List<{}>::appendAt] Invalid item: {}.", list, item));
    if (!list->append_at(index, std::move(item))) return none_result(Error::frozen());
    return none_result();
  }
  return lg_none_answer(lg_call_member(*this, raw_method::APPEND_AT, "appendAt", {Any(index), item}));
}

none_result List_Generic::set(int index, Any const& item) const {
  if (object_value_list* list = lg_list_object(*this)) {
    if (!list->elements_type().matches(item))
      return none_result(lg_invalid_item("[List<{}>::set] Invalid item: {}.", list, item));
    return list->set(index, item);
  }
  return lg_none_answer(lg_call_member(*this, raw_method::SET, "set", {Any(index), item}));
}

Union<Integer, Computed<Integer>, Error> List_Generic::removeAll(Any const& item) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_list* list = lg_list_object(*this)) {
    if (list->is_frozen()) return result(Error::frozen());
    return result(Integer(static_cast<long long>(list->remove_all(item))));
  }
  return result(checked_answer(lg_call_member(*this, raw_method::REMOVE_ALL, "removeAll", {item}),
                               ObjectType::INTEGER, Integer::getType()));
}

Union<Integer, Computed<Integer>, Error> List_Generic::removeIf(I_Callable<Boolean> const& filter) const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_list* list = lg_list_object(*this)) return list->remove_if(filter);
  return result(checked_answer(lg_call_member(*this, raw_method::REMOVE_IF, "removeIf", {filter}),
                               ObjectType::INTEGER, Integer::getType()));
}

Union<Boolean, Computed<Boolean>, Error> List_Generic::removeOne(Any const& item) const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_list* list = lg_list_object(*this)) {
    if (list->is_frozen()) return result(Error::frozen());
    return result(Boolean(list->remove_one(item)));
  }
  return result(checked_answer(lg_call_member(*this, raw_method::REMOVE_ONE, "removeOne", {item}),
                               ObjectType::BOOLEAN, Boolean::getType()));
}

none_result List_Generic::swapItemsAt(int index1, int index2) const {
  if (object_value_list* list = lg_list_object(*this)) return list->swap_items_at(index1, index2);
  return lg_none_answer(
      lg_call_member(*this, raw_method::SWAP_ITEMS_AT, "swapItemsAt", {Any(index1), Any(index2)}));
}

bool List_Generic::contains(Any const& item) const {
  if (object_value_list* list = lg_list_object(*this)) return list->index_of(item, 0) >= 0;
  Any answer = unwrap(lg_call_member(*this, raw_method::CONTAINS, "contains", {item}));
  return answer.is_kind(ObjectType::BOOLEAN) && Boolean(answer).value();
}

int List_Generic::indexOf(Any const& item, int from) const {
  if (object_value_list* list = lg_list_object(*this)) return list->index_of(item, from);
  return lg_int_answer(lg_call_member(*this, raw_method::INDEX_OF, "indexOf", {item, Any(from)}), -1);
}

int List_Generic::lastIndexOf(Any const& item, int from) const {
  if (object_value_list* list = lg_list_object(*this)) return list->last_index_of(item, from);
  return lg_int_answer(lg_call_member(*this, raw_method::LAST_INDEX_OF, "lastIndexOf", {item, Any(from)}),
                       -1);
}

List_Generic List_Generic::sliced(int start) const {
  if (object_value_list* list = lg_list_object(*this)) return list->sliced(start);
  Union<List_Generic, None> made = cast(unwrap(lg_call_named(*this, "sliced", {Any(start)})));
  return made.empty() ? List_Generic() : List_Generic(static_cast<Any const&>(made));
}

List_Generic List_Generic::sliced(int start, int stop) const {
  if (object_value_list* list = lg_list_object(*this)) return list->sliced(start, stop);
  Union<List_Generic, None> made = cast(unwrap(lg_call_named(*this, "sliced", {Any(start), Any(stop)})));
  return made.empty() ? List_Generic() : List_Generic(static_cast<Any const&>(made));
}

void List_Generic::reserve(int count) const {
  object_value_list* items = raw_list_value(*this);
  if (!items || count <= 0) return;
  try {
    data_lock_guard guard(items->data_spinlock());
    items->reserve_unsafe(static_cast<unsigned>(count));
  } catch (std::bad_alloc const&) {
    // A reservation is a hint: without the memory the list grows as it goes.
  }
}

list_result List_Generic::clone() const {
  if (object_value_list* list = lg_list_object(*this)) return list_result(list->copy());
  return list_result(
      checked_answer(lg_call_member(*this, raw_method::CLONE, "clone", {}), ObjectType::LIST, getType()));
}

list_result List_Generic::deepClone() const {
  if (object_value_list* list = lg_list_object(*this)) return list->deepcopy();
  return list_result(checked_answer(lg_call_member(*this, raw_method::DEEP_CLONE, "deepClone", {}),
                                    ObjectType::LIST, getType()));
}

small_vector<Any, 6> List_Generic::copyItems() const {
  object_value_list* items = raw_list_value(*this);
  return items ? items->copy_items_unsafe() : small_vector<Any, 6>();
}

std::vector<Any> List_Generic::copyAndLoadItems() const {
  object_value_list* items = raw_list_value(*this);
  return items ? items->copy_and_load_items_std_vector() : std::vector<Any>();
}

none_result List_Generic::extendChecked(I_Iterable_Generic const& items) const {
  object_value_list* list = lg_list_object(*this);
  if (!list) return lg_none_answer(lg_call_member(*this, raw_method::EXTEND, "extend", {items}));
  Any source = items;
  if (Union<List_Generic, None> given = cast(items); !given.empty()) {
    source = given;
  } else {
    Any collected = unwrap(items.collect());
    if (is_error_result(collected)) return none_result(collected);
    source = collected;
  }
  object_value_list* from = raw_list_value(source);
  if (!from) return none_result(Error(String("[List::extend] Invalid argument: {}.").arg(items)));
  object_value_list::items_t taken;
  if (Type(from->elements_type()).isUntyped()) {
    Type type = list->elements_type();
    taken = from->copy_and_load_items();
    for (Any const& item : taken)
      if (!type.matches(item))
        return none_result(Error(String("[List::extend] Invalid item: {}.").arg(item)));
  } else {
    taken = from->copy_items_unsafe();
  }
  if (!list->extend(std::move(taken))) return none_result(Error::frozen());
  return none_result();
}

List_Generic List_Generic::rawListUnsafe() const {
  object_value_list* items = raw_list_value(*this);
  if (!items)
    throw std::logic_error(
        std::string(String("[{}::rawList] Unable to get a raw list.").arg(list_class_name(*this)).u8()));
  items->add_strong();
  return List_Generic(Any(instance_ptr{items}));
}

none_result List_Generic::swapChecked(Any const& other) const {
  object_value_list* list = lg_list_object(*this);
  object_value_list* that = lg_list_object(unwrap(other));
  if (list && that) {
    if (!list->swap(*that)) return none_result(Error::frozen());
    return none_result();
  }
  return lg_none_answer(lg_call_named(*this, "swap", {other}));
}

Union<List_Generic, None> List_Generic::cast(Any const& value) {
  return cast_along_prototypes<List_Generic>(value, lg_accepts_list);
}

Type const& List_Generic::getType() {
  static Type const type = interface_type(getClass(), lg_test_list);
  return type;
}

}  // namespace quon
