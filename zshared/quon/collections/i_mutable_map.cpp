#include "zshared/quon/collections/i_mutable_map.h"

#include <span>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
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

using none_result = I_MutableMap_Generic::none_result;
using any_result = I_MutableMap_Generic::any_result;

constexpr int k_mutable_map_secondary = 20;

object_value_hash_map* stored_map(Any const& v) {
  return v.is_kind(ObjectType::HASH_MAP) ? static_cast<object_value_hash_map*>(v.get()) : nullptr;
}

Error map_refusal(char const* pattern, Any const& map, Any const& what) {
  return Error(String(pattern).arg(class_of(map).name(), what));
}

none_result store(Any const& self, Any const& key, Any const& value, bool typed) {
  object_value_hash_map* map = stored_map(self);
  Any plain_key = unwrap(key);
  if (I_Immutable::cast(plain_key).empty())
    return none_result(map_refusal("[{}::set] Invalid key: {}.", self, plain_key));
  if (typed && !map->keys_type().matches(plain_key))
    return none_result(map_refusal("[{}::set] Invalid key: {}.", self, plain_key));
  if (typed && !map->values_type().matches(value))
    return none_result(map_refusal("[{}::set] Invalid value: {}.", self, value));
  if (!map->set(plain_key, value)) return none_result(Error::frozen());
  return none_result();
}

// A (key, value) pair of an iterated map.
std::pair<Any, Any> pair_of(Any const& item) {
  I_Sequence_Generic pair(unwrap(item));
  Any key = unwrap(pair.atOr(0, Any()));
  if (I_Immutable::cast(key).empty()) throw bad_option_access(I_Immutable::getType(), key);
  return {key, pair.atOr(1, Any())};
}

Any mutable_map_extend(I_MutableMap_Generic self, I_Map_Generic other) {
  for (Any const& item : I_Iterable_Generic(static_cast<Any const&>(other))) {
    if (is_error_result(item)) return item;
    auto [key, value] = pair_of(item);
    Any done = unwrap(self.set(key, value));
    if (is_error_result(done)) return done;
  }
  return None::value();
}

Any mutable_map_validator(std::span<Any const> args) {
  return mark_cast_bit(args, cast_bits::MUTABLE_MAP);
}

bool test_mutable_map(predicate_data const&, Any const& value) {
  return !I_MutableMap_Generic::cast(value).empty();
}

bool test_mutable_map_of(predicate_data const& data, Any const& value) {
  Union<I_MutableMap_Generic, None> cast = I_MutableMap_Generic::cast(value);
  if (cast.empty()) return false;
  I_MutableMap_Generic map(static_cast<Any const&>(cast));
  try {
    Type values = map.valuesType();
    return map.keysType().conformsTo(Type(data.first)) && (values.isUntyped() || values == Type(data.second));
  } catch (Error const&) {
    // A map whose types cannot be read is no map of these types.
    return false;
  }
}

Generic<I_MutableMap_Generic> build_mutable_map_interface() {
  Class_Generic const& map = I_Map_Generic::getClass();
  I_Callable_Generic extend = script_method("extend", &mutable_map_extend, "( self, other: I_Map<@K, @V> )",
                                            "Inserts/updates pairs from another map.");
  extend.object()->set_importance(k_mutable_map_secondary);
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_MutableMap<K, V>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {I_Immutable::getType(), Any::getType()}),
           class_entry(DefClassEntries::doc,
                       {Any("Base class for a mutable map. For example, 'HashMap' class.")}),
           class_entry(DefClassEntries::extends, {map}),
           class_entry(DefClassEntries::instantiates, {map}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_MutableMap validator", mutable_map_validator, "cls")}),
           class_entry(DefClassEntries::methods, {extend}),
           class_entry(
               DefClassEntries::methods_abstract,
               {abstract_interface_method("clear", "( self: @Self ) -> Error?",
                                          "Removes all pairs from the map."),
                abstract_interface_method("remove", "( self, key: @K ) -> @V?",
                                          "Removes pair from the map by a key. Returns value from the pair "
                                          "if any."),
                abstract_interface_method("set", "( self, key: @K, value: @V )",
                                          "Inserts/updates a pair in the map.")}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_MutableMap_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::MUTABLE_MAP | cast_bits::MAP);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_MutableMap_Generic> const& I_MutableMap_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_MutableMap");
  static Generic<I_MutableMap_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_mutable_map_interface();
  }();
  return cls;
}

Type const& I_MutableMap_Generic::getType() {
  static Type const type = interface_type(getClass(), test_mutable_map);
  return type;
}

Class_Generic I_MutableMap_Generic::genericInstance(Type const& keys_type, Type const& values_type) {
  return instantiate_interface(getClass(), {keys_type, values_type});
}

Type I_MutableMap_Generic::getTypeInstance(Type const& keys_type, Type const& values_type,
                                           Class_Generic const& cls) {
  predicate_data data;
  data.first = keys_type;
  data.second = values_type;
  return interface_type(cls, test_mutable_map_of, std::move(data));
}

Union<I_MutableMap_Generic, None> I_MutableMap_Generic::cast(Any const& value) {
  return cast_along_prototypes<I_MutableMap_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::HASH_MAP) || instance_has_cast_bit(v, cast_bits::MUTABLE_MAP);
  });
}

none_result I_MutableMap_Generic::set(Any const& key, Any const& value) const {
  if (stored_map(*this)) return store(*this, key, value, true);
  return none_result(call_interface_member(*this, raw_method::SET, "set", {key, value}));
}

none_result I_MutableMap_Generic::setChecked(Any const& key, Any const& value) const {
  if (stored_map(*this)) return store(*this, key, value, false);
  return none_result(call_interface_member(*this, raw_method::SET, "set", {key, value}));
}

none_result I_MutableMap_Generic::extend(I_Map_Generic const& other) const {
  object_value_hash_map* map = stored_map(*this);
  if (!map) return none_result(call_interface_member(*this, raw_method::EXTEND, "extend", {other}));
  Type keys = map->keys_type();
  Type values = map->values_type();
  immutable_map pending;
  for (Any const& item : I_Iterable_Generic(static_cast<Any const&>(other))) {
    if (is_error_result(item)) return none_result(item);
    auto [key, value] = pair_of(item);
    if (!keys.matches(key)) return none_result(map_refusal("[{}::extend] Invalid key: {}.", *this, key));
    if (!values.matches(value))
      return none_result(map_refusal("[{}::extend] Invalid value: {}.", *this, value));
    auto placed = pending.try_emplace(key, value);
    if (!placed.second) (*placed.first).second = value;
  }
  if (!map->extend(std::move(pending))) return none_result(Error::frozen());
  return none_result();
}

any_result I_MutableMap_Generic::remove(Any const& key) const {
  if (object_value_hash_map* map = stored_map(*this)) {
    Any plain = unwrap(key);
    if (I_Immutable::cast(plain).empty()) return any_result(None::value());
    Any removed = map->remove(plain);
    return any_result(removed.empty() ? Any(None::value()) : removed);
  }
  return any_result(call_interface_member(*this, raw_method::REMOVE, "remove", {key}));
}

none_result I_MutableMap_Generic::clear() const {
  if (object_value_hash_map* map = stored_map(*this)) {
    if (!map->clear()) return none_result(Error::frozen());
    return none_result();
  }
  return none_result(call_interface_member(*this, raw_method::CLEAR, "clear", {}));
}

}  // namespace quon
