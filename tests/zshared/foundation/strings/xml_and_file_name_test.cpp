#include <gtest/gtest.h>

#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/strings/path_text.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/foundation/strings/xml_text.h"

namespace tqr {
namespace xml_and_file_name_test {
namespace {

std::u16string Text(const String& s) {
  return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

TEST(FileNameText, ExtensionAndBaseOfStrings) {
  EXPECT_EQ(Text(ExtractExtFromFileName(String(u"archive.tar.gz"))), u"tar.gz");
  EXPECT_EQ(Text(ExtractExtFromFileName(String(u".profile"))), u"");
  EXPECT_EQ(Text(ExtractExtFromFileName(String(u"noext"))), u"");
  EXPECT_EQ(Text(ExtractBaseFromFileName(String(u"archive.tar.gz"))), u"archive");
  EXPECT_EQ(Text(ExtractBaseFromFileName(String(u".profile"))), u".profile");
  EXPECT_EQ(Text(ExtractBaseFromFileName(String(u"noext"))), u"noext");
}

TEST(XmlText, Encoding) {
  String out;
  const std::u16string wide = u"a<b\u0007\"'&>\u0085\u00E9";
  AddXmlEncoding_(wide.data(), wide.data() + wide.size(), out);
  EXPECT_EQ(Text(out), u"a&lt;b&#x07;&quot;'&amp;&gt;&#x85;\u00E9");

  String narrowOut(u"pre:");
  const std::string narrow = "x\xE9\x7F";
  AddXmlEncoding_(narrow.data(), narrow.data() + narrow.size(), narrowOut);
  EXPECT_EQ(Text(narrowOut), u"pre:x&#xE9;&#x7F;");
}

TEST(XmlText, DecodingRoundTripsAndLeavesLoneAmpersands) {
  String out;
  const std::u16string encoded = u"&amp;&lt;&gt;&quot;&#x41;& x &zz; &am";
  RemoveXmlEncoding_(encoded.data(), encoded.data() + encoded.size(), out);
  EXPECT_EQ(Text(out), u"&<>\"A& x &zz; &am");

  const std::u16string original = u"a<b\u0007\"'&>";
  String encodedAgain;
  AddXmlEncoding_(original.data(), original.data() + original.size(), encodedAgain);
  String back;
  RemoveXmlEncoding_(encodedAgain.getBuffer(), encodedAgain.getBuffer() + encodedAgain.length(), back);
  EXPECT_EQ(Text(back), original);

  String bytes;
  const std::string narrow = "&#xE9;\xFC";
  RemoveXmlEncoding_(narrow.data(), narrow.data() + narrow.size(), bytes);
  EXPECT_EQ(Text(bytes), u"\u00E9\u00FC");
}

TEST(XmlText, InvalidCharacters) {
  struct Case {
    std::u16string text;
    bool invalid;
  };
  const Case cases[] = {
      {u"tab\tlf\ncr\r", false},
      {u"\u000B", true},
      {u"\uFFFE", true},
      {u"\uFFFF", true},
      {u"\U0001F600", true},
      {u"\u00E9\uFFFD", false},
      {std::u16string(1, u'\0'), true},
      {u"", false},
  };
  for (const Case& c : cases) {
    String s(c.text.data(), static_cast<int>(c.text.size()));
    EXPECT_EQ(ContainInvalidXMLChar(s), c.invalid);
  }
}

}  // namespace
}  // namespace xml_and_file_name_test
}  // namespace tqr
