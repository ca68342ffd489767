#include "zshared/foundation/encoding/st_conversions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/kernel_strings.h"
#include "zshared/foundation/encoding/converter.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

// Wraps the UTF-8 converter and records every capacity it is offered.
class RecordingConverter final : public I_Converter {
 public:
  String const& get_DisplayName() override { return mInner->get_DisplayName(); }
  bool get_IsNotUTF16() const override { return true; }
  int get_Type() const override { return mInner->get_Type(); }
  int get_MaxCharSize() const override { return mInner->get_MaxCharSize(); }
  int FromUnicode(char* d, int capacity, char16_t const* s, int length, int32_t* status) override {
    capacities.push_back(capacity);
    int n = mInner->FromUnicode(d, capacity, s, length, status);
    statuses.push_back(*status);
    return n;
  }
  void ToUnicodeStream(char16_t** t, char16_t const* tl, char const** s, char const* sl, bool f,
                       int32_t* status) override {
    mInner->ToUnicodeStream(t, tl, s, sl, f, status);
  }
  int ToUnicode(char16_t* d, int capacity, char const* s, int length, int32_t* status) override {
    capacities.push_back(capacity);
    return mInner->ToUnicode(d, capacity, s, length, status);
  }
  std::vector<int> capacities;
  std::vector<int32_t> statuses;

 private:
  I_Converter* mInner = GetConverter_UTF8();
};

TEST(StFromUTF16, EmptyStringGivesEmptyResultWithoutHeap) {
  StFromUTF16 narrow(String(), "UTF-8");
  EXPECT_STREQ(narrow.c_str(), "");
  EXPECT_EQ(narrow.length(), 0);
  EXPECT_FALSE(narrow.is_on_heap());
}

TEST(StFromUTF16, InternalBufferUpTo63Bytes) {
  std::u16string s63(63, u'a'), s64(64, u'a');
  StFromUTF16 small(s63.c_str(), -1, "UTF-8");
  EXPECT_EQ(small.length(), 63);
  EXPECT_FALSE(small.is_on_heap());
  EXPECT_EQ(small.c_str_move(), nullptr);
  EXPECT_EQ(small.length(), 63);  // kept
  StFromUTF16 large(s64.c_str(), -1, "UTF-8");
  EXPECT_EQ(large.length(), 64);
  EXPECT_TRUE(large.is_on_heap());
  std::unique_ptr<char[]> taken(large.c_str_move());
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(std::string(taken.get()), std::string(64, 'a'));
  EXPECT_EQ(large.length(), 0);
  EXPECT_STREQ(large.c_str(), "");
}

TEST(StFromUTF16, ShortFirstGuessIsRetriedWithTheMaximumSize) {
  RecordingConverter converter;
  std::u16string text(40, u'\u20AC');  // three bytes each in UTF-8
  StFromUTF16 narrow(text.c_str(), 40, &converter);
  ASSERT_EQ(converter.capacities.size(), 2u);
  EXPECT_EQ(converter.capacities[0], 41);
  EXPECT_EQ(converter.statuses[0], kStatusBufferOverflow);
  EXPECT_EQ(converter.capacities[1], 121);
  EXPECT_EQ(narrow.length(), 120);
  EXPECT_EQ(String(narrow.c_str(), narrow.length(), "UTF-8").view(), text);
}

TEST(StToUTF16, RoundTripsShortAndLongTexts) {
  for (int n : {0, 1, 63, 64, 500}) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += (i % 2) ? "\xC3\xA9" : "z";
    StToUTF16 wide(bytes.c_str(), -1, "UTF-8");
    EXPECT_EQ(wide.is_on_heap(), bytes.size() + 1 > ConverterBase::LOCAL_LEN) << n;
    StFromUTF16 back(wide.c_str(), wide.length(), "UTF-8");
    EXPECT_EQ(std::string(back.c_str(), static_cast<size_t>(back.length())), bytes) << n;
  }
  StToUTF16 none(nullptr, -1, "UTF-8");
  EXPECT_EQ(none.length(), 0);
}

TEST(StToUTF16, MalformedBytesBecomeSubstitutes) {
  StToUTF16 wide("a\xFF\x80\xC3", -1, "UTF-8");
  ASSERT_GE(wide.length(), 2);
  EXPECT_EQ(wide.c_str()[0], u'a');
  EXPECT_EQ(wide.c_str()[1], u'\uFFFD');
  EXPECT_EQ(wide.c_str()[wide.length()], 0);
}

// Reports a full buffer on every call without asking for more room.
class StuckConverter final : public I_Converter {
 public:
  String const& get_DisplayName() override { return mName; }
  bool get_IsNotUTF16() const override { return true; }
  int get_Type() const override { return 0; }
  int get_MaxCharSize() const override { return 1; }
  int FromUnicode(char*, int, char16_t const*, int, int32_t* status) override {
    *status = kStatusBufferOverflow;
    return 0;
  }
  void ToUnicodeStream(char16_t**, char16_t const*, char const**, char const*, bool,
                       int32_t* status) override {
    *status = kStatusBufferOverflow;
  }
  int ToUnicode(char16_t*, int, char const*, int, int32_t* status) override {
    *status = kStatusBufferOverflow;
    return 0;
  }

 private:
  String mName;
};

TEST(StConversions, ConverterThatNeverFitsFailsInsteadOfLooping) {
  StuckConverter converter;
  EXPECT_THROW(StToUTF16("abc", 3, &converter), xException);
  EXPECT_THROW(StFromUTF16(u"abc", 3, &converter), xException);
}

TEST(StConversions, UnknownEncodingThrowsInvalidCharSet) {
  try {
    StToUTF16 wide("x", 1, "no-such-encoding-42");
    FAIL();
  } catch (xInvalidCharSetError const& e) {
    EXPECT_EQ(e.get_ErrorCode(), ERR_INVALID_CHARACTER_SET);
  }
  EXPECT_THROW(StFromUTF16(u"x", 1, "no-such-encoding-42"), xInvalidCharSetError);
}

TEST(StConversions, NullEncodingUsesTheSystemConverter) {
  StFromUTF16 narrow(u"caf\u00E9", -1, static_cast<char const*>(nullptr));
  EXPECT_STREQ(narrow.c_str(), "caf\xC3\xA9");
}

TEST(StConversions, Utf8ConverterIsShared) {
  EXPECT_EQ(GetConverter_UTF8(), GetConverter_UTF8());
  EXPECT_GT(GetConverter_UTF8()->get_MaxCharSize(), 1);
}

TEST(StConversions, WideCharactersRoundTripThroughSurrogates) {
  StW2U utf16(L"a\U0001F600b");
  EXPECT_EQ(std::u16string(utf16.u_str()), u"a\U0001F600b");
  StU2W wide(utf16.u_str());
  EXPECT_EQ(std::wstring(wide.w_str()), L"a\U0001F600b");
  StU2W fromString(String(u"xy"));
  EXPECT_EQ(fromString.length(), 2);
}

}  // namespace
}  // namespace tqr
