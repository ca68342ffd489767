#include "zkernel/text/strings/zu_functions.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

TEST(ZuFunctions, PrefixAndSuffixFollowTheCollator) {
  Locale_ICU locale("en_US");
  std::unique_ptr<I_Collator> primary(locale.CreateCollator());
  int32_t status = 0;
  primary->put_Attribute(UCOL_STRENGTH, UCOL_PRIMARY, &status);
  EXPECT_TRUE(zu_strStartsWith(u"\u00C9clair", -1, u"ec", -1, primary.get()));
  EXPECT_TRUE(zu_strEndsWith(u"\u00C9clair", -1, u"AIR", -1, primary.get()));
  EXPECT_FALSE(zu_strStartsWith(u"ab", -1, u"abc", -1, primary.get()));
  EXPECT_TRUE(zu_strStartsWith(u"ab", -1, u"", 0, primary.get()));
  EXPECT_TRUE(zu_strStartsWith(nullptr, -1, u"", 0, nullptr));
  EXPECT_EQ(zu_strContains(u"\u00C9clair", -1, u"CL", -1, primary.get()), nullptr);
  std::u16string text = u"\u00C9clair";
  EXPECT_EQ(zu_strContains(text.c_str(), -1, u"cl", -1, nullptr), text.c_str() + 1);
}

TEST(ZuFunctions, CaseMappingInPlaceReportsTheFullLength) {
  std::u16string text = u"AB\u0130";
  Locale_ICU english("en_US");
  int n = zu_strlwr(text.data(), static_cast<int>(text.size()), &english);
  EXPECT_EQ(n, 4);  // U+0130 becomes i and a combining dot
  EXPECT_EQ(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 2), u"ab");
  std::u16string upper = u"abc";
  EXPECT_EQ(zu_strupr(upper.data(), -1, nullptr), 3);
  EXPECT_EQ(upper, u"ABC");
}

TEST(ZuFunctions, CaseStartWith) {
  String s(u"ABCdef");
  EXPECT_TRUE(CaseStartWith(s, "abc", -1));
  EXPECT_FALSE(CaseStartWith(s, "abcdefg", -1));
  EXPECT_TRUE(CaseStartWith(s, "abX", 2));
}

TEST(ZuFunctions, AvailableEncodingsByStandard) {
  smart_ptr<ArrayOfClasses<String>> mime = GetAvailableEncodings("MIME");
  ASSERT_GT(mime->get_Count(), 0u);
  bool utf8 = false;
  for (uint32_t i = 1; i <= mime->get_Count(); ++i) utf8 = utf8 || mime->get_ItemAt(i) == "UTF-8";
  EXPECT_TRUE(utf8);
  EXPECT_EQ(GetAvailableEncodings("NO-SUCH-STANDARD")->get_Count(), 0u);
}

TEST(ZuFunctions, SpecialAppDecidesLocalCancellation) {
  MarkLocalKernelAsSpecialApp(static_cast<ESpecialApp>(2));
  EXPECT_TRUE(zsql::IsLocalSqlCancellationAllowed());
  MarkLocalKernelAsSpecialApp(static_cast<ESpecialApp>(4));
  EXPECT_FALSE(zsql::IsLocalSqlCancellationAllowed());
}

}  // namespace
}  // namespace tqr
