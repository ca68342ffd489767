// Hash sets: the native face and the script class "HashSet<T>", whose
// built-in generic takes its members on first use. An instantiation whose
// element type is immutable makes sets of it: empty, or from the items of an
// iterable, the first of equal items kept.
#include <span>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_set.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/collections/sequence_iterator.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using bool_result = Union<Boolean, Computed<Boolean>, Error>;

bool hsc_accepts(Any const& v) {
  return v.is_kind(ObjectType::HASH_SET);
}

bool hsc_test(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::HASH_SET);
}

bool hsc_test_of(predicate_data const& data, Any const& value) {
  Any plain = unwrap(value);
  return plain.is_kind(ObjectType::HASH_SET) &&
         static_cast<object_value_hash_set*>(plain.get())->elements_type() == Type(data.first);
}

HashSet_Generic hsc_new_set(Type const& type, immutable_set&& items) {
  object_value_hash_set* made = object_value_hash_set::create(Any(type), std::move(items));
  if (!made) throw std::bad_alloc();
  return HashSet_Generic(Any(instance_ptr{made}));
}

Any hsc_from_items(Type const& type, I_Iterable_Generic const& source) {
  immutable_set items;
  for (Any const& item : source) {
    Any kept = immutable_form(item);
    if (!type.matches(item) || kept.empty()) {
      if (is_error_result(item)) return item;
      return Error(String("[HashSet<{}>] The item type is incompatible: {}.").arg(type.name(), item));
    }
    items.try_emplace(std::move(kept));
  }
  return hsc_new_set(type, std::move(items));
}

Any hsc_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  object_value_class* c = cls.object();
  if (c->parameter_values().empty()) return None::value();
  ensure_value_classes();
  Type type = c->parameter_values()[0];
  if (!type.isTypeVariable() && !type.conformsTo(I_Immutable::getClass()))
    return Error(String("[{}] Only immutables objects must be used as elements.").arg(cls.name()));
  if (type.conformsTo(I_RuntimeOnly::getClass())) attach_interface(c, I_RuntimeOnly::getClass());
  auto empty_maker = [type]() -> Any { return hsc_new_set(type, immutable_set()); };
  auto filled_maker = [type](I_Iterable_Generic source) -> Any { return hsc_from_items(type, source); };
  Multimethod_Generic factory = Multimethod_Generic::make(
      {make_closure_of<Any>(std::move(empty_maker), String()),
       make_closure_of<Any, I_Iterable_Generic>(std::move(filled_maker), String())});
  factory.setIndependent(true);
  c->set_factory_unsafe(I_Callable<Any>(factory));
  return None::value();
}

// ---- the members

HashSet_Generic hsc_clone(HashSet_Generic self) {
  return self.clone();
}
Any hsc_deep_clone(HashSet_Generic self) {
  return self.deepClone();
}
Any hsc_clear(HashSet_Generic self) {
  return self.clear();
}
Any hsc_remove(HashSet_Generic self, I_Immutable item) {
  return self.remove(item);
}
bool hsc_contains(HashSet_Generic self, I_Immutable item) {
  return self.contains(item);
}
Any hsc_insert(I_MutableSet_Generic self, Any item) {
  return self.insert(item);
}
Any hsc_extend(I_MutableSet_Generic self, I_Iterable_Generic items) {
  return self.extend(items);
}

// An iterator over the items the set holds now: later changes do not reach it.
Any hsc_iter(HashSet_Generic self) {
  List_Generic snapshot =
      List_Generic::create(self.object()->to_list(), self.object()->element_type_unsafe());
  return SequenceIterator_Generic::make(I_Sequence_Generic(snapshot));
}

Any hsc_swap(HashSet_Generic self, HashSet_Generic other) {
  if (self.object()->elements_type() != other.object()->elements_type())
    return Error(String("Elements types mismatch."));
  if (self.object()->is_frozen() || other.object()->is_frozen()) return Error::frozen();
  self.object()->swap(*other.object());
  return Any();
}

Any hsc_add(HashSet_Generic self, I_Iterable_Generic other) {
  HashSet_Generic made = self.clone();
  Type type = self.object()->elements_type();
  for (Any const& item : other) {
    if (is_error_result(item)) return item;
    if (!type.matches(item) || immutable_form(item).empty())
      return Error(String("An invalid object: {}.").arg(item));
    made.object()->insert(immutable_form(item));
  }
  return made;
}

Any hsc_sub(HashSet_Generic self, I_Iterable_Generic other) {
  HashSet_Generic made = self.clone();
  for (Any const& item : other) {
    if (is_error_result(item)) return item;
    Any kept = immutable_form(item);
    if (kept.empty() || kept.is_kind(ObjectType::NONE)) continue;
    made.object()->remove(kept);
  }
  return made;
}

void hsc_init(Any source) {
  Any plain = unwrap(source);
  if (plain.empty() || plain.is_kind(ObjectType::NONE)) return;
  if (I_Iterable_Generic::cast(plain).empty()) {
    if (Error error = Error::cast(plain); error.hasError()) throw closure_stop{error};
    throw_bad_argument(I_Iterable_Generic::getType(), source);
  }
}

int hsc_length(HashSet_Generic self) {
  return static_cast<int>(self.length());
}
bool hsc_is_empty(HashSet_Generic self) {
  return self.isEmpty();
}

void bind_hash_set_members() {
  Class_Generic cls = builtin_class_handle(builtin::HASH_SET);
  // An extension takes no defaults of a generic's parameters: they are set
  // on the built-in class itself.
  cls.object()->set_parameter_defaults(small_vector<Type, 2>{I_Immutable::getType()});
  Class_Generic const& mutable_set = I_MutableSet_Generic::getClass();
  Class_Generic const& set = I_Set_Generic::getClass();
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  Class_Generic const& cloneable = I_Cloneable::getClass();
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::extends, {cloneable, mutable_set}),
      class_entry(DefClassEntries::instantiates, {mutable_set}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("HashSet validator", hsc_validator, "cls")}),
      class_entry(DefClassEntries::doc,
                  {Any("A collection that contains no duplicate elements and implemented via hash-table.")}),
      class_entry(DefClassEntries::example, {Any("C++"), Any("const HashSet<Integer> s = { 1, 2, 3 };")}),
      class_entry(DefClassEntries::example,
                  {Any("JavaScript"), Any("l = quon.HashSet( quon.Integer )()\nl.extend([ 1, 2, 3 ])\nl")}),
      class_entry(
          DefClassEntries::example,
          {Any("Python"), Any("l = quon.HashSet( quon.Integer )()\nl.extend({ 1, 2, 3 })\nreturn l")}),
      class_entry(DefClassEntries::methods_override,
                  {cloneable,
                   script_method("clone", &hsc_clone, nullptr, "Creates new hash-set, shares child objects."),
                   script_method("deepClone", &hsc_deep_clone, nullptr,
                                 "Creates new hash-set via deep copying of the source set.")}),
      class_entry(DefClassEntries::methods_override, {iterable, script_method("iter", &hsc_iter)}),
      class_entry(DefClassEntries::methods_override,
                  {mutable_set, script_method("clear", &hsc_clear, nullptr, "Clears the hash-set."),
                   script_method("extend", &hsc_extend, nullptr, "Inserts objects in the hash-set."),
                   script_method("insert", &hsc_insert, nullptr, "Inserts object in the hash-set."),
                   script_method("remove", &hsc_remove, nullptr, "Removes object from the hash-set.")}),
      class_entry(DefClassEntries::methods_override,
                  {set, script_method("contains", &hsc_contains, nullptr,
                                      "Returns TRUE if the hash-set contains an object.")}),
      class_entry(
          DefClassEntries::methods,
          {script_method("__add__", &hsc_add),
           script_method("__init__", &hsc_init, "source",
                         "Creates an empty hash-set or hash-set from a passed items.",
                         {"const HashSet<Integer> s = { 0, 1 };", "quon.HashSet( quon.Integer )( [ 0, 1 ] )",
                          "quon.HashSet( quon.Integer )( [ 0, 1 ] )"},
                         true, {None::value()}),
           script_method("__sub__", &hsc_sub),
           script_method("swap", &hsc_swap, "( self, other: HashSet<@T> )",
                         "Swaps elements of two hash-sets.")}),
      class_entry(
          DefClassEntries::properties_override,
          {set, script_property<Integer>("__len__", &hsc_length, "Count of elements in the hash-set."),
           script_property<Boolean>("__isEmpty__", &hsc_is_empty, "TRUE if the hash-set is empty.")}),
  });
}

member_binding g_hash_set_members{bind_hash_set_members};

[[maybe_unused]] bool const g_hash_set_registered = [] {
  add_init_handler(InitLevel::Classes, [] { static_cast<void>(HashSet_Generic::getClass()); });
  return true;
}();

}  // namespace

object_value_hash_set* HashSet_Generic::object() const noexcept {
  return static_cast<object_value_hash_set*>(Any::get());
}
unsigned HashSet_Generic::length() const {
  return object()->length();
}
bool HashSet_Generic::contains(Any const& item) const {
  return object()->contains(item);
}
HashSet_Generic HashSet_Generic::clone() const {
  return object()->copy();
}
Union<HashSet_Generic, Computed<HashSet_Generic>, Error> HashSet_Generic::deepClone() const {
  return object()->deepcopy();
}
Union<None, Computed<None>, Error> HashSet_Generic::clear() const {
  if (!object()->clear()) return Union<None, Computed<None>, Error>(Error::frozen());
  return Union<None, Computed<None>, Error>();
}
bool_result HashSet_Generic::remove(Any const& item) const {
  if (object()->is_frozen()) return bool_result(Error::frozen());
  return bool_result(Boolean(object()->remove(item)));
}
bool_result HashSet_Generic::insertChecked(Any const& item) const {
  if (object()->is_frozen()) return bool_result(Error::frozen());
  Any kept = immutable_form(item);
  if (kept.empty()) return bool_result(Boolean(false));
  return bool_result(Boolean(object()->insert(kept)));
}
std::vector<Any> HashSet_Generic::copyItems() const {
  std::vector<Any> items;
  for (set_entry const& e : object()->copy_items()) items.push_back(e.first);
  return items;
}
void HashSet_Generic::swapChecked(HashSet_Generic const& other) const {
  object()->swap(*other.object());
}
Type HashSet_Generic::getTypeInstance(Type const& element_type, Class_Generic const& cls) {
  predicate_data data;
  data.first = element_type;
  return interface_type(cls, hsc_test_of, std::move(data));
}
Union<HashSet_Generic, None> HashSet_Generic::cast(Any const& value) {
  return cast_along_prototypes<HashSet_Generic>(value, hsc_accepts);
}
Type const& HashSet_Generic::getType() {
  static Type const type = interface_type(builtin_class_handle(builtin::HASH_SET), hsc_test);
  return type;
}
Generic<HashSet_Generic> const& HashSet_Generic::getClass() {
  static Generic<HashSet_Generic> const cls(builtin_class_handle(builtin::HASH_SET));
  g_hash_set_members.ensure();
  return cls;
}

}  // namespace quon
