// Generators over native and failing functions, their classes and types,
// and the range loop over one.
#include "zshared/quon/generators/generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/core/object_value_boxed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/support/collection_fixture.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {
namespace generator_test {
namespace {

using quon::testing::make_callable;
using quon::testing::shown;

// A function that gives the answers in order (an answer that is empty
// throws) and counts its calls.
struct scripted_function {
  std::vector<Any> answers;
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  I_Callable_Generic callable(Type const& result_type = Any::getType()) const {
    auto answers_copy = answers;
    auto counter = calls;
    I_Callable_Generic fn = make_callable(0, [answers_copy, counter](std::span<Any const>) -> Any {
      std::size_t at = static_cast<std::size_t>((*counter)++);
      if (at >= answers_copy.size()) return StopIteration(String("no more answers"));
      if (answers_copy[at].empty()) throw std::runtime_error("the function broke");
      return answers_copy[at];
    });
    static_cast<quon::testing::lambda_callable*>(fn.object())->set_result_type(result_type);
    return fn;
  }
};

Any empty_list() {
  return List_Generic::create(internal::small_vector<Any, 6>{});
}

std::string next_of(Generator_Generic const& g) {
  return shown(g.next());
}

TEST(Generators, ItemsUntilTheFunctionsErrorThenTheSharedStop) {
  struct row {
    char const* name;
    std::vector<Any> answers;
    std::vector<char const*> nexts;  // what each next gives
    int calls;                       // how often the function ran
  };
  row const rows[] = {
      {"stop ends it",
       {Any(1), Any(2), Any(3), StopIteration(String("done"))},
       {"1", "2", "3", "error: done", "error: Stop iteration", "error: Stop iteration"},
       4},
      {"another error ends it the same way",
       {Any(1), Error(String("broken"))},
       {"1", "error: broken", "error: Stop iteration"},
       2},
      {"a throw is handed out and the generator goes on",
       {Any(1), Any(), Any(3), StopIteration(String("done"))},
       {"1", "error: the function broke", "3", "error: done", "error: Stop iteration"},
       4},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    scripted_function f{r.answers};
    Generator_Generic g = Generator_Generic::make(f.callable());
    for (std::size_t i = 0; i < r.nexts.size(); ++i) EXPECT_EQ(next_of(g), r.nexts[i]) << "next " << i;
    EXPECT_EQ(*f.calls, r.calls);
  }
}

TEST(Generators, OneClassPerDeclaredResultTypeAndTheirTypes) {
  scripted_function ints{{Any(1)}};
  Generator_Generic a = Generator_Generic::make(ints.callable(Integer::getType()));
  Generator_Generic b = Generator_Generic::make(ints.callable(Integer::getType()));
  Class_Generic cls = class_of(a);
  EXPECT_TRUE(cls.same_object(class_of(b)));
  EXPECT_EQ(std::string(cls.name().u8()), "Generator<Integer>");
  EXPECT_FALSE(cls.same_object(class_of(Generator_Generic::make(ints.callable(String::getType())))));
  EXPECT_TRUE(Generator_Generic::getType().matches(a));
  EXPECT_TRUE(I_Iterator_Generic::getType().matches(a));
  EXPECT_FALSE(Generator_Generic::getType().matches(empty_list()));
  EXPECT_FALSE(Generator_Generic::cast(a).empty());
  EXPECT_TRUE(Generator_Generic::cast(empty_list()).empty());
  EXPECT_TRUE(Generator_Generic::cast(Any(3)).empty());
  // A value whose prototype is a generator casts to it.
  Any child = empty_list();
  ASSERT_TRUE(child.get()->set_prototype(Any(a)));
  EXPECT_TRUE(Any(Generator_Generic::cast(child)).same_object(a));
  // The generic class is that of the iterators too.
  EXPECT_FALSE(I_Iterator_Generic::cast(a).empty());
  EXPECT_EQ(std::string(Generator_Generic::getClass().name().u8()), "Generator");
}

TEST(Generators, ScriptMembersMakeInitAndNext) {
  scripted_function first{{Any(7), StopIteration(String("done"))}};
  Any made = quon::testing::call_independent(Generator_Generic::getClass(), "make",
                                             first.callable(Integer::getType()));
  ASSERT_FALSE(Generator_Generic::cast(made).empty()) << shown(made);
  EXPECT_EQ(shown(quon::testing::call_member(made, "next")), "7");
  EXPECT_EQ(shown(quon::testing::call_member(made, "next")), "error: done");
  EXPECT_EQ(shown(quon::testing::call_member(made, "next")), "error: Stop iteration");

  // Calling a class of the family runs __init__ on the new generator.
  scripted_function called{{Any(9)}};
  Any constructed = internal::unwrap(class_of(made)(called.callable()));
  ASSERT_FALSE(Generator_Generic::cast(constructed).empty()) << shown(constructed);
  EXPECT_EQ(shown(quon::testing::call_member(constructed, "next")), "9");

  // __init__ on a finished generator makes it produce again.
  scripted_function second{{Any(8)}};
  EXPECT_EQ(shown(quon::testing::call_member(made, "__init__", second.callable())), "none");
  EXPECT_EQ(shown(quon::testing::call_member(made, "next")), "8");
  // A func that is no callable is refused and the field stays.
  EXPECT_NE(shown(quon::testing::call_member(made, "__init__", Any(5))).find("Expected argument of type"),
            std::string::npos);
  EXPECT_EQ(shown(quon::testing::call_member(made, "next")), "error: no more answers");
}

TEST(Generators, AFieldThatHoldsNoCallableFailsTheCall) {
  scripted_function f{{Any(1)}};
  Generator_Generic g = Generator_Generic::make(f.callable());
  static_cast<internal::object_value_instance*>(g.get())->set_raw_field_unsafe(0, Any(12));
  EXPECT_NE(next_of(g).find("Bad option access."), std::string::npos) << next_of(g);
  // Not finished by it: the field keeps its value.
  EXPECT_NE(next_of(g).find("Bad option access."), std::string::npos);
}

// A function kept as an external value is loaded at the first `next` and
// stays loaded; one that fails to load leaves the field as it was.
TEST(Generators, AnExternalFunctionIsLoadedOnce) {
  Class_Generic owner_class = quon::testing::kept_class("GeneratorFunctionOwner");
  scripted_function f{{Any(1), Any(2), StopIteration(String("done"))}};
  I_Callable_Generic fn = f.callable();
  auto loads = std::make_shared<int>(0);
  owner_class.object()->add_class_method_unsafe(
      meta_method_untyped("loadObject"), owner_class.object(),
      make_callable(2, [fn, loads](std::span<Any const> args) -> Any {
        ++*loads;
        if (Integer(args[1]).value() == 1) return fn;
        return Error(String("no such function"));
      }));
  owner_class.object()->cache_methods(meta_method_untyped(""));
  Any owner(internal::instance_ptr{internal::object_value_instance::create(owner_class)});
  auto external = [&](int64_t id) {
    return Any(internal::instance_ptr{new internal::object_value_external(owner, id, false)});
  };
  auto inst = [](Generator_Generic const& g) {
    return static_cast<internal::object_value_instance*>(g.get());
  };

  Generator_Generic g = Generator_Generic::make(f.callable());
  inst(g)->set_raw_field_unsafe(0, external(1));
  EXPECT_EQ(next_of(g), "1");
  EXPECT_TRUE(inst(g)->raw_field_unsafe(0).same_object(fn));
  EXPECT_EQ(next_of(g), "2");
  EXPECT_EQ(*loads, 1);

  Generator_Generic broken = Generator_Generic::make(f.callable());
  Any missing = external(2);
  inst(broken)->set_raw_field_unsafe(0, missing);
  EXPECT_NE(next_of(broken).find("Bad option access."), std::string::npos) << next_of(broken);
  EXPECT_TRUE(inst(broken)->raw_field_unsafe(0).same_object(missing));
}

// A range loop or a collect over a generator that fails midway reports the
// failure: a shortened list never passes for the whole.
TEST(Generators, LoopsAndCollectsKeepAFailure) {
  scripted_function ok{{Any(1), Any(2), StopIteration(String("done"))}};
  std::string looped;
  for (Any const& item : Generator_Generic::make(ok.callable())) looped += shown(item) + ";";
  EXPECT_EQ(looped, "1;2;");
  scripted_function failing{{Any(1), Error(String("broken")), Any(3)}};
  EXPECT_EQ(shown(Generator_Generic::make(failing.callable()).collect()), "error: broken");
  scripted_function fine{{Any(4), Any(5), StopIteration(String("done"))}};
  EXPECT_EQ(shown(Generator_Generic::make(fine.callable()).collect()), "[4,5]");
}

// Concurrent `next` calls each receive the item of their own call, and
// the generator finishes once.
TEST(Generators, ConcurrentNextCallsShareTheFunction) {
  constexpr int k_items = 400;
  auto counter = std::make_shared<std::atomic<int>>(0);
  I_Callable_Generic fn = make_callable(0, [counter](std::span<Any const>) -> Any {
    int at = (*counter)++;
    if (at >= k_items) return StopIteration(String("done"));
    return Any(at);
  });
  Generator_Generic g = Generator_Generic::make(fn);
  std::vector<int> seen[2];
  auto pull = [&g](std::vector<int>& into) {
    for (;;) {
      Any item = internal::unwrap(g.next());
      if (Error::cast(item).hasError()) return;
      into.push_back(static_cast<int>(Integer(item).value()));
    }
  };
  std::thread other(pull, std::ref(seen[1]));
  pull(seen[0]);
  other.join();
  std::set<int> all(seen[0].begin(), seen[0].end());
  all.insert(seen[1].begin(), seen[1].end());
  EXPECT_EQ(seen[0].size() + seen[1].size(), static_cast<std::size_t>(k_items));
  EXPECT_EQ(all.size(), static_cast<std::size_t>(k_items));
  EXPECT_EQ(next_of(g), "error: Stop iteration");
}

// What the boxes of native containers make their iterators with.
struct boxed_iterators : internal::object_value_boxed_base {
  using internal::object_value_boxed_base::make_generator;
};

TEST(Generators, BoxedContainersMakeGeneratorsOfAGivenElementType) {
  scripted_function f{{Any(1), Any(2), StopIteration(String("done"))}};
  Any made = boxed_iterators::make_generator(Any(String::getType()), f.callable(Integer::getType()));
  ASSERT_FALSE(Generator_Generic::cast(made).empty()) << shown(made);
  EXPECT_EQ(std::string(class_of(made).name().u8()), "Generator<String>");
  EXPECT_EQ(next_of(Generator_Generic(made)), "1");
  Any untyped = boxed_iterators::make_generator(Any(), f.callable());
  EXPECT_EQ(std::string(class_of(untyped).name().u8()), "Generator<Any>");
}

}  // namespace
}  // namespace generator_test
}  // namespace quon
