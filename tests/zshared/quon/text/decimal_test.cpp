#include "zshared/quon/text/decimal.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/dates/dates_support.h"
#include "zshared/quon/definitions/definition_support.h"

using namespace quon;
using quon::testing::call_member;
using quon::testing::error_text;
using quon::testing::integer_of;
using quon::testing::text_of;

namespace {

std::string parsed(char const* text) {
  Any made = internal::unwrap(Decimal::fromString(String(text)));
  if (Decimal::cast(made).empty()) return "error: " + error_text(made);
  return std::string(Decimal(made).toString().u8());
}

TEST(Decimal, TextsAreNormalisedOrRefused) {
  struct row {
    char const* input;
    char const* expected;  // the text kept, or "error: " and the message
  };
  row const rows[] = {
      {"0", "0"},
      {"000", "0"},
      {"0.000", "0"},
      {".", "0"},
      {" ", "0"},
      {"007", "7"},
      {"0.50", "0.5"},
      {".5", "0.5"},
      {"12.", "12"},
      {" 12 . 50 ", "12.5"},
      {"3,14", "3.14"},
      {"1,5.2", "error: Not a number: 1,5."},
      {"-5", "error: Not a number: -5."},
      {"1e5", "error: Not a number: 1e5."},
      {"12.3x0", "error: Not a number: 3x."},
      {"1.2.3", "error: Not a number: 2.3."},
      {"abc", "error: Not a number: abc."},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.input);
    EXPECT_EQ(parsed(r.input), r.expected);
  }
  EXPECT_TRUE(Any(Decimal::fromString(String())).same_object(Decimal()));
  std::string long_digits(200, '7');
  EXPECT_EQ(parsed(long_digits.c_str()), long_digits);
}

TEST(Decimal, NumbersKeepTheirOwnTexts) {
  struct row {
    char const* name;
    Decimal value;
    char const* text;
  };
  row const rows[] = {
      {"half", Decimal(0.5), ".5"},
      {"minus half", Decimal(-0.5), "-0.5"},
      {"tiny", Decimal(1e-7), "0"},
      {"minus tiny", Decimal(-1e-7), "-0"},
      {"integer", Decimal(int64_t{-42}), "-42"},
      {"whole double", Decimal(12.0), "12"},
      {"default", Decimal(), "0"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.value.toString().u8(), r.text);
  }
  EXPECT_TRUE(Decimal().same_object(Decimal()));
  Any from_text = internal::unwrap(Decimal::fromString(String("0.5")));
  EXPECT_EQ(call_member(Decimal(0.5), "__isSame__", from_text), Any(false));
  EXPECT_EQ(call_member(from_text, "__isSame__", internal::unwrap(Decimal::fromString(String("0.50")))),
            Any(true));
}

TEST(Decimal, ScriptConstructorAndOrder) {
  struct made_row {
    char const* name;
    Any argument;  // empty: no argument
    char const* expected;
  };
  made_row const made[] = {
      {"no argument", Any(), "0"},
      {"integer", Any(7), "7"},
      {"float", Any(2.5), "2.5"},
      {"string", Any("1.50"), "1.5"},
      {"bad string", Any("abc"), "error: Not a number: abc."},
  };
  for (made_row const& r : made) {
    SCOPED_TRACE(r.name);
    Any result =
        internal::unwrap(r.argument.empty() ? Decimal::getClass()() : Decimal::getClass()(r.argument));
    std::string text = Decimal::cast(result).empty() ? "error: " + error_text(result)
                                                     : std::string(Decimal(result).toString().u8());
    EXPECT_EQ(text, r.expected);
  }

  auto dec = [](char const* text) { return internal::unwrap(Decimal::fromString(String(text))); };
  struct order_row {
    char const* name;
    Any a, b;
    int expected;
  };
  order_row const order[] = {
      {"10 vs 9", dec("10"), dec("9"), 1},
      {"2.5 vs 2.25", dec("2.5"), dec("2.25"), 1},
      {"3 vs 3.0001", dec("3"), dec("3.0001"), -1},
      {"equal", dec("12.5"), dec("12.5"), 0},
      {"integer", dec("3"), Any(3), 0},
      {"float", dec("3"), Any(3.5), -1},
      {"string", dec("3"), Any("3"), 0},
      // Signed texts come from negative integers and doubles. Signs count:
      // before, the digits alone were compared and -5 came after 3.
      {"-5 vs 3", Decimal(int64_t{-5}), dec("3"), -1},
      {"3 vs -5", dec("3"), Decimal(int64_t{-5}), 1},
      {"-5 vs -3", Decimal(int64_t{-5}), Decimal(int64_t{-3}), -1},
      {"-10 vs -9", Decimal(int64_t{-10}), Decimal(int64_t{-9}), -1},
      {"-2.5 vs -2.25", Decimal(-2.5), Decimal(-2.25), -1},
      {"-0 vs 0", Decimal(-1e-7), dec("0"), 0},
      {"-0 vs 0.5", Decimal(-1e-7), Decimal(0.5), -1},
      {"an empty integer part is 0", Decimal(0.5), dec("0.5"), 0},
      {".5 vs 1", Decimal(0.5), dec("1"), -1},
      {"-0.5 vs -0.25", Decimal(-0.5), Decimal(-0.25), -1},
      {"-1 vs the integer 0", Decimal(int64_t{-1}), Any(0), -1},
      {"the integer -7 vs the float -7.5", Decimal(int64_t{-7}), Any(-7.5), 1},
  };
  for (order_row const& r : order) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(integer_of(call_member(r.a, "__compare__", r.b)), r.expected);
  }
  Any list = quon::testing::list_of({Any(1)});
  int64_t by_identity = integer_of(call_member(dec("3"), "__compare__", list));
  EXPECT_TRUE(by_identity == -1 || by_identity == 1);
  Any self = dec("4");
  EXPECT_TRUE(call_member(self, "clone").same_object(self));
}

TEST(Decimal, ConversionsToNumbersBooleansAndText) {
  auto dec = [](char const* text) { return Decimal(internal::unwrap(Decimal::fromString(String(text)))); };
  EXPECT_EQ(integer_of(dec("12").toInteger()), 12);
  EXPECT_EQ(integer_of(Decimal(int64_t{-42}).toInteger()), -42);
  EXPECT_EQ(error_text(dec("12.5").toInteger()), "The decimal has fractional part.");
  EXPECT_EQ(error_text(dec("99999999999999999999").toInteger()), "stoll argument out of range");
  EXPECT_EQ(Float(internal::unwrap(dec("0.1").toFloat())).value(), 0.1);
  std::string forty(40, '9');
  EXPECT_EQ(Float(internal::unwrap(dec(forty.c_str()).toFloat())).value(), 1e40);

  Class_Generic boolean = builtin_class_handle(internal::builtin::BOOLEAN);
  struct row {
    char const* text;
    bool expected;
  };
  for (row const& r : {row{"0", false}, row{"0.5", true}, row{"7", true}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(call_member(dec(r.text), "__tryConvertTo__", boolean), Any(r.expected));
  }
  EXPECT_EQ(call_member(Decimal(-1e-7), "__tryConvertTo__", boolean), Any(true));  // "-0"
  EXPECT_EQ(
      text_of(call_member(dec("1.5"), "__tryConvertTo__", builtin_class_handle(internal::builtin::STRING))),
      "1.5");
  EXPECT_EQ(
      integer_of(call_member(dec("8"), "__tryConvertTo__", builtin_class_handle(internal::builtin::INTEGER))),
      8);
  EXPECT_TRUE(call_member(dec("8"), "__tryConvertTo__", Decimal::getClass())
                  .same_object(internal::unsupported_conversion()));
}

TEST(Decimal, TheClassIsFinal) {
  EXPECT_TRUE(Decimal::getClass().isFinalized());
  EXPECT_FALSE(quon::testing::message_of(
                   defclass(List_Generic(quon::testing::list_of(
                       {Any("DecimalChild"), quon::testing::list_of({Any(9), Decimal::getClass()})}))))
                   .empty());
  EXPECT_FALSE(Decimal::getType().matches(Any(3)));
  EXPECT_TRUE(Decimal::getType().matches(Decimal()));
}

}  // namespace
