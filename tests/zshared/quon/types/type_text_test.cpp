#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"

using namespace quon;
using namespace quon::internal;

namespace type_text_test {
namespace {

Type parsed(char const* text) {
  Any result = Type::parse(String(text));
  if (is_error_result(result)) ADD_FAILURE() << text << ": " << Error::cast(result).what();
  return Type(result);
}

std::string failure(std::string const& text) {
  Any result = Type::parse(String(std::string_view(text)));
  return is_error_result(result) ? Error::cast(result).what() : std::string("<no error>");
}

Class_Generic pair_class() {
  static Class_Generic const pair = [] {
    Class_Generic made = quon::testing::kept_class("TextPair");
    made.object()->set_parameter_names_unsafe({String("K"), String("V")});
    register_class(made);
    return made;
  }();
  return pair;
}

TEST(TypeText, ReadsNamesOperatorsAndLiterals) {
  struct Case {
    char const* text;
    char const* name;
  } const cases[] = {
      {"", "Void"},
      {"Integer", "Integer"},
      {"Integer?", "Integer | None"},
      {"None | Integer", "Integer | None"},
      {"Integer | None | Integer", "Integer | None"},
      {"Integer & String | Float", "Float | Integer & String"},
      {"@T", "T"},
      {"42", "42"},
      {"4.5", "4.5"},
      {"'it\\'s'", "'it's'"},
      {"TRUE", "true"},
      {"FALSE", "false"},
      {"Any", "Any"},
      {"Untyped", "Untyped"},
      {"Integer String", "Integer"},
      {"Integer > String", "Integer"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text).name().u8(), c.name);
  }
  EXPECT_TRUE(parsed("Integer?") == parsed("None|Integer"));
  EXPECT_TRUE(parsed("UNDEFINED").same_object(Undefined::getType()));
  EXPECT_TRUE(parsed("@T").isTypeVariable());
  EXPECT_TRUE(parsed("42").isTypeValue());
  EXPECT_TRUE(parsed("'x'").matches(Any("x")));
}

TEST(TypeText, GenericArgumentsInEitherBrackets) {
  pair_class();
  Type angle = parsed("TextPair<Integer, String>");
  Type square = parsed("TextPair[Integer, String]");
  Type mixed = parsed("TextPair<Integer, String]");
  EXPECT_TRUE(angle.same_object(square));
  EXPECT_TRUE(angle.same_object(mixed));
  EXPECT_EQ(angle.name().u8(), "TextPair<Integer, String>");
  EXPECT_TRUE(parsed("TextPair").same_object(Type(pair_class())));
  Type nested = parsed("TextPair<TextPair<Integer, Integer>, String?>");
  EXPECT_EQ(nested.name().u8(), "TextPair<TextPair<Integer, Integer>, None | String>");
}

TEST(TypeText, ReportsWhatItCannotRead) {
  pair_class();
  struct Case {
    char const* text;
    char const* message;
  } const cases[] = {
      {"   ", "[Type::__init__] Expected a class' name."},
      {"Integer |", "[Type::__init__] Expected a class' name."},
      {"NoSuchThing", "[Type::__init__] Unable to find a class: NoSuchThing."},
      {"true", "[Type::__init__] Unable to find a class: true."},
      {"TextPair<Integer, String", "[Type::__init__] Unexpected end of string."},
      {"TextPair<Integer>", "Parameters count mismatch: TextPair."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure(c.text), c.message);
  }
}

// Nesting is bounded: a deep text gives an Error instead of running the
// parser's recursion out of stack.
TEST(TypeText, DeepNestingIsRefused) {
  pair_class();
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "TextPair<";
  EXPECT_EQ(failure(deep), "[Type::__init__] The type is nested too deeply.");
  std::string fine;
  for (int i = 0; i < 10; ++i) fine += "TextPair<Integer, ";
  fine += "Integer";
  for (int i = 0; i < 10; ++i) fine += ">";
  EXPECT_FALSE(is_error_result(Type::parse(String(std::string_view(fine)))));
}

}  // namespace
}  // namespace type_text_test
