#include "zshared/quon/collections/i_map.h"

#include <span>

#include "zshared/quon/callables/object_value_bound_arguments.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/i_iterator.h"
#include "zshared/quon/collections/i_tuple.h"
#include "zshared/quon/collections/interface_support.h"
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

constexpr int k_map_primary = 40;

object_value_hash_map* hash_map_of(Any const& v) {
  return v.is_kind(ObjectType::HASH_MAP) ? static_cast<object_value_hash_map*>(v.get()) : nullptr;
}

bool immutable_key(Any const& key) {
  return !I_Immutable::cast(unwrap(key)).empty();
}

Any read_named(Any const& self, char const* name) {
  return property_value_impl(self, meta_property_untyped(name));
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
  return mark_cast_bit(args, cast_bits::MAP);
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
  static Type const type = interface_type(getClass(), test_map);
  return type;
}

Class_Generic I_Map_Generic::genericInstance(Type const& keys_type, Type const& values_type) {
  return instantiate_interface(getClass(), {keys_type, values_type});
}

Type I_Map_Generic::getTypeInstance(Type const& keys_type, Type const& values_type,
                                    Class_Generic const& cls) {
  predicate_data data;
  data.first = keys_type;
  data.second = values_type;
  return interface_type(cls, test_map_of, std::move(data));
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
  return cast_along_prototypes<I_Map_Generic>(value, [](Any const& v) {
    return v.is_kind(ObjectType::HASH_MAP) || instance_has_cast_bit(v, cast_bits::MAP);
  });
}

Union<Boolean, Computed<Boolean>, Error> I_Map_Generic::contains(Any const& key) const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this))
    return result(Boolean(immutable_key(key) && map->contains(unwrap(key))));
  return result(checked_answer(
      call_interface_member(*this, raw_method::CONTAINS, "contains", {key}, &Boolean::getType()),
      ObjectType::BOOLEAN, Boolean::getType()));
}

any_result I_Map_Generic::get(Any const& key) const {
  return get(key, None::value());
}

any_result I_Map_Generic::get(Any const& key, Any const& def) const {
  if (object_value_hash_map* map = hash_map_of(*this)) {
    if (!immutable_key(key)) return any_result(def);
    return any_result(map->get(unwrap(key), def));
  }
  return any_result(call_interface_member(*this, raw_method::GET, "get", {key, def}));
}

Union<Boolean, Computed<Boolean>, Error> I_Map_Generic::isEmpty() const {
  using result = Union<Boolean, Computed<Boolean>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this)) return result(Boolean(map->is_empty()));
  return result(checked_answer(read_interface_property(*this, raw_property::IS_EMPTY, "__isEmpty__"),
                               ObjectType::BOOLEAN, Boolean::getType()));
}

Union<Integer, Computed<Integer>, Error> I_Map_Generic::length() const {
  using result = Union<Integer, Computed<Integer>, Error>;
  if (object_value_hash_map* map = hash_map_of(*this))
    return result(Integer(static_cast<long long>(map->length())));
  return result(checked_answer(read_interface_property(*this, raw_property::LEN, "__len__"),
                               ObjectType::INTEGER, Integer::getType()));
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
