#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "support/kernel_environment.h"
#include "zkernel/text/strings/converter_icu.h"
#include "zkernel/text/strings/locale_icu.h"
#include "zkernel/text/strings/localizable_sys.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

TEST(ConverterICU, UnknownNameGivesAConverterWithoutEncoding) {
  Converter_ICU unknown("no-such-encoding-42");
  EXPECT_EQ(unknown.get_Type(), -1);
  EXPECT_EQ(unknown.get_MaxCharSize(), 0);
  EXPECT_TRUE(unknown.get_IsNotUTF16());
  EXPECT_TRUE(unknown.get_DisplayName().isEmpty());
  int32_t status = 0;
  char out[8];
  unknown.FromUnicode(out, 8, u"a", 1, &status);
  EXPECT_GT(status, 0);
}

TEST(ConverterICU, UTF16FormsNeedNoConversion) {
  for (char const* name : {"UTF-16", "UTF-16BE", "UTF-16LE"}) {
    EXPECT_FALSE(Converter_ICU(name).get_IsNotUTF16()) << name;
  }
  Converter_ICU utf8("UTF-8");
  EXPECT_TRUE(utf8.get_IsNotUTF16());
  EXPECT_FALSE(utf8.get_DisplayName().isEmpty());
}

TEST(ConverterICU, WholeBufferConversionsReportOverflowWithTheNeededLength) {
  Converter_ICU utf8("UTF-8");
  int32_t status = 0;
  char small[2];
  EXPECT_EQ(utf8.FromUnicode(small, 2, u"\u20AC", 1, &status), 3);
  EXPECT_EQ(status, 15);
  char16_t wide[4];
  status = 0;
  EXPECT_EQ(utf8.ToUnicode(wide, 4, "\xE2\x82\xAC", 3, &status), 1);
  EXPECT_LE(status, 0);
  EXPECT_EQ(wide[0], u'\u20AC');
}

// Every encoding, text and room gives what ICU's own one-shot call gives:
// the length, the status, the units and the terminator where room is left.
TEST(ConverterICU, ToUnicodeAnswersAsIcuDoes) {
  struct Case {
    char const* text;
    int length;
    int capacity;
  };
  Case const cases[] = {{"name-123", 8, 16},
                        {"name-123", 8, 9},
                        {"name-123", 8, 8},
                        {"name-123", 8, 4},
                        {"na\xE9me", 5, 16},
                        {"\xC3\xA9t\xC3\xA9", 6, 16},
                        {"a\0b", 3, 8},
                        {"", 0, 4},
                        {"abc", 3, 0},
                        {"\x7F", 1, 2},
                        {"abcdefghijklmnop", 16, 16},
                        {"name-12\xE9xyz", 11, 16},
                        {"abcdefghij\xC3\xA9", 12, 16}};
  for (char const* encoding : {"UTF-8", "US-ASCII", "ISO-8859-1", "windows-1251", "UTF-16LE"}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(encoding) + " \"" + c.text + "\" room " + std::to_string(c.capacity));
      Converter_ICU converter(encoding);
      UErrorCode opened = U_ZERO_ERROR;
      UConverter* icu = ucnv_open(encoding, &opened);
      ASSERT_TRUE(U_SUCCESS(opened));
      UErrorCode expectedStatus = U_ZERO_ERROR;
      char16_t expected[17];
      char16_t got[17];
      std::fill(std::begin(expected), std::end(expected), u'#');
      std::fill(std::begin(got), std::end(got), u'#');
      int const expectedLength = ucnv_toUChars(icu, expected, c.capacity, c.text, c.length, &expectedStatus);
      ucnv_close(icu);
      int32_t status = 0;
      EXPECT_EQ(converter.ToUnicode(got, c.capacity, c.text, c.length, &status), expectedLength);
      EXPECT_EQ(status, int32_t(expectedStatus));
      EXPECT_EQ(std::u16string(got, 17), std::u16string(expected, 17));
    }
  }
}

TEST(CollatorICU, EqualityFollowsTheAttributes) {
  Locale_ICU locale("en_US");
  std::unique_ptr<I_Collator> a(locale.CreateCollator()), b(locale.CreateCollator());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->IsEqual(b.get()));
  EXPECT_TRUE(a->IsEqual(a.get()));
  EXPECT_FALSE(a->IsEqual(nullptr));
  int32_t status = 0;
  b->put_Attribute(UCOL_STRENGTH, UCOL_PRIMARY, &status);
  EXPECT_FALSE(a->IsEqual(b.get()));
}

TEST(CollatorICU, CompareAndFindUnderPrimaryStrength) {
  Locale_ICU locale("en_US");
  std::unique_ptr<I_Collator> c(locale.CreateCollator());
  int32_t status = 0;
  EXPECT_LT(c->Compare(u"a", 1, u"B", 1, &status), 0);
  c->put_Attribute(UCOL_STRENGTH, UCOL_PRIMARY, &status);
  EXPECT_EQ(c->Compare(u"\u00C9clair", -1, u"eclair", -1, &status), 0);
  std::u16string text = u"an \u00C9clair";
  EXPECT_EQ(c->Find(text.c_str(), -1, u"ecl", -1, &status), text.c_str() + 3);
  EXPECT_EQ(c->Find(text.c_str(), -1, u"", 0, &status), nullptr);
}

TEST(LocaleICU, CaseMappingAndDefaultName) {
  Locale_ICU turkish("tr_TR");
  char16_t out[8];
  int32_t status = 0;
  EXPECT_EQ(turkish.ToUpper(out, 8, u"i", 1, &status), 1);
  EXPECT_EQ(out[0], u'\u0130');
  Locale_ICU def(nullptr);
  EXPECT_STRNE(def.get_Name(), "");
}

TEST(BreakIteratorICU, WordBoundaries) {
  smart_ptr<I_Localizable> sys = GetLocalizableSys_Shared();
  smart_ptr<I_BreakIterator> it(CreateBreakIterator(sys.get()));
  EXPECT_EQ(it->get_RefsCount(), 1u);
  std::u16string empty;
  it->SetText(empty.data(), empty.data());
  EXPECT_EQ(it->First(), 0);
  EXPECT_EQ(it->Next(), -1);
  std::u16string text = u"hello world";
  ASSERT_NE(it->SetText(text.data(), text.data() + text.size()), nullptr);
  EXPECT_EQ(it->First(), 0);
  EXPECT_EQ(it->Next(), 5);
  EXPECT_EQ(it->Next(), 6);
  EXPECT_EQ(it->Next(), 11);
  EXPECT_EQ(it->Next(), -1);
  EXPECT_EQ(it->QueryInterface(251), static_cast<void*>(it.get()));
}

TEST(LocalizableSys, OnePerThreadAndOneShared) {
  smart_ptr<I_Localizable> mine = GetLocalizableSys_Exclusive();
  EXPECT_EQ(GetLocalizableSys_Exclusive(), mine);
  I_Localizable* other = nullptr;
  std::thread([&] { other = GetLocalizableSys_Exclusive().get(); }).join();
  EXPECT_NE(other, mine.get());
  EXPECT_EQ(GetLocalizableSys_Shared(), GetLocalizableSys_Shared());
  EXPECT_NE(mine->get_IOConverter(), nullptr);
  EXPECT_EQ(mine->get_StorageConverter(), nullptr);
  EXPECT_TRUE(mine->get_StorageEncoding() == u"UTF-16");
  EXPECT_EQ(mine->QueryInterface(1004), static_cast<void*>(mine.get()));

  char16_t wide[8];
  char16_t* end = mine->ConvertToUTF16("ab", 2, wide, 8, nullptr);
  EXPECT_EQ(end, wide + 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
}

}  // namespace
}  // namespace tqr
