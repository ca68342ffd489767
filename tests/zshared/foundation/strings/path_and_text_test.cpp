#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zshared/foundation/strings/escape_text.h"
#include "zshared/foundation/strings/file_signature.h"
#include "zshared/foundation/strings/pascal_string.h"
#include "zshared/foundation/strings/path_text.h"
#include "zshared/foundation/strings/utf16_memory.h"

namespace tqr {
namespace {

TEST(PathText, NamesExtensionsAndFolders) {
  EXPECT_STREQ(ExtractNameFromFullPath("C:\\data\\db.dat", 0), "db.dat");
  EXPECT_STREQ(ExtractNameFromFullPath("a/b/c", '/'), "c");
  EXPECT_STREQ(ExtractNameFromFullPath("plain", 0), "plain");
  EXPECT_EQ(ExtractNameFromFullPath(static_cast<const char*>(nullptr), 0), nullptr);
  EXPECT_EQ(std::u16string(ExtractNameFromFullPath(u"x\\y\\z.txt", u'\0')), u"z.txt");

  EXPECT_STREQ(ExtractExtFromFileName("archive.tar.gz"), "tar.gz");
  EXPECT_STREQ(ExtractExtFromFileName("noext"), "noext");

  char out[64] = "untouched";
  EXPECT_EQ(ExtractBaseFromFileName("noext", out), nullptr);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(ExtractBaseFromFileName("archive.tar.gz", out), out);
  EXPECT_STREQ(out, "archive");

  ExtractDirectoryFromPath("C:\\data\\db.dat", out);
  EXPECT_STREQ(out, "C:\\data\\");
  ExtractDirectoryFromPath("db.dat", out);
  EXPECT_STREQ(out, "");
  ExtractDirectoryFromPath(nullptr, out);
  EXPECT_STREQ(out, "");

  ExtractBaseNameFromFullPath("C:\\data\\db.part2.dat", out);
  EXPECT_STREQ(out, "db");
  ExtractBaseNameFromFullPath("C:\\data\\noext", out);
  EXPECT_STREQ(out, "noext");
}

TEST(PathText, SplitHostPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"host:8080", "host", 8080},
      {"[::1]:15432", "[::1]", 15432},
      {"justhost", "justhost", -7},
      {"averyveryverylonghostname:1", "averyveryverylo", 1},  // cut to the buffer, still terminated
  };
  for (const Case& c : cases) {
    MemPtr<char> host(16);
    std::string text = c.text;
    int port = -7;
    SplitHostPort(text.data(), &host, port);
    EXPECT_STREQ(host.get(), c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

TEST(EscapeText, QuotesAndBackslashes) {
  char out[16];
  EXPECT_EQ(EscapeStringA(out, "it's", 0), 5u);
  EXPECT_STREQ(out, "it\\'s");
  char16_t wide[16];
  EXPECT_EQ(EscapeStringU(wide, u"a\\b'", 0), 6u);
  EXPECT_EQ(std::u16string(wide), u"a\\\\b\\'");

  std::unique_ptr<char[]> made(EscapeStringA("''", 0));
  EXPECT_STREQ(made.get(), "\\'\\'");
  std::unique_ptr<char[]> prefix(EscapeStringA("x'yz", 2));
  EXPECT_STREQ(prefix.get(), "x\\'");
  std::unique_ptr<char16_t[]> madeWide(EscapeStringU(u"'", 0));
  EXPECT_EQ(std::u16string(madeWide.get()), u"\\'");
  EXPECT_EQ(EscapeStringA(static_cast<const char*>(nullptr), 3), nullptr);
}

TEST(PascalString, LengthPrefixed) {
  std::string longText(300, 'x');
  unsigned char pascal[300];
  c2pstrcpy(longText.c_str(), pascal, 300);
  EXPECT_EQ(pascal[0], 255);
  c2pstrcpy("hello", pascal, 3);
  EXPECT_EQ(pascal[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), 3), "hel");
  c2pstrcpy("hi", pascal, 300);
  EXPECT_EQ(pascal[0], 2);

  char c[8];
  p2cstrcpy(pascal, c, 7);
  EXPECT_STREQ(c, "hi");
  p2cstrcpy(pascal, c, 1);
  EXPECT_STREQ(c, "h");
  c2pstrcpy(nullptr, pascal, 3);
  EXPECT_EQ(pascal[0], 2);
}

TEST(FileSignature, ByteOrderMarks) {
  unsigned length = 0;
  const unsigned char* s = Get_FileSignature_UTF_8(length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), length), "\xEF\xBB\xBF");
  s = Get_FileSignature_UTF_16(length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), length), "\xFF\xFE");
  s = Get_FileSignature_UTF_32(length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), length), std::string("\xFF\xFE\0\0", 4));
  Get_FileSignature_UTF_7(length);
  EXPECT_EQ(length, 4u);
  Get_FileSignature_UTF_SCCU(length);
  EXPECT_EQ(length, 3u);
  Get_FileSignature_UTF_BOCU_1(length);
  EXPECT_EQ(length, 3u);
  s = Get_FileSignature_UTF_EBCDIC(length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), length), "\xDD\x73\x66\x73");
}

TEST(Utf16Memory, CopyAndFill) {
  char16_t buffer[4] = {};
  EXPECT_EQ(zu_memset(buffer, u'z', 3), buffer);
  EXPECT_EQ(std::u16string(buffer, 3), u"zzz");
  EXPECT_EQ(zu_memcpy(buffer, u"ab", 2), buffer);
  EXPECT_EQ(std::u16string(buffer, 3), u"abz");
}

}  // namespace
}  // namespace tqr
