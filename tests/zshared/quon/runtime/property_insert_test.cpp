#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/member_access.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

Any plain_instance() {
  static Class_Generic const cls = define({Any("InsertTarget")});
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

struct insert_row {
  char const* name;
  std::function<Any()> object;
  char const* key;
  std::function<Property()> property;
  std::function<std::string()> error;  // empty text: inserted
};

Property plain_property() {
  return Property::create(make_callable(1, [](std::span<Any const>) { return Any(1); }));
}

class RawInsertProperty : public ::testing::TestWithParam<insert_row> {};

TEST_P(RawInsertProperty, InsertsOrRefuses) {
  insert_row const& row = GetParam();
  Any object = row.object();
  Union<None, Error> result = raw_insert_property(object, meta_property_untyped(row.key), row.property());
  std::string expected = row.error();
  Error error = Error::cast(result);
  EXPECT_EQ(error.hasError() ? std::string(error.message().u8()) : std::string(), expected);
  if (expected.empty()) {
    EXPECT_FALSE(object.get()->dynamic_property(meta_property_untyped(row.key)).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RawInsertProperty,
    ::testing::Values(
        insert_row{"Inserted", plain_instance, "p", plain_property, [] { return std::string(); }},
        insert_row{"NoObject", [] { return Any(); }, "p", plain_property,
                   [] { return std::string("Unable to insert property 'p' to a 'None' value."); }},
        insert_row{
            "GetterOfTwo", plain_instance, "p",
            [] { return Property::create(make_callable(2, [](std::span<Any const>) { return Any(); })); },
            [] { return std::string("Too many parameters in getter of 'p'."); }},
        insert_row{"SetterOfOne", plain_instance, "p",
                   [] {
                     return Property::create(make_callable(1, [](std::span<Any const>) { return Any(); }),
                                             make_callable(1, [](std::span<Any const>) { return Any(); }));
                   },
                   [] { return std::string("Expected two parameters in setter of 'p'."); }},
        insert_row{"Frozen",
                   [] {
                     Any object = plain_instance();
                     object.get()->freeze();
                     return object;
                   },
                   "p", plain_property, [] { return std::string(Error::frozen().message().u8()); }}),
    [](::testing::TestParamInfo<insert_row> const& row) { return std::string(row.param.name); });

TEST(InsertProperty, AnonymousKeyNamesTheObject) {
  Union<None, Error> result =
      raw_insert_property(plain_instance(), meta_property_untyped(""), plain_property());
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(
      std::string(Error::cast(result).message().u8()).rfind("Unable to insert an anonymous property to '", 0),
      0u);
}

// The class's own hook takes the insertion over; its Error is the result.
TEST(InsertProperty, GoesThroughTheClassHook) {
  std::string seen;
  I_Callable_Generic hook = make_callable(3, [&seen](std::span<Any const> args) {
    seen = std::string(String(args[1]).u8());
    return Any(Error(String("refused by hook")));
  });
  hook.object()->rename(String("__insertProperty__"));
  Class_Generic cls = define({Any("Hooked"), list_of({Any(18), hook})});
  Any object(instance_ptr{object_value_instance::create(cls.object())});
  Union<None, Error> result = insert_property(object, meta_property_untyped("q"), plain_property());
  EXPECT_EQ(seen, "q");
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(std::string(Error::cast(result).message().u8()), "refused by hook");
  EXPECT_TRUE(object.get()->dynamic_property(meta_property_untyped("q")).empty());
}

}  // namespace
