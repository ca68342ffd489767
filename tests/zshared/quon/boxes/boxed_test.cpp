// Boxed native values and the class each native type gets.
#include "zshared/quon/boxes/boxed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::string message_of(Any const& value) {
  Error error = Error::cast(value);
  return error.hasError() ? std::string(error.message().u8()) : std::string("<no error>");
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

std::atomic<int> g_deleted{0};
void count_deletion(void* p) {
  ++g_deleted;
  delete static_cast<int*>(p);
}

struct opaque {
  int id;
};

Any describe_one(Any) {
  return String("one");
}
Any describe_two(Any, Any) {
  return String("two");
}
Any made_by_constructor(Any value) {
  return value;
}
Any made_by_factory() {
  return String("factory");
}

}  // namespace

TEST(BoxedValues, ClassNamesComeFromTheDemangledNativeType) {
  struct row {
    std::string native;
    char const* expected;
  };
  row const rows[] = {{demangled_name(typeid(void*)), "CXX_void_"},
                      {demangled_name(typeid(int)), "CXX_int"},
                      {"std::pair<int, long>", "CXX_std__pair_int__long_"},
                      {"const char*", "CXX_const_char_"}};
  for (row const& r : rows) {
    SCOPED_TRACE(r.native);
    EXPECT_EQ(boxed_class_name(r.native), r.expected);
  }
  Class_Generic const& cls = Boxed<void*>::getClass();
  EXPECT_TRUE(cls.same_object(Boxed<void*>::getClass()));
  EXPECT_TRUE(class_of(Boxed<void*>::make(nullptr)).same_object(cls));
  EXPECT_EQ(String(cls.annotationValue(String("@cppNativeName"))).u8(), "void*");
}

TEST(BoxedValues, ConversionsComparisonsAndTruth) {
  Boxed<int> seven = Boxed<int>::make(7);
  EXPECT_EQ(Integer(call_method(seven, "__tryConvertTo__", {Integer::getClass()})).value(), 7);
  EXPECT_EQ(String(call_method(seven, "__tryConvertTo__", {String::getClass()})).u8(), "7");
  EXPECT_TRUE(Boolean::from(seven).value());
  EXPECT_FALSE(Boolean::from(Boxed<int>::make(0)).value());
  EXPECT_EQ(Integer(call_method(seven, "__compare__", {Boxed<int>::make(9)})).value(), -1);
  EXPECT_TRUE(Boolean(call_method(seven, "__isSame__", {Boxed<int>::make(7)})).value());
  EXPECT_FALSE(Boolean(call_method(seven, "__isSame__", {Boxed<long>::make(7)})).value());
  Any copy = call_method(seven, "clone");
  ASSERT_TRUE(copy.is_kind(ObjectType::BOXED)) << message_of(copy);
  EXPECT_FALSE(copy.same_object(seven));
  EXPECT_EQ(Boxed<int>(copy).value(), 7);
  EXPECT_TRUE(Boolean::from(Boxed<opaque>::make(opaque{1})).value()) << "a value without a truth is true";
}

// A pointer owned by its box is released once, by the box that holds it
// when the last handle goes, however the values were exchanged before.
TEST(BoxedValues, TheDeleterRunsOnceAfterSwaps) {
  g_deleted = 0;
  {
    Boxed<pointer_with_deleter> a =
        Boxed<pointer_with_deleter>::make(pointer_with_deleter(new int(1), count_deletion));
    Boxed<pointer_with_deleter> b =
        Boxed<pointer_with_deleter>::make(pointer_with_deleter(new int(2), count_deletion));
    EXPECT_TRUE(a.swap(b).isNone());
    EXPECT_TRUE(is_none(call_method(a, "swap", {b})));
    EXPECT_TRUE(a.swap(a).isNone());
    EXPECT_EQ(message_of(a.assignFrom(b)), "Not assignable.") << "an owner cannot be copied";
    EXPECT_EQ(message_of(call_method(a, "clone")).rfind("The boxed value cannot be copied: ", 0), 0u);
    EXPECT_EQ(g_deleted.load(), 0);
  }
  EXPECT_EQ(g_deleted.load(), 2);
}

TEST(BoxedValues, SwapAndAssignNeedOneNativeType) {
  Boxed<int> a = Boxed<int>::make(1), b = Boxed<int>::make(2);
  EXPECT_TRUE(a.swap(b).isNone());
  EXPECT_EQ(a.value(), 2);
  EXPECT_EQ(b.value(), 1);
  EXPECT_TRUE(a.assignFrom(b).isNone());
  EXPECT_EQ(a.value(), 1);
  EXPECT_EQ(message_of(a.swap(Boxed<long>::make(3))), "Not swappable.");
}

TEST(BoxedValues, ConcurrentFirstRequestsGetOneClass) {
  std::vector<Class_Generic> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      seen[i] = Boxed_Generic::instantiateBoxedClass("concurrent::native", I_Callable_Generic(), true);
    });
  for (std::thread& t : threads) t.join();
  for (Class_Generic const& c : seen) EXPECT_TRUE(c.same_object(seen[0]));
}

// Methods of one name share one overload set; a name the class has already
// keeps its method; the constructors, after the factory, make the values.
TEST(BoxedValues, MembersGivenForTheClassJoinItOnce) {
  Class_Generic cls = Boxed_Generic::instantiateBoxedClass(
      "members::native", make_closure(&made_by_factory, String("factory")), true,
      {make_closure(&made_by_constructor, String("__init__"))},
      {make_closure(&describe_one, String("describe")), make_closure(&describe_two, String("describe")),
       make_closure(&describe_one, String("swap"))});
  I_Callable_Generic const* describe = cls.object()->find_method(meta_method_untyped("describe"));
  ASSERT_NE(describe, nullptr);
  struct row {
    char const* name;
    std::vector<Any> args;
    char const* expected;
  };
  for (row const& r : {row{"one argument", {Any(1)}, "one"}, row{"two arguments", {Any(1), Any(2)}, "two"}}) {
    SCOPED_TRACE(r.name);
    Any result = unwrap(describe->call_n(r.args.data(), static_cast<unsigned>(r.args.size())));
    EXPECT_EQ(String(result).u8(), r.expected) << message_of(result);
  }
  I_Callable_Generic const* swap = cls.object()->find_method(meta_method_untyped("swap"));
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(swap->object()->name().u8(), "swap");
  EXPECT_FALSE(unwrap(swap->call_n(nullptr, 0)).is_kind(ObjectType::STRING)) << "the box's own swap stays";
  EXPECT_EQ(String(unwrap(cls())).u8(), "factory");
  EXPECT_EQ(String(unwrap(cls(String("given")))).u8(), "given");
  EXPECT_THROW(Boxed_Generic::instantiateBoxedClass("members::unnamed", I_Callable_Generic(), true, {},
                                                    {make_closure(&describe_one, String())}),
               bad_option_access);
}

namespace {
Any box_size(Any) {
  return Any(42);
}
}  // namespace

TEST(BoxedValues, ConstantBoxesPropertiesAndTheInitializer) {
  Class_Generic plain = Boxed_Generic::instantiateBoxedClass(
      "members::kept", make_closure(&made_by_factory, String("f")), true, false, {}, {},
      {{String("size"), Property::create(make_closure(&box_size, String("size")))}});
  Class_Generic constant =
      Boxed_Generic::instantiateBoxedClass("members::kept", I_Callable_Generic(), true, true, {}, {}, {});
  EXPECT_FALSE(plain.same_object(constant)) << "a constant value's boxes have a class apart";
  EXPECT_EQ(constant.name().u8(), "Boxed<CXX_const_members__kept>");
  EXPECT_EQ(String(unwrap(constant.annotationValue(String("@cppNativeName")))).u8(), "const members::kept");
  EXPECT_TRUE(constant.same_object(
      Boxed_Generic::instantiateBoxedClass("members::kept", I_Callable_Generic(), true, true, {}, {}, {})));

  ASSERT_FALSE(plain.definedProperty(meta_property_untyped("size")).isNone());
  EXPECT_TRUE(constant.definedProperty(meta_property_untyped("size")).isNone());
  Union<I_Callable_Generic, None> init = plain.definedMethod(meta_method_untyped("__init__"));
  ASSERT_FALSE(init.isNone());
  I_Callable_Generic initializer(static_cast<Any const&>(init));
  EXPECT_TRUE(initializer.isIndependent());
  EXPECT_EQ(String(unwrap(initializer())).u8(), "factory");
  EXPECT_EQ(String(unwrap(plain())).u8(), "factory");
  // Without a maker the class gives an instance that is no box; its text
  // asks the box's conversion, which refuses it naming the instance.
  Any not_a_box = unwrap(constant());
  ASSERT_TRUE(not_a_box.is_kind(ObjectType::INSTANCE));
  EXPECT_EQ(display(not_a_box).u8(), "<Boxed<CXX_const_members__kept>>");
}

TEST(BoxedValues, TheBoxedTypeMatchesOneNativeTypeAndConstness) {
  Boxed<int> seven = Boxed<int>::make(7);
  Boxed<double> half = Boxed<double>::make(0.5);
  Type const& of_int = Boxed<int>::getType();
  Type constant_int =
      Boxed_Generic::createBoxedType(object_value_boxed<int>::name_of_type(), Boxed<int>::getClass(), true);
  struct row {
    char const* name;
    Type type;
    Any value;
    bool matches;
  };
  for (row const& r : {row{"an int box", of_int, seven, true}, row{"a double box", of_int, half, false},
                       row{"a plain integer", of_int, Any(7), false},
                       row{"a constant type and a plain box", constant_int, seven, false}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.type.matches(r.value), r.matches);
  }
}
