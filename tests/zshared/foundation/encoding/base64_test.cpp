#include "zshared/foundation/encoding/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_strings.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

std::string Encode(const std::string& bytes, bool lineBreaks = false) {
  return DataToBase64AsStdString(bytes.data(), static_cast<uint32_t>(bytes.size()), lineBreaks);
}

TEST(Base64, EncodesTheStandardVectors) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.bytes), c.text);
    EXPECT_EQ(DataFromBase64AsStdString(c.text), c.bytes);
  }
  EXPECT_EQ(DataToBase64AsStdString(nullptr, 5, false), "");
  EXPECT_EQ(Encode("\xFB\xFF"), "+/8=");
}

TEST(Base64, LineBreaksEveryLineOf76) {
  std::string text57 = Encode(std::string(57, 'x'), true);
  EXPECT_EQ(text57.size(), 78u);
  EXPECT_EQ(text57.substr(76), "\r\n");
  std::string text58 = Encode(std::string(58, 'x'), true);
  EXPECT_EQ(text58.size(), 76u + 2 + 4);
  EXPECT_EQ(text58.substr(76, 2), "\r\n");
  EXPECT_EQ(text58.substr(80), "==");
  EXPECT_EQ(Encode(std::string(58, 'x')).find('\r'), std::string::npos);
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
  for (size_t n = 0; n <= bytes.size(); n += 13) {
    std::string part = bytes.substr(0, n);
    EXPECT_EQ(DataFromBase64AsStdString(Encode(part, true)), part);
  }
}

TEST(Base64, AcceptsMissingPadding) {
  EXPECT_EQ(DataFromBase64AsStdString("Zg"), "f");
  EXPECT_EQ(DataFromBase64AsStdString("Zm8"), "fo");
}

TEST(Base64, RejectsMalformedText) {
  for (const char* bad :
       {"Z", "Zg=", "Zg===", "Z===", "Zm9v=", "Zg==Zg==", "Zm 9v", "Zm9v!", "Zh==", "Zm9=", "=Zg=", "Zm=8"}) {
    try {
      DataFromBase64AsStdString(bad);
      ADD_FAILURE() << bad;
    } catch (const xValueError& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_VALUE_INVALID);
    }
  }
}

TEST(Base64, StringForms) {
  const std::string bytes("\x00\xFF\x80 z", 5);
  String text = DataToBase64(bytes.data(), 5, false);
  EXPECT_EQ(text, String(u"AP+AIHo="));
  String decoded = DataFromBase64(text);
  ASSERT_EQ(decoded.length(), 5);
  EXPECT_EQ(decoded.charAt(0), 0);
  EXPECT_EQ(decoded.charAt(1), 0xFF);
  EXPECT_EQ(decoded.charAt(2), 0x80);
  EXPECT_EQ(decoded.charAt(4), u'z');
  EXPECT_TRUE(DataFromBase64(String()).isEmpty());
  EXPECT_THROW(DataFromBase64(String(u"Zg\u00E9=")), xValueError);
}

}  // namespace
}  // namespace tqr
