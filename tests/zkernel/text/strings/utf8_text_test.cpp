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

}  // namespace
}  // namespace tqr
