#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/members/parameter.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/class_coerce.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using namespace quon::testing;

namespace {

// Generic definitions kept for the process, as registered classes are: a
// generic and its instantiations hold each other.
Class_Generic generic(char const* head) {
  static auto* all = new std::vector<Class_Generic>;
  all->push_back(defined(defgeneric(List_Generic(list_of({Any(head)})))));
  return all->back();
}

// __init__(self, value): stores the value in the first slot.
I_Callable_Generic storing_init() {
  I_Callable_Generic fn = make_callable(2, [](std::span<Any const> args) {
    static_cast<object_value_instance*>(args[0].get())->set_raw_field_unsafe(0, args[1]);
    return Any(None::value());
  });
  fn.object()->rename(String("__init__"));
  return fn;
}

I_Callable_Generic failing(char const* name, char const* message, int parameters) {
  I_Callable_Generic fn =
      make_callable(parameters, [message](std::span<Any const>) { return Any(Error(String(message))); });
  fn.object()->rename(String(name));
  return fn;
}

Any slot_of(Any const& instance, unsigned slot) {
  return static_cast<object_value_instance*>(instance.get())->raw_field_unsafe(slot);
}

struct call_row {
  char const* name;
  std::function<Class_Generic()> cls;
  std::vector<Any> arguments;
  char const* error;  // empty: an instance of the class
  int stored;         // the first slot's integer, when the instance has one
};

class ClassCall : public ::testing::TestWithParam<call_row> {};

TEST_P(ClassCall, CreatesAnInstanceOrSaysWhy) {
  call_row const& row = GetParam();
  Class_Generic cls = row.cls();
  ASSERT_FALSE(cls.empty());
  Any result = cls.call_n(row.arguments.data(), static_cast<unsigned>(row.arguments.size()));
  Error error = Error::cast(result);
  if (*row.error) {
    ASSERT_TRUE(error.hasError());
    EXPECT_EQ(error.message().u8(), row.error);
    return;
  }
  ASSERT_FALSE(error.hasError()) << error.message().u8();
  ASSERT_TRUE(kind_of(result, cls));
  if (row.stored >= 0) {
    EXPECT_EQ(Integer(slot_of(result, 0)).value(), row.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassCall,
    ::testing::Values(
        call_row{"InitGetsTheArguments",
                 [] {
                   return define(
                       {Any("Called"), list_of({Any(10), Any("v")}), list_of({Any(18), storing_init()})});
                 },
                 {Any(7)},
                 "",
                 7},
        call_row{"NoInitNoArguments", [] { return define({Any("Empty")}); }, {}, "", -1},
        call_row{"NoInitWithArguments",
                 [] { return define({Any("Closed")}); },
                 {Any(1)},
                 "[Closed] Unexpected arguments on construct instance of the class.",
                 -1},
        call_row{"AbstractMethods",
                 [] {
                   return define({Any("Shape"), list_of({Any(1)}), list_of({Any(19), Any("area")})});
                 },
                 {},
                 "[Shape] Unable to create instance of the abstract class, unimplemented methods:\n - area",
                 -1},
        call_row{"InitError",
                 [] {
                   return define({Any("Refusing"), list_of({Any(18), failing("__init__", "no way", 1)})});
                 },
                 {},
                 "no way",
                 -1},
        call_row{"PostInitError",
                 [] {
                   return define({Any("Checked"), list_of({Any(26), failing("check", "checked out", 1)})});
                 },
                 {},
                 "checked out",
                 -1},
        call_row{"GenericNeedsTypes",
                 [] { return generic("Box<T>"); },
                 {Any(5)},
                 "[Box] Expected typemasks as arguments.",
                 -1}),
    [](::testing::TestParamInfo<call_row> const& row) { return std::string(row.param.name); });

TEST(ClassCallTest, GenericDefinitionIsInstantiated) {
  Class_Generic box = generic("Holder<T>");
  ASSERT_FALSE(box.empty());
  Any made = box(Integer::getType());
  Union<Class_Generic, None> cls = Class_Generic::cast(made);
  ASSERT_FALSE(cls.empty()) << std::string(Error::cast(made).message().u8());
  EXPECT_EQ(Class_Generic(cls).object()->parent_generic(), box.object());
}

TEST(ClassCallTest, PostInitializersSeeTheInitialisedInstance) {
  Any seen;
  I_Callable_Generic post = make_callable(1, [&seen](std::span<Any const> args) {
    seen = slot_of(args[0], 0);
    return Any(None::value());
  });
  post.object()->rename(String("after"));
  Class_Generic cls = define({Any("Watched"), list_of({Any(10), Any("v")}),
                              list_of({Any(18), storing_init()}), list_of({Any(26), post})});
  Any made = cls(Any(3));
  ASSERT_TRUE(kind_of(made, cls));
  EXPECT_EQ(Integer(seen).value(), 3);
}

// The initializer trial of coerce calls the class, which now makes an
// instance from the value.
TEST(ClassCallTest, CoerceThroughTheInitializer) {
  Class_Generic cls =
      define({Any("Wrapped"), list_of({Any(10), Any("v")}), list_of({Any(18), storing_init()})});
  Any made = coerce_to_class(cls, Any(11));
  ASSERT_TRUE(kind_of(made, cls));
  EXPECT_EQ(Integer(slot_of(made, 0)).value(), 11);
}

// A field typed with a class that can be made without arguments starts with
// a new instance, and the default is written into the field's record.
TEST(ClassCallTest, DerivedDefaultIsWrittenIntoTheFieldRecord) {
  // Kept for the process: a class and its type hold each other.
  static auto* kept = new std::vector<Class_Generic>;
  Class_Generic part = define({Any("Part")});
  kept->push_back(part);
  Field typed;
  typed.setType(Type(part));
  Class_Generic whole = define({Any("Whole"), list_of({Any(10), pair_of(Any("p"), typed)})});
  kept->push_back(whole);
  ASSERT_FALSE(whole.empty());
  EXPECT_TRUE(whole.object()->fields()[0].initializer.empty());
  Any made = whole();
  ASSERT_TRUE(kind_of(made, whole));
  EXPECT_TRUE(kind_of(slot_of(made, 0), part));
  EXPECT_TRUE(whole.object()->fields()[0].initializer.same_object(part));
}

}  // namespace

namespace {

// Asked through its callable face, a class gives its initializer's
// signature less the instance, with the class's instances as the result.
TEST(ClassCallTest, SignatureIsTheInitializersLessTheInstance) {
  // Kept for the process: the signature's result type and the class hold
  // each other.
  static auto* kept = new std::vector<Class_Generic>;
  auto keep = [](Class_Generic cls) {
    kept->push_back(cls);
    return cls;
  };
  auto with_init = [&](char const* name, char const* text, bool independent) {
    I_Callable_Generic init =
        make_callable(independent ? 2 : 3, [](std::span<Any const>) { return Any(None::value()); });
    init.object()->rename(String("__init__"));
    init.object()->set_signature(String(text));
    init.object()->set_independent(independent);
    return keep(define({Any(name), list_of({Any(18), init})}));
  };
  struct row {
    char const* name;
    Class_Generic cls;
    std::vector<std::string> parameters;
    unsigned defaults;
  };
  row const rows[] = {
      {"SelfDropped",
       with_init("Signed", "( self, a: Integer, b: Integer = 2 ) -> None", false),
       {"a", "b"},
       1},
      {"IndependentKeepsAll",
       with_init("SignedFree", "( a: Integer, b: Integer = 2 ) -> None", true),
       {"a", "b"},
       1},
      {"NoInitializer", keep(define({Any("Unsigned")})), {}, 0},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_FALSE(r.cls.empty());
    Signature signature = static_cast<I_Callable_Generic const&>(r.cls).signature();
    ASSERT_FALSE(signature.empty());
    small_vector<Any, 6> parameters = signature.parameter_items();
    ASSERT_EQ(parameters.size(), r.parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i)
      EXPECT_EQ(Parameter(parameters[i]).name().u8(), r.parameters[i]);
    EXPECT_EQ(signature.default_items().size(), r.defaults);
    EXPECT_TRUE(signature.resultType() == Type(r.cls));
    EXPECT_EQ(signature.parameterCount(), r.cls.parameterCount());
  }
}

}  // namespace
