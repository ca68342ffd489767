#include "zshared/quon/helpers/value_text.h"

#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/support/test_callable.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;
using quon::testing::kept_class;

namespace {

std::string written(Any const& value, bool display_style) {
  string_builder out;
  write_value_text(out, display_style, value);
  return std::string(out.build().u8());
}

}  // namespace

TEST(ValueText, DisplayAndPlainStyles) {
  Any list = List_Generic::create({Any(1), Any(2)});
  small_vector<Any, 6> pair{Any("a"), Any("b")};
  Any tuple(instance_ptr{object_value_tuple::create(std::move(pair))});
  Any dead;
  {
    Any gone = List_Generic::create({});
    dead = WeakRef_Generic(gone);
  }
  Class_Generic plain = kept_class("TextPlain");
  Class_Generic generic = kept_class("TextGeneric");
  generic.object()->set_parameter_names_unsafe({String("T")});
  Any bytes = ByteArray("A\0\xFF", 3);
  Class_Generic color = kept_class("TextColor");
  Any red(instance_ptr{new object_value_enum_value(String("RED"), String("Red"), 1, color.object())});
  struct Case {
    char const* name;
    Any value;
    char const* display;
    char const* plain;
  } const cases[] = {
      {"empty", Any(), "none", "none"},
      {"none", None::value(), "none", "none"},
      {"dead weak reference", dead, "none", "none"},
      {"undefined", Undefined(), "undefined", "undefined"},
      {"string", Any("ab"), "'ab'", "ab"},
      {"bytes", bytes, "b'A\\x00\\xFF'", "A\\x00\\xFF"},
      {"list", list, "<List<Any> [1,2]>", "[1,2]"},
      {"tuple", tuple, "('a','b')", "(a,b)"},
      {"instance", Any(instance_ptr{object_value_instance::create(plain.object())}), "<TextPlain>",
       "<TextPlain>"},
      {"class", plain, "<class TextPlain>", "<class TextPlain>"},
      {"generic", generic, "<generic TextGeneric>", "<generic TextGeneric>"},
      {"error", Error(String("broken")), "<Error broken>", "<Error broken>"},
      {"enum value", red, "RED", "RED"},
      {"boolean", Any(true), "true", "true"},
      {"float", Any(2.5), "2.5", "2.5"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.value, true), c.display);
    EXPECT_EQ(written(c.value, false), c.plain);
  }
  Any const values[] = {Any("a"), Any(1), None::value()};
  EXPECT_EQ(std::string(plain_text_of(values).u8()), "a1none");
  EXPECT_EQ(std::string(escape_bytes_text(ByteArray()).u8()), "");
}

TEST(ValueText, MapsAndCallables) {
  Any map(instance_ptr{new object_value_hash_map()});
  static_cast<object_value_hash_map*>(map.get())->set(Any("k"), Any(1));
  EXPECT_EQ(written(map, true), "<HashMap {'k':1}>");
  EXPECT_EQ(written(map, false), "{k:1}");
  I_Callable_Generic fn = quon::testing::make_callable(1, [](std::span<Any const>) { return Any(); });
  fn.object()->rename(String("f"));
  EXPECT_EQ(written(fn, true), "<function f( arg: Any ) -> Any>");
}
