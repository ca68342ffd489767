#include "zshared/quon/definitions/method_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  using method_builder_base::assign_function;
  using method_builder_base::assign_importance;
  using method_builder_base::assign_independent;
  using method_builder_base::assign_signature;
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

TEST(MethodBuilders, RefusedStepsAreLoggedAndSkipped) {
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
  EXPECT_EQ(std::string(fn.name().u8()), "other");
  EXPECT_EQ(fn.object()->defaults_count(), 0u);
  EXPECT_EQ(doc_of(fn), "Still applied.");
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
