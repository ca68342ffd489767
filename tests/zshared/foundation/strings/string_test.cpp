#include "zshared/foundation/strings/string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kernel_strings.h"

namespace tqr {
namespace {

std::u16string Text(String const& s) {
  return std::u16string(s.view());
}

TEST(String, DefaultIsEmptyWithoutBufferAndGrowsByTheSpareRule) {
  String s;
  EXPECT_EQ(s.length(), 0);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.c_str(), nullptr);
  EXPECT_EQ(s.end(), nullptr);
  s += u'x';
  EXPECT_EQ(s.getCapacity(), 18);  // the unit, the terminator and 16 spare
  EXPECT_EQ(Text(s), u"x");
  EXPECT_EQ(s.end(), s.c_str() + 1);
}

TEST(String, RepeatedAppendsKeepTheTextTerminated) {
  String s(u"ab");
  for (int i = 0; i < 100; ++i) s += u"cd";
  EXPECT_EQ(s.length(), 202);
  EXPECT_EQ(s.c_str()[202], 0);
  s += s;  // appending itself
  EXPECT_EQ(s.length(), 404);
  EXPECT_EQ(Text(s.right(4)), u"cdcd");
}

TEST(String, ComparisonsTreatEmptyFirst) {
  String empty, abc(u"abc"), abd(u"abd");
  EXPECT_LT(empty.compare(abc), 0);
  EXPECT_GT(abc.compare(empty), 0);
  EXPECT_EQ(empty.compare(String()), 0);
  EXPECT_LT(abc.compare(abd), 0);
  EXPECT_TRUE(abc == u"abc");
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE(abc < abd);
  EXPECT_EQ(StringCompare(String(u"ABC"), abc, false), 0);
  EXPECT_NE(StringCompare(String(u"ABC"), abc, true), 0);
  // Code point order puts supplementary characters after U+FFxx.
  EXPECT_GT(String(u"\U0001F600").compare(String(u"\uFF21")), 0);
}

TEST(String, StartsAndEndsWithNeedAStrictlyShorterPart) {
  struct Case {
    char16_t const* text;
    char16_t const* part;
    bool starts;
    bool ends;
  };
  Case cases[] = {
      {u"abc", u"abc", false, false}, {u"abc", u"ab", true, false}, {u"abc", u"bc", false, true},
      {u"abc", u"", true, true},      {u"", u"", false, false},     {u"ab", u"abc", false, false},
  };
  for (auto const& c : cases) {
    String text(c.text), part(c.part);
    EXPECT_EQ(text.startsWith(part), c.starts) << std::string(text.getBufferUtf8());
    EXPECT_EQ(text.endsWith(part), c.ends) << std::string(text.getBufferUtf8());
  }
}

TEST(String, SubstringsClampToTheText) {
  String abcd(u"abcd");
  EXPECT_EQ(Text(abcd.mid(4)), u"");
  EXPECT_EQ(Text(abcd.mid(1, -1)), u"bcd");
  EXPECT_EQ(Text(abcd.mid(1, 100)), u"bcd");
  EXPECT_EQ(Text(abcd.mid(-3, 2)), u"ab");
  EXPECT_EQ(Text(String(u"ab").left(10)), u"ab");
  EXPECT_EQ(Text(abcd.right(2)), u"cd");
  EXPECT_EQ(Text(abcd.left(-1)), u"");
}

TEST(String, EditingOperations) {
  String s(u"abc");
  EXPECT_FALSE(s.truncate(5));
  EXPECT_TRUE(s.truncate(1));
  s += u'z';
  EXPECT_EQ(Text(s), u"az");
  EXPECT_EQ(s.c_str()[2], 0);

  String t(u"hello world");
  t.insert(5, String(u","));
  EXPECT_EQ(Text(t), u"hello, world");
  t.remove(0, 7);
  EXPECT_EQ(Text(t), u"world");
  t.replace(1, 3, String(u"OR"));
  EXPECT_EQ(Text(t), u"wORd");
  t.remove(2, -1);
  EXPECT_EQ(Text(t), u"wO");
  t.remove(100, 3);  // out of range: nothing
  EXPECT_EQ(Text(t), u"wO");
}

TEST(String, TrimRemovesWhiteSpaceButNotNoBreakSpace) {
  String s(u" \t\na b\r\n ");
  EXPECT_EQ(Text(s.trim()), u"a b");
  String nbsp(u"a\u00A0");
  EXPECT_EQ(Text(nbsp.trim()), u"a\u00A0");
  String blank(u" \u2003 ");
  EXPECT_TRUE(blank.trim().isEmpty());
}

TEST(String, ReverseKeepsSurrogatePairsInOrder) {
  String s(u"a\U0001F600b");
  EXPECT_EQ(Text(s.reverse()), u"b\U0001F600a");
  String even(u"\U0001F600\U0001F601");
  EXPECT_EQ(Text(even.reverse()), u"\U0001F601\U0001F600");
}

TEST(String, Escaping) {
  EXPECT_EQ(Text(String(u"a\n\"/\\").addJsonEncoding()), u"a\\u000a\\\"\\/\\\\");
  EXPECT_EQ(Text(String(u"a\"b").escape(u'"')), u"a\\\"b");
  EXPECT_EQ(Text(String(u"plain").escape(u'"')), u"plain");
  String xml(u"a<b>&\"c\u0007");
  xml.addXmlEncoding();
  EXPECT_EQ(Text(xml), u"a&lt;b&gt;&amp;&quot;c&#x07;");
  xml.removeXmlEncoding();
  EXPECT_EQ(Text(xml), u"a<b>&\"c\u0007");
  EXPECT_EQ(Text(String(u"x & y &amp;b").removeXmlEncoding()), u"x & y &b");
}

TEST(String, CharacterAccess) {
  String s(u"abc");
  EXPECT_EQ(s.charAt(-1), 0xFFFF);
  EXPECT_EQ(s.charAt(3), 0xFFFF);
  EXPECT_EQ(s[1], u'b');
  s.setCharAt(-5, u'X').setCharAt(99, u'Z');
  EXPECT_EQ(Text(s), u"XbZ");
  String empty;
  empty.setCharAt(0, u'a');
  EXPECT_TRUE(empty.isEmpty());
}

TEST(String, Searches) {
  String s(u"abcabc");
  EXPECT_EQ(s.find(u"ca"), 2);
  EXPECT_EQ(s.find(u"ca", 3), -1);
  EXPECT_EQ(s.find(u""), -1);
  EXPECT_EQ(s.find(u'b', 2), 4);
  EXPECT_EQ(s.find(u'b', -7), 1);
  EXPECT_EQ(s.reverseFind(u'a'), 3);
  EXPECT_EQ(s.findOneOf("xc"), 2);
  EXPECT_EQ(s.findOneOf(u"xyz"), -1);
  EXPECT_EQ(s.indexOf(String(u"bca")), 1);
  EXPECT_EQ(String().find(u'a'), -1);
}

TEST(String, NumbersAsText) {
  struct Case {
    int32_t value;
    char16_t const* hex;
  };
  Case cases[] = {{0, u"0x0"}, {255, u"0xFF"}, {-1, u"0xFFFFFFFF"}};
  for (auto const& c : cases) EXPECT_EQ(Text(String().setIntAsHex(c.value)), c.hex);
  EXPECT_EQ(Text(String().setLLongAsHex(0x1234567890ABLL)), u"0x1234567890AB");
  String s;
  s.setInt(-42) << uint32_t{7} << int64_t{-8} << 1.5;
  EXPECT_EQ(Text(s), u"-427-81.5");
  EXPECT_EQ(String(u"4294967295").parseUInt(), 4294967295u);
  EXPECT_EQ(String(u"99999999999").parseInt(), INT32_MAX);
  EXPECT_EQ(String(u"-123abc").parseInt(), -123);
  EXPECT_EQ(String(u"18446744073709551615").parseULLong(), UINT64_MAX);
  EXPECT_EQ(String(u"x").parseULLong(), 0u);
  EXPECT_DOUBLE_EQ(String(u"2.5e3").parseDouble(), 2500.0);
}

TEST(String, CaseMappingMayChangeTheLength) {
  String s(u"straße");
  EXPECT_EQ(Text(s.toUpper()), u"STRASSE");
  EXPECT_EQ(Text(s.toLower()), u"strasse");
}

TEST(String, EightBitTextUsesTheDefaultEncodingOrANamedOne) {
  String s("caf\xC3\xA9");
  EXPECT_EQ(Text(s), u"café");
  EXPECT_STREQ(s.getBufferUtf8(), "caf\xC3\xA9");
  String latin("caf\xE9", -1, "ISO-8859-1");
  EXPECT_EQ(Text(latin), u"café");
  EXPECT_STREQ(latin.getBufferA("ISO-8859-1"), "caf\xE9");
  String empty;
  EXPECT_STREQ(empty.getBufferA(), "");
}

TEST(String, Utf8TextsReadTheSameWhereverTheirFirstWideCharacterFalls) {
  struct Case {
    std::string bytes;
    std::u16string units;
  };
  std::vector<Case> cases;
  // Every length around the eight-byte steps the reading takes.
  for (size_t n = 0; n <= 17; ++n) {
    Case ascii;
    for (size_t i = 0; i < n; ++i) {
      ascii.bytes.push_back(static_cast<char>('!' + i * 5));
      ascii.units.push_back(static_cast<char16_t>('!' + i * 5));
    }
    cases.push_back(ascii);
  }
  cases.push_back(
      {"\xC3\xA9"
       "bcdefghij",
       u"\u00E9bcdefghij"});
  cases.push_back(
      {"abcde\xC3\xA9"
       "fghijklmnop",
       u"abcde\u00E9fghijklmnop"});
  cases.push_back({"abcdefghijklmnop\xC3\xA9", u"abcdefghijklmnop\u00E9"});
  cases.push_back({"abcdefgh\xE2\x82\xAC", u"abcdefgh\u20AC"});
  cases.push_back({"abcdefghijklmno\x7F", u"abcdefghijklmno\u007F"});
  for (Case const& c : cases) {
    SCOPED_TRACE("\"" + c.bytes + "\"");
    EXPECT_EQ(Text(String(c.bytes.data(), static_cast<int>(c.bytes.size()), "UTF-8")), c.units);
    EXPECT_EQ(Text(String(c.bytes.c_str(), -1, "utf8")), c.units);
  }
}

TEST(String, DirectBufferWriting) {
  String s(u"old");
  char16_t* buffer = s.getBuffer(10);
  buffer[0] = u'n';
  buffer[1] = u'e';
  buffer[2] = u'w';
  buffer[3] = 0;
  EXPECT_EQ(s.releaseBuffer(-1), 3);
  EXPECT_EQ(Text(s), u"new");
  EXPECT_EQ(s.releaseBuffer(1000), s.getCapacity() - 1);  // clamped to the buffer

  String n;
  char* bytes = n.getBufferA(4);
  bytes[0] = 'a';
  bytes[1] = 'b';
  n.releaseBufferA(-1);
  EXPECT_EQ(Text(n), u"ab");
}

TEST(String, FilledConstructors) {
  EXPECT_EQ(Text(String(5, u'x', -1)), u"xxxxx");
  EXPECT_EQ(Text(String(5, 'y', 2)), u"yy");
  EXPECT_EQ(String(3, 'z', 10).length(), 3);
}

// Every way of coming by an empty handle: each reads as an empty string, and
// the first change gives it a text of its own that no other handle sees.
TEST(String, EmptyHandlesReadAsEmptyAndChangeAlone) {
  struct Case {
    char const* name;
    String (*make)(String& source);
  };
  Case const cases[] = {
      {"made empty", [](String&) { return String(); }},
      {"copied from an empty one", [](String& source) { return String(source); }},
      {"assigned from an empty one",
       [](String& source) {
         String text(u"old");
         text = source;
         return text;
       }},
      {"moved from",
       [](String&) {
         String from(u"x");
         String to(std::move(from));
         return from;  // NOLINT(bugprone-use-after-move): the emptied handle is the case
       }},
      {"cleared", [](String&) { return String().clear(); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    String source;
    String text = c.make(source);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.length(), 0);
    EXPECT_EQ(text.compare(String()), 0);
    EXPECT_EQ(text.compare(u""), 0);
    EXPECT_LT(text.compare(u"a"), 0);
    EXPECT_GT(String(u"a").compare(text), 0);
    EXPECT_EQ(text.caseCompare(u"", 0), 0);
    EXPECT_EQ(text.find(u'x'), -1);
    EXPECT_EQ(text.indexOf(String(u"x")), -1);
    EXPECT_EQ(text.parseInt(), 0);
    EXPECT_TRUE(text.mid(0).isEmpty());
    EXPECT_STREQ(text.getBufferA(), "");
    EXPECT_STREQ(text.getBufferUtf8(), "");
    EXPECT_EQ(text.view(), u"");
    EXPECT_EQ(String(u"abc").startsWith(text), String(u"abc").startsWith(String(u"")));

    String copy(text);
    text += u"one";
    copy.append(u"two", 3);
    EXPECT_EQ(Text(text), u"one");
    EXPECT_EQ(Text(copy), u"two");
    EXPECT_TRUE(source.isEmpty());
    String number = c.make(source);
    number.setInt(-42);
    EXPECT_EQ(Text(number), u"-42");
    String buffer = c.make(source);
    char16_t* units = buffer.getBuffer(3);
    units[0] = u'a';
    units[1] = u'b';
    units[2] = 0;
    EXPECT_EQ(buffer.releaseBuffer(), 2);
    EXPECT_EQ(Text(buffer), u"ab");
  }
}

// A text that had a buffer keeps it when an empty one is assigned.
TEST(String, AssigningAnEmptyHandleEmptiesTheTarget) {
  String target(u"longer than the inline units");
  String const empty;
  target = empty;
  EXPECT_TRUE(target.isEmpty());
  EXPECT_EQ(target.length(), 0);
  EXPECT_NE(target.c_str(), nullptr);
  EXPECT_EQ(target.c_str()[0], 0);
  target += u"again";
  EXPECT_EQ(Text(target), u"again");
}

TEST(String, HandleLifecycle) {
  String moved(u"x");
  String target(std::move(moved));
  moved = u"again";  // a handle without implementation makes one
  EXPECT_EQ(Text(moved), u"again");

  EXPECT_EQ(&String::sEmpty(), &String::sEmpty());
  EXPECT_TRUE(String::sEmpty().isEmpty());

  // Without a factory a dying handle leaves its implementation alone.
  auto* handle = new String(u"kept");
  I_String* impl = handle->get_Impl();
  I_StringFactory* factory = String::sFactory;
  String::sFactory = nullptr;
  delete handle;
  String::sFactory = factory;
  EXPECT_EQ(impl->length(), 4);
  delete impl;
}

}  // namespace
}  // namespace tqr
