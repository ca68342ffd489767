#include "zshared/quon/runtime/method_of.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::lambda_callable;
using quon::testing::make_callable;

namespace method_of_test {
namespace {

Class_Generic new_class(char const* name) {
  return Class_Generic(Any(instance_ptr{new object_value_class(String(name))}));
}

Any new_instance(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

I_Callable_Generic tagged(int tag) {
  return make_callable(-1, [tag](std::span<Any const>) { return Any(tag); });
}

int tag_of(Any const& method) {
  return static_cast<int>(Integer(I_Callable_Generic(method)()).value());
}

std::string message_of(Any const& result) {
  return Error::cast(result).what();
}

TEST(MethodOf, DynamicMethodComesBeforeTheClassAndThePrototype) {
  Class_Generic cls = new_class("Point");
  meta_method_untyped run("run");
  cls.object()->add_class_method_unsafe(run, cls.object(), tagged(1));
  Any point = new_instance(cls);
  EXPECT_EQ(tag_of(method_of(point, run)), 1);
  point.get()->insert_method(run, tagged(2));
  EXPECT_EQ(tag_of(method_of(point, run)), 2);

  Any plain = new_instance(new_class("Plain"));
  EXPECT_TRUE(method_of(plain, run).isNone());
  plain.get()->set_prototype(Any(point));
  EXPECT_EQ(tag_of(method_of(plain, run)), 2);
  EXPECT_TRUE(method_of(Any(), run).isNone());
}

TEST(MethodOf, WrappersAreLookedThrough) {
  Class_Generic cls = new_class("Point");
  meta_method_untyped run("run");
  cls.object()->add_class_method_unsafe(run, cls.object(), tagged(3));
  Any point = new_instance(cls);

  WeakRef_Generic weak(point);
  EXPECT_EQ(tag_of(method_of(weak, run)), 3);

  I_Callable_Generic give_point = make_callable(0, [point](std::span<Any const>) { return point; });
  Any computed{
      instance_ptr{new object_value_computed(give_point, {}, Type(), Computed_Generic::Policy::LAZY)}};
  EXPECT_EQ(tag_of(method_of(computed, run)), 3);

  computed = Any();
  give_point = I_Callable_Generic();
  point = Any();
  EXPECT_TRUE(method_of(weak, run).isNone());  // the target is gone
}

TEST(MethodOf, ThePrototypeCycleEndsTheSearch) {
  Any a = new_instance(new_class("A")), b = new_instance(new_class("B"));
  a.get()->set_prototype(Any(b));
  b.get()->set_prototype(Any(a));
  EXPECT_TRUE(method_of(a, meta_method_untyped("missing")).isNone());
  b.get()->set_prototype(Any());  // break the cycle so both can go
}

TEST(MethodOf, TheClassResolverAndNativeHookAnswerFirst) {
  Class_Generic cls = new_class("Dynamic");
  meta_method_untyped run("run"), other("other");
  cls.object()->add_class_method_unsafe(run, cls.object(), tagged(4));
  std::string asked;
  cls.object()->add_class_method_unsafe(meta_method_untyped("__method__"), cls.object(),
                                        make_callable(2, [&asked](std::span<Any const> args) {
                                          asked = String(args[1]).toStdString();
                                          return asked == "other" ? Any(tagged(5)) : Any();
                                        }));
  Any object = new_instance(cls);
  EXPECT_EQ(tag_of(method_of(object, other)), 5);
  EXPECT_EQ(tag_of(method_of(object, run)), 4);  // the resolver found nothing: the table answers
  EXPECT_EQ(asked, "run");

  cls.object()->method_hook = [](Any const&, meta_method_untyped) -> Any { return tagged(6); };
  EXPECT_EQ(tag_of(method_of(object, other)), 6);
}

TEST(MethodOf, CallingANoneKeyPassesTheObjectUnlessIndependent) {
  Class_Generic cls = new_class("Box");
  Any seen;
  int calls = 0;
  cls.object()->add_class_method_unsafe(meta_method_untyped("clear"), cls.object(),
                                        make_callable(1, [&](std::span<Any const> args) {
                                          ++calls;
                                          seen = args.empty() ? Any() : args[0];
                                          return Any();
                                        }));
  Any box = new_instance(cls);
  meta_method<None> clear("clear");
  auto result = clear(box);
  EXPECT_FALSE(result.isError());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen.same_object(box));
  seen = Any();

  I_Callable_Generic independent = make_callable(0, [&](std::span<Any const> args) {
    calls += 10 + static_cast<int>(args.size());
    return Any();
  });
  independent.object()->set_independent(true);
  box.get()->insert_method(meta_method_untyped("clear"), independent);
  EXPECT_FALSE(clear(box).isError());
  EXPECT_EQ(calls, 11);
}

TEST(MethodOf, CallingANoneKeyRefusesWhatIsNoProcedure) {
  Class_Generic cls = new_class("Point");
  Any point = new_instance(cls);
  struct Case {
    char const* what;
    Any member;  // empty: no member at all
  } cases[] = {
      {"absent", Any()},
      {"the None object", None::value()},
      {"a function of Integer result", tagged(1)},
  };
  static_cast<lambda_callable*>(cases[2].member.get())
      ->set_result_type(builtin_class_handle(builtin::INTEGER));
  for (auto const& c : cases) {
    meta_method<None> key("reset");
    point.get()->remove_method(key);
    if (!c.member.empty()) point.get()->insert_method(key, I_Callable_Generic(c.member));
    auto result = key(point);
    ASSERT_TRUE(result.isError()) << c.what;
    EXPECT_EQ(message_of(result), "Point: Method not found: reset") << c.what;
  }

  I_Callable_Generic of_none = tagged(7);
  static_cast<lambda_callable*>(of_none.get())->set_result_type(builtin_class_handle(builtin::NONE));
  point.get()->insert_method(meta_method_untyped("reset"), of_none);
  EXPECT_EQ(Integer(meta_method<None>("reset")(point)).value(), 7);

  EXPECT_EQ(message_of(meta_method<None>("clear")(Any(5))), "Integer: Method not found: clear");
}

}  // namespace
}  // namespace method_of_test
