#include "zshared/foundation/hooks/hooks.h"

#include <gtest/gtest.h>

#include "support/kernel_strings.h"
#include "zshared/foundation/hooks/value_formatter.h"

namespace tqr {
namespace {

class FakeFormatter final : public UnknownImpl<I_ValueFormater> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{2209, 0}, {0, 0}};
    return table;
  }
  void Init(String const*, EFormat, String const*) override {}
  String FormatLLong(int64_t) override { return String(); }
  String FormatDouble(double) override { return String(); }
  String FormatDate(uint32_t) override { return String(); }
  String FormatTime(uint32_t) override { return String(); }
  String FormatDateTime(uint64_t) override { return String(); }
};

struct Seen {
  String const* format = nullptr;
  EFormat kind{};
  String const* locale = nullptr;
} gSeen;

smart_ptr<I_ValueFormater> Factory(String const* format, EFormat kind, String const* locale) {
  gSeen = {format, kind, locale};
  return smart_ptr<I_ValueFormater>(new FakeFormatter);
}

TEST(Hooks, ValueFormatterFactoryIsOptionalAndPassesArgumentsThrough) {
  String pattern(u"#,##0"), locale(u"de_DE");
  EXPECT_FALSE(CreateLocalValueFormater(&pattern, kNumberFormat, &locale));
  SetCreateValueFormaterFunction(Factory);
  smart_ptr<I_ValueFormater> f = CreateLocalValueFormater(&pattern, kCurrencyFormat, &locale);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->get_RefsCount(), 1u);
  EXPECT_EQ(gSeen.format, &pattern);
  EXPECT_EQ(gSeen.kind, kCurrencyFormat);
  EXPECT_EQ(gSeen.locale, &locale);
  SetCreateValueFormaterFunction(nullptr);
  EXPECT_FALSE(CreateLocalValueFormater(&pattern, kNumberFormat, &locale));
}

TEST(Hooks, KernelFillsTheUnicodePrimitives) {
  EXPECT_EQ(pzu_strlen(u"abc"), 3);
  EXPECT_EQ(pzu_strcmp_ua(u"abc", "abc"), 0);
  EXPECT_LT(pzu_strcmp_au("abb", u"abc"), 0);
  EXPECT_EQ(pzu_stricmp_ua(u"ABC", "abc"), 0);
  EXPECT_EQ(pzu_strncmp_ua(u"abcX", "abcY", 3), 0);
  char narrow[4];
  pzu_u2a(u"xyz", narrow, 3, true);
  EXPECT_STREQ(narrow, "xyz");
  char16_t wide[4];
  pzu_a2u("xyz", wide, 3, true);
  EXPECT_EQ(std::u16string(wide), u"xyz");
  EXPECT_EQ(pzu_toupper(u'q'), u'Q');
  EXPECT_TRUE(pzu_isalpha(0x00E9));
  EXPECT_TRUE(pzu_isdigit('7'));
  int32_t signature = 0, status = 0;
  EXPECT_STREQ(pzu_detectUnicodeSignature("\xEF\xBB\xBFx", 4, &signature, &status), "UTF-8");
  EXPECT_EQ(signature, 3);
  char buffer[16];
  EXPECT_EQ(pFromUnicodeToDefaultCP(u"abc", -1, buffer, sizeof buffer), 3);
  EXPECT_LT(pzu_strcoll_ss(String(u"a"), String(u"b"), nullptr), 0);
  EXPECT_EQ(pzu_strcoll_uu(u"x", 1, u"x", 1, nullptr), 0);
}

}  // namespace
}  // namespace tqr
