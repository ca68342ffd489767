#include "zshared/quon/helpers/enum_values.h"

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon::internal {

object_value_enum_value::~object_value_enum_value() = default;

object_value_class* enum_class_of(object_value const* value) noexcept {
  auto const* e = dynamic_cast<object_value_enum_value const*>(value);
  return e ? e->class_value() : nullptr;
}

namespace {

constexpr int max_steps = 256;

Any new_value(object_value_class* cls, int64_t value) {
  auto* made = new object_value_enum_value(String(), String(), value, cls);
  return made ? Any(instance_ptr{made}) : Any();
}

Any cast_impl(Any const& value, Class_Generic const& cls, bool open) {
  object_value_class* k = cls.object();
  Any current = unwrap(value);
  for (int step = 0; step < max_steps && !current.empty(); ++step) {
    object_value* p = current.get();
    if (p->type() == ObjectType::INTEGER) {
      if (enum_class_of(p) == k) return current;
      int64_t v = static_cast<object_value_integer*>(p)->value();
      auto const& items = k->enum_items();
      auto it = items.find(v);
      if (it != items.end()) return it->second;
      if (open) return new_value(k, v);
    }
    Any prototype = p->prototype();
    if (prototype.same_object(current)) break;
    current = unwrap(std::move(prototype));
  }
  return Any();
}

bool test_enum_of(predicate_data const& data, Any const& value) {
  Any v = unwrap(value);
  return v.is_kind(ObjectType::INTEGER) && enum_class_of(v.get()) == data.first.get();
}

}  // namespace

Any enum_cast(Any const& value, Class_Generic const& cls) {
  return cast_impl(value, cls, false);
}

Any open_enum_cast(Any const& value, Class_Generic const& cls) {
  return cast_impl(value, cls, true);
}

Any flags_cast(Any const& value, Class_Generic const& cls) {
  return cast_impl(value, cls, true);
}

Type enum_type(Class_Generic const& cls) {
  predicate_data data;
  data.first = cls;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  return make_type(make_predicate(test_enum_of, std::move(data)), std::move(parts), 0);
}

Any make_enum_instance(Class_Generic const& cls, int64_t value) {
  auto const& items = cls.object()->enum_items();
  auto it = items.find(value);
  if (it != items.end()) return it->second;
  return new_value(cls.object(), value);
}

Any make_string_enum_instance(Class_Generic const& cls, String text) {
  object_value_instance* made = object_value_instance::create(cls.object());
  if (!made) throw std::bad_alloc();
  Any handle(instance_ptr{made});
  made->set_raw_field_unsafe(0, text);
  made->set_raw_field_unsafe(1, std::move(text));
  return handle;
}

// The constants of a string-enum class are its enum items.
Any make_string_enum_item(Class_Generic const& cls, String text) {
  for (auto const& [key, constant] : cls.object()->enum_items()) {
    (void)key;
    if (!constant.is_kind(ObjectType::INSTANCE)) continue;
    Any value = static_cast<object_value_instance*>(constant.get())->raw_field_unsafe(0);
    if (compare_objects_value(value, text) == 0) return constant;
  }
  return make_string_enum_instance(cls, std::move(text));
}

}  // namespace quon::internal
