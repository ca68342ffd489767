#include "zshared/quon/definitions/property_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/warnings.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace property_builder_test {
namespace {

// The builder as a class binding drives it.
class test_property_builder : public property_builder_base {
 public:
  using property_builder_base::assign_getter;
  using property_builder_base::assign_importance;
  using property_builder_base::assign_setter;
  explicit test_property_builder(char const* name) : property_builder_base(String(name)) {}
  void doc(char const* text) { m_doc = String(text); }
  void annotate(char const* name, Any value) { m_annotations.emplace_back(String(name), std::move(value)); }
};

// Counts destructions, to see that the base's destructor reaches it.
class counted_property_builder : public property_builder_base {
 public:
  counted_property_builder(char const* name, int* destroyed)
      : property_builder_base(String(name)), m_destroyed(destroyed) {}
  ~counted_property_builder() override { ++*m_destroyed; }
  counted_property_builder(counted_property_builder const&) = delete;
  counted_property_builder& operator=(counted_property_builder const&) = delete;

 private:
  int* m_destroyed;
};

std::string text_of(Any const& value) {
  return std::string(display(value).u8());
}

TEST(PropertyBuilders, BuildCarriesGetterSetterDocImportanceAndAnnotations) {
  test_property_builder p("size");
  p.assign_getter(returning(5));
  p.assign_setter(named("setSize", 2));
  p.doc("The size.");
  p.assign_importance(40);
  p.annotate("unit", Any(String("bytes")));
  Property built = p.build();
  EXPECT_EQ(text_of(built.getValue(Any())), "5");
  EXPECT_FALSE(built.setter().empty());
  EXPECT_EQ(std::string(built.doc().u8()), "The size.");
  EXPECT_EQ(built.importance(), 40);
  Union<Any, None> unit = built.annotationValue(String("unit"));
  ASSERT_FALSE(unit.empty());
  EXPECT_EQ(std::string(String(Any(unit)).u8()), "bytes");
}

TEST(PropertyBuilders, UnstatedPartsKeepTheDescriptorDefaultsAndEachBuildIsNew) {
  test_property_builder p("plain");
  p.assign_getter(returning(1));
  p.doc("");
  Property first = p.build();
  EXPECT_TRUE(first.setter().empty());
  EXPECT_EQ(first.importance(), 30);
  EXPECT_FALSE(first.hasAnnotation(String("unit")));
  Property second = p.build();
  EXPECT_FALSE(first.same_object(second));
  first.setDoc(String("changed"));
  EXPECT_NE(std::string(second.doc().u8()), "changed");
}

TEST(PropertyBuilders, FinishedBuilderIsAPropertyEntryOfADescription) {
  test_property_builder p("answer");
  p.assign_getter(named("getAnswer", 1, 42));
  Tuple_Generic entry = p;
  ASSERT_EQ(entry.length(), 2u);
  EXPECT_EQ(std::string(String(entry.at(0)).u8()), "answer");
  ASSERT_FALSE(Property::cast(entry.at(1)).empty());
  Class_Generic cls = define({Any("BuiltAnswer"), list_of({Any(27), Any(entry)})});
  ASSERT_FALSE(cls.empty());
  Property const* found = cls.object()->find_property(meta_property_untyped("answer"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text_of(found->getValue(Any())), "42");
}

TEST(PropertyBuilders, CopiesShareTheGetterAndMovingEmptiesTheSource) {
  test_property_builder source("moved");
  source.assign_getter(returning(3));
  test_property_builder copy(source);
  EXPECT_TRUE(copy.build().getter() == source.build().getter());
  test_property_builder target(std::move(source));
  EXPECT_EQ(std::string(target.name().u8()), "moved");
  EXPECT_FALSE(target.build().getter().empty());
  EXPECT_TRUE(source.name().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  // The moved-from builder holds no getter; building it gives the abstract
  // placeholder of a property without one.
  EXPECT_TRUE(source.getter_function().empty());
  EXPECT_FALSE(source.build().getter().same_object(target.getter_function()));
}

TEST(PropertyBuilders, DestroyingThroughTheBaseReachesTheDerivedBuilder) {
  int destroyed = 0;
  std::unique_ptr<property_builder_base> held =
      std::make_unique<counted_property_builder>("counted", &destroyed);
  held.reset();
  EXPECT_EQ(destroyed, 1);
}

std::vector<std::string>* g_property_logged = nullptr;

void property_recording_sink(log_level, String const& text) {
  if (g_property_logged) g_property_logged->push_back(std::string(text.u8()));
}

// Collects what the builders log while alive.
class property_log_scope {
 public:
  property_log_scope() : m_previous(set_log_sink(&property_recording_sink)) { g_property_logged = &lines; }
  ~property_log_scope() {
    set_log_sink(m_previous);
    g_property_logged = nullptr;
  }
  property_log_scope(property_log_scope const&) = delete;
  property_log_scope& operator=(property_log_scope const&) = delete;
  std::vector<std::string> lines;

 private:
  log_sink m_previous;
};

class untyped_property_builder : public property_builder_base {
 public:
  explicit untyped_property_builder(char const* name) : property_builder_base(String(name)) {}
  using property_builder_base::assign_doc;
  using property_builder_base::assign_example_py;
  using property_builder_base::assign_get_field;
  using property_builder_base::assign_get_set_field;
  using property_builder_base::assign_get_set_field_fixed;
  using property_builder_base::assign_getter;
  using property_builder_base::assign_getter_method;
  using property_builder_base::assign_getter_value;
  using property_builder_base::assign_setter;
  using property_builder_base::assign_setter_field;
};

I_Callable_Generic unnamed(int parameters) {
  return make_callable(parameters, [](std::span<Any const>) { return Any(); });
}

std::string signature_text(I_Callable_Generic const& fn) {
  Any stored = fn.object()->signature_stored();
  return stored.is_kind(ObjectType::STRING) ? std::string(String(stored).u8()) : std::string();
}

TEST(PropertyBuilders, WithoutAGetterTheDescriptorHasAnAbstractOneOfTheValueType) {
  property_builder<Integer> p{String("count")};
  Property built = p.build();
  I_Callable_Generic getter = built.getter();
  ASSERT_FALSE(getter.empty());
  EXPECT_EQ(std::string(getter.name().u8()), "count");
  EXPECT_TRUE(getter.resultType() == Integer::getType());
  EXPECT_TRUE(Error::cast(getter(Any())).hasError());
}

TEST(PropertyBuilders, UnnamedAccessorsAreNamedAfterTheProperty) {
  struct setter_row {
    char const* property;
    int parameters;
    char const* name;
    char const* signature;
  };
  for (setter_row const& row : {setter_row{"maxSize", 2, "setMaxsize", "self, value"},
                                setter_row{"fixedIndex", 2, "setFixedindex", "self, value"},
                                setter_row{"size", 1, "setSize", "value"}}) {
    SCOPED_TRACE(row.property);
    property_builder<Integer> p{String(row.property)};
    I_Callable_Generic getter = unnamed(1), setter = unnamed(row.parameters);
    p.getter(getter).setter(setter);
    Property built = p.build();
    EXPECT_EQ(std::string(getter.name().u8()), row.property);
    EXPECT_EQ(std::string(setter.name().u8()), row.name);
    EXPECT_EQ(signature_text(setter), row.signature);
    EXPECT_TRUE(built.setter() == setter);
  }
}

TEST(PropertyBuilders, TypedAccessorsAreCheckedButAlwaysStored) {
  struct check_row {
    char const* name;
    int getter_parameters;
    int getter_defaults;
    int setter_parameters;
    std::vector<std::string> logged;
    bool getter_independent;
    bool setter_independent;
  };
  std::vector<check_row> rows = {
      {"Plain", 1, 0, 2, {}, false, false},
      {"NoInstanceGetter", 0, 0, 1, {}, true, true},
      {"GetterWithADefault", 2, 1, 2, {}, false, false},
      {"GetterTooLong",
       2,
       0,
       2,
       {"[property_builder::getter] Too many parameters in the getter function."},
       false,
       false},
      {"SetterTooLong",
       1,
       0,
       3,
       {"[property_builder::setter] Too many parameters in the setter function."},
       false,
       false},
  };
  for (check_row const& row : rows) {
    SCOPED_TRACE(row.name);
    property_log_scope log;
    I_Callable_Generic getter = unnamed(row.getter_parameters), setter = unnamed(row.setter_parameters);
    if (row.getter_defaults > 0)
      getter.object()->set_defaults(std::vector<Any>(std::size_t(row.getter_defaults), Any(0)));
    property_builder<Integer> p{String("checked")};
    p.getter(getter).setter(setter);
    EXPECT_EQ(log.lines, row.logged);
    EXPECT_EQ(getter.isIndependent(), row.getter_independent);
    EXPECT_EQ(setter.isIndependent(), row.setter_independent);
    EXPECT_TRUE(p.getter_function() == getter);
    EXPECT_TRUE(p.setter_function() == setter);
  }
}

TEST(PropertyBuilders, DefaultsAreCountedOnTheCallable) {
  I_Callable_Generic fn = unnamed(3);
  fn.object()->set_defaults({Any(1), Any(2)});
  EXPECT_EQ(property_builder_base::function_defaults_count(fn), 2);
  EXPECT_EQ(property_builder_base::function_defaults_count(unnamed(1)), 0);
}

TEST(PropertyBuilders, ValueGettersDocsAndExamples) {
  untyped_property_builder p("version");
  p.assign_getter_value(Any(3));
  p.assign_doc(String("  \n "));
  p.assign_example_py(String("x.version"));
  Property built = p.build();
  EXPECT_EQ(text_of(built.getValue(Any())), "3");
  EXPECT_TRUE(built.getter().isIndependent());
  EXPECT_EQ(built.doc().length(), 0);
  EXPECT_TRUE(built.hasAnnotation(String("@examples")));
  untyped_property_builder trimmed("trimmed");
  trimmed.assign_getter_value(Any(1));
  trimmed.assign_doc(String("  Some doc. "));
  EXPECT_EQ(std::string(trimmed.build().doc().u8()), "Some doc.");
}

TEST(PropertyBuilders, FieldAccessorsGetAndSetTheField) {
  // Kept for the process, as registered classes are.
  static Class_Generic const* cls = new Class_Generic(
      define({Any("PropertyFieldHolder"),
              list_of({Any(10), class_builder_base::field_entry(String("size"), Integer::getType())})}));
  untyped_property_builder by_key("size");
  by_key.assign_get_set_field(meta_field_untyped("size"), &Integer::getType);
  untyped_property_builder by_index("sizeAt");
  by_index.assign_get_set_field_fixed(meta_field_untyped("size"), 0, &Integer::getType);
  untyped_property_builder read_only("sizeOnly");
  read_only.assign_get_field(meta_field_untyped("size"), &Integer::getType);
  Any instance(instance_ptr{object_value_instance::create(*cls)});
  Property key_property = by_key.build(), index_property = by_index.build();
  EXPECT_FALSE(Error::cast(key_property.setter()(instance, Any(8))).hasError());
  EXPECT_EQ(text_of(index_property.getValue(instance)), "8");
  EXPECT_FALSE(Error::cast(index_property.setter()(instance, Any(9))).hasError());
  EXPECT_EQ(text_of(key_property.getValue(instance)), "9");
  EXPECT_TRUE(read_only.build().setter().empty());
  EXPECT_EQ(text_of(read_only.build().getValue(instance)), "9");
}

TEST(PropertyBuilders, AFinishedBuilderMakesItsOwnEntry) {
  untyped_property_builder p("entry");
  p.assign_getter_value(Any(12));
  Tuple_Generic entry(class_builder_base::property_entry(p));
  ASSERT_EQ(entry.length(), 2u);
  EXPECT_EQ(std::string(String(entry.at(0)).u8()), "entry");
  EXPECT_EQ(text_of(Property(entry.at(1)).getValue(Any())), "12");
}

}  // namespace
}  // namespace property_builder_test
