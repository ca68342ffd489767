#include "zshared/quon/definitions/field_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/warnings.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

std::vector<std::string>* g_logged = nullptr;

void recording_sink(log_level, String const& text) {
  if (g_logged) g_logged->push_back(std::string(text.u8()));
}

// Collects what the builder logs while alive.
class log_scope {
 public:
  // The built-in classes are made before the log is watched: a test run
  // first in its process would otherwise see the warnings of their making.
  log_scope() : m_previous((static_cast<void>(String::getType()), set_log_sink(&recording_sink))) {
    g_logged = &lines;
  }
  ~log_scope() {
    set_log_sink(m_previous);
    g_logged = nullptr;
  }
  log_scope(log_scope const&) = delete;
  log_scope& operator=(log_scope const&) = delete;
  std::vector<std::string> lines;

 private:
  log_sink m_previous;
};

// The builder as a class binding drives it.
class test_field_builder : public field_builder_base {
 public:
  using field_builder_base::assign_initial_value;
  using field_builder_base::assign_initializer;
  using field_builder_base::assign_type;
  using field_builder_base::field_builder_base;
  void doc(char const* text) { m_doc = String(text); }
  void indexed() { m_indexed = true; }
  void annotate(char const* name, Any value) { m_annotations.emplace_back(String(name), std::move(value)); }
};

std::string initial_of(Field const& f) {
  Union<Any, None> v = f.initialValue();
  return v.empty() ? std::string("<none>") : std::string(display(Any(v)).u8());
}

}  // namespace

TEST(FieldBuilders, TypeGivesTheImplicitInitialValueAndARedundantDefaultWarns) {
  log_scope log;
  test_field_builder zero("n");
  zero.assign_type(Integer::getType());
  zero.assign_initial_value(Integer(0));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "[field_builder::default_value] [n] No need to specify a default value.");
  EXPECT_EQ(initial_of(zero.build()), "0");

  test_field_builder one("m");
  one.assign_type(Integer::getType());
  one.assign_initial_value(Integer(1));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(initial_of(one.build()), "1");

  test_field_builder flag("b");
  flag.assign_type(Boolean::getType());
  EXPECT_EQ(initial_of(flag.build()), "false");
  test_field_builder text("t");
  text.assign_type(String::getType());
  EXPECT_FALSE(text.build().initialValue().empty());
  test_field_builder listed("l");
  listed.assign_type(Type(builtin_class_handle(builtin::LIST)));
  EXPECT_TRUE(listed.build().initialValue().empty());
}

TEST(FieldBuilders, ASecondTypeWarnsAndTheLaterWins) {
  log_scope log;
  test_field_builder f("s");
  f.assign_type(String::getType());
  f.assign_type(String::getType());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "[field_builder::type] [s] A type was already specified.");
  f.assign_type(Integer::getType());
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1], "[field_builder::type] [s] An another type was already specified.");
  Union<Type, None> built = f.build().type();
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(Type(built) == Integer::getType());
}

TEST(FieldBuilders, TypeTextIsKeptUnresolvedWithoutImplicitValue) {
  test_field_builder f("x");
  f.assign_type(String("Integer"));
  Field built = f.build();
  EXPECT_TRUE(built.initialValue().empty());
  EXPECT_EQ(std::string(String(built.type_spec()).u8()), "Integer");
}

TEST(FieldBuilders, InitializerAndInitialValueReplaceEachOther) {
  I_Callable<Any> init(returning(7));
  test_field_builder a("a");
  a.assign_initial_value(Integer(3));
  a.assign_initializer(init);
  EXPECT_TRUE(a.build().initialValue().empty());
  EXPECT_FALSE(a.build().initializer().empty());

  test_field_builder b("b");
  b.assign_initializer(init);
  b.assign_initial_value(Integer(3));
  EXPECT_EQ(initial_of(b.build()), "3");
  EXPECT_TRUE(b.build().initializer().empty());
}

TEST(FieldBuilders, DocIsTrimmedAndAnEmptyDocIsNotSet) {
  test_field_builder spaces("a");
  spaces.doc("   ");
  EXPECT_EQ(std::string(spaces.build().doc().u8()), "");
  test_field_builder padded("b");
  padded.doc("  The size. \n");
  EXPECT_EQ(std::string(padded.build().doc().u8()), "The size.");
}

TEST(FieldBuilders, BuildCarriesSlotFlagsAndAnnotationsAndMakesNewDescriptors) {
  test_field_builder f(String("k"), 2u);
  f.indexed();
  f.annotate("unit", Any("cm"));
  Field first = f.build();
  Field second = f.build();
  EXPECT_FALSE(first.same_object(second));
  ASSERT_FALSE(first.fixedIndex().empty());
  EXPECT_EQ(Integer(first.fixedIndex()).value(), 2);
  EXPECT_TRUE(first.isIndexed());
  EXPECT_TRUE(first.hasAnnotation(String("unit")));
  first.setDoc(String("changed"));
  EXPECT_NE(std::string(second.doc().u8()), "changed");
}

TEST(FieldBuilders, FinishedBuilderIsAFieldEntryOfADescription) {
  test_field_builder f("size");
  f.assign_type(Integer::getType());
  Tuple_Generic entry = f;
  ASSERT_EQ(entry.length(), 2u);
  EXPECT_EQ(std::string(String(entry.at(0)).u8()), "size");
  Class_Generic cls = define({Any("BuiltSized"), list_of({Any(10), class_builder_base::field_entry(f)})});
  ASSERT_FALSE(cls.empty());
  EXPECT_TRUE(cls.object()->fields_indexes().count(meta_field_untyped("size")));
}

TEST(FieldBuilders, MovingLeavesTheSourceWithoutNameOrType) {
  test_field_builder source("moved");
  source.assign_type(Integer::getType());
  test_field_builder target(std::move(source));
  EXPECT_EQ(std::string(target.name().u8()), "moved");
  EXPECT_FALSE(target.build().type().empty());
  EXPECT_TRUE(source.name().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_TRUE(source.build().type().empty());
}
