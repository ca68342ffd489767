#include "zshared/quon/helpers/object_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;
using quon::testing::make_callable;

namespace object_helpers_test {
namespace {

Any instance_of(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

Any computed(Any value) {
  I_Callable_Generic fn = make_callable(0, [value](std::span<Any const>) { return value; });
  return Any(instance_ptr{new object_value_computed(fn, {}, Type(), Computed_Generic::Policy::LAZY)});
}

TEST(ObjectHelpers, CastObjectLooksThroughWrappersAndPrototypes) {
  Class_Generic base = kept_class("CastBase");
  Class_Generic derived = kept_class("CastDerived", base);
  Class_Generic unrelated = kept_class("CastUnrelated");
  Any d = instance_of(derived);
  EXPECT_TRUE(cast_object(d, base).same_object(d));
  EXPECT_TRUE(cast_object(instance_of(unrelated), base).empty());
  EXPECT_TRUE(cast_object(computed(d), base).same_object(d));
  Any dead;
  {
    Any short_lived = instance_of(derived);
    dead = WeakRef_Generic(short_lived);
  }
  EXPECT_TRUE(cast_object(dead, base).empty());
  Any text("carrier");
  text.get()->set_prototype(Any(d));
  EXPECT_TRUE(cast_object(text, base).same_object(d));
  Any other = instance_of(unrelated);
  other.get()->set_prototype(Any(d));
  EXPECT_TRUE(cast_object(other, base).empty());  // an instance never looks at its prototype

  Class_Generic selecting = kept_class("CastSelecting");
  selecting.object()->add_class_property_unsafe(
      meta_property_untyped("__class__"), selecting.object(),
      Property::create(make_callable(1, [derived](std::span<Any const>) { return Any(derived); })));
  selecting.object()->cache_properties(meta_property_untyped(""));
  Any chosen = instance_of(selecting);
  EXPECT_TRUE(cast_object(chosen, base).same_object(chosen));
  text.get()->set_prototype(Any());
  other.get()->set_prototype(Any());
}

TEST(ObjectHelpers, FastEqualNeverConverts) {
  std::u16string long_text(4096, u'x'), longer_text(4097, u'x');
  Any nan(std::nan(""));
  struct Case {
    char const* name;
    Any a, b;
    bool equal;
  } const cases[] = {
      {"strings of 4096 units", Any(std::u16string_view(long_text)), Any(std::u16string_view(long_text)),
       true},
      {"strings of 4097 units", Any(std::u16string_view(longer_text)), Any(std::u16string_view(longer_text)),
       false},
      {"NaN objects", nan, Any(std::nan("")), false},
      {"zeros of both signs", Any(0.0), Any(-0.0), true},
      {"integer and float", Any(1), Any(1.0), false},
      {"equal integers", Any(100000), Any(100000), true},
      {"weak references to one target", WeakRef_Generic(nan), WeakRef_Generic(nan), true},
      {"both empty", Any(), Any(), true},
      {"one empty", Any(), Any(1), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fast_equal(c.a, c.b), c.equal);
  }
}

TEST(ObjectHelpers, InitFieldsSharesImmutablesAndRunsInitializers) {
  Class_Generic cls = kept_class("Initialised");
  field_info shared(meta_field_untyped("shared"));
  shared.initial_value = Any("same");
  cls.object()->add_field_unsafe(std::move(shared));
  cls.object()->add_field_unsafe(field_info(meta_field_untyped("made")));
  cls.object()->add_field_unsafe(field_info(meta_field_untyped("weak")));
  cls.object()->fields_unsafe()[2].set_type_spec(Type(WeakRef_Generic::getClass()));
  cls.object()->set_field_initializer_unsafe(
      meta_field_untyped("made"),
      I_Callable<Any>(make_callable(0, [](std::span<Any const>) { return Any(List_Generic::create({})); })));
  WeakRef_Generic::getClass().object()->set_initial_value_for_fields(I_Immutable(Any(WeakRef_Generic())));
  auto make = [&] {
    object_value_instance* raw = object_value_instance::create(cls.object());
    Any self(instance_ptr{raw});
    init_fields(*cls.object(), self, *raw);
    return self;
  };
  Any a = make(), b = make();
  auto slot = [](Any const& x, unsigned i) {
    return static_cast<object_value_instance*>(x.get())->raw_field_unsafe(i);
  };
  EXPECT_TRUE(slot(a, 0).same_object(slot(b, 0)));
  EXPECT_FALSE(slot(a, 1).same_object(slot(b, 1)));
  EXPECT_TRUE(slot(a, 1).is_kind(ObjectType::LIST));
  EXPECT_TRUE(slot(a, 2).same_object(WeakRef_Generic()));
}

TEST(ObjectHelpers, SmallThingsAndLanguageNames) {
  EXPECT_EQ(small_integer(-128), small_integer(-128));
  EXPECT_EQ(static_cast<object_value_integer*>(small_integer(-128))->value(), -128);
  EXPECT_EQ(static_cast<object_value_integer*>(small_integer(255))->value(), 255);
  EXPECT_TRUE(small_integer(7)->is_static());
  EXPECT_EQ(language_name_cpp().u8(), "C++");
  EXPECT_EQ(language_name_js().u8(), "JavaScript");
  EXPECT_EQ(language_name_python().u8(), "Python");
  EXPECT_TRUE(language_name_js().same_object(language_name_js()));
  Any list = List_Generic::create({Any(1)});
  EXPECT_EQ(raw_list_value(list), list.get());
  EXPECT_EQ(raw_list_value(Any(1)), nullptr);
  Any target = List_Generic::create({});
  object_value* weak_target = weak_ref_builtin::target_value(WeakRef_Generic(target));
  EXPECT_EQ(weak_target, target.get());
  release_weak_of(weak_target);
  Any gone_error;
  {
    Error gone(String("gone"));
    gone_error = WeakRef_Generic(gone);
  }
  EXPECT_TRUE(error_of(gone_error).empty());
  Error kept(String("kept"));
  EXPECT_TRUE(error_of(WeakRef_Generic(kept)).same_object(kept));
  g_yield();
}

TEST(ObjectHelpers, CoerceConvertsNumbersOnly) {
  EXPECT_TRUE(coerce(Float::getType(), Any(2)).is_kind(ObjectType::FLOAT));
  EXPECT_TRUE(coerce(Integer::getType(), Any(2.0)).is_kind(ObjectType::INTEGER));
  EXPECT_EQ(std::string(Error::cast(coerce(Integer::getType(), Any("x"))).what()),
            "Unable to coerce value 'x' to type 'Integer'.");
}

}  // namespace
}  // namespace object_helpers_test
