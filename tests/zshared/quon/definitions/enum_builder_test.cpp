#include "zshared/quon/definitions/enum_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/member_access.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/string.h"
#include "zshared/quon/types/object_value_class.h"

using namespace quon;
using namespace quon::internal;

namespace enum_builder_test {
namespace {

using constants = std::vector<std::pair<std::string, int64_t>>;

constants constants_of(enum_builder_base const& builder) {
  constants out;
  for (enumerator const& e : builder.enumerators()) out.emplace_back(std::string(e.name.u8()), e.value);
  return out;
}

std::string error_of(enum_description const& builder) {
  return builder.error() ? std::string(builder.error()->message().u8()) : std::string();
}

std::string message_of(enum_description::build_result const& result) {
  Error error = Error::cast(result);
  return error.hasError() ? std::string(error.message().u8()) : std::string();
}

std::vector<std::string> texts_of(Tuple_Generic const& tuple) {
  std::vector<std::string> out;
  for (unsigned i = 0; !tuple.empty() && i < tuple.length(); ++i)
    out.emplace_back(String(tuple.at(int(i))).u8());
  return out;
}

std::vector<int64_t> numbers_of(Tuple_Generic const& tuple) {
  std::vector<int64_t> out;
  for (unsigned i = 0; !tuple.empty() && i < tuple.length(); ++i)
    out.push_back(Integer(tuple.at(int(i))).value());
  return out;
}

std::string example_of(enum_description const& builder, char const* language) {
  if (builder.examples().empty()) return std::string();
  Any code = builder.examples().object()->get(String(language));
  return code.empty() ? std::string() : std::string(String(code).u8());
}

// A name unique to the test, so that classes of repeated runs do not meet.
String unique_name(char const* base) {
  static int counter = 0;
  return String(std::string_view(std::string(base) + std::to_string(++counter)));
}

struct parse_row {
  char const* name;
  char const* text;
  constants expected;
  char const* error;
};

class EnumConstantsText : public ::testing::TestWithParam<parse_row> {};

TEST_P(EnumConstantsText, ParsesLikeANativeEnumeratorList) {
  parse_row const& row = GetParam();
  enum_builder builder(String("Parsed"), row.text);
  EXPECT_EQ(constants_of(builder), row.expected);
  EXPECT_EQ(error_of(builder), row.error);
  EXPECT_EQ(message_of(builder.build()), row.error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EnumConstantsText,
    ::testing::Values(
        parse_row{"ValueThenBare", "SQL = 1, XML", {{"SQL", 1}, {"XML", 2}}, ""},
        parse_row{"Ordering",
                  "LESS = -1, EQUAL = 0, GREATER = 1, UNORDERED = 2",
                  {{"LESS", -1}, {"EQUAL", 0}, {"GREATER", 1}, {"UNORDERED", 2}},
                  ""},
        parse_row{"BareNames", "A, B, C", {{"A", 0}, {"B", 1}, {"C", 2}}, ""},
        parse_row{"CountsOnFromTheLastValue", "A = 5, B = 2, C", {{"A", 5}, {"B", 2}, {"C", 3}}, ""},
        parse_row{"NegativeStart", "A = -1, B, C", {{"A", -1}, {"B", 0}, {"C", 1}}, ""},
        parse_row{"SpacesIgnored", " A =  7 , B", {{"A", 7}, {"B", 8}}, ""},
        parse_row{"Hexadecimal", "A = 0x10, B", {{"A", 16}, {"B", 17}}, ""},
        parse_row{"WrapsAtTheTop", "A = 9223372036854775807, B", {{"A", INT64_MAX}, {"B", INT64_MIN}}, ""},
        parse_row{"EmptyText", "", {}, "The name of a value is empty."},
        parse_row{"TrailingComma", "A, B,", {}, "The name of a value is empty."},
        parse_row{"DoubleComma", "A,, B", {}, "The name of a value is empty."},
        parse_row{"StartsWithEquals", "= 3", {}, "The name of a value is empty."},
        parse_row{"NotANumber", "A = 1, B = two", {}, "Unable to convert 'two' to an integer."},
        parse_row{"BeyondTheRange",
                  "A = 9223372036854775808",
                  {},
                  "Unable to convert '9223372036854775808' to an integer."}),
    [](::testing::TestParamInfo<parse_row> const& row) { return std::string(row.param.name); });

TEST(EnumBuilder, LabelsAliasesAndAnnotationsFollowTheirRules) {
  enum_builder builder(String("Rules"), "A, B");
  builder.label(String("EQUAL"), String("Equal")).label(String("equal"), String("Second"));
  ASSERT_EQ(builder.labels().size(), 2u);
  EXPECT_EQ(builder.labels()[0].first.u8(), "equal");
  EXPECT_EQ(builder.labels()[1].second.u8(), "Second");
  builder.alias(String("A"), String("B")).alias(String("a"), String("C"));
  ASSERT_EQ(builder.aliases().size(), 1u);
  EXPECT_EQ(builder.aliases()[0].first.u8(), "a");
  EXPECT_EQ(builder.aliases()[0].second.u8(), "b");
  builder.annotation(String("flag"));
  ASSERT_EQ(builder.annotations().size(), 1u);
  EXPECT_TRUE(builder.annotations()[0].second.same_object(None::value()));
  builder.annotation(String("flag"), Any(3));
  ASSERT_EQ(builder.annotations().size(), 1u);
  EXPECT_EQ(Integer(builder.annotations()[0].second).value(), 3);
}

TEST(EnumBuilder, ExamplesReplaceAndShareTheirTable) {
  open_enum_builder builder(String("Examples"));
  open_enum_builder before = builder;
  builder.example_py(String("one")).example_py(String("two"));
  EXPECT_EQ(example_of(builder, "Python"), "two");
  EXPECT_TRUE(before.examples().empty());
  open_enum_builder after = builder;
  builder.example_js_py(String("both"));
  EXPECT_EQ(example_of(after, "JavaScript"), "both");
  EXPECT_EQ(example_of(after, "Python"), "both");
  EXPECT_EQ(error_of(builder), "");
}

TEST(EnumBuilder, AnEmptyLanguageIsReportedByBuildForEveryKind) {
  enum_builder closed(String("NoLanguage"), "A");
  flags_builder flags(String("NoLanguage"), "A");
  open_enum_builder open(String("NoLanguage"), "A");
  closed.example(String(), String("x")).example_py(String("later"));
  flags.example(String(), String("x"));
  open.example(String(), String("x"));
  for (auto const& result : {closed.build(), flags.build(), open.build()})
    EXPECT_EQ(message_of(result), "[enum_builder::example] The language name is empty.");
  EXPECT_THROW(closed.unwrap(), Error);
  string_enum_builder strings(String("NoLanguage"), {String("a")});
  strings.example(String(), String("x"));
  EXPECT_EQ(message_of(strings.build()), "[string_enum_builder::example] The language name is empty.");
}

TEST(EnumBuilder, ParentModuleKeepsTheLastSetting) {
  enum_builder builder(String("Parented"));
  Module module = Module(get_module(String("enumtests.first")));
  builder.parent_module(String("enumtests.named")).parent_module(module);
  EXPECT_TRUE(builder.parent_module_setting().same_object(module));
  builder.parent_module(String("enumtests.named"));
  EXPECT_EQ(String(builder.parent_module_setting()).u8(), "enumtests.named");
}

TEST(EnumBuilder, CopiesKeepTheirOwnLists) {
  enum_builder builder(String("Copied"), "A");
  enum_builder copy = builder;
  copy.label(String("A"), String("Label"));
  EXPECT_TRUE(builder.labels().empty());
  enum_builder moved = std::move(copy);
  EXPECT_EQ(moved.labels().size(), 1u);
  EXPECT_EQ(constants_of(moved), (constants{{"A", 0}}));
}

Tuple_Generic values_of(Class_Generic const& cls) {
  return I_Enum::values(cls);
}

TEST(EnumClass, ConstantsWithoutValuesFollowTheKind) {
  struct kind_row {
    char const* name;
    Class_Generic cls;
    std::vector<int64_t> values;
  };
  std::vector<kind_row> rows = {
      {"EnumCounts", enum_builder(unique_name("Counting"), {"A", "B", "C"}).unwrap(), {0, 1, 2}},
      {"FlagsShift", flags_builder(unique_name("Bits"), {"A", "B", "C", "D"}).unwrap(), {0, 1, 2, 4}},
      {"FlagsFromEight", flags_builder(unique_name("Bits"), {{"A", 8}, "B"}).unwrap(), {8, 16}},
      {"FlagsFromThree", flags_builder(unique_name("Bits"), {{"A", 3}, "B"}).unwrap(), {3, 6}},
      {"FlagsNegative", flags_builder(unique_name("Bits"), {{"A", -1}, "B"}).unwrap(), {-1, -2}},
      {"OpenCounts", open_enum_builder(unique_name("Open"), {{"A", 7}, "B"}).unwrap(), {7, 8}},
  };
  for (kind_row const& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(numbers_of(values_of(row.cls)), row.values);
  }
}

TEST(EnumClass, ConstantsAreSharedValuesOfTheClass) {
  Class_Generic cls =
      enum_builder(unique_name("Ordering"), "LESS = -1, EQUAL = 0, GREATER = 1, UNORDERED = 2")
          .label(String("equal"), String("Equal"))
          .doc(String("Result type of a comparison."))
          .unwrap();
  EXPECT_TRUE(cls.object()->is_ancestor(I_Enum::getClass().object()));
  EXPECT_TRUE(is_enum_class(cls));
  EXPECT_FALSE(is_string_enum_class(cls));
  EXPECT_EQ(texts_of(I_Enum::names(cls)),
            (std::vector<std::string>{"LESS", "EQUAL", "GREATER", "UNORDERED"}));
  EXPECT_EQ(texts_of(I_Enum::labels(cls)),
            (std::vector<std::string>{"LESS", "Equal", "GREATER", "UNORDERED"}));
  Union<I_Enum, None> equal = I_Enum::tryFromName(String("Equal"), cls);
  ASSERT_FALSE(equal.empty());
  EXPECT_EQ(I_Enum(Any(equal)).value(), 0);
  EXPECT_EQ(I_Enum(Any(equal)).label().u8(), "Equal");
  EXPECT_TRUE(class_of(equal).same_object(cls));
  EXPECT_TRUE(I_Enum::tryFromValue(0, cls).same_object(equal));
  EXPECT_TRUE(make_enum_instance(cls, 0).same_object(equal));
  EXPECT_TRUE(I_Enum::tryFromValue(3, cls).empty());
  EXPECT_TRUE(I_Enum::tryFromName(String("MISSING"), cls).empty());
  EXPECT_THROW(I_OpenEnum::fromValue(3, cls), bad_option_access);
  EXPECT_EQ(cls.object()->doc().u8(), "Result type of a comparison.");
  // The constants are properties of the class object too.
  EXPECT_TRUE(
      property_value_impl(cls, meta_property_untyped("GREATER")).same_object(I_Enum::tryFromValue(1, cls)));
  EXPECT_TRUE(Type(cls).matches(Any(5)));
  EXPECT_FALSE(Type(cls).matches(Any("five")));
  EXPECT_EQ(I_Enum().value(), 0);
}

TEST(EnumClass, DuplicatesAreFoundFirstAndListedAll) {
  Class_Generic cls = enum_builder(unique_name("Twice"), "ONE = 1, UNO = 1, one = 2")
                          .alias(String("First"), String("one"))
                          .unwrap();
  EXPECT_EQ(texts_of(I_Enum::names(cls)), (std::vector<std::string>{"ONE", "UNO", "one"}));
  EXPECT_EQ(I_Enum(Any(I_Enum::tryFromValue(1, cls))).name().u8(), "ONE");
  EXPECT_EQ(I_Enum(Any(I_Enum::tryFromName(String("one"), cls))).value(), 1);
  EXPECT_EQ(I_Enum(Any(I_Enum::tryFromName(String("FIRST"), cls))).name().u8(), "ONE");
}

TEST(EnumClass, OpenAndFlagsAcceptAnyInteger) {
  Class_Generic importance =
      open_enum_builder(unique_name("Importance"), "DEPRECATED = 0, INTERNAL = 10").unwrap();
  I_OpenEnum made = I_OpenEnum::fromValue(25, importance);
  EXPECT_EQ(made.value(), 25);
  EXPECT_TRUE(class_of(made).same_object(importance));
  EXPECT_TRUE(
      I_OpenEnum::fromValue(10, importance).same_object(I_Enum::tryFromName(String("internal"), importance)));
  Class_Generic format =
      flags_builder(unique_name("JsonFormat"), "NONE = 0, COMPACT = 1, SORT_KEYS = 2").unwrap();
  EXPECT_EQ(I_Flags::fromValue(6, format).value(), 6);
  EXPECT_TRUE(I_Enum::tryFromValue(6, format).empty());
}

TEST(EnumClass, AnEmptyConstantNameDefinesNothing) {
  enum_builder builder(unique_name("Unnamed"), {"A", ""});
  EXPECT_EQ(message_of(builder.build()), "The name of a constant is empty.");
}

TEST(EnumClass, AClassWithoutConstantsHasEmptySequences) {
  Class_Generic cls = enum_builder(unique_name("Empty")).unwrap();
  EXPECT_TRUE(texts_of(I_Enum::names(cls)).empty());
  EXPECT_TRUE(cls.object()->enum_items().empty());
}

TEST(EnumClass, AnnotationsExamplesAndModuleReachTheClass) {
  String name = unique_name("Annotated");
  Class_Generic cls = enum_builder(name, "A")
                          .annotation(String("marker"), Any(4))
                          .example_cpp(String("code"))
                          .parent_module(String("enumtests.created"))
                          .unwrap();
  EXPECT_EQ(Integer(cls.object()->annotation_value(String("marker"))).value(), 4);
  EXPECT_TRUE(cls.object()->has_annotation(String("@examples")));
  Module module = Module(get_module(String("enumtests.created")));
  EXPECT_TRUE(module.findClass(name).same_object(cls));
}

TEST(StringEnumClass, TextsAreFoundWithoutRegardToCase) {
  Class_Generic cls = open_string_enum_builder(unique_name("Family"), {String("C++"), String("JavaScript"),
                                                                       String("Python"), String("SQL")})
                          .label(String("sql"), String("Structured"))
                          .label(String("SQL"), String("Ignored"))
                          .doc(String("Language family."))
                          .unwrap();
  EXPECT_TRUE(is_string_enum_class(cls));
  EXPECT_FALSE(is_enum_class(cls));
  EXPECT_EQ(texts_of(I_StringEnum::labels(cls)),
            (std::vector<std::string>{"C++", "JavaScript", "Python", "Structured"}));
  Union<I_StringEnum, None> sql = I_StringEnum::tryFromString(String("sql"), cls);
  ASSERT_FALSE(sql.empty());
  EXPECT_EQ(I_StringEnum(Any(sql)).text().u8(), "SQL");
  EXPECT_TRUE(I_StringEnum::tryFromString(String("Lua"), cls).empty());
  I_OpenStringEnum lua = I_OpenStringEnum::fromString(String("Lua"), cls);
  EXPECT_EQ(lua.text().u8(), "Lua");
  EXPECT_EQ(lua.label().u8(), "Lua");
  EXPECT_TRUE(
      I_OpenStringEnum::fromString(String("python"), cls).same_object(I_StringEnum::values(cls).at(2)));
  EXPECT_FALSE(I_StringEnum::cast(lua).empty());
  EXPECT_TRUE(I_StringEnum::cast(Any("SQL")).empty());
  EXPECT_TRUE(Type(cls).matches(Any("SQL")));
  EXPECT_TRUE(Type(cls).matches(lua));
  EXPECT_FALSE(Type(cls).matches(Any(1)));
}

TEST(StringEnumClass, AClosedClassMakesNoNewValues) {
  Class_Generic cls = string_enum_builder(unique_name("Mood"), {String("happy")}).unwrap();
  EXPECT_THROW(I_OpenStringEnum::fromString(String("sad"), cls), bad_option_access);
  Class_Generic empty = string_enum_builder(unique_name("NoMood")).unwrap();
  EXPECT_TRUE(texts_of(I_StringEnum::values(empty)).empty());
  EXPECT_EQ(message_of(string_enum_builder(unique_name("Blank"), {String("")}).build()),
            "The value of a constant is empty.");
}

Any class_property(Class_Generic const& cls, char const* name) {
  Union<Property, None> property = cls.object()->dynamic_property(meta_property_untyped(name));
  return property.empty() ? Any() : Property(Any(property)).getValue(cls);
}

List_Generic description(std::initializer_list<Any> items) {
  small_vector<Any, 6> list;
  for (Any const& item : items) list.push_back(item);
  return List_Generic::create(std::move(list));
}

TEST(EnumEntries, NestedEnumClassesAndTheirExposedItemsBecomeClassProperties) {
  String color_name = unique_name("Color");
  Class_Generic color = enum_builder(color_name, "RED = 1, GREEN = 2, Blue = 3").unwrap();
  String mood_name = unique_name("Mood");
  Class_Generic mood = string_enum_builder(mood_name, {String("happy"), String("sad")}).unwrap();
  Union<Class_Generic, Error> defined = defclass(description(
      {Any(unique_name("Palette")), description({Any(6), mood}), description({Any(7), color, mood})}));
  ASSERT_FALSE(defined.isError()) << Error::cast(defined).message().u8();
  Class_Generic palette(defined);
  EXPECT_TRUE(class_property(palette, std::string(color_name.u8()).c_str()).same_object(color));
  EXPECT_TRUE(class_property(palette, std::string(mood_name.u8()).c_str()).same_object(mood));
  EXPECT_TRUE(class_property(palette, "GREEN").same_object(I_Enum::tryFromValue(2, color)));
  EXPECT_TRUE(class_property(palette, "Blue").same_object(I_Enum::tryFromValue(3, color)));
  EXPECT_TRUE(class_property(palette, "sad").same_object(I_StringEnum::tryFromString(String("sad"), mood)));
}

TEST(EnumEntries, AClassThatOnlyCarriesConstantsIsNoEnum) {
  Class_Generic plain = enum_builder(unique_name("Plain"), "A").unwrap();
  // A class outside the enum interfaces is refused even with enum items.
  Union<Class_Generic, Error> carrier = defclass(description({Any(unique_name("Carrier"))}));
  ASSERT_FALSE(carrier.isError());
  Class_Generic(carrier).object()->set_enum_items(
      std::unordered_map<int64_t, Any>(plain.object()->enum_items()));
  Union<Class_Generic, Error> refused =
      defclass(description({Any(String("Refusing")), description({Any(6), carrier})}));
  EXPECT_EQ(message_of(Any(refused)), "[Refusing::enums] Invalid entry.");
  EXPECT_EQ(message_of(Any(defclass(
                description({Any(unique_name("Accepting")), description({Any(7), I_Enum::getClass()})})))),
            "");
}

// A constructor for a hand-made enum class, which the interfaces require.
I_Callable_Generic given_init() {
  I_Callable_Generic fn =
      make_closure_of<Any, Any>([](Any) { return Any(None::value()); }, String("__init__"));
  fn.setIndependent(true);
  return fn;
}

I_Callable_Generic member(Class_Generic const& cls, char const* name) {
  I_Callable_Generic const* found = cls.object()->find_method(meta_method_untyped(name));
  return found ? *found : I_Callable_Generic();
}

std::string name_of(Any const& value) {
  return std::string(I_Enum(value).name().u8());
}

TEST(EnumMembers, ConstructorLooksUpNamesValuesAndAliases) {
  Class_Generic cls =
      enum_builder(unique_name("Ordering"), "LESS = -1, EQUAL = 0, GREATER = 1, UNORDERED = 2")
          .alias(String("Same"), String("equal"))
          .unwrap();
  I_Callable_Generic init = member(cls, "__init__");
  ASSERT_FALSE(init.empty());
  EXPECT_TRUE(init.isIndependent());
  EXPECT_EQ(name_of(init()), "LESS");
  EXPECT_EQ(name_of(init(Any("greater"))), "GREATER");
  EXPECT_EQ(name_of(init(Any("SAME"))), "EQUAL");
  EXPECT_EQ(name_of(init(Any(2))), "UNORDERED");
  Any seven = init(Any(7));
  EXPECT_EQ(I_Enum(seven).value(), 7);
  EXPECT_EQ(name_of(seven), "");
  EXPECT_TRUE(class_of(seven).same_object(cls));
  EXPECT_TRUE(Error::cast(init(Any("nothing"))).hasError());
  EXPECT_EQ(message_of(init(List_Generic::create({}))),
            "[" + std::string(cls.name().u8()) +
                "] Invalid argument: " + std::string(display(List_Generic::create({})).u8()) + ".");
  // The constructor is the class's factory too.
  ASSERT_TRUE(cls.object()->factory().has_value());
  EXPECT_EQ(name_of((*cls.object()->factory())(Any(1))), "GREATER");
  EXPECT_EQ(name_of(Any(cls.allocateInstance())), "LESS");
}

TEST(EnumMembers, ConversionHookIgnoresAliasesAndCombinations) {
  Class_Generic cls =
      enum_builder(unique_name("Hooked"), "A = 1, B = 2").alias(String("first"), String("a")).unwrap();
  I_Callable_Generic hook = member(cls, "__tryFrom__");
  EXPECT_EQ(name_of(hook(Any("b"))), "B");
  EXPECT_TRUE(hook(Any("first")).same_object(None::value()));
  EXPECT_TRUE(hook(Any(3)).same_object(None::value()));
  EXPECT_EQ(name_of(hook(Any(2), cls)), "B");
  Class_Generic flags = flags_builder(unique_name("Mask"), "NONE = 0, A = 1, B = 2").unwrap();
  EXPECT_EQ(I_Enum(member(flags, "__tryFrom__")(Any(3))).value(), 3);
  EXPECT_TRUE(I_Enum::tryFromValue(3, flags).empty());
}

TEST(EnumMembers, FlagNamesCombineWithBars) {
  Class_Generic flags = flags_builder(unique_name("Mask"), "NONE = 0, A = 1, B = 2").unwrap();
  Union<I_Enum, None> both = I_Enum::tryFromName(String("a | B"), flags);
  ASSERT_FALSE(both.empty());
  EXPECT_EQ(I_Enum(Any(both)).value(), 3);
  EXPECT_TRUE(I_Enum::tryFromName(String("A | C"), flags).empty());
  EXPECT_TRUE(I_Enum::tryFromName(String("A |"), flags).empty());
  Class_Generic closed = enum_builder(unique_name("NoBars"), "A = 1, B = 2").unwrap();
  EXPECT_TRUE(I_Enum::tryFromName(String("A | B"), closed).empty());
}

TEST(EnumMembers, OpenValuesAndCopies) {
  Class_Generic open = open_enum_builder(unique_name("OpenX"), "X = 1").unwrap();
  EXPECT_EQ(I_Enum(Any(I_Enum::tryFromValue(5, open))).value(), 5);
  EXPECT_EQ(name_of(Any(I_Enum::tryFromValue(1, open))), "X");
  Any x = Any(I_Enum::tryFromValue(1, open));
  EXPECT_TRUE(member(open, "clone")(x).same_object(x));
  EXPECT_TRUE(member(open, "deepClone")(x).same_object(x));
  EXPECT_TRUE(I_Enum::values(open).same_object(I_Enum::values(open)));
  Class_Generic empty = enum_builder(unique_name("NoConstants")).unwrap();
  EXPECT_TRUE(Error::cast(member(empty, "__init__")()).hasError());
}

TEST(StringEnumMembers, ConstructorConversionAndText) {
  Class_Generic closed = string_enum_builder(unique_name("Tone"), {String("Soft"), String("Loud")}).unwrap();
  I_Callable_Generic init = member(closed, "__init__");
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(I_StringEnum(init()).text().u8(), "Soft");
  EXPECT_EQ(I_StringEnum(init(Any("LOUD"))).text().u8(), "Loud");
  EXPECT_TRUE(Error::cast(init(Any("quiet"))).hasError());
  EXPECT_TRUE(Error::cast(init(Any(3))).hasError());
  I_Callable_Generic hook = member(closed, "__tryFrom__");
  EXPECT_EQ(I_StringEnum(hook(Any("soft"))).text().u8(), "Soft");
  EXPECT_TRUE(hook(Any("quiet")).same_object(None::value()));
  EXPECT_TRUE(hook(Any(1)).same_object(None::value()));
  Any loud = init(Any("Loud"));
  EXPECT_EQ(String(member(closed, "toString")(loud)).u8(), "Loud");
  EXPECT_TRUE(member(closed, "clone")(loud).same_object(loud));
  EXPECT_TRUE(member(closed, "deepClone")(loud).same_object(loud));
  EXPECT_EQ(I_StringEnum(Any(closed.allocateInstance())).text().u8(), "Soft");

  Class_Generic open = open_string_enum_builder(unique_name("OpenTone"), {String("Soft")}).unwrap();
  Any made = member(open, "__init__")(Any("soft"));
  EXPECT_EQ(I_StringEnum(made).text().u8(), "soft");
  EXPECT_FALSE(made.same_object(I_StringEnum::values(open).at(0)));
  EXPECT_EQ(I_StringEnum(member(open, "__tryFrom__")(Any("Other"))).text().u8(), "Other");
}

// Names are looked up without regard to case beyond ASCII too.
TEST(EnumClass, NamesMatchInAnyCaseOfAnyScript) {
  Class_Generic cls = enum_builder(unique_name("Seasons"), "\xC3\x89T\xC3\x89 = 1, HIVER = 2")
                          .label(String("\xC3\x89T\xC3\x89"), String("Summer"))
                          .unwrap();
  Union<I_Enum, None> summer = I_Enum::tryFromName(String("\xC3\xA9t\xC3\xA9"), cls);
  ASSERT_FALSE(summer.empty());
  EXPECT_EQ(I_Enum(Any(summer)).value(), 1);
  EXPECT_EQ(I_Enum(Any(summer)).label().u8(), "Summer");
}

TEST(EnumBuilders, EachKindOfEnumCarriesTheBitOfItsInterface) {
  struct row {
    char const* name;
    Class_Generic cls;
    uint64_t bit;
  };
  row const rows[] = {
      {"flags", flags_builder(unique_name("BitFlags"), "A, B").unwrap(), cast_bits::FLAGS},
      {"open", open_enum_builder(unique_name("BitOpen"), "A, B").unwrap(), cast_bits::OPEN_ENUM},
      {"string", string_enum_builder(unique_name("BitString"), {String("a")}).unwrap(),
       cast_bits::STRING_ENUM},
      {"open string", open_string_enum_builder(unique_name("BitOpenString"), {String("a")}).unwrap(),
       cast_bits::OPEN_STRING_ENUM | cast_bits::STRING_ENUM},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.cls.object()->cast_mask() & r.bit, r.bit);
  }
  EXPECT_EQ(enum_builder(unique_name("BitClosed"), "A").unwrap().object()->cast_mask() &
                (cast_bits::FLAGS | cast_bits::OPEN_ENUM),
            0u)
      << "a closed enum is neither flags nor open";
}

// The class-level look-ups through the interfaces, over a class of flags
// like the JSON format's and over classes whose own members misbehave.
TEST(EnumLookups, NamesValuesAndCombinationsThroughTheInterfaces) {
  Class_Generic format =
      flags_builder(unique_name("Format"), "NONE = 0, COMPACT = 1, SORT_KEYS = 2, SORT_KEYS_NATURAL = 4")
          .unwrap();
  Class_Generic closed = enum_builder(unique_name("Closed"), "A, B").unwrap();
  struct row {
    char const* name;
    Union<I_Enum, None> found;
    char const* answer;  // "none", or the value and its name
  };
  auto text = [](Union<I_Enum, None> const& found) {
    if (found.empty()) return std::string("none");
    I_Enum e(static_cast<Any const&>(found));
    return std::to_string(e.value()) + " '" + std::string(e.name().u8()) + "'";
  };
  row const rows[] = {
      {"by name", I_Enum::tryFromName(String("SORT_KEYS"), format), "2 'SORT_KEYS'"},
      {"by name in lower case", I_Enum::tryFromName(String("sort_keys"), format), "2 'SORT_KEYS'"},
      {"a combination", I_Enum::tryFromName(String("COMPACT | SORT_KEYS"), format), "3 ''"},
      {"a trailing bar", I_Enum::tryFromName(String("COMPACT | SORT_KEYS |"), format), "none"},
      {"a combination that is a constant", I_Enum::tryFromName(String("COMPACT|NONE"), format),
       "1 'COMPACT'"},
      {"an unknown part", I_Enum::tryFromName(String("COMPACT|WIDE"), format), "none"},
      {"flags by name", Union<I_Enum, None>(Any(I_Flags::tryFromName(String("compact"), format))),
       "1 'COMPACT'"},
      {"flags of no constant", Union<I_Enum, None>(Any(I_Flags::tryFromValue(3, format))), "none"},
      {"flags of a closed class", Union<I_Enum, None>(Any(I_Flags::tryFromValue(0, closed))), "none"},
      {"closed by value", I_Enum::tryFromValue(1, closed), "1 'B'"},
      {"closed, no such value", I_Enum::tryFromValue(7, closed), "none"},
      {"no class", I_Enum::tryFromValue(0, Class_Generic()), "none"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(text(r.found), r.answer);
  }
  Any constant = I_Enum::tryFromValue(2, format);
  EXPECT_TRUE(I_Enum::cast(Any(5)).empty()) << "a plain integer is no enum value";
  EXPECT_TRUE(I_Enum::cast(constant).same_object(constant));
  EXPECT_TRUE(I_Flags::cast(constant).same_object(constant));
  EXPECT_TRUE(I_Flags::cast(I_Enum::tryFromValue(0, closed)).empty())
      << "a closed class carries no flags mark";
  EXPECT_TRUE(I_OpenEnum::cast(constant).empty());
  EXPECT_EQ(I_Flags::fromValue(6, format).value(), 6);
  EXPECT_THROW(I_Enum::values(), bad_option_access) << "the interface itself has no values";
  EXPECT_THROW(I_StringEnum::labels(), bad_option_access);
  EXPECT_THROW(I_Enum::names(Class_Generic()), bad_option_access);
  EXPECT_EQ(I_Enum::values(format).length(), 4u);
}

// An enum class gives its own constructor: the interfaces only declare it.
TEST(EnumInterfaces, DeclareTheConstructorAndExtendTheirValueClass) {
  struct interface_row {
    char const* name;
    Class_Generic const& cls;
    Class_Generic const& value_class;
    char const* signature;
    char const* first_declared_by;
  } const rows[] = {
      {"I_Enum", I_Enum::getClass(), Integer::getClass(), "( value: Integer | String ) -> I_Enum", "I_Enum"},
      {"I_Flags", I_Flags::getClass(), Integer::getClass(), "( value: Integer ) -> I_Flags", "I_Enum"},
      {"I_OpenEnum", I_OpenEnum::getClass(), Integer::getClass(), "( value: Integer ) -> I_OpenEnum",
       "I_Enum"},
      {"I_StringEnum", I_StringEnum::getClass(), String::getClass(), "( value: String ) -> I_StringEnum",
       "I_StringEnum"},
      {"I_OpenStringEnum", I_OpenStringEnum::getClass(), String::getClass(),
       "( value: String ) -> I_OpenStringEnum", "I_StringEnum"},
  };
  meta_method_untyped const init("__init__");
  for (interface_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(r.cls.isAncestor(r.value_class));
    EXPECT_TRUE(r.cls.object()->is_abstract());
    I_Callable_Generic const* declared = r.cls.object()->find_abstract_method(init);
    ASSERT_NE(declared, nullptr);
    EXPECT_TRUE(declared->isIndependent());
    EXPECT_EQ(std::string(declared->signature().toString().u8()), r.signature);
    EXPECT_EQ(r.cls.object()->find_method(init), nullptr);
    // A class that leaves the constructor out is refused.
    String const name_text = unique_name("NoInit");
    std::string const name(name_text.u8());
    Union<Class_Generic, Error> refused =
        defclass(description({Any(name_text), description({Any(9), r.cls})}));
    EXPECT_EQ(message_of(refused),
              "[" + name + "] Unimplemented methods: " + r.first_declared_by + ".__init__.");
  }
  EXPECT_TRUE(I_Enum::getClass().isAncestor(I_HasName::getClass()));
}

// With constants, the constructor of a built class is two overloads: the
// first constant for no argument, then the look-up of one; without
// constants the look-up alone.
TEST(EnumMembers, TheConstructorIsTheFirstConstantAndTheLookUp) {
  Class_Generic three = enum_builder(unique_name("Three"), "A = 4, B, C").unwrap();
  I_Callable_Generic init = member(three, "__init__");
  Union<Multimethod_Generic, None> both = Multimethod_Generic::cast(init);
  ASSERT_FALSE(both.empty());
  List<I_Callable<Any>> overloads = Multimethod_Generic(static_cast<Any const&>(both)).overloads();
  ASSERT_EQ(overloads.length(), 2u);
  EXPECT_EQ(name_of(I_Callable_Generic(overloads.at(0))()), "A");
  EXPECT_EQ(name_of(I_Callable_Generic(overloads.at(1))(Any(5))), "B");
  EXPECT_TRUE(init.isIndependent());
  EXPECT_EQ(std::string(init.name().u8()), "__init__");
  struct call_row {
    char const* name;
    small_vector<Any, 6> args;
    char const* answer;
  } const rows[] = {
      {"no argument", {}, "A"},
      {"a value", {Any(6)}, "C"},
      {"a name", {Any("b")}, "B"},
  };
  for (call_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(name_of(init.callWithSpan(r.args)), r.answer);
    EXPECT_EQ(name_of(three.callWithSpan(r.args)), r.answer) << "the class's factory";
  }
  EXPECT_EQ(message_of(init(List_Generic::create({}))),
            "[" + std::string(three.name().u8()) +
                "] Invalid argument: " + std::string(display(List_Generic::create({})).u8()) + ".");
}

TEST(EnumLookups, MembersThatFailOrAnswerAnotherKindGiveNoneOrThrow) {
  auto member = [](char const* name, std::function<Any()> answer) {
    I_Callable_Generic fn = make_closure_of<Any, Any>([answer](Any) { return answer(); }, String(name));
    fn.setIndependent(true);
    return fn;
  };
  Union<Class_Generic, Error> made = defclass(
      description({Any(unique_name("Strange")), description({Any(9), I_OpenEnum::getClass()}),
                   description({Any(23), I_Enum::getClass(), member("tryFromValue", [] { return Any(5); }),
                                member("tryFromName", []() -> Any { throw std::runtime_error("boom"); })}),
                   description({Any(23), I_OpenEnum::getClass(),
                                member("fromValue", [] { return Any(Error(String("refused"))); }),
                                member("__init__", [] { return Any(None::value()); })})}));
  ASSERT_FALSE(made.isError()) << std::string(Error::cast(made).message().u8());
  Class_Generic strange(made);
  EXPECT_TRUE(I_Enum::tryFromValue(1, strange).empty()) << "a plain integer is no enum value";
  EXPECT_TRUE(I_Enum::tryFromName(String("x"), strange).empty()) << "an exception in the member";
  try {
    I_OpenEnum::fromValue(1, strange);
    ADD_FAILURE() << "fromValue did not throw";
  } catch (Error const& error) {
    EXPECT_EQ(std::string(error.message().u8()), "refused") << "the member's own Error";
  }
  EXPECT_THROW(I_OpenEnum::fromValue(1, enum_builder(unique_name("NoFrom"), "A").unwrap()),
               bad_option_access);
}

TEST(EnumLookups, TheInterfacesDefaultsAnswerForAClassThatKeepsThem) {
  EXPECT_EQ(std::string(I_Enum::getClass().doc().u8()), "Interface for enum values.");
  Union<Class_Generic, Error> plain =
      defclass(description({Any(unique_name("KeepsDefaults")), description({Any(9), I_Flags::getClass()}),
                            description({Any(23), I_Flags::getClass(), given_init()})}));
  ASSERT_FALSE(plain.isError()) << std::string(Error::cast(plain).message().u8());
  Class_Generic cls(plain);
  EXPECT_TRUE(I_Enum::tryFromName(String("A"), cls).empty());
  EXPECT_TRUE(I_Enum::tryFromValue(0, cls).empty());
  I_Callable_Generic const* try_from = cls.object()->find_method(meta_method_untyped("__tryFrom__"));
  ASSERT_NE(try_from, nullptr);
  for (Any value : {Any(1), Any("A"), Any(None::value())})
    EXPECT_TRUE(unwrap((*try_from)(value, cls)).is_kind(ObjectType::NONE));
  try {
    I_Flags::fromValue(1, cls);
    ADD_FAILURE() << "fromValue did not throw";
  } catch (Error const& error) {
    EXPECT_EQ(std::string(error.message().u8()), "Not implemented.");
  }
  EXPECT_THROW(I_Enum::values(cls), bad_option_access)
      << "the default getter only says it is not implemented";

  Class_Generic closed = enum_builder(unique_name("Copied"), "A, B").unwrap();
  Any b = I_Enum::tryFromValue(1, closed);
  for (char const* copy : {"clone", "deepClone"}) {
    SCOPED_TRACE(copy);
    I_Callable_Generic const* fn = closed.object()->find_method(meta_method_untyped(copy));
    ASSERT_NE(fn, nullptr);
    EXPECT_TRUE(unwrap((*fn)(b)).same_object(b)) << "a constant is its own copy";
  }
  EXPECT_EQ(std::string(I_HasName(b).name().u8()), "B");
}

TEST(EnumLookups, StringEnumValuesCompareByText) {
  Class_Generic moods = string_enum_builder(unique_name("Compared"), {String("calm")}).unwrap();
  Any calm = I_StringEnum::values(moods).at(0);
  I_Callable_Generic const* compare = moods.object()->find_method(meta_method_untyped("__compare__"));
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(Integer(unwrap((*compare)(calm, Any("calm")))).value(), 0);
  EXPECT_EQ(Integer(unwrap((*compare)(calm, Any("zest")))).value(), -1);
  Any number(5);
  int64_t once = Integer(unwrap((*compare)(calm, number))).value();
  EXPECT_NE(once, 0);
  EXPECT_EQ(Integer(unwrap((*compare)(calm, number))).value(), once) << "the identity order is fixed";
  EXPECT_THROW(I_StringEnum::values(), bad_option_access);
}

}  // namespace
}  // namespace enum_builder_test
