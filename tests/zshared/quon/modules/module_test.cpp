#include "zshared/quon/modules/module.h"

#include <gtest/gtest.h>

#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/definition_support.h"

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
