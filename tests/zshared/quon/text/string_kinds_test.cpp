#include <gtest/gtest.h>

#include <string>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/scalars.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/text/object_value_string.h"
#include "zshared/quon/text/utf.h"

using namespace quon;
using namespace quon::internal;

namespace {

// Handles on new strings of each kind.
String u8(std::string_view bytes) {
  return String(Any(bytes));
}
String u16(std::u16string_view units) {
  return String(Any(units));
}
String adopt(object_value_string* s) {
  return String(Any(instance_ptr{s}));
}
std::string bytes_of(String const& s) {
  return std::string(s.u8());
}

}  // namespace

TEST(StringKinds, CreationCopiesTextAndTerminates) {
  // The source has no terminator of its own: byte n must not be read.
  char source[3] = {'a', 'b', 'c'};
  String s = adopt(object_value_string_u8::create(source, 2));
  EXPECT_EQ(bytes_of(s), "ab");
  EXPECT_EQ(s.object()->u8_data_null_terminated()[2], '\0');
  String empty = adopt(object_value_string_u8::create("", 0));
  EXPECT_EQ(empty.object()->u8_data()[0], '\0');
  EXPECT_TRUE(empty.object()->is_empty());
  String lit = adopt(object_value_string_u8::create_literal(nullptr, 5));
  EXPECT_EQ(lit.object()->u8_length(), 0u);
  String filled = adopt(object_value_string_u16::create(3, u'z'));
  EXPECT_EQ(filled.u16(), u"zzz");
}

TEST(StringKinds, TextConstructorsOfHandles) {
  EXPECT_EQ(Any("").get(), g_value_string_empty);
  EXPECT_EQ(Any(static_cast<char const*>(nullptr)).get(), g_value_string_empty);
  EXPECT_EQ(Any(u"").get(), g_value_string_empty);
  Any view{std::string_view()};
  EXPECT_NE(view.get(), g_value_string_empty);  // a new empty UTF-8 object
  EXPECT_EQ(bytes_of(String(Any(std::string_view("abc", 2)))), "ab");
  EXPECT_EQ(String(Any(std::string_view("abc", 2))).object()->u8_data_null_terminated()[2], '\0');
  // A negative length is refused.
  EXPECT_TRUE(Any("abc", -1).empty());
  EXPECT_TRUE(Any(u"abc", -2).empty());
  EXPECT_EQ(String(Any(U"h\u00e9\U0001F600")).u16(), u"h\u00e9\U0001F600");
  EXPECT_EQ(String(Any(L"w\u00e9")).u16(), u"w\u00e9");
}

TEST(StringKinds, EncodingFormsAreMadeOnDemand) {
  String s = u8("h\xC3\xA9llo");
  EXPECT_FALSE(s.object()->has_u16_data());
  EXPECT_EQ(s.length(), 5);
  EXPECT_TRUE(s.object()->has_u16_data());
  String ascii = u8("plain");
  EXPECT_EQ(ascii.length(), 5);
  EXPECT_FALSE(ascii.object()->has_u16_data());  // ASCII answers from its bytes
  String w = u16(u"x a\u00e9");
  EXPECT_FALSE(w.object()->has_u8_data());
  EXPECT_EQ(bytes_of(w), "x a\xC3\xA9");
  EXPECT_TRUE(w.object()->has_u8_data());
  EXPECT_TRUE(w.object()->ends_with("\xC3\xA9", 2));
  EXPECT_TRUE(w.object()->ends_with("a\xC3\xA9", 3));
}

TEST(StringKinds, InvalidTextBecomesReplacementCharacters) {
  // A lone surrogate and a truncated UTF-8 sequence keep their place as
  // U+FFFD instead of emptying the text.
  String lone =
      u16(std::u16string_view(u"a\xD800"
                              u"b",
                              3));
  EXPECT_EQ(bytes_of(lone),
            "a\xEF\xBF\xBD"
            "b");
  String bad =
      u8("a\xE2\x82"
         "b\xFF");
  EXPECT_EQ(bad.u16(), u"a\uFFFDb\uFFFD");
  EXPECT_FALSE(utf::is_valid_utf8("\xC0\xAF", 2));      // overlong
  EXPECT_FALSE(utf::is_valid_utf8("\xED\xA0\x80", 3));  // encoded surrogate
  EXPECT_TRUE(utf::is_valid_utf8("\xEF\xBF\xBD", 3));
  EXPECT_TRUE(String::tryFromUtf16(u"ok").is_kind(ObjectType::STRING));
  EXPECT_TRUE(is_error_result(String::tryFromUtf16(std::u16string_view(u"\xDC00", 1))));
}

TEST(StringKinds, TrimmingGivesSlicesTheSameObjectOrTheSharedEmpty) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "utf16" : "utf8");
    String spaced = wide ? u16(u"  x  ") : u8("  x  ");
    String t = adopt(spaced.object()->trimmed());
    EXPECT_EQ(bytes_of(t), "x");
    EXPECT_FALSE(t.same_object(spaced));
    String x = wide ? u16(u"x") : u8("x");
    EXPECT_TRUE(adopt(x.object()->trimmed()).same_object(x));
    String blank = wide ? u16(u"   ") : u8("   ");
    EXPECT_EQ(adopt(blank.object()->trimmed()).get(), g_value_string_empty);
    String left = adopt(spaced.object()->ltrimmed());
    EXPECT_EQ(bytes_of(left), "x  ");
    EXPECT_EQ(bytes_of(adopt(spaced.object()->rtrimmed())), "  x");
  }
  EXPECT_EQ(adopt(String().object()->trimmed()).get(), g_value_string_empty);
}

TEST(StringKinds, Utf8TrimsMultiByteWhiteSpaceOnlyWhenComplete) {
  struct Case {
    char const* text;
    char const* right_trimmed;
  } cases[] = {
      {"a\xE3\x80\x80", "a"},                    // U+3000
      {"a\xC2\x85", "a"},                        // U+0085
      {"a\xE1\x80\x80", "a\xE1\x80\x80"},        // U+1000 is no white space
      {"\x80\x80\x80\x80", "\x80\x80\x80\x80"},  // stray continuation bytes
      {"\xE3\x80", "\xE3\x80"},                  // truncated U+3000
  };
  for (auto const& c : cases) {
    String s = u8(c.text);
    EXPECT_EQ(bytes_of(adopt(s.object()->rtrimmed())), c.right_trimmed) << c.text;
  }
  String sliced = adopt(u8("  ab ").object()->trimmed());
  // A slice that stops before the parent's end has no terminator of its own.
  EXPECT_FALSE(sliced.object()->has_u8_implicit_null_terminator());
  EXPECT_STREQ(sliced.object()->u8_data_null_terminated(), "ab");
}

TEST(StringKinds, ReversalKeepsSurrogatePairsAndUtf8Sequences) {
  EXPECT_EQ(adopt(u16(u"a\U0001F600").object()->reversed()).u16(), u"\U0001F600a");
  EXPECT_EQ(bytes_of(adopt(u8("a\xC3\xA9").object()->reversed())),
            "\xC3\xA9"
            "a");
  String one = u8("q");
  EXPECT_TRUE(adopt(one.object()->reversed()).same_object(one));
  // Continuation bytes with no lead byte never step before the text.
  EXPECT_EQ(bytes_of(adopt(u8("\x80\x80\x80\x80\x80").object()->reversed())).size(), 5u);
}

TEST(StringKinds, FindCountsNegativeStartsFromTheEnd) {
  struct Case {
    int64_t start;
    int64_t expected;
  } cases[] = {{-1, 1}, {2, -1}, {-3, -1}, {0, 1}};
  for (String s : {u8("ba"), u16(u"ba")})
    for (auto const& c : cases) EXPECT_EQ(s.object()->find(u'a', c.start), c.expected) << c.start;
  // A non-ASCII UTF-8 string answers in UTF-16 units.
  String mixed =
      u8("\xC3\xA9"
         "ba");
  EXPECT_EQ(mixed.object()->find(u'a', -1), 2);
  EXPECT_EQ(mixed.object()->find(u'\u00e9', 0), 0);
  EXPECT_EQ(mixed.object()->find(u'a', 3), -1);
  EXPECT_EQ(u8("abc").object()->find(u'\u00e9', 0), -1);
}

TEST(StringKinds, ComparisonIsCodePointOrderInBothKinds) {
  EXPECT_LT(u8("a").object()->compare(*u8("ab").object()), 0);
  EXPECT_LT(u16(u"a").object()->compare(*u16(u"ab").object()), 0);
  String bmp16 = u16(u"\uFFFF"), astral16 = u16(u"\U00010000");
  String bmp8 = u8("\xEF\xBF\xBF"), astral8 = u8("\xF0\x90\x80\x80");
  EXPECT_LT(bmp16.object()->compare(*astral16.object()), 0);
  EXPECT_LT(bmp8.object()->compare(*astral8.object()), 0);
  EXPECT_LT(bmp8.object()->compare(*astral16.object()), 0);
  EXPECT_EQ(u8("h\xC3\xA9").object()->compare(*u16(u"h\u00e9").object()), 0);
  EXPECT_TRUE(Any(u8("same")) == Any(u16(u"same")));
}

TEST(StringKinds, HashIsFnv1aOverNonZeroBytesAlikeInBothKinds) {
  EXPECT_EQ(u8("abc").object()->hash(), u16(u"abc").object()->hash());
  EXPECT_EQ(u8("h\xC3\xA9").object()->hash(), u16(u"h\u00e9").object()->hash());
  EXPECT_EQ(String().object()->hash(), 0x811C9DC5u);
  uint32_t only_01 = (0x811C9DC5u ^ 0x01u) * 0x01000193u;
  EXPECT_EQ(u16(u"\u0100").object()->hash(), only_01);
  EXPECT_EQ(hash_of(I_Immutable(Any("key"))), hash_of(I_Immutable(Any(u"key"))));
}

TEST(StringKinds, ReplacementKeepsTheKindWhenItCan) {
  String s = u8("banana");
  String to_e = adopt(s.object()->replaced(u'a', u'\u00e9'));
  String to_o = adopt(s.object()->replaced(u'a', u'o'));
  EXPECT_EQ(to_e.u16(), u"b\u00e9n\u00e9n\u00e9");
  EXPECT_TRUE(dynamic_cast<object_value_string_u16*>(to_e.object()) != nullptr);
  EXPECT_EQ(bytes_of(to_o), "bonono");
  EXPECT_TRUE(dynamic_cast<object_value_string_u8*>(to_o.object()) != nullptr);
  EXPECT_TRUE(adopt(s.object()->replaced(u'z', u'y')).same_object(s));
}

TEST(StringKinds, PrefixAndSuffixTests) {
  String a = u8("h\xC3\xA9llo"), w = u16(u"h\u00e9llo");
  for (String s : {a, w}) {
    EXPECT_TRUE(s.object()->starts_with("h\xC3\xA9", 3));
    EXPECT_TRUE(s.object()->starts_with(u"h\u00e9", 2));
    EXPECT_TRUE(s.object()->ends_with("llo", 3));
    EXPECT_TRUE(s.object()->ends_with(u"llo", 3));
    EXPECT_TRUE(s.object()->starts_with(u'h'));
    EXPECT_TRUE(s.object()->ends_with(u'o'));
    EXPECT_FALSE(s.object()->starts_with("h\xC3\xA9llo!", 7));
    EXPECT_FALSE(s.object()->ends_with(u"xhello", 6));
  }
  EXPECT_FALSE(String().object()->starts_with(u'a'));
  EXPECT_TRUE(u8("\xC3\xA9t\xC3\xA9").object()->starts_with(u'\u00e9'));
}

TEST(StringKinds, ByteArrayViewOfAUtf8StringOutlivesTheString) {
  ByteArray view;
  {
    String s = u8("kept bytes");
    view = ByteArray(Any(instance_ptr{[&] {
      object_value_byte_array* b = s.object()->u8_as_bytearray();
      b->add_strong();
      return b;
    }()}));
  }
  EXPECT_EQ(view.bytes(), "kept bytes");
}

TEST(StringKinds, ArgReplacesPlaceholdersWithDisplayTexts) {
  EXPECT_EQ(bytes_of(String("x={} y={} {}").arg(Any(5), Any("s"))), "x=5 y=s ");
  EXPECT_EQ(bytes_of(display(Any(-300))), "-300");
  EXPECT_EQ(bytes_of(display(Any(true))), "true");
}
