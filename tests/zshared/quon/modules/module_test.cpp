#include "zshared/quon/modules/module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/modules/class_init_guard.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/method_of.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

Module module_named(char const* name) {
  return Module(get_module(String(name)));
}

// Modules live for the process: a test that fills one takes a fresh name on
// every run.
Module fresh_module(char const* prefix) {
  static int runs = 0;
  std::string name = std::string(prefix) + ".run" + std::to_string(++runs);
  return Module(get_module(String(std::string_view(name))));
}

}  // namespace

TEST(Modules, DottedNamesMakeTheirParents) {
  Module leaf = module_named("modules.test.parents.leaf");
  EXPECT_EQ(leaf.name().u8(), "modules.test.parents.leaf");
  EXPECT_FALSE(find_module(String("modules.test.parents")).empty());
  EXPECT_TRUE(module_named("modules.test.parents.leaf").same_object(leaf));
  for (char const* bad : {"", "a..b", "a.b.", ".a"}) {
    SCOPED_TRACE(bad);
    Union<Module, Error> refused = get_module(String(bad));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(Error::cast(refused).message().u8(), "Module need to have non-empty name.");
  }
}

TEST(Modules, AddingAClassTwiceChangesNothing) {
  Module m = fresh_module("modules.test.classes");
  Class_Generic cls = new_class("Listed");
  EXPECT_FALSE(m.addClass(cls).isError());
  EXPECT_FALSE(m.addClass(cls).isError());
  EXPECT_EQ(m.classes().length(), 1u);
  EXPECT_TRUE(Module::cast(cls.object()->declaring_context()).empty() == false);
  Module other = fresh_module("modules.test.other");
  EXPECT_FALSE(other.addClass(cls).isError());
  EXPECT_TRUE(cls.object()->declaring_context().same_object(m));  // the first module keeps it
  EXPECT_TRUE(Class_Generic(other.findClass(String("Listed"))).same_object(cls));
}

TEST(Modules, ARefusedStoreGivesTheError) {
  Module m = fresh_module("modules.test.refused");
  module_class_table(m).object()->freeze();
  Union<None, Error> result = m.addClass(new_class("Refused"));
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(Error::cast(result).message().u8(),
            "Unable to store the class 'Refused' in the module '" + std::string(m.name().u8()) + "'.");
}

TEST(Modules, CallablesOfOneNameBecomeAnOverloadSet) {
  Module m = fresh_module("modules.test.callables");
  I_Callable_Generic f1 = named("f", 0, 1), f2 = named("f", 1, 2), f3 = named("f", 2, 3);
  for (I_Callable_Generic const& f : {f1, f1, f2, f3}) EXPECT_FALSE(m.addCallable(f).isError());
  Union<I_Callable_Generic, None> found = m.findCallable(String("f"));
  ASSERT_FALSE(found.empty());
  object_value_multimethod* set = as_overload_set(I_Callable_Generic(found));
  ASSERT_NE(set, nullptr);
  std::vector<I_Callable_Generic> overloads = set->functions();
  ASSERT_EQ(overloads.size(), 3u);
  EXPECT_TRUE(overloads[0].same_object(f1));
  EXPECT_TRUE(overloads[2].same_object(f3));
  EXPECT_TRUE(set->declaring_context().same_object(m));
}

namespace {

Any published_value(Module const& m, char const* name) {
  return property_value_impl(m, meta_property_untyped(name));
}

template <class... A>
Any script(Module const& m, char const* name, A const&... args) {
  Union<I_Callable_Generic, None> method = method_of(m, meta_method_untyped(name));
  if (method.empty()) return Error(String(std::string_view(std::string("no method ") + name)));
  return I_Callable_Generic(method)(m, Any(args)...);
}

// Counts the notifications a module sends for the property "annotations".
struct annotation_watch {
  int count = 0;
  Module module;
  I_Callable_Generic watcher;
  annotation_watch(annotation_watch const&) = delete;
  annotation_watch& operator=(annotation_watch const&) = delete;
  ~annotation_watch() { module.get()->unwatch(I_Callable<None>(watcher)); }
  explicit annotation_watch(Module const& m) : module(m) {
    watcher = make_callable(2, [this](std::span<Any const> args) {
      if (args[1].is_kind(ObjectType::STRING) && String(args[1]).u8() == "annotations") ++count;
      return Any();
    });
    m.get()->watch(I_Callable<None>(watcher));
  }
};

}  // namespace

TEST(Modules, TheFieldsFollowTheDocumentedOrder) {
  object_value_class* cls = Module::getClass().object();
  char const* names[] = {"_name", "_doc", "_importance", "_classes", "_funcs", "_annotations"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cls->find_field(meta_field_untyped(names[i])), i) << names[i];
}

TEST(Modules, MembersArePublishedAsPropertiesOfTheModule) {
  Module m = fresh_module("modules.test.published");
  Class_Generic first = new_class("Shape");
  Class_Generic second = new_class("Shape");
  ASSERT_FALSE(m.addClass(first).isError());
  EXPECT_TRUE(published_value(m, "Shape").same_object(first));
  ASSERT_FALSE(m.addClass(second).isError());
  EXPECT_TRUE(published_value(m, "Shape").same_object(second));
  EXPECT_TRUE(Class_Generic(m.findClass(String("Shape"))).same_object(second));
  EXPECT_TRUE(first.object()->declaring_context().same_object(m));  // the replaced class keeps its context

  I_Callable_Generic f = named("f", 0, 1);
  ASSERT_FALSE(m.addCallable(f).isError());
  EXPECT_TRUE(published_value(m, "f").same_object(f));
  ASSERT_FALSE(m.addCallable(named("f", 1, 2)).isError());
  Any set = published_value(m, "f");
  ASSERT_NE(as_overload_set(set), nullptr);
  EXPECT_TRUE(set.same_object(Any(m.findCallable(String("f")))));
  ASSERT_FALSE(m.addCallable(named("f", 2, 3)).isError());
  EXPECT_TRUE(published_value(m, "f").same_object(set));  // the set takes the third in place
  EXPECT_EQ(as_overload_set(set)->size(), 3u);
}

TEST(Modules, AnOverloadOfAnotherResultTypeIsRefused) {
  Module m = fresh_module("modules.test.results");
  m.addCallable(make_closure_of<int64_t>([] { return int64_t(1); }, String("g")));
  m.addCallable(make_closure_of<int64_t, int64_t>([](int64_t v) { return v; }, String("g")));
  I_Callable_Generic text = make_closure_of<String, String>([](String v) { return v; }, String("g"));
  Union<None, Error> refused = m.addCallable(text);
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(Error::cast(refused).message().u8(),
            "Return type of the function doesn't match: Int64 and String.");
  EXPECT_EQ(as_overload_set(Any(m.findCallable(String("g"))))->size(), 2u);
}

TEST(Modules, TheSameCallableTwiceChangesNothing) {
  Module m = fresh_module("modules.test.same");
  m.addCallable(make_closure(&Integer::getType, String("t")));
  m.addCallable(make_closure(&Integer::getType, String("t")));  // another closure over the same function
  EXPECT_EQ(as_overload_set(Any(m.findCallable(String("t")))), nullptr);
  EXPECT_EQ(m.callables().length(), 1u);
}

TEST(Modules, ImportanceAndDoc) {
  Module m = fresh_module("modules.test.importance");
  EXPECT_EQ(m.importance(), 30);
  m.setImportance(40);
  EXPECT_EQ(m.importance(), 40);
  EXPECT_EQ(String(published_value(m, "doc")).u8(), "");
  m.setDoc(String("Tools."));
  EXPECT_EQ(String(published_value(m, "doc")).u8(), "Tools.");
  EXPECT_EQ(Integer(published_value(m, "importance")).value(), 40);
  EXPECT_EQ(String(published_value(m, "name")).u8(), m.name().u8());
}

TEST(Modules, Annotations) {
  Module m = fresh_module("modules.test.annotations");
  annotation_watch watch(m);
  EXPECT_EQ(m.annotations().length(), 0u);
  EXPECT_FALSE(m.hasAnnotation(String("a")));
  EXPECT_TRUE(m.annotationValue(String("a")).empty());
  m.setAnnotation(String(), Any(1));
  EXPECT_EQ(watch.count, 0);
  EXPECT_EQ(m.annotations().length(), 0u);
  m.setAnnotation(String("a"), Any(1));
  EXPECT_EQ(watch.count, 1);
  m.setAnnotation(String("a"), Any(1));  // the same value notifies again
  EXPECT_EQ(watch.count, 2);
  m.setAnnotation(String("b"), Any("x"));
  EXPECT_EQ(watch.count, 3);
  EXPECT_EQ(Integer(static_cast<Any const&>(m.annotationValue(String("a")))).value(), 1);
  EXPECT_EQ(m.annotations().length(), 2u);
  m.removeAnnotation(String("a"));
  EXPECT_EQ(watch.count, 4);
  m.removeAnnotation(String("a"));  // absent: nothing happens
  EXPECT_EQ(watch.count, 4);
  EXPECT_FALSE(m.hasAnnotation(String("a")));
  EXPECT_TRUE(m.hasAnnotation(String("b")));
}

TEST(Modules, FindClassReadsAPropertyOfTheModuleOnlyNatively) {
  Module m = fresh_module("modules.test.find");
  Class_Generic hidden = new_class("Hidden");
  m.get()->insert_property_value_unsafe(meta_property_untyped("Hidden"), hidden);
  m.get()->insert_property_value_unsafe(meta_property_untyped("Other"), Any(5));
  EXPECT_TRUE(Class_Generic(m.findClass(String("Hidden"))).same_object(hidden));
  EXPECT_TRUE(m.findClass(String("Other")).empty());
  EXPECT_TRUE(m.findClass(String("Absent")).empty());
  EXPECT_TRUE(script(m, "findClass", Any("Hidden")).empty());
  EXPECT_TRUE(m.classes().length() == 0u);
}

TEST(Modules, InsertPropertyAddsAConstantClassOrCallableToTheTables) {
  Module m = fresh_module("modules.test.insert");
  Class_Generic cls = new_class("Inserted");
  Property constant = Property::create(make_constant_callable(cls));
  constant.setDoc(String("Given."));
  EXPECT_TRUE(script(m, "__insertProperty__", Any("Alias"), constant).empty());
  EXPECT_TRUE(Class_Generic(m.findClass(String("Alias"))).same_object(cls));
  Union<Property, None> own = m.get()->dynamic_property(meta_property_untyped("Alias"));
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(Property(own).same_object(constant));  // the property as given

  I_Callable_Generic fn = named("h", 0, 7);
  module_insert_property(m, String("h"), Property::create(make_constant_callable(fn)));
  EXPECT_TRUE(Any(m.findCallable(String("h"))).same_object(fn));

  module_insert_property(m, String("computed"), Property::create(named("get", 1, 3)));
  EXPECT_EQ(Integer(published_value(m, "computed")).value(), 3);
  EXPECT_EQ(m.classes().length(), 1u);
  EXPECT_EQ(m.callables().length(), 1u);
}

TEST(Modules, ScriptMembersReachTheNativeOperations) {
  Module m = fresh_module("modules.test.script");
  Class_Generic cls = new_class("FromScript");
  EXPECT_TRUE(script(m, "addClass", cls).empty());
  EXPECT_TRUE(script(m, "findClass", Any("FromScript")).same_object(cls));
  I_Callable_Generic fn = named("named", 0, 1);
  EXPECT_TRUE(script(m, "addCallable", fn).empty());  // the callable's own name
  EXPECT_TRUE(script(m, "findCallable", Any("named")).same_object(fn));
  I_Callable_Generic other = named("ignored", 0, 2);
  EXPECT_TRUE(script(m, "addCallable", Any("alias"), other).empty());
  EXPECT_TRUE(script(m, "findCallable", Any("alias")).same_object(other));
  EXPECT_TRUE(script(m, "findCallable", Any("nothing")).empty());
  script(m, "setAnnotation", Any("k"), Any(1));
  EXPECT_TRUE(Boolean(script(m, "hasAnnotation", Any("k"))).value());
  EXPECT_EQ(Integer(script(m, "annotationValue", Any("k"))).value(), 1);
  EXPECT_EQ(HashMap_Generic(published_value(m, "classes")).length(), 1u);
  EXPECT_EQ(HashMap_Generic(published_value(m, "callables")).length(), 2u);
  Any refused = script(m, "addClass", Any(5));
  EXPECT_EQ(Error::cast(refused).message().u8().substr(0, 27), "Expected argument of type '");

  I_Callable_Generic add_callable(method_of(m, meta_method_untyped("addCallable")));
  std::vector<I_Callable_Generic> overloads = as_overload_set(add_callable)->functions();
  ASSERT_EQ(overloads.size(), 2u);
  EXPECT_EQ(String(overloads[0].object()->doc()).u8(), "Adds a function to the module.");
  EXPECT_TRUE(Module::getClass().object()->has_annotation(String("@examples")));
}

namespace {

// Two classes built the way Module::getClass builds its own: the first asks
// for itself again while it is built, the second fails its first build.
std::string g_nested_refusal;
int g_nested_builds = 0;

Class_Generic const& self_asking_class() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "SelfAsking");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    ++g_nested_builds;
    try {
      self_asking_class();
    } catch (std::runtime_error const& refused) {
      g_nested_refusal = refused.what();
    }
    return Module::getClass();
  }();
  return cls;
}

int g_failing_builds = 0;

Class_Generic const& fails_once_class() {
  thread_local bool building = false;
  refuse_recursive_class_build(building, "FailsOnce");
  static Class_Generic const cls = [] {
    class_init_guard guard(building);
    if (++g_failing_builds == 1) throw std::runtime_error("first build fails");
    return Module::getClass();
  }();
  return cls;
}

}  // namespace

TEST(ModuleClass, ANestedFirstUseOnTheBuildingThreadIsRefusedByName) {
  Class_Generic const& built = self_asking_class();
  EXPECT_EQ(g_nested_refusal, "Recursive call detected while initializing class: SelfAsking");
  EXPECT_EQ(g_nested_builds, 1);
  // Once built, the flag is down and the class is handed out again.
  EXPECT_EQ(&self_asking_class(), &built);
  EXPECT_EQ(g_nested_builds, 1);
}

TEST(ModuleClass, AFailedBuildLowersTheFlagSoTheNextUseBuildsAgain) {
  if (g_failing_builds == 0) {
    EXPECT_THROW(fails_once_class(), std::runtime_error);
  }
  EXPECT_NO_THROW(fails_once_class());
  EXPECT_EQ(g_failing_builds, 2);
}

TEST(ModuleClass, TheModuleClassIsBuiltOnceAndAskedAgainFreely) {
  Class_Generic const& first = Module::getClass();
  EXPECT_EQ(&Module::getClass(), &first);
  EXPECT_EQ(std::string(first.name().u8()), "Module");
}
