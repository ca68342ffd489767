// Strings: positions counted from the end, prefix and suffix tests, slices
// and sections, joins of units, unit replacement, natural order, wildcards,
// numbers with the text after them, and placeholders filled from iterables.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/scalars/sized_integers.h"
#include "zshared/quon/text/non_empty_string.h"
#include "zshared/quon/text/string.h"

using namespace quon;
using namespace quon::internal;

namespace {

std::string shape(Any const& value) {
  Any plain = unwrap(value);
  if (plain.empty()) return "<empty>";
  if (plain.is_kind(ObjectType::STRING)) return "'" + std::string(String(plain).u8()) + "'";
  if (plain.is_kind(ObjectType::INTEGER)) return std::to_string(Integer(plain).value());
  if (plain.is_kind(ObjectType::BOOLEAN)) return Boolean(plain).value() ? "TRUE" : "FALSE";
  if (plain.is_kind(ObjectType::FLOAT)) return "F:" + std::string(Float(plain).toString().u8());
  if (plain.is_kind(ObjectType::TUPLE)) {
    Tuple_Generic tuple(plain);
    std::string made = "(";
    for (unsigned i = 0; i < tuple.length(); ++i) made += (i ? ", " : "") + shape(tuple.at(int(i)));
    return made + ")";
  }
  Error error = Error::cast(plain);
  return error.hasError() ? "E:" + std::string(error.message().u8()) : "?";
}

struct int_row {
  char const* name;
  std::function<int64_t()> run;
  int64_t expected;
};

void check(std::vector<int_row> const& rows) {
  for (int_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.run(), r.expected);
  }
}

struct text_row {
  char const* name;
  std::function<Any()> run;
  char const* expected;
};

void check(std::vector<text_row> const& rows) {
  for (text_row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shape(r.run()), r.expected);
  }
}

}  // namespace

TEST(StringSearch, PositionsCountFromTheEndAndEmptyNeedlesAreNeverFound) {
  String abc("abc"), aba("aba"), abab("abab"), empty;
  check({
      {"at(-1)", [&] { return abc.at(-1); }, u'c'},
      {"at(3)", [&] { return abc.at(3); }, 0},
      {"at(-4)", [&] { return abc.at(-4); }, 0},
      {"atOr(5, ?)", [&] { return abc.atOr(5, u'?'); }, u'?'},
      {"indexOf empty", [&] { return abc.indexOf(String(u""), 0); }, -1},
      {"contains empty", [&] { return abc.contains(String(u"")); }, 0},
      {"indexOf(c, -1)", [&] { return abc.indexOf(u'c', -1); }, 2},
      {"indexOf(a, 3)", [&] { return abc.indexOf(u'a', 3); }, -1},
      {"indexOf(a, -10)", [&] { return abc.indexOf(u'a', -10); }, -1},
      {"indexOf needle longer", [&] { return abc.indexOf(String("abcd")); }, -1},
      {"lastIndexOf(a, 10)", [&] { return aba.lastIndexOf(u'a', 10); }, 2},
      {"lastIndexOf(a, -2)", [&] { return aba.lastIndexOf(u'a', -2); }, 0},
      {"lastIndexOf(a, -5)", [&] { return aba.lastIndexOf(u'a', -5); }, -1},
      {"lastIndexOf(ab, 5)", [&] { return abab.lastIndexOf(String("ab"), 5); }, 2},
      {"lastIndexOf(ab, 1)", [&] { return abab.lastIndexOf(String("ab"), 1); }, 0},
      {"count(aa) of aaaa", [&] { return String("aaaa").count(String("aa")); }, 2},
      {"count(a)", [&] { return aba.count(u'a'); }, 2},
      {"contains(b)", [&] { return aba.contains(u'b'); }, 1},
      {"contains(z)", [&] { return aba.contains(u'z'); }, 0},
      {"startsWith(null bytes)", [&] { return abc.startsWith(static_cast<char const*>(nullptr)); }, 1},
      {"endsWith(null units)", [&] { return abc.endsWith(static_cast<char16_t const*>(nullptr)); }, 1},
      {"empty startsWith(a)", [&] { return empty.startsWith(u'a'); }, 0},
      {"startsWith(String())", [&] { return abc.startsWith(String()); }, 1},
      {"startsWith(ab bytes)", [&] { return abc.startsWith("ab"); }, 1},
      {"endsWith(bc units)", [&] { return abc.endsWith(u"bc"); }, 1},
      {"endsWith(c)", [&] { return abc.endsWith(u'c'); }, 1},
      {"startsWith(ä bytes) of UTF-16", [&] { return String(u"äx").startsWith("ä"); }, 1},
  });
}

TEST(StringSearch, SlicesSectionsJoinsAndReplacements) {
  String abc("abc"), fields("a,b,c,d");
  List_Generic parts = List_Generic::create({Any("a"), Any(66), Any("c")});
  check({
      {"sliced(1)", [&] { return abc.sliced(1); }, "'bc'"},
      {"sliced(3)", [&] { return abc.sliced(3); }, "''"},
      {"sliced(-2)", [&] { return abc.sliced(-2); }, "'bc'"},
      {"sliced(-10)", [&] { return abc.sliced(-10); }, "''"},
      {"sliced(1, 100)", [&] { return abc.sliced(1, 100); }, "'bc'"},
      {"sliced(2, 1)", [&] { return abc.sliced(2, 1); }, "''"},
      {"substr(1, 0)", [&] { return abc.substr(1, 0); }, "''"},
      {"substr(-2, 1)", [&] { return abc.substr(-2, 1); }, "'b'"},
      {"section(1, 2)", [&] { return fields.section(u',', 1, 2); }, "'b,c'"},
      {"section(-2, -1)", [&] { return fields.section(u',', -2, -1); }, "'c,d'"},
      {"section(2, 99)", [&] { return fields.section(u',', 2, 99); }, "'c,d'"},
      {"section(3, 1)", [&] { return fields.section(u',', 3, 1); }, "''"},
      {"section(0, 0)", [&] { return fields.section(u',', 0, 0); }, "'a'"},
      {"join units", [&] { return String("-").join(parts); }, "'a-B-c'"},
      {"join nothing", [&] { return String("-").join(List_Generic::create({})); }, "''"},
      {"join empty separator",
       [&] {
         return String().join(List_Generic::create({Any("a"), Any("b")}));
       },
       "'ab'"},
      {"join stops at a float",
       [&] {
         return String("-").join(List_Generic::create({Any("a"), Any(1.5), Any("c")}));
       },
       "'a'"},
      {"replaced(a, '')", [&] { return String("banana").replaced(u'a', String(u"")); }, "'bnn'"},
      {"replaced(an, X)", [&] { return String("banana").replaced(String("an"), u'X'); }, "'bXXa'"},
      {"replaced(a, aa)", [&] { return String("aa").replaced(String("a"), String("aa")); }, "'aaaa'"},
      {"replaced('', x)", [&] { return abc.replaced(String(""), String("x")); }, "'abc'"},
      {"replaced(a, z) units", [&] { return String("banana").replaced(u'a', u'z'); }, "'bznznz'"},
      {"replaced slice needle",
       [&] { return String("xabyab").replaced(String("zzab").sliced(2), String("-")); }, "'x-y-'"},
      {"ltrimmed", [&] { return String("  a  ").ltrimmed(); }, "'a  '"},
      {"rtrimmed", [&] { return String("  a  ").rtrimmed(); }, "'  a'"},
  });
  EXPECT_EQ(String("-").join(List_Generic::create({Any("a"), Any(-1)})).u16(), std::u16string(u"a-\uFFFF"));
  std::vector<std::string> skipped;
  List_Generic pieces = String(",a,,b,").splitSkipEmpty(u',');
  for (unsigned i = 0; i < pieces.length(); ++i) skipped.push_back(shape(pieces.at(i)));
  EXPECT_EQ(skipped, (std::vector<std::string>{"'a'", "'b'"}));
  EXPECT_EQ(String("").splitSkipEmpty(u',').length(), 0u);
}

TEST(StringSearch, NaturalOrderAndWildcards) {
  check({
      {"file9 vs file10", [] { return String("file9").compareNatural(String("file10")); }, -1},
      {"a vs A", [] { return String("a").compareNatural(String("A")); }, 0},
      {"'' vs a", [] { return String("").compareNatural(String("a")); }, -1},
      {"a vs ''", [] { return String("a").compareNatural(String("")); }, 1},
      {"'' vs ''", [] { return String("").compareNatural(String("")); }, 0},
      {"abc1 vs abd1", [] { return String("abc1").compareNatural(String("abd1")); }, -1},
      {"10 vs 9", [] { return String("10").compareNatural(String("9")); }, 1},
      {"A2 vs a11", [] { return String("A2").compareNatural(String("a11")); }, -1},
      {"x10 vs X010", [] { return String("x10").compareNatural(String("X010")); }, 0},
      {"file10.txt vs file9.txt", [] { return String("file10.txt").compareNatural(String("file9.txt")); },
       -1},
      {"ab vs abc", [] { return String("ab").compareNatural(String("abc")); }, -1},
      {"Ä vs ä", [] { return String("Ä").compareNatural(String("ä")); }, 0},
  });
  struct row {
    char const* text;
    char const* pattern;
    bool matches;
  };
  row const rows[] = {
      {"hello", "h*lo", true}, {"hello", "h?llo", true}, {"hello", "*", true},  {"", "", true},
      {"", "*", true},         {"", "?", false},         {"abc", "a*", true},   {"abc", "*b", false},
      {"abc", "*b*", true},    {"a*c", "a*c", true},     {"abc", "ABC", false}, {"aXbYb", "a*b", true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " ~ " + r.pattern);
    EXPECT_EQ(String(r.text).matchesWildcard(String(r.pattern)), r.matches);
  }
}

TEST(StringNumbersWithTail, TheNumberAndTheRestOfTheText) {
  check({
      {"12abc", [] { return String("12abc").toIntegerAndTail(); }, "(12, 'abc')"},
      {"0x1Fg", [] { return String("0x1Fg").toIntegerAndTail(); }, "(31, 'g')"},
      {"-0x10 rest", [] { return String("-0x10 rest").toIntegerAndTail(); }, "(-16, ' rest')"},
      {"99", [] { return String("99").toIntegerAndTail(); }, "(99, '')"},
      {" -5x", [] { return String(" -5x").toIntegerAndTail(); }, "(-5, 'x')"},
      {"abc", [] { return String("abc").toIntegerAndTail(); }, "E:Unable to convert: 'abc'."},
      {"twenty nines", [] { return String("99999999999999999999").toIntegerAndTail(); }, "(-1, '')"},
      {"2.5kg", [] { return String("2.5kg").toFloatAndTail(); }, "(F:2.5, 'kg')"},
      {"x float", [] { return String("x").toFloatAndTail(); }, "E:Unable to convert: 'x'."},
  });
  Any huge = String("99999999999999999999").toIntegerAndTail();
  EXPECT_EQ(static_cast<object_value_integer*>(unwrap(Tuple_Generic(unwrap(huge)).at(0)).get())->bits(),
            UINT64_MAX)
      << "an unsigned read beyond 64 bits gives the largest value";
  Any infinite = String("1e400").toFloat();
  EXPECT_TRUE(std::isinf(Float(unwrap(infinite)).value()));
}

TEST(StringPlaceholders, FilledFromASequenceOrAnIterable) {
  List_Generic two = List_Generic::create({Any("a"), Any(2)});
  check({
      {"list", [&] { return String("{1}/{0}").argWith(two); }, "'2/a'"},
      {"missing", [&] { return String("{5}").argWith(two); }, "''"},
      {"string is a sequence of units", [&] { return String("{0}{1}").argWith(String("AB")); }, "'6566'"},
      {"not iterable", [&] { return String("x{}").argWith(Any(5)); }, "''"},
      {"'{007}' of eight",
       [&] {
         return String("{007}").argWith(
             List_Generic::create({Any(0), Any(1), Any(2), Any(3), Any(4), Any(5), Any(6), Any("seven")}));
       },
       "'seven'"},
      {"'{{{}' of 5", [&] { return String("{{{}").arg(Any(5)); }, "'{5'"},
      {"'{0:x}' stays", [&] { return String("{0:x}").arg(Any(5)); }, "'{0:x}'"},
      {"'{-1}' stays", [&] { return String("{-1}").arg(Any(5)); }, "'{-1}'"},
      {"lone '{'", [&] { return String("{").arg(Any(5)); }, "''"},
      {"empty format", [&] { return String("").arg(Any(5)); }, "''"},
  });
}

// The same operations reached through the script class's methods.
TEST(StringSearch, TheScriptMethodsReachTheOperations) {
  auto call = [](Any const& self, char const* name, std::vector<Any> args) -> Any {
    Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
    if (bound.empty()) return Error(String("no method"));
    return I_Callable_Generic(static_cast<Any const&>(bound))
        .call_n(args.data(), static_cast<unsigned>(args.size()));
  };
  check({
      {"atOr gives the code-unit fallback as it is",
       [&] {
         return call(String("ab"), "atOr", {Any(5), Any(63)});
       },
       "63"},
      {"lastIndexOf default", [&] { return call(String("abab"), "lastIndexOf", {Any("ab")}); }, "2"},
      {"lastIndexOf from",
       [&] {
         return call(String("abab"), "lastIndexOf", {Any("ab"), Any(1)});
       },
       "0"},
      {"substr", [&] { return String("abc").substr(1, 1); }, "'b'"},
      {"section to the end",
       [&] {
         return call(String("a,b,c"), "section", {Any(44), Any(1)});
       },
       "'b,c'"},
      {"a section's separator is one code unit",
       [&] {
         return call(String("a,b,c"), "section", {Any(","), Any(1)});
       },
       "E:Expected argument of type 'UInt16' but got ',' instead.\n"},
      {"a fill is one code unit",
       [&] {
         return call(String("ab"), "paddedLeft", {Any(4), Any("_")});
       },
       "E:Expected argument of type 'UInt16' but got '_' instead.\n"},
      {"a fill code unit",
       [&] {
         return call(String("ab"), "paddedRight", {Any(4), Any(95)});
       },
       "'ab__'"},
      {"a slice's stop",
       [&] {
         return call(String("abcd"), "sliced", {Any(1), Any(3)});
       },
       "'bc'"},
      {"a slice's stop is an integer or None",
       [&] {
         return call(String("abcd"), "sliced", {Any(1), Any("x")});
       },
       "E:Expected argument of type 'Integer | None' but got 'x' instead.\n"},
      {"compareNatural", [&] { return call(String("file9"), "compareNatural", {Any("file10")}); }, "-1"},
      {"matchesWildcard", [&] { return call(String("hello"), "matchesWildcard", {Any("h*o")}); }, "TRUE"},
      {"ltrimmed", [&] { return call(String(" a "), "ltrimmed", {}); }, "'a '"},
      {"rtrimmed", [&] { return call(String(" a "), "rtrimmed", {}); }, "' a'"},
      {"toIntegerAndTail", [&] { return String("12abc").toIntegerAndTail(); }, "(12, 'abc')"},
      {"toFloatAndTail", [&] { return String("x").toFloatAndTail(); }, "E:Unable to convert: 'x'."},
  });
}

TEST(StringLiterals, ViewTheirTextAndHashLikeAnyOtherStorage) {
  using namespace quon::literals;
  String bytes = "abc"_string, units = u"abc"_string;
  EXPECT_EQ(bytes.u8(), "abc");
  EXPECT_EQ(units.u8(), "abc");
  EXPECT_EQ(bytes.u8().data(), "abc") << "the literal's own bytes, not a copy";
  struct row {
    char const* name;
    String text;
    std::size_t hash;
  };
  row const rows[] = {
      {"UTF-8 literal", bytes, 440920331u},
      {"UTF-16 literal", units, 440920331u},
      {"UTF-16 copy", String(std::u16string_view(u"abc")), 440920331u},
      {"empty", String(), 2166136261u},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(std::hash<String>()(r.text), r.hash);
  }
}

TEST(NonEmptyStrings, CastAndTypeRefuseTheEmptyText) {
  struct row {
    char const* name;
    Any value;
    bool accepted;
  };
  row const rows[] = {
      {"a", String("a"), true},
      {"empty", String(""), false},
      {"integer", Any(5), false},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!NonEmpty<String>::cast(r.value).empty(), r.accepted);
    EXPECT_EQ(NonEmpty<String>::getType().matches(r.value), r.accepted);
  }
  EXPECT_EQ(NonEmpty<String>::getType().name().u8(), "NonEmpty<String>");
  List_Generic pieces = String("a,,b").splitSkipEmpty(u',');
  EXPECT_EQ(pieces.object()->elements_type().name().u8(), "NonEmpty<String>");
}

TEST(StringEncodings, BytesInEachFormAndTheirChecks) {
  String text(u"a\u00e9\U0001F600");
  EXPECT_EQ(text.toUtf8().bytes(), "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(text.toUtf16().length(), 8u);
  EXPECT_EQ(text.toUtf32().length(), 12u);
  EXPECT_EQ(String(std::u16string_view(u"\xD800", 1)).toUtf32().length(), 0u) << "a lone surrogate";
  EXPECT_EQ(String::fromUtf16(text.toUtf16()).u16(), text.u16());
  EXPECT_EQ(String::fromUtf32(text.toUtf32()).u16(), text.u16());
  char32_t const bad_point[] = {0x110000};
  check({
      {"fromUtf8 drops a final zero", [] { return String::fromUtf8(ByteArray("ab\0", 3)); }, "'ab'"},
      {"tryFromUtf8 bad", [] { return String::tryFromUtf8(ByteArray("\xff", 1)); }, "E:Invalid UTF-8 data."},
      {"tryFromUtf8 good", [] { return String::tryFromUtf8(ByteArray("ok", 2)); }, "'ok'"},
      {"tryFromUtf16 odd", [] { return String::tryFromUtf16(ByteArray("abc", 3)); },
       "E:Invalid UTF-16 data."},
      {"tryFromUtf16 lone surrogate",
       [] { return String::tryFromUtf16(String(std::u16string_view(u"\xDC00", 1)).toUtf16()); },
       "E:Invalid UTF-16 data."},
      {"tryFromUtf32 partial", [] { return String::tryFromUtf32(ByteArray("abcde", 5)); },
       "E:Invalid UTF-32 data."},
      {"tryFromUtf32 beyond",
       [&] { return String::tryFromUtf32(ByteArray(reinterpret_cast<char const*>(bad_point), 4)); },
       "E:Invalid UTF-32 data."},
      {"fromUtf32 beyond is empty", [&] { return String::fromUtf32(bad_point, 1); }, "''"},
  });
}

TEST(StringClass, CharacterOrStringParametersAndProtocolMethods) {
  auto call = [](Any const& self, char const* name, std::vector<Any> args) -> Any {
    Union<I_Callable_Generic, None> bound = self.boundMethod(meta_method_untyped(name));
    if (bound.empty()) return Error(String("no method"));
    return I_Callable_Generic(static_cast<Any const&>(bound))
        .call_n(args.data(), static_cast<unsigned>(args.size()));
  };
  String test("test");
  check({
      {"find text", [&] { return call(test, "find", {Any("s")}); }, "2"},
      {"find unit", [&] { return call(test, "find", {Any(115)}); }, "2"},
      {"find from",
       [&] {
         return call(test, "find", {Any("t"), Any(1)});
       },
       "3"},
      {"lastIndexOf", [&] { return call(test, "lastIndexOf", {Any("t")}); }, "3"},
      {"count unit", [&] { return call(test, "count", {Any(116)}); }, "2"},
      {"startsWith unit", [&] { return call(test, "startsWith", {Any(116)}); }, "TRUE"},
      {"endsWith text", [&] { return call(test, "endsWith", {Any("st")}); }, "TRUE"},
      {"contains unit", [&] { return call(test, "contains", {Any(122)}); }, "FALSE"},
      {"replaced unit by text",
       [&] {
         return call(test, "replaced", {Any(101), Any("_E_")});
       },
       "'t_E_st'"},
      {"split default", [&] { return call(String("a,b"), "split", {}); }, "?"},
      {"a unit out of range", [&] { return call(test, "find", {Any(70000)}); },
       "E:Expected argument of type 'UInt16 | String' but got '70000' instead.\n"},
      {"a list for a unit or text", [&] { return call(test, "split", {List_Generic::create({})}); },
       "E:Expected argument of type 'UInt16 | String' but got '<List<Any> []>' instead.\n"},
      {"an Error for a unit or text", [&] { return call(test, "count", {Error(String("given"))}); },
       "E:given"},
      {"join parts",
       [&] {
         return call(String("-"), "join", {List_Generic::create({Any("a"), Any("b")})});
       },
       "'a-b'"},
      {"join a value that is no iterable", [&] { return call(String("-"), "join", {Any(5)}); },
       "E:Expected argument of type 'I_Iterable<Int8 | UInt16 | String>' but got '5' instead.\n"},
      {"join a list of strings",
       [&] {
         return call(String("-"), "join", {List_Generic::create({Any("a"), Any("b")}, String::getType())});
       },
       "'a-b'"},
      {"join a list of code units",
       [&] {
         return call(String("-"), "join", {List_Generic::create({Any(97), Any(98)}, UInt16::getType())});
       },
       "'a-b'"},
      {"join a list whose items are floats",
       [&] { return call(String("-"), "join", {List_Generic::create({Any(1.5)}, Float::getType())}); },
       "E:Expected argument of type 'I_Iterable<Int8 | UInt16 | String>' but got '<List<Float> [1.5]>' "
       "instead.\n"},
      {"join an Error", [&] { return call(String("-"), "join", {Error(String("given"))}); }, "E:given"},
      {"sliced to a stop beyond 32 bits",
       [&] {
         return call(String("abc"), "sliced", {Any(1), Any(4294967297LL)});
       },
       "'bc'"},
      {"a unit by a unit",
       [&] {
         return call(test, "replaced", {Any(116), Any(84)});
       },
       "'TesT'"},
      {"toString", [&] { return call(test, "toString", {}); }, "'test'"},
      {"display", [&] { return call(String("it's"), "__display__", {}); }, "''it's''"},
      {"compare less", [&] { return call(String("ab"), "__compare__", {Any("abc")}); }, "-1"},
      {"compare greater", [&] { return call(String("abd"), "__compare__", {Any("abc")}); }, "1"},
      {"compare equal", [&] { return call(String("abc"), "__compare__", {Any("abc")}); }, "0"},
      {"length", [&] { return Any(test.propertyValue(meta_property_untyped("__len__"))); }, "4"},
      {"toUtf8", [&] { return call(test, "toUtf8", {}); }, "?"},
  });
  // U+FF61 against U+1F600: as UTF-16 units 0xFF61 is above the lead
  // surrogate 0xD83D; as UTF-8 bytes EF is below F0.
  Any wide = call(String(std::u16string_view(u"\uFF61")), "__compare__", {String(u"\U0001F600")});
  EXPECT_EQ(shape(wide), "1");
  Any narrow = call(String(std::string_view("\xef\xbd\xa1")), "__compare__",
                    {String(std::string_view("\xf0\x9f\x98\x80"))});
  EXPECT_EQ(shape(narrow), "-1");
  Any split = unwrap(call(String("a,b"), "split", {}));
  EXPECT_EQ(List_Generic(split).length(), 2u) << "',' is the default separator";
}

TEST(StringOperations, WhiteSpaceCaseAndReversalByCodePoint) {
  String spaces_utf8(std::string_view("\xe3\x80\x80\xc2\x85")),
      spaces_utf16(std::u16string_view(u"\u3000\u0085"));
  check({
      {"trimmed mixed blanks", [] { return String(" \t a b\n").trimmed(); }, "'a b'"},
      {"trimmed UTF-8 wide blanks", [&] { return spaces_utf8.trimmed(); }, "''"},
      {"trimmed UTF-16 wide blanks", [&] { return spaces_utf16.trimmed(); }, "''"},
      {"toUpper keeps sharp s", [] { return String("straße").toUpper(); }, "'STRAßE'"},
      {"toLower", [] { return String("ÀB").toLower(); }, "'àb'"},
      {"toLower stops at bad bytes",
       [] {
         return String(std::string_view("AB\xff"
                                        "CD"))
             .toLower();
       },
       "'ab'"},
      {"capitalized", [] { return String("hELLO").capitalized(); }, "'Hello'"},
      {"capitalized empty", [] { return String("").capitalized(); }, "''"},
      {"capitalized one", [] { return String("x").capitalized(); }, "'X'"},
  });
  String emoji(u"a\U0001F600b");
  EXPECT_EQ(emoji.reversed().u16(), std::u16string(u"b\U0001F600a")) << "the surrogate pair stays in order";
  EXPECT_EQ(String(std::string_view("a\xc3\xa9z")).reversed().u8(),
            "z\xc3\xa9"
            "a");
}

TEST(StringStorage, ViewsAndTheCopiesThatOwnTheirText) {
  static char16_t const raw[] = u"raw";
  String owned(std::u16string_view(u"owned")), slice = String(std::u16string_view(u"a slice")).sliced(2);
  String utf8(std::string_view("bytes")), from_raw = String::fromRawDataUnsafe(raw, 3);
  struct row {
    char const* name;
    String text;
    bool view;
  };
  row const rows[] = {
      {"owned UTF-16", owned, false},
      {"slice", slice, true},
      {"UTF-8", utf8, true},
      {"raw data", from_raw, true},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.text.isView(), r.view);
    String copy = r.text.deepClone().unwrap();
    EXPECT_FALSE(copy.isView());
    EXPECT_EQ(copy.u16(), r.text.u16());
    EXPECT_EQ(copy.same_object(r.text), !r.view) << "an owning string is its own deep copy";
  }
  EXPECT_EQ(from_raw.u16().data(), raw);
  List_Generic fields = owned.split(u'n');
  ASSERT_EQ(fields.length(), 2u);
  String second(unwrap(fields.at(1)));
  EXPECT_EQ(second.u8(), "ed");
  EXPECT_EQ(second.u16().data(), owned.u16().data() + 3) << "split items share the text";
  EXPECT_EQ(String(std::u16string_view(u"h\u00e9")).lengthUtf8(), 3);
  EXPECT_STREQ(String(std::u16string_view(u"h\u00e9")).dataUtf8(), "h\xc3\xa9");
  EXPECT_TRUE(String().isEmpty());
}

TEST(StringNumbers, IntegerTextsInEveryRadixAndTheSharedSmallOnes) {
  struct row {
    int64_t value;
    int radix;
    char const* expected;
  };
  row const rows[] = {
      {0, 10, "0"},   {127, 10, "127"}, {128, 10, "128"},
      {-1, 10, "-1"}, {255, 16, "ff"},  {-255, 16, "-ff"},
      {35, 36, "z"},  {5, 2, "101"},    {INT64_MIN, 10, "-9223372036854775808"},
  };
  for (row const& r : rows) {
    SCOPED_TRACE(std::to_string(r.value) + " in radix " + std::to_string(r.radix));
    EXPECT_EQ(String::fromInteger(r.value, r.radix).u8(), r.expected);
  }
  EXPECT_TRUE(String::fromInteger(0, 10).same_object(String::fromInteger(0, 10)));
  EXPECT_TRUE(String::fromInteger(127, 10).same_object(String::fromInteger(127, 10)));
  EXPECT_EQ(String::fromInteger(INT64_MAX, 2).length(), 63);
  EXPECT_EQ(String::fromInteger(INT64_MIN, 2).length(), 65);
}
