// Strings: placeholders, searching, deriving texts, numbers in text, and the
// script class String.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/string.h"

using namespace quon;
using namespace quon::internal;

namespace string_operations_test {
namespace {

std::string shape(Any const& value) {
  Any plain = unwrap(value);
  if (plain.is_kind(ObjectType::STRING)) return std::string(String(plain).u8());
  if (plain.is_kind(ObjectType::INTEGER)) return "I:" + std::to_string(Integer(plain).value());
  if (plain.is_kind(ObjectType::FLOAT)) return "F:" + std::string(Float(plain).toString().u8());
  Error error = Error::cast(plain);
  return error.hasError() ? "E:" + std::string(error.message().u8()) : "?";
}

std::vector<std::string> fields(List_Generic const& list) {
  std::vector<std::string> made;
  for (unsigned i = 0; i < list.length(); ++i) made.push_back(shape(list.at(i)));
  return made;
}

Any call_method(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

TEST(StringPlaceholders, AutomaticExplicitEscapedAndMalformed) {
  struct row {
    char const* format;
    char const* expected;
  };
  row const rows[] = {
      {"{} and {}", "a and b"}, {"{1} {0} {1}", "b a b"}, {"{0}{}{}", "aab"},  {"{{}} {}", "{}} a"},
      {"{x} {}", "{x} a"},      {"end {", "end "},        {"end {12", "end "}, {"}} stays", "}} stays"},
      {"{5} none", " none"},    {"{}{}{}", "ab"},         {"{00001}", "b"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.format);
    EXPECT_EQ(String(r.format).arg(Any("a"), Any("b")).u8(), r.expected);
  }
  EXPECT_EQ(String("[{}]").arg(None::value()).u8(), "[]");
  EXPECT_EQ(String("{} {}").arg(Any(5), Any(2.5)).u8(), "5 2.5");
  EXPECT_THROW(String("{99999999999}").arg(Any(1)), std::out_of_range);
  EXPECT_EQ(shape(call_method(String("{1}-{0}"), "arg", {Any(1), Any(2)})), "2-1");
}

TEST(StringNumbers, IntegersAsTheStandardReadersTakeThem) {
  struct row {
    char const* text;
    char const* expected;
  };
  row const rows[] = {
      {"42", "I:42"},
      {"-42", "I:-42"},
      {"0x1F", "I:31"},
      {"0X1f", "I:31"},
      {"-0x1F", "I:-31"},
      {"12abc", "I:12"},
      {" 7", "I:7"},
      {"+7", "I:7"},
      // Blanks before the sign: the signed reader, not an unsigned wrap.
      {" -1", "I:-1"},
      {"\t-5", "I:-5"},
      {"abc", "E:invalid stoull argument"},
      {"", "E:invalid stoull argument"},
      {"-", "E:invalid stoll argument"},
      {"18446744073709551616", "E:stoull argument out of range"},
      {"-9223372036854775808", "I:-9223372036854775808"},
      {"-9223372036854775809", "E:stoll argument out of range"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(shape(String(r.text).toInteger()), r.expected);
  }
  Any largest = String("18446744073709551615").toInteger();
  ASSERT_TRUE(largest.is_kind(ObjectType::INTEGER));
  EXPECT_EQ(Integer(largest).value(), -1) << "the 64 bits of 2^64 - 1";
}

TEST(StringNumbers, FloatsAndTheTextOfNumbers) {
  EXPECT_EQ(shape(String("1.5").toFloat()), "F:1.5");
  EXPECT_EQ(shape(String("1e3x").toFloat()), "F:1000");
  EXPECT_EQ(shape(String(" .5").toFloat()), "F:.5");
  EXPECT_EQ(shape(String("1,5").toFloat()), "F:1");
  EXPECT_EQ(shape(String("x").toFloat()), "E:Unable to convert: 'x'.");
  EXPECT_EQ(String::fromInteger(255, 16).u8(), "ff");
  EXPECT_EQ(String::fromInteger(-255, 16).u8(), "-ff");
  EXPECT_EQ(String::fromInteger(35, 36).u8(), "z");
  EXPECT_EQ(String::fromInteger(5, 2).u8(), "101");
  EXPECT_EQ(String::fromInteger(std::numeric_limits<int64_t>::min(), 2).u8().size(), 65u);
  EXPECT_EQ(String::fromFloat(100.25).u8(), "100.25");
}

TEST(StringOperations, SearchingAndSlicing) {
  String text("abcabc");
  EXPECT_EQ(text.indexOf(String("c")), 2);
  EXPECT_EQ(text.indexOf(String("c"), 3), 5);
  EXPECT_EQ(text.indexOf(String("")), -1) << "an empty needle is never found";
  EXPECT_EQ(text.lastIndexOf(String("ab")), 3);
  EXPECT_EQ(text.count(String("abc")), 2);
  EXPECT_EQ(text.count(String("")), 0);
  EXPECT_TRUE(text.startsWith(String("abc")));
  EXPECT_TRUE(text.endsWith(String("bc")));
  EXPECT_EQ(text.sliced(1, -1).u8(), "bcab");
  EXPECT_EQ(text.sliced(-2).u8(), "bc");
  EXPECT_EQ(text.at(-1), u'c');
  EXPECT_EQ(text.at(10), 0);
}

TEST(StringOperations, SplittingJoiningAndReplacing) {
  EXPECT_EQ(fields(String("a,b,").split(u',')), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(fields(String("").split(u',')), (std::vector<std::string>{""}));
  EXPECT_EQ(fields(String("abc").split(String(""))), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(fields(String("a,,b,,c").split(String(",,"))), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fields(String(",a,,b,").splitSkipEmpty(String(","))), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(fields(String(",,,").splitSkipEmpty(String(","))).empty());
  EXPECT_EQ(String("-").join(List_Generic::create({Any("a"), Any(66), Any("c")})).u8(), "a-B-c");
  EXPECT_EQ(String("abab").replaced(String("ab"), String("abab")).u8(), "abababab");
  EXPECT_EQ(String("ab").paddedLeft(4, u'*').u8(), "**ab");
  EXPECT_EQ(String("ab").paddedRight(3, u'.').u8(), "ab.");
  EXPECT_EQ(String("  x y  ").trimmed().u8(), "x y");
  EXPECT_EQ(String("héllo").toUpper().u8(), "HÉLLO");
  EXPECT_EQ(String("hELLO").capitalized().u8(), "Hello");
  EXPECT_EQ(String("abc").reversed().u8(), "cba");
  EXPECT_EQ(String("ab").repeated(3).u8(), "ababab");
  EXPECT_EQ(String("ab").repeated(0).u8(), "");
}

// "ab" * 2000000000 asks for 4000000000 units: refused before anything is
// allocated, instead of a length wrapped around 32 bits.
TEST(StringOperations, ARepetitionTooLongIsAnError) {
  EXPECT_THROW(String("ab").repeated(2000000000), Error);
  EXPECT_EQ(shape(call_method(String("ab"), "__mul__", {Any(2000000000)})),
            "E:The result is too long: 4000000000 units.");
  EXPECT_EQ(shape(call_method(String("ab"), "__mul__", {Any(2)})), "abab");
}

TEST(StringClass, MembersAndConversions) {
  EXPECT_EQ(shape(call_method(String("ab"), "__add__", {Any(5)})), "ab5");
  EXPECT_EQ(shape(call_method(String("a,b"), "split", {Any(",")})), "?");
  EXPECT_EQ(fields(List_Generic(call_method(String("a,b"), "split", {Any(",")}))),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(shape(call_method(String("x"), "paddedLeft", {Any(3)})), "  x");
  EXPECT_EQ(shape(call_method(String(" -3"), "__tryConvertTo__", {Integer::getClass()})), "I:-3");
  EXPECT_EQ(shape(String::getClass()()), "");
  EXPECT_EQ(shape(String::getClass()(Any(12))), "12");
  Any to_float = call_method(String("2.5"), "__tryConvertTo__", {Float::getClass()});
  EXPECT_EQ(shape(to_float), "F:2.5");
  EXPECT_EQ(shape(call_method(String("x"), "__tryConvertTo__", {Float::getClass()})),
            "E:Unable to convert: 'x'.");
  EXPECT_EQ(Integer(unwrap(Any(String("héllo").propertyValue(meta_property_untyped("__len__"))))).value(), 5);
  EXPECT_TRUE(Any(String::cast(Any(String("x")))).is_kind(ObjectType::STRING));
  EXPECT_TRUE(String::cast(Any(1)).isNone());
}

}  // namespace
}  // namespace string_operations_test
