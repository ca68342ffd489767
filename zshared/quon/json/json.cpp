#include "zshared/quon/json/json.h"

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/field_builder.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon {

using namespace internal;

namespace {

constexpr unsigned k_pairs_slot = 0;
constexpr unsigned k_watcher_slot = 1;

// The JSON containers as parts of the JsonValue type: tested by their cast
// bits, so that the type exists before the array class that holds it.
Type json_mark_type(uint64_t bit, char const* name) {
  predicate_data data;
  data.mark = bit;
  Type made(make_predicate(test_instance_mark, std::move(data)));
  made.rename(String(name));
  return made;
}

Any json_mark_validator(std::span<Any const> args, uint64_t bit) {
  Union<Class_Generic, None> cls = Class_Generic::cast(args.empty() ? Any() : args[0]);
  if (!cls.empty()) Class_Generic(cls).object()->set_cast_mask_flag(bit);
  return None::value();
}
Any json_array_validator(std::span<Any const> args) {
  return json_mark_validator(args, cast_bits::JSON_ARRAY);
}
Any json_object_validator(std::span<Any const> args) {
  return json_mark_validator(args, cast_bits::JSON_OBJECT);
}

// The member map of a new object: String keys, values of any kind.
class json_pairs_field : public field_builder_base {
 public:
  json_pairs_field() : field_builder_base(String("_pairs"), k_pairs_slot) {
    assign_type(HashMap_Generic::getType());
    assign_initializer(I_Callable<Any>(make_closure(&new_pairs, String("_pairs"))));
  }

 private:
  static Any new_pairs() {
    auto* made = object_value_hash_map::create(Any(String::getType()), Any(), immutable_map());
    if (!made) throw std::bad_alloc();
    return Any(instance_ptr{made});
  }
};

// Exchanges the items of two arrays, each keeping its identity.
Union<None, Computed<None>, Error> json_array_swap(JsonArray self, JsonArray other) {
  object_value_list* mine = raw_list_value(self);
  object_value_list* theirs = raw_list_value(other);
  if (!mine || !theirs) return Error(String("An invalid object."));
  mine->add_strong();
  theirs->add_strong();
  return List_Generic(Any(instance_ptr{mine})).swapChecked(Any(instance_ptr{theirs}));
}

Class_Generic build_json_array_class() {
  Class_Generic items = instantiate_list(json_value_type());
  return define_builtin_class(
      {Any("JsonArray"), class_entry(DefClassEntries::extends, {items}),
       class_entry(DefClassEntries::methods_override,
                   {items, script_method("swap", &json_array_swap, "self, other",
                                         "Exchanges the items of the two arrays.")}),
       class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("List of JSON values.")}),
       class_entry(DefClassEntries::validator,
                   {make_native_function("JsonArray validator", json_array_validator, "cls")})},
      false);
}

// Every change of the member map is told again, with its message and
// payload, to the watchers of the object itself. The forwarder holds the
// object weakly, so the subscription that "_watcher" keeps does not keep the
// object alive.
void json_object_post_init(Any self) {
  Union<HashMap_Generic, None> map = HashMap_Generic::cast(self.fieldValue(meta_field_untyped("_pairs")));
  if (map.empty()) return;
  WeakRef_Generic weak(self);
  auto forward = [weak](Any message, Any payload) {
    Any target = weak.lock();
    if (!target.empty()) target.get()->notify(message, payload);
  };
  I_Callable<None> forwarder(make_closure_of<void, Any, Any>(std::move(forward), String()));
  static_cast<Any const&>(map).get()->watch(forwarder);
  static_cast<void>(self.setFieldValue(meta_field_untyped("_watcher"), forwarder));
}

Class_Generic build_json_object_class() {
  return define_builtin_class(
      {Any("JsonObject"), class_entry(DefClassEntries::module, {Any("quon")}),
       class_entry(DefClassEntries::doc, {Any("Class that wraps a JSON object.")}),
       class_entry(DefClassEntries::post_init,
                   {make_closure(&json_object_post_init, String("JsonObject post-init"))}),
       class_entry(DefClassEntries::validator,
                   {make_native_function("JsonObject validator", json_object_validator, "cls")}),
       class_entry(DefClassEntries::fields,
                   {class_builder_base::field_entry(json_pairs_field()),
                    class_builder_base::field_entry(String("_watcher"), k_watcher_slot, &Any::getType)})},
      false);
}

// Built when the object system starts, as the other classes that build
// generic instances are, so that no first use races another class's build.
void build_json_classes() {
  static_cast<void>(JsonArray::getClass());
  static_cast<void>(JsonObject::getClass());
}

[[maybe_unused]] bool const g_json_classes_registered = [] {
  add_init_handler(InitLevel::Classes, build_json_classes);
  return true;
}();

Any json_new_instance(Class_Generic const& cls) {
  Any made = cls.callWith(List_Generic::create({}));
  if (is_error_result(made)) throw Error::cast(made);
  return made;
}

template <class Container>
Union<Container, Computed<Container>, Error> json_root(String const& text, char const* refusal) {
  try {
    Union<Any, Computed<Any>, Error> root = parse_json(std::string(text.u8()));
    if (root.isError()) return Error::cast(root);
    Union<Container, None> found = Container::cast(Any(root));
    if (found.empty()) return Error(String(refusal));
    return Container(static_cast<Any const&>(found));
  } catch (...) {
    // fromString reports every failure as its result.
    return Error::fromCurrentException();
  }
}

}  // namespace

namespace internal {

Type const& json_value_type() {
  static Type const type = [] {
    Type made = type_union_of_unsafe(
        {None::getType(), Boolean::getType(), json_mark_type(cast_bits::JSON_ARRAY, "JsonArray"),
         json_mark_type(cast_bits::JSON_OBJECT, "JsonObject"), Float::getType(), String::getType()});
    made.rename(String("JsonValue"));
    return made;
  }();
  return type;
}

}  // namespace internal

// ---- JsonArray

JsonArray::JsonArray() : Any(json_new_instance(getClass())) {}

Union<JsonArray, Computed<JsonArray>, Error> JsonArray::fromString(String const& text) {
  return json_root<JsonArray>(text, "The document doesn't contain an array.");
}

Union<JsonArray, None> JsonArray::cast(Any const& value) {
  return Union<JsonArray, None>(cast_by_mask(value, cast_bits::JSON_ARRAY));
}

Class_Generic const& JsonArray::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "JsonArray");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_json_array_class();
  }();
  return cls;
}

Type const& JsonArray::getType() {
  static Type const type{getClass()};
  return type;
}

// ---- JsonObject

JsonObject::JsonObject() : Any(json_new_instance(getClass())) {}

HashMap_Generic JsonObject::pairs() const {
  Union<HashMap_Generic, None> map = HashMap_Generic::cast(fieldValue(meta_field_untyped("_pairs")));
  if (map.empty()) throw Error(String("An invalid object."));
  return HashMap_Generic(static_cast<Any const&>(map));
}

bool JsonObject::contains(String const& key) const {
  return pairs().contains(key);
}

unsigned JsonObject::length() const {
  return pairs().length();
}

Any JsonObject::get(String const& key) const {
  Any found = pairs().get(key);
  return found.empty() ? Any(None::value()) : found;
}

Union<None, Computed<None>, Error> JsonObject::set(String const& key, Any value) const {
  if (key.length() == 0) return Error(String("Empty key."));
  return pairs().set(key, std::move(value));
}

Union<JsonObject, Computed<JsonObject>, Error> JsonObject::fromString(String const& text) {
  return json_root<JsonObject>(text, "The document doesn't contain an object.");
}

Union<JsonObject, None> JsonObject::cast(Any const& value) {
  return Union<JsonObject, None>(cast_by_mask(value, cast_bits::JSON_OBJECT));
}

Class_Generic const& JsonObject::getClass() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "JsonObject");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    return build_json_object_class();
  }();
  return cls;
}

Type const& JsonObject::getType() {
  static Type const type{getClass()};
  return type;
}

}  // namespace quon
