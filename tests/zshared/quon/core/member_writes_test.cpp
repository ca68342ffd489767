// Writing fields and properties and binding methods through handles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

std::string error_text(Any const& result) {
  Error e = Error::cast(result);
  return e.hasError() ? std::string(e.message().u8()) : std::string();
}

// A class with an Integer field "size", a read-write property "size" over
// it, a read-only property "fixed" and a method "add" that adds its argument
// to the field; kept for the process, as registered classes are.
Class_Generic const& holder_class() {
  static Class_Generic const* cls = [] {
    meta_field_untyped size("size");
    Property read_write = Property::create(make_field_getter(size, &Integer::getType),
                                           make_field_setter(size, &Integer::getType));
    Property read_only = Property::create(make_constant_callable(Any(7)));
    I_Callable_Generic add = make_callable(2, [](std::span<Any const> args) {
      Any current = field_value_impl(meta_field_untyped("size"), args[0]);
      return Any(static_cast<long long>(Integer(current).value() + Integer(args[1]).value()));
    });
    add.object()->rename(String("add"));
    I_Callable_Generic nothing = make_callable(1, [](std::span<Any const>) { return Any(); });
    nothing.object()->rename(String("nothing"));
    return new Class_Generic(
        define({Any("WriteHolder"),
                list_of({Any(10), class_builder_base::field_entry(String("size"), Integer::getType())}),
                list_of({Any(27), pair_of(Any("size"), read_write), pair_of(Any("fixed"), read_only)}),
                list_of({Any(18), add})}));
  }();
  return *cls;
}

Any new_holder() {
  Any made(instance_ptr{object_value_instance::create(holder_class())});
  EXPECT_FALSE(made.setFieldValue(meta_field_untyped("size"), Any(1)).isError());
  return made;
}

std::string doc_of(Type const& type) {
  Any doc = type_slot_value(type, TYPE_DOC);
  return doc.is_kind(ObjectType::STRING) ? std::string(String(doc).u8()) : std::string();
}

}  // namespace

TEST(HandleConstruction, SmallIntegersAreSharedAndOthersAreNew) {
  EXPECT_TRUE(Any(255).same_object(Any(255)));
  EXPECT_TRUE(Any(-128).same_object(Any(-128)));
  EXPECT_FALSE(Any(256).same_object(Any(256)));
  EXPECT_FALSE(Any(-129).same_object(Any(-129)));
  EXPECT_TRUE(Any(255ULL).same_object(Any(255)));
  Any top(UINT64_MAX);
  EXPECT_FALSE(top.same_object(Any(UINT64_MAX)));
  EXPECT_EQ(static_cast<uint64_t>(Integer(top).value()), UINT64_MAX);
}

TEST(HandleConstruction, EmptyLiteralIsSharedAndStandardStringsAreNew) {
  EXPECT_TRUE(Any("").same_object(String()));
  EXPECT_FALSE(Any(std::string()).same_object(String()));
  EXPECT_FALSE(Any(std::string()).same_object(Any(std::string())));
}

TEST(HandleConstruction, UniversalTypesCarryTheirDocumentation) {
  EXPECT_EQ(doc_of(Any::getType()).rfind("Unconstrained type that matches any value.\n\n**C++**", 0), 0u);
  EXPECT_NE(doc_of(Any::getType()).find("Use WeakRef to break reference cycles."), std::string::npos);
  EXPECT_EQ(doc_of(Untyped::getType()).rfind("Special type to use with untyped languages", 0), 0u);
  EXPECT_TRUE(&Any::getType() == &Any::getType());
}

TEST(HandleWrites, FieldsAreWrittenAfterTheTypeTest) {
  Any holder = new_holder();
  EXPECT_FALSE(holder.setFieldValue(meta_field_untyped("size"), Any(5)).isError());
  EXPECT_EQ(Integer(Any(holder.fieldValue(meta_field_untyped("size")))).value(), 5);
  EXPECT_TRUE(holder.setFieldValue(meta_field_untyped("size"), Any("five")).isError());
  EXPECT_EQ(error_text(Any(holder.setFieldValue(meta_field_untyped("missing"), Any(1))))
                .rfind("A field not found", 0),
            0u);
  EXPECT_EQ(error_text(Any(Any(3).setFieldValue(meta_field_untyped("size"), Any(1)))),
            "A field not found: Integer.size.");
  EXPECT_EQ(error_text(Any(Any().setFieldValue(meta_field_untyped("size"), Any(1)))),
            "A field not found: .size.");
  WeakRef_Generic weak(holder);
  EXPECT_FALSE(weak.setFieldValue(meta_field_untyped("size"), Any(9)).isError());
  EXPECT_EQ(Integer(Any(holder.fieldValue(meta_field_untyped("size")))).value(), 9);
}

TEST(HandleWrites, PropertiesGoThroughTheirSetters) {
  Any holder = new_holder();
  EXPECT_FALSE(holder.setPropertyValue(meta_property_untyped("size"), Any(4)).isError());
  EXPECT_EQ(Integer(Any(holder.propertyValue(meta_property_untyped("size")))).value(), 4);
  EXPECT_EQ(error_text(Any(holder.setPropertyValue(meta_property_untyped("fixed"), Any(1)))),
            "The property 'fixed' is read-only for '" + std::string(display(holder).u8()) + "'.");
  EXPECT_EQ(error_text(Any(holder.setPropertyValue(meta_property_untyped("absent"), Any(1)))),
            "The property 'absent' not found for '" + std::string(display(holder).u8()) + "'.");
  EXPECT_EQ(error_text(Any(Any().setPropertyValue(meta_property_untyped("size"), Any(1)))),
            "The property 'size' not found for ''.");
}

TEST(HandleWrites, ADynamicPropertyShadowsTheClassAndAPrototypeCarriesTheRest) {
  Any holder = new_holder();
  Any target = new_holder();
  meta_property_untyped size("size");
  I_Callable_Generic redirect = make_callable(2, [target](std::span<Any const> args) {
    return Any(target.setFieldValue(meta_field_untyped("size"), args[1]));
  });
  holder.get()->insert_property_unsafe(size, Property::create(make_constant_callable(Any(0)), redirect));
  EXPECT_FALSE(holder.setPropertyValue(size, Any(6)).isError());
  EXPECT_EQ(Integer(Any(target.fieldValue(meta_field_untyped("size")))).value(), 6);
  EXPECT_EQ(Integer(Any(holder.fieldValue(meta_field_untyped("size")))).value(), 1);
  // A plain object with the holder as prototype writes through it.
  Any plain = List_Generic::create({});
  ASSERT_TRUE(plain.get()->set_prototype(Any(target)));
  EXPECT_FALSE(plain.setPropertyValue(size, Any(8)).isError());
  EXPECT_EQ(Integer(Any(target.fieldValue(meta_field_untyped("size")))).value(), 8);
}

TEST(HandleMethods, BoundMethodsCarryTheirInstance) {
  Any holder = new_holder();
  Union<I_Callable_Generic, None> add = holder.boundMethod(meta_method_untyped("add"));
  ASSERT_FALSE(add.empty());
  I_Callable_Generic bound(add);
  EXPECT_EQ(bound.parameterCount(), 1);
  EXPECT_EQ(std::string(bound.name().u8()), "add");
  EXPECT_EQ(Integer(bound(Any(4))).value(), 5);
  EXPECT_TRUE(holder.boundMethod(meta_method_untyped("absent")).empty());
  EXPECT_TRUE(Any().boundMethod(meta_method_untyped("add")).empty());
  holder.get()->insert_method(meta_method_untyped("nothing"), I_Callable_Generic(None::value()));
  EXPECT_TRUE(holder.boundMethod(meta_method_untyped("nothing")).empty());
  I_Callable_Generic alone = make_callable(0, [](std::span<Any const>) { return Any(3); });
  alone.object()->set_independent(true);
  EXPECT_TRUE(bind_instance(alone, holder).same_object(alone));
}
