// The native face of hash maps: the typed changes test the key and the value
// against the map's types before the storage runs; the checked ones trust
// their callers.
#include "zshared/quon/collections/i_iterable.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using none_result = HashMap_Generic::none_result;

bool hm_accepts(Any const& v) {
  return v.is_kind(ObjectType::HASH_MAP);
}

bool hm_test(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::HASH_MAP);
}

// Type equality, not conformance: a map of String keys is no map of
// I_Immutable keys.
bool hm_test_of(predicate_data const& data, Any const& value) {
  Any plain = unwrap(value);
  if (!plain.is_kind(ObjectType::HASH_MAP)) return false;
  auto* map = static_cast<object_value_hash_map*>(plain.get());
  return map->keys_type() == Type(data.first) && map->values_type() == Type(data.second);
}

}  // namespace

object_value_hash_map* HashMap_Generic::object() const noexcept {
  return static_cast<object_value_hash_map*>(Any::get());
}

unsigned HashMap_Generic::length() const {
  return object()->length();
}

bool HashMap_Generic::contains(Any const& key) const {
  return object()->contains(key);
}

Any HashMap_Generic::get(Any const& key) const {
  return object()->get(key);
}

none_result HashMap_Generic::set(Any const& key, Any value) const {
  object_value_hash_map* map = object();
  if (immutable_form(key).empty() || !map->keys_type().matches(key))
    return none_result(Error(String("An invalid key: {}.").arg(key)));
  if (!map->values_type().matches(value))
    return none_result(Error(String("An invalid value: {}.").arg(value)));
  return setChecked(key, std::move(value));
}

none_result HashMap_Generic::setChecked(Any const& key, Any value) const {
  if (!object()->set(key, std::move(value))) return none_result(Error::frozen());
  return none_result();
}

none_result HashMap_Generic::extendChecked(Any const& other) const {
  Any source = unwrap(other);
  immutable_map pairs;
  if (source.is_kind(ObjectType::HASH_MAP)) {
    pairs = static_cast<object_value_hash_map*>(source.get())->copy_pairs_unsafe();
  } else {
    Union<I_Iterable_Generic, None> walked = I_Iterable_Generic::cast(source);
    if (walked.empty()) throw bad_option_access(I_Iterable_Generic::getType(), other);
    for (Any const& entry : I_Iterable_Generic(static_cast<Any const&>(walked))) {
      if (is_error_result(entry)) return none_result(entry);
      Union<I_Sequence_Generic, None> pair = I_Sequence_Generic::cast(entry);
      if (pair.empty()) throw bad_option_access(I_Sequence_Generic::getType(), entry);
      I_Sequence_Generic items(static_cast<Any const&>(pair));
      Any key = immutable_form(items.atOr(0, Any()));
      if (key.empty()) throw bad_option_access(I_Immutable::getClass().name().u8().data());
      pairs.try_emplace(key, items.atOr(1, Any()));
    }
  }
  if (!object()->extend(std::move(pairs))) return none_result(Error::frozen());
  return none_result();
}

none_result HashMap_Generic::swapChecked(HashMap_Generic const& other) const {
  if (!object()->swap(*other.object())) return none_result(Error::frozen());
  return none_result();
}

Any HashMap_Generic::remove(Any const& key) const {
  if (object()->is_frozen()) return Error::frozen();
  Any removed = object()->remove(key);
  return removed.empty() ? None::value() : removed;
}

none_result HashMap_Generic::clear() const {
  if (!object()->clear()) return none_result(Error::frozen());
  return none_result();
}

List_Generic HashMap_Generic::keys() const {
  return List_Generic::create(object()->keys(), object()->keys_type_unsafe());
}

List_Generic HashMap_Generic::values() const {
  return List_Generic::create(object()->values(), object()->values_type_unsafe());
}

HashMap_Generic HashMap_Generic::clone() const {
  return object()->copy();
}

Union<HashMap_Generic, Computed<HashMap_Generic>, Error> HashMap_Generic::deepClone() const {
  return object()->deepcopy();
}

std::vector<std::pair<Any, Any>> HashMap_Generic::copyPairs() const {
  std::vector<std::pair<Any, Any>> pairs;
  for (map_entry const& e : object()->copy_and_load_pairs())
    if (!is_error_result(e.second)) pairs.emplace_back(e.first, e.second);
  return pairs;
}

HashMap_Generic HashMap_Generic::toHashMapChecked(Type const& keys_type, Type const& values_type) const {
  object_value_hash_map* made =
      object_value_hash_map::create(Any(keys_type), Any(values_type), object()->copy_pairs_unsafe());
  if (!made) throw std::bad_alloc();
  return HashMap_Generic(Any(instance_ptr{made}));
}

void HashMap_Generic::replaceUnsafe(std::vector<std::pair<Any, Any>> const& pairs) const {
  immutable_map table;
  for (auto const& [key, value] : pairs) table.try_emplace(key, value);
  object()->replace_unsafe(table);
}

Type HashMap_Generic::getTypeInstance(Type const& keys_type, Type const& values_type,
                                      Class_Generic const& cls) {
  predicate_data data;
  data.first = keys_type;
  data.second = values_type;
  return interface_type(cls, hm_test_of, std::move(data));
}

namespace internal {
Class_Generic instantiate_hash_map(Type const& keys_type, Type const& values_type) {
  object_value_class::type_arguments arguments;
  arguments.push_back(keys_type);
  arguments.push_back(values_type);
  Any made = unwrap(HashMap_Generic::getClass().object()->instantiate(std::move(arguments)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}
}  // namespace internal

Union<HashMap_Generic, None> HashMap_Generic::cast(Any const& value) {
  return cast_along_prototypes<HashMap_Generic>(value, hm_accepts);
}

Type const& HashMap_Generic::getType() {
  static Type const type = interface_type(builtin_class_handle(builtin::HASH_MAP), hm_test);
  return type;
}

}  // namespace quon
