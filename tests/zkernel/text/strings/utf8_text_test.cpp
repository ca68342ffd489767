#include "zkernel/text/strings/utf8_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/kernel_environment.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string expected;
};

TEST(Utf8Text, ConvertsTheWholeByteLength) {
  const Utf8Case cases[] = {
      {"empty", std::string(), u""},
      {"ascii", "abc", u"abc"},
      {"two-byte character", "\xC3\xA9", u"\u00E9"},
      {"three-byte character", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte character", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"byte that is no UTF-8",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"longer than the local buffer", std::string(200, 'x') + "\xC3\xA9",
       std::u16string(200, u'x') + u"\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    String converted = toString(c.bytes);
    ASSERT_EQ(converted.length(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::u16string(converted.c_str(), converted.length()), c.expected);

    std::unique_ptr<String> onHeap(toNewString(c.bytes));
    ASSERT_NE(onHeap, nullptr);
    EXPECT_EQ(*onHeap, converted);
  }
}

// Texts named as UTF-8 by any spelling read the same whether they are plain
// ASCII (copied straight) or not (converted); other encodings keep their own
// reading.
TEST(Utf8Text, ReadsEveryNameOfUtf8AndOtherEncodings) {
  struct Case {
    const char* name;
    const char* encoding;
    std::string bytes;
    int length;
    std::u16string expected;
  };
  const Case cases[] = {
      {"ascii, whole text", "UTF-8", "abc", -1, u"abc"},
      {"ascii, given length", "utf8", "abcdef", 3, u"abc"},
      {"ascii, mixed-case name", "Utf-8", "Name_1", -1, u"Name_1"},
      {"embedded zero", "UTF8", std::string("a\0b", 3), 3, std::u16string(u"a\0b", 3)},
      {"empty", "UTF-8", std::string(), 0, u""},
      {"non-ascii", "UTF-8", "caf\xC3\xA9", -1, u"caf\u00E9"},
      {"byte that is no UTF-8", "utf-8", "a\xFF", 2, u"a\uFFFD"},
      {"Latin-1", "ISO-8859-1", "caf\xE9", -1, u"caf\u00E9"},
      // Names that start as UTF-8's do: ASCII bytes read otherwise.
      {"UTF-16, little-endian", "UTF-16LE", "ab", 2, u"\u6261"},
      {"UTF-16 without its hyphen", "UTF16BE", "ab", 2, u"\u6162"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const String text(c.bytes.data(), c.length, c.encoding);
    EXPECT_EQ(std::u16string(text.c_str(), static_cast<size_t>(text.length())), c.expected);
    EXPECT_EQ(text.c_str()[text.length()], u'\0');
  }
}

}  // namespace
}  // namespace tqr
