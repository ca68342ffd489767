// The script class "HashMap<K, V>": the built-in generic takes its members
// on first use. An instantiation whose key type is immutable makes maps of
// its two types: empty, or from pairs of which the first of a key wins.
#include <span>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_mutable_map.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

HashMap_Generic hmc_new_map(Type const& keys, Type const& values, immutable_map&& pairs) {
  object_value_hash_map* made = object_value_hash_map::create(Any(keys), Any(values), std::move(pairs));
  if (!made) throw std::bad_alloc();
  return HashMap_Generic(Any(instance_ptr{made}));
}

// Each element of the source is a sequence whose items 0 and 1 are the key
// and the value; nothing is made unless every pair fits.
Any hmc_from_pairs(Type const& keys, Type const& values, I_Iterable_Generic const& source) {
  immutable_map pairs;
  Any walked = source;
  if (walked.is_kind(ObjectType::HASH_MAP)) {
    pairs = static_cast<object_value_hash_map*>(walked.get())->copy_pairs_unsafe();
    for (map_entry const& e : pairs) {
      if (!keys.matches(e.first))
        return Error(String("[HashMap<{}, {}>] The key type is incompatible: {}.")
                         .arg(keys.name(), values.name(), e.first));
      if (!values.matches(e.second))
        return Error(String("[HashMap<{}, {}>] The value type is incompatible: {}.")
                         .arg(keys.name(), values.name(), e.second));
    }
    return hmc_new_map(keys, values, std::move(pairs));
  }
  for (Any const& element : source) {
    if (is_error_result(element)) return element;
    Union<I_Sequence_Generic, None> pair = I_Sequence_Generic::cast(element);
    if (pair.empty()) throw bad_option_access(I_Sequence_Generic::getType(), element);
    I_Sequence_Generic items(static_cast<Any const&>(pair));
    Any key = items.atOr(0, Any());
    Any value = items.atOr(1, Any());
    if (!keys.matches(key) || immutable_form(key).empty())
      return Error(
          String("[HashMap<{}, {}>] The key type is incompatible: {}.").arg(keys.name(), values.name(), key));
    if (!values.matches(value))
      return Error(String("[HashMap<{}, {}>] The value type is incompatible: {}.")
                       .arg(keys.name(), values.name(), value));
    pairs.try_emplace(immutable_form(key), std::move(value));
  }
  return hmc_new_map(keys, values, std::move(pairs));
}

Any hmc_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (cast.empty()) return None::value();
  Class_Generic cls(cast);
  object_value_class* c = cls.object();
  if (c->parameter_values().empty()) return None::value();
  ensure_value_classes();
  Type keys = c->parameter_values()[0];
  Type values = c->parameter_values().size() > 1 ? c->parameter_values()[1] : Any::getType();
  if (!keys.isTypeVariable() && !keys.conformsTo(I_Immutable::getClass()))
    return Error(String("[{}] Only immutable objects must be used as keys.").arg(cls.name()));
  if (keys.conformsTo(I_RuntimeOnly::getClass()) || values.conformsTo(I_RuntimeOnly::getClass()))
    attach_interface(c, I_RuntimeOnly::getClass());
  auto empty_maker = [keys, values]() -> Any { return hmc_new_map(keys, values, immutable_map()); };
  auto filled_maker = [keys, values](I_Iterable_Generic source) -> Any {
    return hmc_from_pairs(keys, values, source);
  };
  Multimethod_Generic factory = Multimethod_Generic::make(
      {make_closure_of<Any>(std::move(empty_maker), String()),
       make_closure_of<Any, I_Iterable_Generic>(std::move(filled_maker), String())});
  factory.setIndependent(true);
  c->set_factory_unsafe(I_Callable<Any>(factory));
  return None::value();
}

// ---- the members

HashMap_Generic hmc_clone(HashMap_Generic self) {
  return self.clone();
}
Any hmc_deep_clone(HashMap_Generic self) {
  return self.deepClone();
}
Any hmc_get(HashMap_Generic self, I_Immutable key, Any def) {
  return self.object()->get(key, std::move(def));
}
bool hmc_contains(HashMap_Generic self, I_Immutable key) {
  return self.contains(key);
}
Any hmc_clear(HashMap_Generic self) {
  return self.clear();
}
Any hmc_extend(I_MutableMap_Generic self, I_Map_Generic other) {
  return self.extend(other);
}
Any hmc_remove(HashMap_Generic self, I_Immutable key) {
  return self.remove(key);
}
Any hmc_set(HashMap_Generic self, I_Immutable key, Any value) {
  return self.set(key, std::move(value));
}

// self + other: a new map of self's types, other's pairs over self's.
Any hmc_add(HashMap_Generic self, I_Map_Generic other) {
  HashMap_Generic made = self.clone();
  Type keys = self.object()->keys_type(), values = self.object()->values_type();
  Any listed = unwrap(other.keys());
  if (is_error_result(listed)) return listed;
  Union<I_Sequence_Generic, None> sequence = I_Sequence_Generic::cast(listed);
  if (sequence.empty()) return bad_argument_error(I_Sequence_Generic::getType(), listed);
  I_Sequence_Generic all(static_cast<Any const&>(sequence));
  for (unsigned i = 0, n = all.length(); i < n; ++i) {
    Any key = unwrap(all.at(static_cast<int>(i)));
    if (is_error_result(key)) return key;
    if (!keys.matches(key) || immutable_form(key).empty())
      return Error(String("An invalid key: {}.").arg(key));
    Any value = unwrap(other.get(key));
    if (is_error_result(value)) return value;
    if (!values.matches(value)) return Error(String("An invalid value: {}.").arg(value));
    Any done = made.setChecked(key, std::move(value));
    if (is_error_result(done)) return done;
  }
  return made;
}

// The content of a map comes from its class's factory; this documents the
// constructor.
void hmc_init(Any source) {
  Any plain = unwrap(source);
  if (plain.empty() || plain.is_kind(ObjectType::NONE)) return;
  if (I_Iterable_Generic::cast(plain).empty()) {
    if (Error error = Error::cast(plain); error.hasError()) throw closure_stop{error};
    throw_bad_argument(I_Iterable_Generic::getType(), source);
  }
}

Any hmc_swap(HashMap_Generic self, HashMap_Generic other) {
  if (self.object()->keys_type() != other.object()->keys_type() ||
      self.object()->values_type() != other.object()->values_type())
    return Error(String("Types mismatch."));
  return other.same_object(self) ? Any() : Any(self.swapChecked(other));
}

bool hmc_is_empty(HashMap_Generic self) {
  return self.isEmpty();
}
List_Generic hmc_keys(HashMap_Generic self) {
  return self.keys();
}
List_Generic hmc_values(HashMap_Generic self) {
  return self.values();
}
Type hmc_keys_type(HashMap_Generic self) {
  return self.object()->keys_type();
}
Type hmc_values_type(HashMap_Generic self) {
  return self.object()->values_type();
}
int hmc_length(HashMap_Generic self) {
  return static_cast<int>(self.length());
}

void bind_hash_map_members() {
  Class_Generic cls = builtin_class_handle(builtin::HASH_MAP);
  // An extension takes no defaults of a generic's parameters: they are set
  // on the built-in class itself.
  cls.object()->set_parameter_defaults(small_vector<Type, 2>{I_Immutable::getType(), Any::getType()});
  Class_Generic const& mutable_map = I_MutableMap_Generic::getClass();
  Class_Generic const& map = I_Map_Generic::getClass();
  Class_Generic const& cloneable = I_Cloneable::getClass();
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::final),
      class_entry(DefClassEntries::extends, {cloneable, mutable_map}),
      class_entry(DefClassEntries::instantiates, {mutable_map}),
      class_entry(DefClassEntries::validator,
                  {make_native_function("HashMap validator", hmc_validator, "cls")}),
      class_entry(DefClassEntries::doc, {Any("Hash table which maps keys to values.")}),
      class_entry(DefClassEntries::example,
                  {Any("C++"), Any("const HashMap<Integer, Integer> m = { { 1, 2 }, { 2, 0 } };")}),
      class_entry(
          DefClassEntries::example,
          {Any("JavaScript"), Any("m = quon.HashMap( quon.Integer, quon.Integer )()\nm.set( 1, 2 )")}),
      class_entry(
          DefClassEntries::example,
          {Any("Python"), Any("m = quon.HashMap( quon.Integer, quon.Integer )()\nm.set( 1, 2 )\nreturn m")}),
      class_entry(DefClassEntries::methods_override,
                  {cloneable,
                   script_method("clone", &hmc_clone, nullptr, "Creates new hash-map, share child objects."),
                   script_method("deepClone", &hmc_deep_clone, nullptr,
                                 "Creates new hash-map via deep copying of a source object.")}),
      class_entry(DefClassEntries::methods_override,
                  {map,
                   script_method("get", &hmc_get, nullptr,
                                 "Returns value from the hash-map or default value if not found.", {}, false,
                                 {None::value()}),
                   script_method("contains", &hmc_contains, nullptr,
                                 "Returns TRUE if the hash-map contains a pair with such key.")}),
      class_entry(
          DefClassEntries::methods_override,
          {mutable_map, script_method("clear", &hmc_clear, nullptr, "Removes all pairs from the hash-map."),
           script_method("extend", &hmc_extend, nullptr, "Adds pairs from another map to the hash-map."),
           script_method("remove", &hmc_remove, nullptr,
                         "Removes pair from the map by a key. Returns value from the pair if any"),
           script_method("set", &hmc_set, nullptr, "Inserts/updates pair in a hash-map.")}),
      class_entry(DefClassEntries::methods,
                  {script_method("__add__", &hmc_add),
                   script_method("__init__", &hmc_init, "source",
                                 "Creates an empty hash-map or hash-map from a passed pairs.",
                                 {"const HashMap<Integer, String> m = { { 0, \"ABC\" } };",
                                  "quon.HashMap( quon.Integer, quon.String )( [[ 0, 'ABC' ]] )",
                                  "quon.HashMap( quon.Integer, quon.String )( { 0: 'ABC' } )"},
                                 true, {None::value()}),
                   script_method("swap", &hmc_swap, "( self, other: HashMap<@K, @V> )",
                                 "Swaps elements of two hash-maps.")}),
      class_entry(
          DefClassEntries::properties_override,
          {map, script_property<Boolean>("__isEmpty__", &hmc_is_empty, "TRUE if the hash-map is empty."),
           script_property<Any>("keys", &hmc_keys, "All keys in the hash-map."),
           script_property<Type>("keysType", &hmc_keys_type, "Type-mask for keys."),
           script_property<Integer>("__len__", &hmc_length, "Count of pairs in the hash-map."),
           script_property<Any>("values", &hmc_values, "All values in the hash-map."),
           script_property<Type>("valuesType", &hmc_values_type, "Type-mask for values.")}),
  });
}

member_binding g_hash_map_members{bind_hash_map_members};

[[maybe_unused]] bool const g_hash_map_registered = [] {
  add_init_handler(InitLevel::Classes, [] { static_cast<void>(HashMap_Generic::getClass()); });
  return true;
}();

}  // namespace

Generic<HashMap_Generic> const& HashMap_Generic::getClass() {
  static Generic<HashMap_Generic> const cls(builtin_class_handle(builtin::HASH_MAP));
  g_hash_map_members.ensure();
  return cls;
}

}  // namespace quon
