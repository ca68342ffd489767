#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_field_accessors.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace field_accessors_test {
namespace {

std::string message(Any const& result) {
  Error e = Error::cast(result);
  return e.empty() ? std::string("<no error>") : std::string(e.what());
}

I_Callable_Generic own(object_value_callable* callable) {
  return I_Callable_Generic(Any(instance_ptr{callable}));
}

meta_field_untyped key(char const* name) {
  return meta_field_untyped(name);
}

// Defined once: a class and its class type hold each other, as registered
// classes do for the life of the process.
Class_Generic const& accessed_class() {
  static Class_Generic const* cls = new Class_Generic(
      define({Any("AccessedPoint"),
              list_of({Any(10), class_builder_base::field_entry(String("x"), Integer::getType()),
                       class_builder_base::field_entry(String("y"), 1u, Integer::getType())})}));
  return *cls;
}

// A class with the field "x" by key and "y" at the fixed slot 1, both
// Integer, and one instance of it.
class FieldAccessors : public ::testing::Test {
 protected:
  void SetUp() override {
    cls = accessed_class();
    ASSERT_FALSE(cls.empty());
    object = Any(instance_ptr{object_value_instance::create(cls)});
    object.get()->watch(I_Callable<None>(make_callable(2, [this](std::span<Any const> args) {
      heard.push_back(std::to_string(Integer(args[0]).value()) + ":" + std::string(display(args[1]).u8()));
      return Any();
    })));
  }
  unsigned slot(char const* name) const { return cls.object()->fields_indexes().at(key(name)); }
  Any raw(char const* name) const {
    return static_cast<object_value_instance*>(object.get())->raw_field_unsafe(slot(name));
  }

  // Declared first: the object's watcher still reports its destruction.
  std::vector<std::string> heard;
  Class_Generic cls;
  Any object;
};

TEST_F(FieldAccessors, GettersReadByKeyOrSlotAndIgnoreLaterArguments) {
  static_cast<object_value_instance*>(object.get())->set_raw_field_unsafe(slot("x"), Any(5));
  static_cast<object_value_instance*>(object.get())->set_raw_field_unsafe(1, Any(6));
  I_Callable_Generic by_key = own(new object_value_getter_field(key("x"), &Integer::getType));
  I_Callable_Generic by_slot = own(new object_value_getter_field_fixed(key("y"), &Integer::getType, 1));
  EXPECT_EQ(Integer(by_key(object, Any(1), Any(2))).value(), 5);
  EXPECT_EQ(Integer(by_slot(object)).value(), 6);
  EXPECT_EQ(message(own(new object_value_getter_field(key("nope"), nullptr))(object)),
            "A field not found: AccessedPoint.nope, in " + std::string(display(object).u8()) + ".");
}

TEST_F(FieldAccessors, FixedGetterReportsBadSlotsAndNonInstances) {
  EXPECT_EQ(message(own(new object_value_getter_field_fixed(key("y"), nullptr, 9))(object)),
            "Field index out of range: AccessedPoint.9.");
  EXPECT_EQ(message(own(new object_value_getter_field_fixed(key("y"), nullptr, 0))(Any(3))),
            "Invalid access by index: Integer.0.");
}

TEST_F(FieldAccessors, SettersCheckTheTypeAndTheKeySetterTellsWatchers) {
  I_Callable_Generic by_key = own(new object_value_setter_field(key("x"), &Integer::getType));
  I_Callable_Generic by_slot = own(new object_value_setter_field_fixed(key("y"), &Integer::getType, 1));
  EXPECT_TRUE(by_key(object, Any(8)).empty());
  EXPECT_EQ(Integer(raw("x")).value(), 8);
  EXPECT_TRUE(by_slot(object, Any(9)).empty());
  EXPECT_EQ(Integer(raw("y")).value(), 9);
  EXPECT_EQ(heard, (std::vector<std::string>{"2:'x'"}));
  EXPECT_NE(message(by_key(object, Any("text"))).find("A value doesn't match to a field's type"),
            std::string::npos);
  EXPECT_EQ(Integer(raw("x")).value(), 8);
  EXPECT_TRUE(
      Error::cast(own(new object_value_setter_field(key("nope"), nullptr))(object, Any(1))).hasError());
}

TEST_F(FieldAccessors, TransactionSettersWrapTheStoreInBeginAndEndNotices) {
  I_Callable_Generic by_key =
      own(new object_value_setter_field_transaction(key("x"), nullptr, String("move")));
  I_Callable_Generic by_slot =
      own(new object_value_setter_field_fixed_transaction(key("y"), 1, nullptr, String("shift")));
  int const begin = static_cast<int>(MessageId::TRANSACTION_BEGIN);
  int const end = static_cast<int>(MessageId::TRANSACTION_END);
  EXPECT_TRUE(by_key(object, Any(1)).empty());
  EXPECT_TRUE(by_slot(object, Any(2)).empty());
  EXPECT_EQ(heard, (std::vector<std::string>{
                       std::to_string(begin) + ":'move'", "2:'x'", std::to_string(end) + ":'move'",
                       std::to_string(begin) + ":'shift'", std::to_string(end) + ":'shift'"}));
  heard.clear();
  // A refused store is still closed, and its error is the result.
  EXPECT_TRUE(Error::cast(by_slot(object, Any("text"))).hasError());
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(Integer(raw("y")).value(), 2);
}

TEST_F(FieldAccessors, SamenessFollowsTheKeyWithinGettersAndWithinSetters) {
  object_value_getter_field by_key(key("x"), nullptr);
  object_value_getter_field_fixed by_slot(key("x"), nullptr, 0);
  object_value_setter_field setter(key("x"), nullptr);
  object_value_setter_field_fixed_transaction fixed_setter(key("x"), 0, nullptr, String("t"));
  object_value_getter_field other(key("y"), nullptr);
  EXPECT_TRUE(by_key.is_same(by_slot));
  EXPECT_TRUE(setter.is_same(fixed_setter));
  EXPECT_FALSE(by_key.is_same(other));
  EXPECT_FALSE(by_key.is_same(setter));
  EXPECT_FALSE(setter.is_same(by_key));
}

TEST_F(FieldAccessors, ClonesKeepTheirMembersAndNames) {
  I_Callable_Generic fixed =
      own(new object_value_setter_field_fixed_transaction(key("y"), 1, nullptr, String("t")));
  fixed.object()->rename(String("setY"));
  I_Callable_Generic copy = own(fixed.object()->clone());
  auto const* c = dynamic_cast<object_value_setter_field_fixed_transaction const*>(copy.object());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->fixed_index(), 1u);
  EXPECT_EQ(std::string(c->transaction().u8()), "t");
  EXPECT_EQ(std::string(copy.object()->name().u8()), "setY");
  EXPECT_TRUE(copy(object, Any(4)).empty());
  EXPECT_EQ(Integer(raw("y")).value(), 4);
}

TEST_F(FieldAccessors, SignaturesFollowTheDeclaringClassAndTheFieldType) {
  I_Callable_Generic getter = own(new object_value_getter_field(key("x"), &Integer::getType));
  std::vector<Type> loose = getter.object()->generate_signature(nullptr);
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_TRUE(loose[0] == Integer::getType());
  EXPECT_TRUE(loose[1] == Any::getType());
  getter.object()->set_declaring_context(cls);
  std::vector<Type> declared = getter.object()->generate_signature(nullptr);
  EXPECT_TRUE(declared[1] == Type(cls));
  EXPECT_EQ(getter.object()->parameter_count(), 1);
  I_Callable_Generic setter = own(new object_value_setter_field_fixed(key("y"), nullptr, 1));
  setter.object()->set_declaring_context(cls);
  std::vector<Type> set = setter.object()->generate_signature(nullptr);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_TRUE(set[2] == Integer::getType());
}

}  // namespace
}  // namespace field_accessors_test
