#include "zshared/quon/runtime/member_access.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::make_callable;

namespace member_access_test {
namespace {

Class_Generic new_class(char const* name) {
  return Class_Generic(Any(instance_ptr{new object_value_class(String(name))}));
}

Any new_instance(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

std::string error_text(Any const& result) {
  return is_error_result(result) ? Error::cast(result).what() : "<no error>";
}

// A point class with one field "x" and a property "owner" that gives the
// object it was read on.
struct point_class {
  Class_Generic cls = new_class("Point");
  meta_field_untyped x{"x"};
  meta_property_untyped owner{"owner"};

  point_class() {
    cls.object()->add_field_unsafe(field_info(x));
    cls.object()->add_class_property_unsafe(
        owner, cls.object(), Property::create(make_callable(1, [](std::span<Any const> a) { return a[0]; })));
  }
  Any make(int value) const {
    Any p = new_instance(cls);
    static_cast<object_value_instance*>(p.get())->set_raw_field_unsafe(0, Any(value));
    return p;
  }
};

TEST(MemberAccess, FieldsAreReadThroughWrappersAndPrototypes) {
  point_class points;
  Any p = points.make(7);
  EXPECT_EQ(Integer(p.fieldValue(points.x)).value(), 7);
  EXPECT_EQ(Integer(WeakRef_Generic(p).fieldValue(points.x)).value(), 7);
  I_Callable_Generic give = make_callable(0, [p](std::span<Any const>) { return p; });
  Any computed{instance_ptr{new object_value_computed(give, {}, Type(), Computed_Generic::Policy::LAZY)}};
  EXPECT_EQ(Integer(computed.fieldValue(points.x)).value(), 7);

  Any plain = new_instance(new_class("Plain"));
  plain.get()->set_prototype(Any(p));
  EXPECT_EQ(Integer(plain.fieldValue(points.x)).value(), 7);
  EXPECT_EQ(error_text(plain.fieldValue(meta_field_untyped("y"))), "A field not found: Plain.y, in <Plain>.");
  EXPECT_EQ(error_text(Any().fieldValue(points.x)), "A field not found: .x, in .");
  Untyped failed = Untyped(Any(3)).fieldValue(points.x);
  EXPECT_TRUE(is_error_result(failed));
}

TEST(MemberAccess, FieldReadsHonourTheClassHooks) {
  point_class points;
  Any p = points.make(1);
  points.cls.object()->add_class_method_unsafe(
      raw_method_key(raw_method::FIELD_VALUE), points.cls.object(),
      make_callable(2, [](std::span<Any const> a) {
        return Any(String("special:").u8().size() + String(a[1]).u8().size());
      }));
  EXPECT_EQ(Integer(p.fieldValue(meta_field_untyped("abc"))).value(), 11);  // "special:" + "abc"
  points.cls.object()->field_value_hook = [](Any const&, meta_field_untyped) -> Any { return Any(99); };
  EXPECT_EQ(Integer(p.fieldValue(points.x)).value(), 99);
}

TEST(MemberAccess, PropertiesFollowTheDocumentedOrder) {
  point_class points;
  Any p = points.make(1);
  EXPECT_TRUE(p.propertyValue(points.owner).same_object(p));

  // A dynamic property shadows the class's.
  Any q = points.make(2);
  q.get()->insert_property_value_unsafe(points.owner, Any("mine"));
  EXPECT_EQ(String(q.propertyValue(points.owner)).u8(), "mine");

  // Through the prototype, the prototype is the owner.
  Any child = new_instance(new_class("Child"));
  child.get()->set_prototype(Any(p));
  EXPECT_TRUE(child.propertyValue(points.owner).same_object(p));

  // Independent and constant getters take no owner.
  Class_Generic k = new_class("Statics");
  I_Callable_Generic counter =
      make_callable(0, [](std::span<Any const> a) { return Any(static_cast<int>(a.size())); });
  counter.object()->set_independent(true);
  meta_property_untyped count("count"), fixed("fixed");
  k.object()->add_class_property_unsafe(count, k.object(), Property::create(counter));
  k.object()->add_class_property_unsafe(
      fixed, k.object(),
      Property::create(I_Callable_Generic(Any(instance_ptr{new object_value_callable_constant(Any(5))}))));
  Any s = new_instance(k);
  EXPECT_EQ(Integer(s.propertyValue(count)).value(), 0);
  EXPECT_EQ(Integer(s.propertyValue(fixed)).value(), 5);
}

TEST(MemberAccess, PropertySpecialMethodsAnswerBeforeTheTable) {
  point_class points;
  Any p = points.make(1);
  auto* cls = points.cls.object();
  cls->add_class_method_unsafe(
      raw_method_key(raw_method::PROPERTY), cls, make_callable(2, [](std::span<Any const> a) {
        if (String(a[1]).u8() != "virtual") return Any();
        return Any(Property::create(
            make_callable(1, [](std::span<Any const>) { return Any("from __property__"); })));
      }));
  EXPECT_EQ(String(p.propertyValue(meta_property_untyped("virtual"))).u8(), "from __property__");
  EXPECT_TRUE(p.propertyValue(points.owner).same_object(p));
  cls->add_class_method_unsafe(raw_method_key(raw_method::PROPERTY_VALUE), cls,
                               make_callable(2, [](std::span<Any const> a) { return Any(a[1]); }));
  EXPECT_EQ(String(p.propertyValue(points.owner)).u8(), "owner");
}

TEST(MemberAccess, MissingPropertiesAndCyclesEndInTheNotFoundError) {
  meta_property_untyped name("name");
  EXPECT_EQ(error_text(Any().propertyValue(name)), "The property 'name' not found for ''.");
  Any self_proto = new_instance(new_class("Loop"));
  self_proto.get()->set_prototype(Any(self_proto));
  EXPECT_EQ(error_text(self_proto.propertyValue(name)), "The property 'name' not found for '<Loop>'.");
  self_proto.get()->set_prototype(Any());
  Any a = new_instance(new_class("A")), b = new_instance(new_class("B"));
  a.get()->set_prototype(Any(b));
  b.get()->set_prototype(Any(a));
  EXPECT_TRUE(is_error_result(a.propertyValue(name)));
  EXPECT_TRUE(is_error_result(a.fieldValue(meta_field_untyped("f"))));
  b.get()->set_prototype(Any());
  EXPECT_TRUE(is_error_result(Untyped(Any(1)).propertyValue(name)));
}

}  // namespace
}  // namespace member_access_test
