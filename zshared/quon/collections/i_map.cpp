#include "zshared/quon/collections/i_map.h"

#include <span>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/definitions/method_builder.h"
#include "zshared/quon/definitions/property_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

using any_result = I_Map_Generic::any_result;
using sequence_result = I_Map_Generic::sequence_result;

constexpr int k_map_cast_steps = 256;
constexpr int k_map_primary = 40;

object_value_hash_map* hash_map_of(Any const& v) {
  return v.is_kind(ObjectType::HASH_MAP) ? static_cast<object_value_hash_map*>(v.get()) : nullptr;
}

object_value_instance* map_instance(Any const& v) {
  return v.is_kind(ObjectType::INSTANCE) ? static_cast<object_value_instance*>(v.get()) : nullptr;
}

bool is_map_instance(Any const& v) {
  object_value_instance* inst = map_instance(v);
  return inst && (inst->effective_class_value().object()->cast_mask() & cast_bits::MAP) != 0;
}

bool immutable_key(Any const& key) {
  return !I_Immutable::cast(unwrap(key)).empty();
}

// The member of the instance's class, else the member found by name.
Any call_member(Any const& self, raw_method which, char const* name, std::initializer_list<Any> args) {
  small_vector<Any, 6> items;
  items.push_back(self);
  for (Any const& a : args) items.push_back(a);
  if (object_value_instance* inst = map_instance(self); inst && !inst->has_dynamic_methods()) {
    I_Callable_Generic const* fn = inst->class_value()->methods_raw()[which];
    if (fn && !fn->empty()) return fn->callWithSpan(items);
  }
  Union<I_Callable_Generic, None> found = method_of(self, meta_method_untyped(name));
  if (found.empty()) return helpers::error_method_not_found(String(name), self);
  I_Callable_Generic fn(static_cast<Any const&>(found));
  if (fn.isIndependent()) items.erase(items.begin());
  return fn.callWithSpan(items);
}

// The getter the instance's class holds, else the property read by name.
Any read_property(Any const& self, raw_property which, char const* name) {
  if (object_value_instance* inst = map_instance(self); inst && !inst->has_dynamic_properties()) {
    I_Callable_Generic const& getter = inst->class_value()->properties_raw()[which];
    if (!getter.empty()) return getter.isIndependent() ? getter() : getter(self);
  }
  return property_value_impl(self, meta_property_untyped(name));
}

Any read_named(Any const& self, char const* name) {
  return property_value_impl(self, meta_property_untyped(name));
}

// An answer of the kind, an Error or a pending value; anything else is the
// conversion's refusal.
Any answer_as(Any const& got, ObjectType kind, Type const& type) {
  if (got.is_kind(kind) || got.is_kind(ObjectType::COMPUTED) || is_error_result(got)) return got;
  return bad_argument_error(type, got);
}

sequence_result sequence_answer(Any const& got) {
  Any v = got;
  if (v.is_kind(ObjectType::COMPUTED) || is_error_result(v)) return sequence_result(v);
  Union<I_Sequence_Generic, None> seq = I_Sequence_Generic::cast(v);
  if (seq.empty()) return sequence_result(bad_argument_error(I_Sequence_Generic::getType(), v));
  return sequence_result(Any(static_cast<Any const&>(seq)));
}

Type type_answer(Any const& got) {
  Any v = unwrap(got);
  if (Error error = Error::cast(v); error.hasError()) throw error;
  Union<Type, None> type = Type::cast(v);
  if (type.empty()) throw bad_argument_error(Type::getType(), v);
  return Type(static_cast<Any const&>(type));
}

Any new_typed_list(Type const& type, small_vector<Any, 6>&& items) {
  object_value_list* list = object_value_list::create(Any(type), std::move(items));
  if (!list) throw std::bad_alloc();
  return Any(instance_ptr{list});
}

// ---- the script class's defaults

Any map_iter(I_Map_Generic self) {
  Any keys = self.keys().unwrap();
  small_vector<Any, 6> pairs;
  for (Any const& key : List_Generic(Any(I_Iterable_Generic(keys).collect().unwrap())).copyAndLoadItems()) {
    Any value = unwrap(self.get(key));
    if (Error error = Error::cast(value); error.hasError()) throw error;
    small_vector<Any, 6> pair;
    pair.push_back(key);
    pair.push_back(value);
    object_value_tuple* tuple = object_value_tuple::create(std::move(pair));
    if (!tuple) throw std::bad_alloc();
    pairs.push_back(Any(instance_ptr{tuple}));
  }
  return I_Iterable_Generic(new_typed_list(self.elementsType(), std::move(pairs))).iter();
}

Any map_len(I_Map_Generic self) {
  Any keys = unwrap(self.keys());
  if (is_error_result(keys)) return keys;
  return Any(static_cast<int64_t>(I_Sequence_Generic(keys).length()));
}

Any map_is_empty(I_Map_Generic self) {
  Any n = unwrap(self.length());
  if (is_error_result(n)) return n;
  return Any(!n.is_kind(ObjectType::INTEGER) || Integer(n).value() <= 0);
}

Any map_values(I_Map_Generic self) {
  Any keys = unwrap(self.keys());
  if (is_error_result(keys)) return keys;
  Type type = self.valuesType();
  I_Sequence_Generic seq(keys);
  small_vector<Any, 6> values;
  for (unsigned i = 0; i < seq.length(); ++i) {
    Any value = unwrap(self.get(seq.atOr(static_cast<int>(i), Any())));
    if (!type.matches(value))
      return Error(String("[{}::values] Unable to cast value: {}.").arg(class_of(self).name(), value));
    values.push_back(value);
  }
  return new_typed_list(type, std::move(values));
}

// A map iterates as an iterable of its (key, value) tuples.
Any map_entry_types(std::span<Any const> args) {
  Any given = args.empty() ? Any() : unwrap(args[0]);
  object_value_class::type_arguments pair;
  if (given.is_kind(ObjectType::LIST))
    for (Any const& t : static_cast<object_value_list*>(given.get())->copy_items_unsafe())
      pair.push_back(Type(t));
  Any entry = unwrap(I_Tuple_Generic::getClass().object()->instantiate(std::move(pair)));
  if (is_error_result(entry)) return entry;
  small_vector<Any, 6> types;
  types.push_back(Type(Class_Generic(entry)));
  return new_typed_list(Type::getType(), std::move(types));
}

Any map_validator(std::span<Any const> args) {
  Union<Class_Generic, None> cast = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cast.empty())
    Class_Generic(static_cast<Any const&>(cast)).object()->set_cast_mask_flag(cast_bits::MAP);
  return None::value();
}

bool test_map(predicate_data const&, Any const& value) {
  return !I_Map_Generic::cast(value).empty();
}

bool test_map_of(predicate_data const& data, Any const& value) {
  Union<I_Map_Generic, None> cast = I_Map_Generic::cast(value);
  if (cast.empty()) return false;
  I_Map_Generic map(static_cast<Any const&>(cast));
  try {
    return map.keysType().conformsTo(Type(data.first)) && map.valuesType().conformsTo(Type(data.second));
  } catch (Error const&) {
    // A map whose types cannot be read is no map of these types.
    return false;
  }
}

Any map_type_factory(std::span<Any const> args) {
  Class_Generic cls(unwrap(args[0]));
  auto const& arguments = cls.object()->parameter_values();
  if (arguments.size() < 2) return I_Map_Generic::getType();
  return I_Map_Generic::getTypeInstance(Type(arguments[0]), Type(arguments[1]), cls);
}

I_Callable_Generic abstract_map_method(char const* name, char const* signature, char const* doc,
                                       std::vector<Any> defaults = {}) {
  I_Callable_Generic made = method_builder_base::create_abstract_function(nullptr);
  made.object()->rename(String(name));
  describe_method(made, signature, doc, {}, false, std::move(defaults));
  return made;
}

template <class T>
Any abstract_map_property(char const* name, char const* doc) {
  property_builder<T> builder{String(name)};
  builder.doc(String(doc));
  return class_builder_base::property_entry(builder);
}

Generic<I_Map_Generic> build_map_interface() {
  Class_Generic const& iterable = I_Iterable_Generic::getClass();
  I_Callable_Generic entry_types = bind_result_type(
      make_native_function("I_Map entry types", map_entry_types, "types"), Type(List_Generic::getClass()));
  property_builder<Integer> length{String("__len__")};
  length.getter(make_closure(&map_len, String("__len__")))
      .doc(String("Count of pairs in the map."))
      .importance(k_map_primary);
  small_vector<Any, 6> description;
  for (Any entry : {
           Any("I_Map<K, V>"),
           class_entry(DefClassEntries::abstract),
           class_entry(DefClassEntries::default_parameters, {I_Immutable::getType(), Any::getType()}),
           class_entry(DefClassEntries::extends, {iterable}),
           class_entry(DefClassEntries::instantiates, {iterable, entry_types}),
           class_entry(DefClassEntries::validator,
                       {make_native_function("I_Map validator", map_validator, "cls")}),
           class_entry(DefClassEntries::type_factory,
                       {make_native_function("I_Map type factory", map_type_factory, "cls")}),
           class_entry(DefClassEntries::doc, {Any("Container which maps keys to values.")}),
           class_entry(
               DefClassEntries::methods_override,
               {iterable, script_method("iter", &map_iter, "( self: @Self ) -> I_Iterator<I_Tuple<@K, @V>>",
                                        "Returns an iterator over a map.")}),
           class_entry(DefClassEntries::methods_abstract,
                       {abstract_map_method("contains", "( self, key: @K ) -> Boolean",
                                            "Returns TRUE if a map contains pair with such key."),
                        abstract_map_method("get", "( self, key: @K, def: @V? = none ) -> Any",
                                            "Returns value from the map or default value if not found.",
                                            {None::value()})}),
           class_entry(DefClassEntries::properties,
                       {script_property<Boolean>("__isEmpty__", &map_is_empty,
                                                 "TRUE if the map doesn't contain any elements."),
                        script_property<Any>("values", &map_values, "All values in the map."),
                        class_builder_base::property_entry(length)}),
           class_entry(DefClassEntries::properties_abstract,
                       {abstract_map_property<Any>("keys", "All keys in the map."),
                        abstract_map_property<Type>("keysType", "Type-mask for keys."),
                        abstract_map_property<Type>("valuesType", "Type-mask for values.")}),
       })
    description.push_back(std::move(entry));
  Union<Class_Generic, Error> defined = defgeneric(List_Generic::create(std::move(description)));
  if (defined.isError()) throw Error::cast(defined);
  Generic<I_Map_Generic> made(defined);
  made.object()->set_cast_mask_flag(cast_bits::MAP);
  register_class(made);
  return made;
}

}  // namespace

Generic<I_Map_Generic> const& I_Map_Generic::getClass() {
  ensure_builtin_interfaces();
  thread_local bool building = false;
  refuse_recursive_class_build(building, "I_Map");
  static Generic<I_Map_Generic> const cls = [] {
    class_init_guard guard(building);
    return build_map_interface();
  }();
  return cls;
}

Type const& I_Map_Generic::getType() {
  static Type const type = [] {
    small_vector<Any, 6> parts;
    parts.push_back(getClass());
    return make_type(make_predicate(test_map, predicate_data{}), std::move(parts), 0);
  }();
  return type;
}

Class_Generic I_Map_Generic::genericInstance(Type const& keys_type, Type const& values_type) {
  object_value_class::type_arguments arguments;
  arguments.push_back(keys_type);
  arguments.push_back(values_type);
  Any made = unwrap(getClass().object()->instantiate(std::move(arguments)));
  if (Error error = Error::cast(made); error.hasError()) throw error;
  return Class_Generic(made);
}

Type I_Map_Generic::getTypeInstance(Type const& keys_type, Type const& values_type,
                                    Class_Generic const& cls) {
  predicate_data data;
  data.first = keys_type;
  data.second = values_type;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  return make_type(make_predicate(test_map_of, std::move(data)), std::move(parts), 0);
}

I_Map_Generic I_Map_Generic::createInstance(Type const& keys_type, Type const& values_type) {
  object_value_hash_map* map =
      object_value_hash_map::create(Any(keys_type), Any(values_type), immutable_map());
  if (!map) throw std::bad_alloc();
  return I_Map_Generic(Any(instance_ptr{map}));
}

void I_Map_Generic::setUnsafe(I_Immutable const& key, Any const& value) const {
  // The storage's own insertion keeps an equal key's first value.
  auto* map = static_cast<object_value_hash_map*>(Any::get());
  immutable_map entries = map->take_items_unsafe();
  auto placed = entries.try_emplace(key, value);
  if (!placed.second) (*placed.first).second = value;
  map->replace_unsafe(entries);
}

Error I_Map_Generic::errorInvalidValue(I_Map_Generic const& map, Any const& value) {
  return Error(String("[{}::get] Returned invalid value: {}.").arg(class_of(map).name(), value));
}

Union<I_Map_Generic, None> I_Map_Generic::cast(Any const& value) {
  Any current = value;
  for (int step = 0; step < k_map_cast_steps; ++step) {
    current = unwrap(current);
    if (current.empty() || current.is_kind(ObjectType::NONE)) break;
    if (current.is_kind(ObjectType::HASH_MAP) || is_map_instance(current))
      return Union<I_Map_Generic, None>(current);
    if (!current.get()->has_prototype()) break;
    current = current.get()->prototype();
  }
  return Union<I_Map_Generic, None>();
}

Union<Boolean, Computed<Boolean>, Error> I_Map_Generic::contains(Any const& key) const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this))
    return result(Boolean(immutable_key(key) && map->contains(unwrap(key))));
  return result(answer_as(call_member(*this, raw_method::CONTAINS, "contains", {key}), ObjectType::BOOLEAN,
                          Boolean::getType()));
}

any_result I_Map_Generic::get(Any const& key) const {
  return get(key, None::value());
}

any_result I_Map_Generic::get(Any const& key, Any const& def) const {
  if (object_value_hash_map* map = hash_map_of(*this)) {
    if (!immutable_key(key)) return any_result(def);
    return any_result(map->get(unwrap(key), def));
  }
  return any_result(call_member(*this, raw_method::GET, "get", {key, def}));
}

Union<Boolean, Computed<Boolean>, Error> I_Map_Generic::isEmpty() const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this)) return result(Boolean(map->is_empty()));
  return result(answer_as(read_property(*this, raw_property::IS_EMPTY, "__isEmpty__"), ObjectType::BOOLEAN,
                          Boolean::getType()));
}

Union<Integer, Computed<Integer>, Error> I_Map_Generic::length() const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this))
    return result(Integer(static_cast<long long>(map->length())));
  return result(
      answer_as(read_property(*this, raw_property::LEN, "__len__"), ObjectType::INTEGER, Integer::getType()));
}

sequence_result I_Map_Generic::keys() const {
  if (object_value_hash_map* map = hash_map_of(*this))
    return sequence_result(new_typed_list(map->keys_type(), map->keys()));
  return sequence_answer(read_named(*this, "keys"));
}

sequence_result I_Map_Generic::values() const {
  if (object_value_hash_map* map = hash_map_of(*this))
    return sequence_result(new_typed_list(map->values_type(), map->values()));
  return sequence_answer(read_named(*this, "values"));
}

Type I_Map_Generic::keysType() const {
  if (object_value_hash_map* map = hash_map_of(*this)) return map->keys_type();
  return type_answer(read_named(*this, "keysType"));
}

Type I_Map_Generic::valuesType() const {
  if (object_value_hash_map* map = hash_map_of(*this)) return map->values_type();
  return type_answer(read_named(*this, "valuesType"));
}

}  // namespace quon
