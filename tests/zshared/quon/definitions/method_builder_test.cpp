#include "zshared/quon/definitions/method_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/class_builder.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/warnings.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

std::vector<std::string>* g_method_logged = nullptr;

void method_recording_sink(log_level, String const& text) {
  if (g_method_logged) g_method_logged->push_back(std::string(text.u8()));
}

// Collects what the builder logs while alive.
class method_log_scope {
 public:
  method_log_scope() : m_previous(set_log_sink(&method_recording_sink)) { g_method_logged = &lines; }
  ~method_log_scope() {
    set_log_sink(m_previous);
    g_method_logged = nullptr;
  }
  method_log_scope(method_log_scope const&) = delete;
  method_log_scope& operator=(method_log_scope const&) = delete;
  std::vector<std::string> lines;

 private:
  log_sink m_previous;
};

// The builder as a class binding drives it.
class test_method_builder : public method_builder_base {
 public:
  explicit test_method_builder(char const* name) : method_builder_base(String(name)) {}
  using method_builder_base::assign_defaults;
  using method_builder_base::assign_example;
  using method_builder_base::assign_example_cpp;
  using method_builder_base::assign_example_js;
  using method_builder_base::assign_example_py;
  using method_builder_base::assign_function;
  using method_builder_base::assign_getter_field;
  using method_builder_base::assign_getter_field_fixed;
  using method_builder_base::assign_importance;
  using method_builder_base::assign_independent;
  using method_builder_base::assign_setter_field;
  using method_builder_base::assign_signature;
  using method_builder_base::assign_value;
  void doc(char const* text) { m_doc = String(text); }
  void annotate(char const* name, Any value) { m_annotations.emplace_back(String(name), std::move(value)); }
};

I_Callable_Generic anonymous(int parameters) {
  return make_callable(parameters, [](std::span<Any const>) { return Any(9); });
}

std::string doc_of(I_Callable_Generic const& fn) {
  Any doc = fn.object()->doc();
  return doc.is_kind(ObjectType::STRING) ? std::string(String(doc).u8()) : std::string();
}

}  // namespace

TEST(MethodBuilders, BuildDecoratesTheHeldCallableItself) {
  method_log_scope log;
  I_Callable_Generic fn = anonymous(2);
  test_method_builder m("scale");
  m.assign_function(fn);
  m.doc("Scales.");
  m.assign_defaults({Any(1)});
  m.assign_importance(40);
  m.assign_independent(true);
  m.annotate("pure", Any(true));
  I_Callable_Generic built = m.build();
  EXPECT_TRUE(built == fn);
  EXPECT_EQ(std::string(fn.name().u8()), "scale");
  EXPECT_EQ(doc_of(fn), "Scales.");
  EXPECT_EQ(fn.object()->defaults_count(), 1u);
  EXPECT_EQ(fn.object()->importance(), 40);
  EXPECT_TRUE(fn.isIndependent());
  EXPECT_TRUE(fn.object()->has_annotation(String("pure")));
  EXPECT_TRUE(log.lines.empty());
}

TEST(MethodBuilders, UnstatedPartsLeaveTheCallableAsItIs) {
  I_Callable_Generic fn = named("plain", 1);
  fn.object()->set_doc(String("Own doc."));
  test_method_builder m("plain");
  m.assign_function(fn);
  m.doc("");
  m.build();
  EXPECT_EQ(doc_of(fn), "Own doc.");
  EXPECT_EQ(fn.object()->defaults_count(), 0u);
  EXPECT_FALSE(fn.isIndependent());
}

TEST(MethodBuilders, AnotherNameIsLoggedAndReplacedWhileRefusedDefaultsAreSkipped) {
  method_log_scope log;
  I_Callable_Generic fn = named("other", 1);
  test_method_builder m("wanted");
  m.assign_function(fn);
  m.assign_defaults({Any(1), Any(2)});
  m.doc("Still applied.");
  m.build();
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0],
            "[method_builder::operator I_Callable] The source function already has another name: other.");
  EXPECT_EQ(
      log.lines[1],
      "[method_builder::operator I_Callable] Unable to update optional parameters of the source function.");
  EXPECT_EQ(std::string(fn.name().u8()), "wanted");
  EXPECT_EQ(fn.object()->defaults_count(), 0u);
  EXPECT_EQ(doc_of(fn), "Still applied.");
}

TEST(MethodBuilders, ABuilderWithoutANameLeavesTheCallableNameAlone) {
  method_log_scope log;
  I_Callable_Generic fn = named("kept", 1);
  test_method_builder m("");
  m.assign_function(fn);
  m.build();
  EXPECT_EQ(std::string(fn.name().u8()), "kept");
  EXPECT_TRUE(log.lines.empty());
}

TEST(MethodBuilders, ACallableWithItsOwnEqualNameIsNotLogged) {
  method_log_scope log;
  I_Callable_Generic fn = named("same", 1);
  test_method_builder m("same");
  m.assign_function(fn);
  m.build();
  EXPECT_EQ(std::string(fn.name().u8()), "same");
  EXPECT_TRUE(log.lines.empty());
}

TEST(MethodBuilders, WithoutAFunctionTheMethodIsAbstractAndFailsWhenCalled) {
  test_method_builder m("compute");
  m.assign_signature(String("(self, x: Integer) -> Integer"));
  I_Callable_Generic built = m.build(&Integer::getType);
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(std::string(built.name().u8()), "compute");
  EXPECT_EQ(built.parameterCount(), 2);
  EXPECT_TRUE(Error::cast(built(Any(), Any(1))).hasError());
  I_Callable_Generic again = m.build(&Integer::getType);
  EXPECT_FALSE(again == built);
}

namespace {

std::string example_text(HashMap_Generic const& examples, char const* language) {
  if (examples.empty()) return std::string();
  Any code = examples.object()->get(String(language));
  return code.empty() ? std::string() : std::string(String(code).u8());
}

}  // namespace

TEST(MethodBuilders, APlainValueBecomesAnIndependentConstantUnlessTheBuilderSaysOtherwise) {
  test_method_builder m("answer");
  m.assign_value(Any(42));
  I_Callable_Generic built = m.build();
  EXPECT_EQ(Integer(built()).value(), 42);
  EXPECT_EQ(std::string(built.name().u8()), "answer");
  // The builder's own mark wins over the constant's.
  EXPECT_FALSE(built.isIndependent());
  test_method_builder independent("answer");
  independent.assign_value(Any(7));
  independent.assign_independent(true);
  EXPECT_TRUE(independent.build().isIndependent());
}

TEST(MethodBuilders, ExamplesAreKeptByLanguageAndReachTheCallable) {
  test_method_builder m("sample");
  EXPECT_TRUE(m.examples().empty());
  m.assign_example_py(String("first()"));
  m.assign_example_py(String("second()"));
  m.assign_example_cpp(String("sample();"));
  m.assign_example_js(String("sample()"));
  m.assign_example(String("SQL"), String("SELECT sample()"));
  EXPECT_EQ(example_text(m.examples(), "Python"), "second()");
  EXPECT_EQ(example_text(m.examples(), "C++"), "sample();");
  EXPECT_EQ(example_text(m.examples(), "JavaScript"), "sample()");
  EXPECT_EQ(example_text(m.examples(), "SQL"), "SELECT sample()");
  test_method_builder copy = m;
  copy.assign_example_py(String("third()"));
  EXPECT_EQ(example_text(m.examples(), "Python"), "third()");
  m.assign_function(anonymous(1));
  I_Callable_Generic built = m.build();
  Union<Any, None> examples = built.object()->annotation_value(String("@examples"));
  ASSERT_FALSE(examples.empty());
  EXPECT_TRUE(Any(examples).same_object(m.examples()));
}

TEST(MethodBuilders, FieldAccessorsReadAndWriteTheField) {
  // Kept for the process, as registered classes are.
  static Class_Generic const* cls = new Class_Generic(
      define({Any("MethodFieldHolder"),
              list_of({Any(10), class_builder_base::field_entry(String("count"), Integer::getType())})}));
  test_method_builder getter("getCount");
  getter.assign_getter_field(meta_field_untyped("count"), &Integer::getType);
  test_method_builder fixed("countAt");
  fixed.assign_getter_field_fixed(meta_field_untyped("count"), 0, &Integer::getType);
  test_method_builder setter("setCount");
  setter.assign_setter_field(meta_field_untyped("count"), &Integer::getType);
  Any instance(instance_ptr{object_value_instance::create(*cls)});
  Any stored = setter.build()(instance, Any(5));
  EXPECT_FALSE(Error::cast(stored).hasError());
  EXPECT_EQ(Integer(getter.build()(instance)).value(), 5);
  EXPECT_EQ(Integer(fixed.build()(instance)).value(), 5);
}
