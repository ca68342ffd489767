#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/generic_class.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

constexpr char const* class_doc =
    "Instances of the 'Class' represent classes and interfaces in a running application.";

Class_Generic kept(Class_Generic cls) {
  static auto* all = new std::vector<Class_Generic>;
  all->push_back(cls);
  return cls;
}

// The class of `cls` must be the class of classes instantiated for the type
// of its instances.
void expect_class_of_instances(Class_Generic const& cls) {
  Class_Generic own = class_of(cls);
  ASSERT_FALSE(own.empty());
  object_value_class* k = own.object();
  EXPECT_EQ(k->parent_generic(), Class_Generic::getClass().object());
  ASSERT_EQ(k->parameter_values().size(), 1u);
  EXPECT_TRUE(k->parameter_values()[0].same_object(Type(cls)));
  EXPECT_EQ(own.name().u8(), "Class<" + std::string(Type(cls).name().u8()) + ">");
  // A class is callable for its instances: Class<X> is an I_Callable<X>.
  EXPECT_TRUE(k->is_ancestor(I_Callable_Generic::getClass().object()));
  EXPECT_TRUE(kind_of(cls, Class_Generic::getClass()));
  EXPECT_TRUE(kind_of(cls, own));
}

TEST(ClassOf, AnOrdinaryClassIsAValueOfClassForItsInstances) {
  Class_Generic script = kept(define({Any("ClassOfScriptClass")}));
  struct row {
    char const* name;
    Class_Generic cls;
  };
  row const rows[] = {
      {"Script class", script},
      {"Built-in class", Class_Generic(find_class(String("Integer")))},
      {"Instantiation", List<String>::getClass()},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.cls.empty());
    expect_class_of_instances(r.cls);
    // Made once: later requests give the same class object.
    EXPECT_TRUE(class_of(r.cls).same_object(class_of(r.cls)));
    EXPECT_TRUE(
        class_of(r.cls).same_object(Class_Generic(Class_Generic::getClass().instantiate(Type(r.cls)))));
  }
  // Another class has a class of its own, whose values it is not among.
  Class_Generic other = kept(define({Any("ClassOfOtherClass")}));
  EXPECT_FALSE(class_of(other).same_object(class_of(script)));
  EXPECT_FALSE(kind_of(script, class_of(other)));
}

TEST(ClassOf, GenericDefinitionsStayValuesOfGeneric) {
  Any list = List_Generic::getClass();
  Generic_Generic::getClass();
  EXPECT_TRUE(class_of(list).same_object(Generic_Generic::getClass()));
}

TEST(ClassOf, TheClassOfAClassAnswersTheQuestionsOfClasses) {
  Class_Generic cls = kept(define({Any("ClassOfQuestionsClass")}));
  Class_Generic own = class_of(cls);
  for (char const* name : {"isAncestor", "definedMethod", "allocateInstance", "call"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(own.object()->find_method(meta_method_untyped(name)), nullptr);
  }
  EXPECT_NE(own.object()->find_property(meta_property_untyped("doc")), nullptr);
  EXPECT_EQ(own.object()->doc().u8(), class_doc);
}

// Threads asking at once for the class of a class nobody asked for yet all
// get the one class that the class keeps.
TEST(ClassOf, ConcurrentFirstRequestsShareOneClass) {
  constexpr int threads = 8;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Class_Generic cls = kept(define({Any(String(std::string_view("ClassOfRaced" + std::to_string(round))))}));
    std::atomic<int> waiting{threads};
    std::vector<object_value*> seen(threads, nullptr);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        seen[t] = class_of(cls).get();
      });
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < threads; ++t) {
      SCOPED_TRACE(t);
      EXPECT_NE(seen[t], nullptr);
      EXPECT_EQ(seen[t], class_of(cls).get());
    }
  }
}

// The checks below need a process in which the class of classes has not
// bound its members yet: each runs in a fresh copy of this program.
class ClassOfDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

enum child_exit { CHILD_OK = 0, CHILD_ALREADY_BOUND = 2, CHILD_WRONG_DOC = 3, CHILD_WRONG_CLASS = 4 };

// The documentation is there before the members are bound, and stays the
// same for a reader racing with the binding.
[[noreturn]] void read_doc_while_binding() {
  if (class_members_bound()) std::_Exit(CHILD_ALREADY_BOUND);
  Class_Generic cls = builtin_class_handle(builtin::CLASS);
  if (cls.object()->doc().u8() != class_doc) std::_Exit(CHILD_WRONG_DOC);
  std::atomic<bool> start{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!start.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
      if (cls.object()->doc().u8() != class_doc) wrong.fetch_add(1);
  });
  start.store(true);
  Class_Generic::getClass();
  reader.join();
  if (wrong.load() != 0 || cls.object()->doc().u8() != class_doc) std::_Exit(CHILD_WRONG_DOC);
  std::_Exit(CHILD_OK);
}

TEST_F(ClassOfDeathTest, TheDocumentationIsReadableWhileTheMembersAreBound) {
  EXPECT_EXIT(read_doc_while_binding(), ::testing::ExitedWithCode(CHILD_OK), "");
}

// A reader of the class of classes' members that waits for nothing, while
// the first request binds them: it sees the tables before the binding or
// after it, never while they are exchanged.
[[noreturn]] void read_members_while_binding() {
  if (class_members_bound()) std::_Exit(CHILD_ALREADY_BOUND);
  object_value_class* cls = builtin_class(builtin::CLASS);
  meta_method_untyped const is_ancestor("isAncestor"), call("call");
  meta_property_untyped const name("name");
  std::atomic<bool> start{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    start.store(true);
    // Until the reader has seen the bound members once.
    for (bool bound = false; !bound;) {
      bool after = class_members_bound();
      I_Callable_Generic const* found = cls->find_method(is_ancestor);
      I_Callable_Generic const* calling = cls->find_method(call);
      std::size_t methods = cls->methods().size();
      Property const* named = cls->find_property(name);
      if (found && (!calling || !named || methods == 0)) wrong.fetch_add(1);
      // What else the binding brings (ancestors, hooks, fields) is read the
      // same way.
      std::size_t parents = cls->parent_classes().size();
      if (cls->ancestors().size() < parents) wrong.fetch_add(1);
      for (Any const& parent : cls->parent_classes())
        if (!cls->is_ancestor(static_cast<object_value_class const*>(parent.get()))) wrong.fetch_add(1);
      if (cls->fields().size() != cls->fields_count() && cls->fields_count() != 0) wrong.fetch_add(1);
      if (cls->finalized() && !cls->is_extension()) wrong.fetch_add(1);
      if (cls->instantiation_data().size() > 8 || cls->validators().size() > 8) wrong.fetch_add(1);
      if (after && !found) wrong.fetch_add(1);
      bound = after;
    }
  });
  while (!start.load()) std::this_thread::yield();
  Class_Generic::getClass();
  reader.join();
  if (wrong.load() != 0 || !cls->find_method(is_ancestor)) std::_Exit(CHILD_WRONG_CLASS);
  std::_Exit(CHILD_OK);
}

TEST_F(ClassOfDeathTest, TheMembersAreReadableWhileTheyAreBound) {
  EXPECT_EXIT(read_members_while_binding(), ::testing::ExitedWithCode(CHILD_OK), "");
}

// Threads asking for the class of a class before the class of classes has
// its members: the first binds them, the others wait, and all get the
// instantiation made after the binding.
[[noreturn]] void ask_class_of_before_binding() {
  if (class_members_bound()) std::_Exit(CHILD_ALREADY_BOUND);
  Class_Generic cls(find_class(String("Float")));
  constexpr int threads = 6;
  std::atomic<int> waiting{threads};
  std::vector<object_value*> seen(threads, nullptr);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      seen[t] = class_of(cls).get();
    });
  for (std::thread& t : pool) t.join();
  Class_Generic own = class_of(cls);
  if (own.object()->parent_generic() != builtin_class(builtin::CLASS) ||
      !own.object()->find_method(meta_method_untyped("isAncestor")))
    std::_Exit(CHILD_WRONG_CLASS);
  for (object_value* s : seen)
    if (s != own.get()) std::_Exit(CHILD_WRONG_CLASS);
  std::_Exit(CHILD_OK);
}

TEST_F(ClassOfDeathTest, FirstRequestsBeforeTheMembersAreBoundShareTheBoundClass) {
  EXPECT_EXIT(ask_class_of_before_binding(), ::testing::ExitedWithCode(CHILD_OK), "");
}

}  // namespace
