#include "zshared/quon/helpers/enum_values.h"

#include <gtest/gtest.h>

#include <unordered_map>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;

namespace {

// An enum class with the constants RED = 1 and GREEN = 2.
Class_Generic colors(char const* name) {
  Class_Generic cls = kept_class(name);
  std::unordered_map<int64_t, Any> items;
  items[1] = Any(instance_ptr{new object_value_enum_value(String("RED"), String("Red"), 1, cls.object())});
  items[2] =
      Any(instance_ptr{new object_value_enum_value(String("GREEN"), String("Green"), 2, cls.object())});
  cls.object()->set_enum_items(std::move(items));
  return cls;
}

}  // namespace

TEST(EnumValues, CastsByValue) {
  Class_Generic color = colors("Color"), other = colors("OtherColor");
  Any red = color.object()->enum_items().at(1);
  EXPECT_TRUE(enum_cast(red, color).same_object(red));
  EXPECT_TRUE(enum_cast(other.object()->enum_items().at(1), color).same_object(red));
  EXPECT_TRUE(enum_cast(Any(7), color).empty());
  Any seven = open_enum_cast(Any(7), color);
  EXPECT_EQ(Integer(seven).value(), 7);
  EXPECT_EQ(static_cast<object_value_enum_value*>(seven.get())->name().length(), 0);
  EXPECT_FALSE(open_enum_cast(Any(7), color).same_object(seven));
  I_Callable_Generic one = quon::testing::make_callable(0, [](std::span<Any const>) { return Any(1); });
  Any lazy(instance_ptr{new object_value_computed(one, {}, Type(), Computed_Generic::Policy::LAZY)});
  EXPECT_TRUE(enum_cast(lazy, color).same_object(red));
  EXPECT_TRUE(enum_cast(Any("RED"), color).empty());
  EXPECT_TRUE(class_of(red).same_object(color));
  EXPECT_TRUE(make_enum_instance(color, 2).same_object(color.object()->enum_items().at(2)));
  EXPECT_EQ(Integer(make_enum_instance(color, 9)).value(), 9);
}

TEST(EnumValues, TypeMatchesConstantsOnly) {
  Class_Generic color = colors("TypedColor");
  Type t = enum_type(color);
  EXPECT_TRUE(t.matches(color.object()->enum_items().at(1)));
  EXPECT_FALSE(t.matches(Any(1)));
  EXPECT_FALSE(t.matches(Any(0)));
}

TEST(EnumValues, StringEnumItems) {
  Class_Generic cls = kept_class("Mood");
  cls.object()->add_field_unsafe(field_info(meta_field_untyped("_value")));
  cls.object()->add_field_unsafe(field_info(meta_field_untyped("_label")));
  Any happy = make_string_enum_instance(cls, String("happy"));
  auto* obj = static_cast<object_value_instance*>(happy.get());
  EXPECT_TRUE(obj->raw_field_unsafe(0).same_object(obj->raw_field_unsafe(1)));
  std::unordered_map<int64_t, Any> items;
  items[0] = happy;
  cls.object()->set_enum_items(std::move(items));
  EXPECT_TRUE(make_string_enum_item(cls, String("happy")).same_object(happy));
  Any sad = make_string_enum_item(cls, String("sad"));
  EXPECT_FALSE(sad.same_object(happy));
  EXPECT_EQ(String(static_cast<object_value_instance*>(sad.get())->raw_field_unsafe(1)).u8(), "sad");
}
