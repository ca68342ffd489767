#include "zshared/quon/definitions/property_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zshared/quon/definitions/definition_support.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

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

}  // namespace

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
  EXPECT_TRUE(source.build().getter().empty());
}

TEST(PropertyBuilders, DestroyingThroughTheBaseReachesTheDerivedBuilder) {
  int destroyed = 0;
  std::unique_ptr<property_builder_base> held =
      std::make_unique<counted_property_builder>("counted", &destroyed);
  held.reset();
  EXPECT_EQ(destroyed, 1);
}
