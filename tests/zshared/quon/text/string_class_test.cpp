// Strings from native texts of every form and back, and the script class
// String as reflection and its members show it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/collections/interface_support.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/definition_support.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/variadic_packs.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/text/non_empty_string.h"
#include "zshared/quon/text/string.h"

using namespace quon;
using namespace quon::internal;

namespace {

// '' around a string's text, E: before an Error's message, an integer's
// digits, TRUE/FALSE, N for None, ? for anything else.
std::string text_shape(Any const& value) {
  Any plain = unwrap(value);
  if (plain.empty()) return "<empty>";
  if (plain.is_kind(ObjectType::STRING)) return "'" + std::string(String(plain).u8()) + "'";
  if (plain.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(plain).value());
  if (plain.is_kind(ObjectType::BOOLEAN)) return Boolean(plain).value() ? "TRUE" : "FALSE";
  if (plain.is_kind(ObjectType::NONE)) return "N";
  if (plain.is_kind(ObjectType::BYTE_ARRAY)) return "B:" + std::string(ByteArray(plain).toHex().u8());
  Error error = Error::cast(plain);
  return error.hasError() ? "E:" + std::string(error.message().u8()) : "?";
}

struct shape_row {
  char const* name;
  std::function<Any()> run;
  char const* expected;
};

void check_shapes(std::vector<shape_row> const& rows) {
  for (shape_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(text_shape(r.run()), r.expected);
  }
}

Any member_call(Any const& self, char const* name, std::vector<Any> args = {}) {
  Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
  if (bound.empty()) return Error(String("no method"));
  return I_Callable_Generic(static_cast<Any const&>(bound))
      .call_n(args.data(), static_cast<unsigned>(args.size()));
}

}  // namespace

TEST(StringFactories, NativeTextsOfEveryFormComeIn) {
  static char32_t const emoji[] = {0x1F600, 0};
  static char32_t const surrogate[] = {0xD800, 0};
  static wchar_t const wide[] = L"w\u00e9";
  static char16_t const lone[] = {0xD800, 0};
  check_shapes({
      {"fromUtf8 null", [] { return String::fromUtf8(static_cast<char const*>(nullptr)); }, "''"},
      {"fromUtf8 text", [] { return String::fromUtf8("abc"); }, "'abc'"},
      {"fromUtf8 length", [] { return String::fromUtf8("abcdef", 2); }, "'ab'"},
      {"fromUtf8 length not above 0", [] { return String::fromUtf8("abc", -1); }, "''"},
      {"fromUtf8 std::string", [] { return String::fromUtf8(std::string("x\0y", 3)).length(); }, "3"},
      {"fromUtf16 null", [] { return String::fromUtf16(static_cast<char16_t const*>(nullptr)); }, "''"},
      {"fromUtf16 text", [] { return String::fromUtf16(u"h\u00e9"); }, "'h\xc3\xa9'"},
      {"fromUtf16 length 0", [] { return String::fromUtf16(u"abc", 0); }, "''"},
      {"fromUtf16 u16string", [] { return String::fromUtf16(std::u16string(u"ab")); }, "'ab'"},
      {"fromUtf32 null", [] { return String::fromUtf32(static_cast<char32_t const*>(nullptr)); }, "''"},
      {"fromUtf32 pair", [] { return String::fromUtf32(emoji).length(); }, "2"},
      {"fromUtf32 surrogate", [] { return String::fromUtf32(surrogate); }, "''"},
      {"fromUtf32 u32string", [] { return String::fromUtf32(std::u32string(U"ab")); }, "'ab'"},
      {"fromWideString null 5", [] { return String::fromWideString(nullptr, 5); }, "''"},
      {"fromWideString text", [] { return String::fromWideString(wide); }, "'w\xc3\xa9'"},
      {"fromStdWString", [] { return String::fromStdWString(std::wstring(L"ab")); }, "'ab'"},
      {"count copies", [] { return String(3u, u'x'); }, "'xxx'"},
      {"no copies", [] { return String(0u, u'x'); }, "''"},
      {"char32_t constructor", [] { return String(U"z\U0001F600").length(); }, "3"},
      {"wstring constructor", [] { return String(std::wstring_view(L"ab")); }, "'ab'"},
      {"tryFromUtf8 null", [] { return String::tryFromUtf8(static_cast<char const*>(nullptr)); }, "''"},
      {"tryFromUtf8 length -1", [] { return String::tryFromUtf8("abc", -1); }, "''"},
      {"tryFromUtf8 bad", [] { return String::tryFromUtf8("\xc3\x28"); }, "E:Invalid UTF-8 data."},
      {"tryFromUtf8 std::string", [] { return String::tryFromUtf8(std::string("ok")); }, "'ok'"},
      {"tryFromUtf8 bad std::string", [] { return String::tryFromUtf8(std::string("\xff")); },
       "E:Invalid UTF-8 data."},
      {"tryFromUtf16 lone surrogate", [] { return String::tryFromUtf16(lone); }, "E:Invalid UTF-16 data."},
      {"tryFromUtf16 length", [] { return String::tryFromUtf16(u"abc", 2); }, "'ab'"},
      {"tryFromUtf16 u16string", [] { return String::tryFromUtf16(std::u16string(u"ok")); }, "'ok'"},
      {"tryFromUtf32 surrogate", [] { return String::tryFromUtf32(surrogate); }, "E:Invalid UTF-32 data."},
      {"tryFromUtf32 beyond", [] { return String::tryFromUtf32(std::u32string(1, char32_t(0x110000))); },
       "E:Invalid UTF-32 data."},
      {"tryFromUtf32 pair", [] { return String(Any(String::tryFromUtf32(emoji, 1))).length(); }, "2"},
      {"tryFromWideString", [] { return String::tryFromWideString(wide); }, "'w\xc3\xa9'"},
      {"tryFromWideString bad",
       [] {
         wchar_t const bad[] = {wchar_t(0xDC00), 0};
         return String::tryFromWideString(bad);
       },
       "E:Invalid UTF-16 data."},
      {"tryFromWideString null", [] { return String::tryFromWideString(nullptr, 3); }, "''"},
  });
  EXPECT_EQ(String::fromUtf16(lone).length(), 1) << "the unchecked factory keeps the lone surrogate";
}

TEST(StringFactories, NativeTextsGoOutInEveryForm) {
  String text(u"h\u00e9\U0001F600");
  EXPECT_EQ(static_cast<std::string>(text), "h\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(static_cast<std::u16string>(text), u"h\u00e9\U0001F600");
  EXPECT_EQ(static_cast<std::u32string>(text), U"h\u00e9\U0001F600") << "the pair is one code point";
  EXPECT_EQ(static_cast<std::wstring>(text), L"h\u00e9\U0001F600");
  EXPECT_EQ(static_cast<std::string_view>(text).data(), text.dataUtf8()) << "a view of the cached form";
  EXPECT_EQ(static_cast<std::u16string_view>(text), text.u16());
  EXPECT_TRUE(static_cast<std::u32string>(String(std::u16string_view(u"\xD800", 1))).empty())
      << "ill-formed text converts to nothing";
}

TEST(StringFactories, CastsTakeLentAndHandedOverObjects) {
  String text("abc");
  Union<String, None> lent = String::cast(Argument{text.get(), false});
  EXPECT_TRUE(Any(lent).same_object(text));
  Any handed = String("xyz");
  Union<String, None> adopted = String::cast(Argument{handed.release(), true});
  EXPECT_EQ(text_shape(adopted), "'xyz'");
  Any number(5);
  EXPECT_TRUE(String::cast(Argument{number.get(), false}).isNone());
  EXPECT_TRUE(String::cast(Argument{}).isNone());
}

TEST(StringClass, ReflectionShowsItsMembersAndAnnotation) {
  Class_Generic const& cls = String::getClass();
  EXPECT_EQ(cls.name().u8(), "String");
  EXPECT_EQ(text_shape(unwrap(cls.annotationValue(String("@cppNativeName")))), "'std::string'");
  EXPECT_TRUE(cls.isAncestor(I_Cloneable::getClass()));
  EXPECT_TRUE(cls.isAncestor(I_Immutable::getClass()));
  HashMap_Generic methods = cls.definedMethods();
  int own = 0;
  for (char const* name : {"deepClone",
                           "clone",
                           "sliced",
                           "lastIndexOf",
                           "indexOf",
                           "count",
                           "contains",
                           "atOr",
                           "at",
                           "arg",
                           "capitalized",
                           "compareNatural",
                           "endsWith",
                           "find",
                           "fromUtf8",
                           "fromUtf16",
                           "fromUtf32",
                           "join",
                           "ltrimmed",
                           "matchesWildcard",
                           "paddedLeft",
                           "paddedRight",
                           "repeated",
                           "replaced",
                           "reversed",
                           "rtrimmed",
                           "section",
                           "split",
                           "splitSkipEmpty",
                           "startsWith",
                           "toLower",
                           "toString",
                           "toUpper",
                           "toUtf8",
                           "toUtf16",
                           "toUtf32",
                           "trimmed",
                           "tryFromUtf8",
                           "tryFromUtf16",
                           "tryFromUtf32",
                           "__add__",
                           "__compare__",
                           "__display__",
                           "__init__",
                           "__isSame__",
                           "__mul__",
                           "__tryConvertTo__"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(cls.definedMethod(meta_method_untyped(name)).isNone());
    ++own;
  }
  EXPECT_EQ(own, 47);
  // Besides its own, a cloneable class reaches the six field copies that
  // the cloning interface offers as static methods, and a sequence the
  // members the sequence and iterable interfaces give.
  for (char const* name :
       {"any", "collect", "collectOnly", "collectReversed", "collectSorted", "compareElements", "iter"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(cls.definedMethod(meta_method_untyped(name)).isNone());
  }
  EXPECT_EQ(methods.length(), 47u + 6u + 7u);
  EXPECT_EQ(cls.definedProperties().length(), 4u) << "__len__, isView, __isEmpty__ and elementsType";
  EXPECT_EQ(cls.name().u8(), "String");
  Class_Generic units = instantiate_interface(I_Sequence_Generic::getClass(), {UInt16::getType()});
  EXPECT_TRUE(cls.isAncestor(units)) << "a string is a sequence of UTF-16 code units";
  EXPECT_EQ(units.name().u8(), "I_Sequence<UInt16>");
  for (char const* gone : {"substr", "toInteger", "toFloat", "toIntegerAndTail", "toFloatAndTail"}) {
    SCOPED_TRACE(gone);
    EXPECT_TRUE(cls.definedMethod(meta_method_untyped(gone)).isNone());
  }
  EXPECT_NE(std::string(cls.doc().u8()).find("Quon uses UTF-16 to store strings"), std::string::npos);
}

TEST(StringClass, SequenceMembersReadUtf16Units) {
  String test("test");
  check_shapes({
      {"at from the end", [&] { return member_call(test, "at", {Any(-1)}); }, "116"},
      {"at past the end", [&] { return member_call(test, "at", {Any(4)}); },
       "E:[String:at] Index out of range: 4."},
      {"at before the start names the adjusted index", [&] { return member_call(test, "at", {Any(-5)}); },
       "E:[String:at] Index out of range: -1."},
      {"atOr gives the default",
       [&] {
         return member_call(test, "atOr", {Any(4), Any(32)});
       },
       "32"},
      {"atOr inside",
       [&] {
         return member_call(test, "atOr", {Any(0), Any(32)});
       },
       "116"},
      {"atOr with a default that is no code unit",
       [&] {
         return member_call(test, "atOr", {Any(9), Any("x")});
       },
       "E:Expected argument of type 'UInt16' but got 'x' instead.\n"},
      {"atOr with a default beyond a code unit",
       [&] {
         return member_call(test, "atOr", {Any(9), Any(65536)});
       },
       "E:Expected argument of type 'UInt16' but got '65536' instead.\n"},
      {"at with an index beyond 32 bits", [&] { return member_call(test, "at", {Any(4294967296LL)}); },
       "E:Expected argument of type 'Int32' but got '4294967296' instead.\n"},
      {"indexOf unit", [&] { return member_call(test, "indexOf", {Any(115)}); }, "2"},
      {"indexOf drops the high bits", [&] { return member_call(test, "indexOf", {Any(0x10073)}); }, "2"},
      {"sliced without arguments", [&] { return member_call(test, "sliced"); }, "'test'"},
      {"sliced from 1", [&] { return member_call(test, "sliced", {Any(1)}); }, "'est'"},
      {"lastIndexOf default from", [&] { return member_call(test, "lastIndexOf", {Any("t")}); }, "3"},
      {"contains text", [&] { return member_call(test, "contains", {Any("es")}); }, "TRUE"},
      {"contains empty text", [&] { return member_call(test, "contains", {Any("")}); }, "FALSE"},
      {"split at a unit",
       [&] { return List_Generic(unwrap(member_call(String("a;b"), "split", {Any(59)}))).length(); }, "2"},
      {"find without its needle", [&] { return member_call(test, "find"); },
       "E:Unable to call function 'find( self: Self, what: UInt16 | String, from: Int32 = 0 ) -> Int32' "
       "with 1 arguments"},
  });
}

TEST(StringClass, ProtocolMethodsAndConversions) {
  String ab("ab");
  Class_Generic list_class = class_of(List_Generic::create({}));
  check_shapes({
      {"add", [&] { return member_call(ab, "__add__", {Any("cd")}); }, "'abcd'"},
      {"add a list", [&] { return member_call(ab, "__add__", {List_Generic::create({})}); },
       "E:Unsupported argument: <List<Any> []>."},
      {"mul", [&] { return member_call(ab, "__mul__", {Any(3)}); }, "'ababab'"},
      {"mul None", [&] { return member_call(ab, "__mul__", {None::value()}); }, "''"},
      {"mul a string", [&] { return member_call(ab, "__mul__", {Any("x")}); }, "E:Unsupported argument: x."},
      {"compare less", [&] { return member_call(ab, "__compare__", {Any("abc")}); }, "-1"},
      {"not the same as an integer", [&] { return member_call(ab, "__isSame__", {Any(1)}); }, "FALSE"},
      {"to Boolean empty", [&] { return member_call(String(""), "__tryConvertTo__", {Boolean::getClass()}); },
       "FALSE"},
      {"to Boolean 0", [&] { return member_call(String("0"), "__tryConvertTo__", {Boolean::getClass()}); },
       "TRUE"},
      {"to Integer empty", [&] { return member_call(String(""), "__tryConvertTo__", {Integer::getClass()}); },
       "E:Unsupported conversion"},
      {"to Integer", [&] { return member_call(String("12"), "__tryConvertTo__", {Integer::getClass()}); },
       "12"},
      {"to None empty", [&] { return member_call(String(""), "__tryConvertTo__", {None::getClass()}); }, "N"},
      {"to None text", [&] { return member_call(String("x"), "__tryConvertTo__", {None::getClass()}); },
       "E:Unsupported conversion"},
      {"to ByteArray",
       [&] { return member_call(String("\xc3\xa9"), "__tryConvertTo__", {ByteArray::getClass()}); },
       "B:C3A9"},
      {"to String", [&] { return member_call(ab, "__tryConvertTo__", {String::getClass()}); }, "'ab'"},
      {"to a list class", [&] { return member_call(ab, "__tryConvertTo__", {list_class}); },
       "E:Unsupported conversion"},
  });
  Any same = unwrap(member_call(ab, "__add__", {None::value()}));
  EXPECT_TRUE(same.same_object(ab)) << "adding None gives the receiver itself";
  EXPECT_TRUE(
      Error::cast(unwrap(member_call(String::getClass(), "__init__", {Any("x"), Any("y")}))).hasError());
}

TEST(StringClass, CallingTheClassMakesStringsFromSources) {
  Class_Generic const& cls = String::getClass();
  check_shapes({
      {"nothing", [&] { return cls(); }, "''"},
      {"None", [&] { return cls(None::value()); }, "''"},
      {"a string", [&] { return cls(Any("x")); }, "'x'"},
      {"an integer", [&] { return cls(Any(123)); }, "'123'"},
      {"an integer in base 16", [&] { return cls(Any(123), Any(16)); }, "'7b'"},
      {"hex bytes in base 16", [&] { return cls(ByteArray("616263", 6), Any(16)); }, "'abc'"},
      {"bad hex bytes", [&] { return cls(ByteArray("6g", 2), Any(16)); }, "E:Invalid character: 103."},
      {"bytes", [&] { return cls(ByteArray("abc", 3)); }, "'abc'"},
      {"a list", [&] { return cls(List_Generic::create({})); }, "E:Invalid argument: <List<Any> []>"},
  });
}

TEST(StringClass, ADerivedClassMustSayHowItsInstancesBecomeAStoredString) {
  using namespace quon::testing;
  struct row {
    char const* name;
    bool own_to_string;
    bool abstract;
    char const* failure;
  };
  row const rows[] = {
      {"WithoutToString", false, false,
       "[WithoutToString] Need to override 'toString' method to convert instance to a stored regular "
       "string."},
      {"WithToString", true, false, ""},
      {"AbstractWithoutToString", false, true, ""},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    small_vector<Any, 6> entries;
    entries.push_back(Any(r.name));
    entries.push_back(list_of({Any(9), String::getClass()}));
    if (r.own_to_string) entries.push_back(list_of({Any(23), String::getClass(), named("toString")}));
    if (r.abstract) {
      entries.push_back(list_of({Any(1)}));
      entries.push_back(list_of({Any(19), named("area")}));
    }
    Union<Class_Generic, Error> made = defclass(List_Generic::create(std::move(entries)));
    EXPECT_EQ(message_of(made), r.failure);
  }
}

namespace string_derived_test {
namespace {

String shout_text(Any) {
  return String("HELLO {} world");
}
String shout_arg(Any, Ellipsis_Generic values) {
  return String("shouted {}").arg(Any(static_cast<long long>(values.length())));
}
int64_t no_text(Any) {
  return 7;
}
int64_t counted_arg(Any, Ellipsis_Generic values) {
  return values.length();
}
String copied(Any) {
  return String("copied");
}
Any copy_refused(Any) {
  return Error(String("no copy"));
}
int64_t three(Any) {
  return 3;
}

// A class derived from String with its own `toString`, and `arg` when
// given, or one answering an Integer.
Class_Generic derived_class(char const* name, bool own_arg, bool text_converter = true) {
  using namespace quon::testing;
  I_Callable_Generic converter = text_converter ? make_closure(&shout_text, String("toString"))
                                                : make_closure(&no_text, String("toString"));
  if (!own_arg)
    return define({Any(name), list_of({Any(9), String::getClass()}),
                   list_of({Any(23), String::getClass(), converter})});
  return define({Any(name), list_of({Any(9), String::getClass()}),
                 list_of({Any(23), String::getClass(), converter, make_closure(&shout_arg, String("arg"))})});
}

Any instance_of_class(Class_Generic const& cls) {
  return Any(instance_ptr{object_value_instance::create(cls.object())});
}

}  // namespace

// A String over an instance reads the text its class gives: every native
// operation and every inherited script member works on that text.
TEST(StringDerived, AnInstanceStandsForTheTextOfItsClass) {
  Class_Generic cls = derived_class("Quiet", false);
  ASSERT_FALSE(cls.empty());
  Any instance = instance_of_class(cls);
  Union<String, None> cast = String::cast(instance);
  ASSERT_FALSE(cast.empty()) << "an instance of a class derived from String is a String";
  EXPECT_TRUE(String::getType().matches(instance));
  EXPECT_TRUE(NonEmpty<String>::getType().matches(instance)) << "its text is not empty";
  String text(static_cast<Any const&>(cast));
  EXPECT_TRUE(text.same_object(instance));
  EXPECT_EQ(text.length(), 14);
  EXPECT_EQ(text.u8(), "HELLO {} world");
  EXPECT_EQ(text.indexOf(String("world")), 9);
  EXPECT_EQ(text.toLower().u8(), "hello {} world");
  EXPECT_TRUE(text.storedValue().is_kind(ObjectType::STRING));
  EXPECT_EQ(text.toString().u8(), "HELLO {} world");
  EXPECT_TRUE(text == String("HELLO {} world"));
  std::string_view first = text.u8();
  EXPECT_EQ(text.u8().data(), first.data()) << "the text is kept with the instance, so views stay valid";
  check_shapes({
      {"an inherited member", [&] { return member_call(instance, "toUpper"); }, "'HELLO {} WORLD'"},
      {"the sequence's length", [&] { return Any(instance.propertyValue(meta_property_untyped("__len__"))); },
       "14"},
      {"the inherited arg expands the text", [&] { return member_call(instance, "arg", {Any(5)}); },
       "'HELLO 5 world'"},
      {"a String argument", [&] { return member_call(String("x{}"), "__add__", {instance}); },
       "'x{}HELLO {} world'"},
  });
  EXPECT_EQ(text.arg(5).u8(), "HELLO 5 world") << "the inherited arg is the built-in expansion";
  // The inherited copies are String's own: clone is the instance itself,
  // deepClone a string that holds the units of the text (a UTF-8 text keeps
  // its UTF-16 form apart, so it is copied).
  EXPECT_TRUE(text.clone().same_object(instance));
  String deep = text.deepClone().unwrap();
  EXPECT_TRUE(deep.is_kind(ObjectType::STRING));
  EXPECT_FALSE(deep.isView());
  EXPECT_EQ(deep.u8(), "HELLO {} world");
  EXPECT_EQ(text_shape(member_call(instance, "deepClone")), "'HELLO {} world'");
  EXPECT_TRUE(String::cast(instance_of_class(quon::testing::define({Any("Plain")}))).empty())
      << "an instance of a class that is no String";
}

// The native arg hands an instance's formatting to its class's own arg;
// a text the class does not give makes toString throw and reads as empty.
TEST(StringDerived, OwnArgAndMissingTextsOfInstances) {
  String shout(instance_of_class(derived_class("Shout", true)));
  EXPECT_EQ(shout.arg(1, 2).u8(), "shouted 2") << "the class's own arg, with the values";
  EXPECT_EQ(shout.argWith(List_Generic::create({Any(3)})).u8(), "HELLO 3 world")
      << "argWith always expands the text";
  using namespace quon::testing;
  Class_Generic counted =
      define({Any("Counted"), list_of({Any(9), String::getClass()}),
              list_of({Any(23), String::getClass(), make_closure(&shout_text, String("toString")),
                       make_closure(&counted_arg, String("arg"))})});
  EXPECT_THROW((void)String(instance_of_class(counted)).arg(1), std::logic_error)
      << "an arg that answers no String";
  Class_Generic copying =
      define({Any("Copying"), list_of({Any(9), String::getClass()}),
              list_of({Any(23), String::getClass(), make_closure(&shout_text, String("toString")),
                       make_closure(&copied, String("clone")), make_closure(&copied, String("deepClone"))})});
  String copier(instance_of_class(copying));
  EXPECT_EQ(copier.clone().u8(), "copied") << "a class's own clone copies its instances";
  EXPECT_EQ(copier.deepClone().unwrap().u8(), "copied");
  // The native deep copy answers what the class's copy gives: its Error is
  // the result, and a copy that is no String is an Error too.
  struct failing {
    char const* name;
    I_Callable_Generic copy;
    char const* error;
  };
  failing const failures[] = {
      {"Refusing", make_closure(&copy_refused, String("deepClone")), "no copy"},
      {"Counting", make_closure(&no_text, String("deepClone")), "[Option<String>] Bad option access."},
  };
  for (failing const& f : failures) {
    SCOPED_TRACE(f.name);
    Class_Generic cls = define(
        {Any(f.name), list_of({Any(9), String::getClass()}),
         list_of({Any(23), String::getClass(), make_closure(&shout_text, String("toString")), f.copy})});
    Union<String, Computed<String>, Error> deep = String(instance_of_class(cls)).deepClone();
    ASSERT_TRUE(deep.isError());
    EXPECT_EQ(std::string(Error::cast(deep).message().u8()), f.error);
  }
  Class_Generic measured =
      define({Any("Measured"), list_of({Any(9), String::getClass()}),
              list_of({Any(23), String::getClass(), make_closure(&shout_text, String("toString"))}),
              list_of({Any(31), String::getClass(), script_property<Integer>("__len__", &three, nullptr)})});
  String measured_text(instance_of_class(measured));
  EXPECT_EQ(measured_text.length(), 3) << "a class that says its length";
  EXPECT_EQ(measured_text.u16().size(), 14u) << "its text stays the stored one";
  String plain("plain");
  EXPECT_TRUE(plain.clone().same_object(plain)) << "a string object is its own copy";
  String mute(instance_of_class(derived_class("Mute", false, false)));
  EXPECT_EQ(mute.length(), 0);
  EXPECT_EQ(mute.u8(), "");
  try {
    (void)mute.toString();
    ADD_FAILURE() << "no exception";
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "[String::translate] The object is invalid.");
  }
}

}  // namespace string_derived_test
