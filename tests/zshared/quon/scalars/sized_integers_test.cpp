// The sized integer classes: their range casts, types and classes, and the
// native integer parameters and results that closures declare with them.
#include "zshared/quon/scalars/sized_integers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

namespace quon {
namespace sized_integers_test {
namespace {

using namespace quon::internal;

// An integer's decimal text, an Error's message, or the value's kind.
std::string text_of(Any const& value) {
  Any v = unwrap(value);
  if (Error error = Error::cast(v); error.hasError()) return std::string(error.message().u8());
  if (v.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(v).value());
  if (v.is_kind(ObjectType::STRING)) return "'" + std::string(String(v).u8()) + "'";
  return v.empty() ? "<empty>" : "<kind " + std::to_string(static_cast<int>(v.get()->type())) + ">";
}

Any lazy(Any value) {
  return Computed_Generic::make(Computed_Generic::Policy::LAZY, make_constant_callable(std::move(value)));
}

struct sized_class {
  char const* name;
  bool (*accepts)(Any const&);
  Type const& (*type)();
  Class_Generic const& (*cls)();
  char const* doc;
  char const* native_name;
};

template <class X>
bool accepts(Any const& value) {
  Union<X, None> cast = X::cast(value);
  // A cast hands back the same integer object, not a copy.
  return !cast.empty() && cast.same_object(unwrap(value));
}

template <class X>
sized_class describe(char const* name, char const* doc, char const* native_name) {
  return {name, &accepts<X>, &X::getType, &X::getClass, doc, native_name};
}

sized_class const& by_name(std::string const& name) {
  static sized_class const all[] = {
      describe<Int8>("Int8", "Signed 8-bit integer type.", "int8_t"),
      describe<Int16>("Int16", "Signed 16-bit integer type.", "int16_t"),
      describe<Int32>("Int32", "Signed 32-bit integer type.", "int32_t"),
      describe<Int64>("Int64", "Signed 64-bit integer type.", "int64_t"),
      describe<UInt8>("UInt8", "Unsigned 8-bit integer type.", "uint8_t"),
      describe<UInt16>("UInt16", "Unsigned 16-bit integer type.", "uint16_t"),
      describe<UInt32>("UInt32", "Unsigned 32-bit integer type.", "uint32_t"),
      describe<UInt64>("UInt64", "Unsigned 64-bit integer type.", "uint64_t"),
  };
  for (sized_class const& c : all)
    if (name == c.name) return c;
  throw std::logic_error("no sized class " + name);
}

char const* const k_names[] = {"Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16", "UInt32", "UInt64"};

TEST(SizedIntegers, CastsTakeTheirRangeBoundsIncluded) {
  struct row {
    char const* cls;
    Any value;
    bool taken;
  };
  row const rows[] = {
      {"Int8", Any(-128), true},
      {"Int8", Any(127), true},
      {"Int8", Any(128), false},
      {"Int8", Any(-129), false},
      {"Int16", Any(300), true},
      {"Int16", Any(40000), false},
      {"Int16", Any(-32768), true},
      {"Int32", Any(2147483647LL), true},
      {"Int32", Any(2147483648LL), false},
      {"Int32", Any(-2147483648LL), true},
      {"Int32", Any(-2147483649LL), false},
      {"Int64", Any(INT64_MIN), true},
      {"Int64", Any(static_cast<unsigned long long>(UINT64_MAX)), true},  // every integer
      {"UInt8", Any(0), true},
      {"UInt8", Any(255), true},
      {"UInt8", Any(256), false},
      {"UInt8", Any(-1), false},
      {"UInt16", Any(65535), true},
      {"UInt16", Any(65536), false},
      {"UInt32", Any(4294967295LL), true},
      {"UInt32", Any(4294967296LL), false},
      {"UInt32", Any(-1), false},
      {"UInt64", Any(-1), true},  // read as its unsigned bits
      {"UInt64", Any(static_cast<unsigned long long>(UINT64_MAX)), true},
      // An unsigned value above the signed range is no signed 32-bit value.
      {"Int32", Any(static_cast<unsigned long long>(UINT64_MAX)), false},
      {"Int8", Any(5.0), false},
      {"Int8", Any("5"), false},
      {"Int8", Any(), false},
      {"Int8", lazy(Any(5)), true},
      {"UInt8", lazy(Any(300)), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + " of " + text_of(r.value));
    sized_class const& c = by_name(r.cls);
    EXPECT_EQ(c.accepts(r.value), r.taken);
    EXPECT_EQ(c.type().matches(r.value), r.taken) << "the type tests as the cast does";
  }
  Any target(300);
  WeakRef_Generic weak(target);
  EXPECT_TRUE(accepts<Int16>(weak));
  EXPECT_FALSE(accepts<Int8>(weak));
}

TEST(SizedIntegers, TypesCarryNameDocNativeNameAndTheirClass) {
  for (char const* name : k_names) {
    SCOPED_TRACE(name);
    sized_class const& c = by_name(name);
    Type const& t = c.type();
    EXPECT_EQ(std::string(t.name().u8()), name);
    EXPECT_EQ(std::string(t.doc().u8()), c.doc);
    Union<Any, None> native = t.annotationValue(String("@cppNativeName"));
    ASSERT_FALSE(native.empty());
    EXPECT_EQ(std::string(String(Any(native)).u8()), c.native_name);
    EXPECT_TRUE(&t == &c.type()) << "built once";
    Class_Generic const& cls = c.cls();
    EXPECT_EQ(std::string(cls.name().u8()), name);
    EXPECT_TRUE(t.conformsTo(Integer::getType())) << "every sized type is an Integer type";
    EXPECT_TRUE(t.conformsTo(t));
    EXPECT_FALSE(Integer::getType().conformsTo(t) && std::string(name) != "Int64")
        << "a wider type does not conform to a narrow one";
  }
}

TEST(SizedIntegers, ARangedTypeConformsWhenItsRangeLiesInside) {
  struct row {
    char const* narrow;
    char const* wide;
    bool conforms;
  };
  row const rows[] = {
      {"Int8", "Int16", true},   {"UInt8", "Int16", true},   {"Int8", "UInt16", false},
      {"Int16", "Int32", true},  {"UInt16", "Int32", true},  {"UInt32", "Int32", false},
      {"Int64", "Int32", false}, {"UInt32", "UInt64", true}, {"UInt64", "Int64", false},
      {"Int32", "Int64", true},  {"UInt16", "UInt8", false}, {"Int8", "UInt64", false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.narrow) + " in " + r.wide);
    EXPECT_EQ(by_name(r.narrow).type().conformsTo(by_name(r.wide).type()), r.conforms);
  }
  EXPECT_EQ(ranged_integer_type_min(UInt64::getType()), 0);
  EXPECT_EQ(ranged_integer_type_max(UInt64::getType()), INT64_MAX) << "clamped to the signed range";
  EXPECT_EQ(ranged_integer_type_min(Int8::getType()), -128);
  EXPECT_EQ(ranged_integer_type_max(UInt32::getType()), 4294967295LL);
  EXPECT_EQ(ranged_integer_type_min(String::getType()), INT64_MIN);
  EXPECT_EQ(ranged_integer_type_max(String::getType()), INT64_MAX);
}

int32_t twice32(int32_t v) {
  return v * 2;
}
unsigned low_byte_of(uint8_t v, unsigned shift) {
  return static_cast<unsigned>(v) << shift;
}
int unit_of(char16_t c) {
  return static_cast<int>(c);
}
long long negated(long long v) {
  return -v;
}

TEST(SizedIntegers, NativeIntegerParametersRefuseValuesBeyondTheirWidth) {
  I_Callable_Generic twice = make_closure(&twice32, String("twice"));
  I_Callable_Generic shifted = make_closure(&low_byte_of, String("shifted"));
  I_Callable_Generic unit = make_closure(&unit_of, String("unit"));
  I_Callable_Generic negate = make_closure(&negated, String("negate"));
  struct row {
    char const* name;
    Any result;
    char const* expected;  // the value's text or the Error's message
  };
  row const rows[] = {
      {"int in range", twice(Any(21)), "42"},
      {"int at its top", twice(Any(1073741823)), "2147483646"},
      // Before, 2^32 + 1 was cut to 1 and the call answered 2.
      {"int beyond 32 bits", twice(Any(4294967297LL)),
       "Expected argument of type 'Int32' but got '4294967297' instead.\n"},
      {"int below", twice(Any(-2147483649LL)),
       "Expected argument of type 'Int32' but got '-2147483649' instead.\n"},
      {"a byte", shifted(Any(255), Any(4)), "4080"},
      {"a byte beyond", shifted(Any(256), Any(0)),
       "Expected argument of type 'UInt8' but got '256' instead.\n"},
      {"a negative byte", shifted(Any(-1), Any(0)),
       "Expected argument of type 'UInt8' but got '-1' instead.\n"},
      {"a negative unsigned", shifted(Any(1), Any(-1)),
       "Expected argument of type 'UInt32' but got '-1' instead.\n"},
      {"a code unit", unit(Any(65535)), "65535"},
      {"a code unit beyond", unit(Any(65536)),
       "Expected argument of type 'UInt16' but got '65536' instead.\n"},
      {"a long long", negate(Any(INT64_MAX)), "-9223372036854775807"},
      {"a float for a long long", negate(Any(1.5)),
       "Expected argument of type 'Int64' but got '1.5' instead.\n"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(text_of(r.result), r.expected);
  }
  // The generated signature names the sized types, result first.
  struct declared {
    char const* name;
    I_Callable_Generic fn;
    std::vector<Type const*> types;
  };
  declared const signatures[] = {
      {"twice", twice, {&Int32::getType(), &Int32::getType()}},
      {"shifted", shifted, {&UInt32::getType(), &UInt8::getType(), &UInt32::getType()}},
      {"unit", unit, {&Int32::getType(), &UInt16::getType()}},
      {"negate", negate, {&Int64::getType(), &Int64::getType()}},
  };
  for (declared const& d : signatures) {
    SCOPED_TRACE(d.name);
    std::vector<Type> generated = d.fn.object()->generate_signature(nullptr);
    ASSERT_EQ(generated.size(), d.types.size());
    for (std::size_t i = 0; i < generated.size(); ++i) EXPECT_TRUE(generated[i] == *d.types[i]) << i;
    EXPECT_TRUE(d.fn.resultType() == *d.types[0]);
  }
  EXPECT_EQ(text_of(twice(Error(String("given")))), "given") << "an Error argument is the result";
}

// What calling a ranged type gives: the value's text or the Error's message.
std::string call_type(Type const& type, Any value) {
  Union<I_Callable_Generic, None> check = I_Callable_Generic::cast(type);
  if (check.empty()) return "<not callable>";
  return text_of(I_Callable_Generic(static_cast<Any const&>(check))(value));
}

TEST(RangedIntegers, AClassMadeAtRunTimeChecksItsRange) {
  Class_Generic cls = create_ranged_integer_class(0, 10);
  EXPECT_EQ(std::string(cls.name().u8()), "[0:10]");
  EXPECT_TRUE(cls.isAncestor(Integer::getClass())) << "a ranged class is an Integer class";
  Type type(cls.object()->typemask());
  ASSERT_FALSE(type.empty()) << "the validator gave the class its type";
  EXPECT_EQ(std::string(type.name().u8()), "RangedInteger<0,10>");
  EXPECT_EQ(std::string(type.predicate().name().u8()), "[0:10]");
  Any five(5);
  EXPECT_TRUE(type.matches(five));
  EXPECT_TRUE(type.matches(lazy(Any(10))));
  EXPECT_FALSE(type.matches(Any(11)));
  EXPECT_FALSE(type.matches(Any(-1)));
  EXPECT_FALSE(type.matches(Any(5.0)));
  Union<I_Callable_Generic, None> check = I_Callable_Generic::cast(type);
  ASSERT_FALSE(check.empty()) << "a ranged type can be called";
  EXPECT_TRUE(Any(I_Callable_Generic(static_cast<Any const&>(check))(five)).same_object(five))
      << "the checked value comes back itself";
  struct row {
    char const* name;
    long long low;
    long long high;
    Any value;
    char const* expected;
  };
  row const rows[] = {
      {"inside", 0, 10, Any(5), "5"},
      {"at the top", 0, 10, Any(10), "10"},
      {"above", 0, 10, Any(11), "[RangedInteger<0,10>::fromValue] Value 11 is out of range."},
      {"below a negative range", -5, -1, Any(-6),
       "[RangedInteger<-5,-1>::fromValue] Value -6 is out of range."},
      {"a text", 0, 10, Any("x"), "[RangedInteger<0,10>::fromValue] Expected an Integer value."},
      {"a computed integer", -5, 5, lazy(Any(-5)), "-5"},
      {"bounds the wrong way round take nothing", 10, 0, Any(5),
       "[RangedInteger<10,0>::fromValue] Value 5 is out of range."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(call_type(Type(create_ranged_integer_class(r.low, r.high).object()->typemask()), r.value),
              r.expected);
  }
  EXPECT_FALSE(create_ranged_integer_class(0, 10).same_object(cls)) << "each call makes a class";
}

TEST(RangedIntegers, AnUnsignedRangeTestsBitsButItsCheckRefusesNegatives) {
  Class_Generic cls = create_unsigned_ranged_integer_class(0, UINT64_MAX);
  EXPECT_EQ(std::string(cls.name().u8()), "[0:18446744073709551615]");
  Type type(cls.object()->typemask());
  EXPECT_EQ(std::string(type.name().u8()), "RangedInteger<0,18446744073709551615>");
  EXPECT_TRUE(type.matches(Any(-1))) << "the range test reads a negative integer as its bits";
  EXPECT_EQ(call_type(type, Any(-1)),
            "[RangedInteger<0,18446744073709551615>::fromValue] Value -1 is out of range.");
  EXPECT_EQ(call_type(type, Any(static_cast<unsigned long long>(UINT64_MAX))), "-1");
  Type bytes = create_unsigned_ranged_integer_type(cls, Any(String("Octet")), 1, 255);
  EXPECT_EQ(std::string(bytes.name().u8()), "RangedInteger<1,255>");
  EXPECT_EQ(std::string(bytes.predicate().name().u8()), "Octet");
  EXPECT_EQ(call_type(bytes, Any(0)), "[RangedInteger<1,255>::fromValue] Value 0 is out of range.");
  EXPECT_EQ(ranged_integer_type_min(bytes), 1);
  EXPECT_EQ(ranged_integer_type_max(bytes), 255);
  EXPECT_EQ(ranged_integer_type_max(type), INT64_MAX) << "clamped to the signed range";
}

TEST(RangedIntegers, RunTimeRangesConformByTheirBounds) {
  Class_Generic owner = create_ranged_integer_class(-200, 200);
  Type wide(owner.object()->typemask());
  Type digits = create_ranged_integer_type(owner, Any(), 0, 9);
  Type negative = create_ranged_integer_type(owner, Any(), -1, 9);
  struct row {
    char const* name;
    Type narrow;
    Type wide;
    bool conforms;
  };
  row const rows[] = {
      {"Int8 in [-200:200]", Int8::getType(), wide, true},
      {"UInt8 in [-200:200]", UInt8::getType(), wide, false},
      {"[0:9] in UInt8", digits, UInt8::getType(), true},
      {"[-1:9] in UInt8", negative, UInt8::getType(), false},
      {"[-1:9] in Int8", negative, Int8::getType(), true},
      {"[-200:200] in Int16", wide, Int16::getType(), true},
      {"[-200:200] in Int8", wide, Int8::getType(), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.narrow.conformsTo(r.wide), r.conforms);
  }
  // Range tests are the same by their bounds, whatever their names.
  Type named = create_ranged_integer_type(owner, Any(String("Digit")), 0, 9);
  EXPECT_TRUE(digits.predicate().object()->is_same(*named.predicate().object()));
  EXPECT_FALSE(digits.predicate().object()->is_same(*negative.predicate().object()));
  EXPECT_FALSE(digits.predicate().object()->is_same(
      *create_unsigned_ranged_integer_type(owner, Any(), 0, 9).predicate().object()));
  I_Callable_Generic copy(Any(instance_ptr{digits.predicate().object()->clone()}));
  EXPECT_TRUE(copy.object()->is_same(*digits.predicate().object()));
  EXPECT_TRUE(Boolean(Any(copy(Any(9)))).value());
}

}  // namespace
}  // namespace sized_integers_test
}  // namespace quon
