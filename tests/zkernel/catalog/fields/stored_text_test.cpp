// The stored form of text: a conversion never substitutes. A character an
// encoding has no form for fails the encoding with the field, the record and
// the character named, also through a converter that would put a stand-in in
// its place; bytes that are no text in the encoding fail the decoding as
// damaged data.
#include "zkernel/catalog/fields/stored_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace stored_text_test {
namespace {

// An 8-bit converter that writes '?' for every character above 0x7F, as a
// substituting converter does, and reports success.
class QuestionMarkConverter final : public I_Converter {
 public:
  String const& get_DisplayName() override { return mName; }
  bool get_IsNotUTF16() const override { return true; }
  int get_Type() const override { return 0; }
  int get_MaxCharSize() const override { return 1; }
  int FromUnicode(char* destination, int capacity, char16_t const* source, int length,
                  int32_t* status) override {
    *status = length > capacity ? kStatusBufferOverflow : 0;
    for (int i = 0; i < length && i < capacity; ++i)
      destination[i] = source[i] < 0x80 ? static_cast<char>(source[i]) : '?';
    return length;
  }
  void ToUnicodeStream(char16_t**, char16_t const*, char const**, char const*, bool,
                       int32_t* status) override {
    *status = 1;
  }
  int ToUnicode(char16_t* destination, int capacity, char const* source, int length,
                int32_t* status) override {
    *status = length > capacity ? kStatusBufferOverflow : 0;
    for (int i = 0; i < length && i < capacity; ++i) destination[i] = static_cast<unsigned char>(source[i]);
    return length;
  }

 private:
  String mName{u"question marks"};
};

std::string ErrorText(std::u16string const& text, I_Converter* converter) {
  try {
    EncodeStoredText(
        converter, text.data(), static_cast<uint32_t>(text.size()), [] { return String(u"t.f"); }, 7);
  } catch (xFieldError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), uint32_t{ERR_FIELD_VALUE_NOT_CONVERTED});
    return error.what();
  }
  return "no error";
}

TEST(StoredText, AnUnmappableCharacterFailsTheEncodingWithTheFieldRecordAndCharacterNamed) {
  std::unique_ptr<I_Converter> latin(CreateConverter("ISO-8859-1"));
  QuestionMarkConverter questionMarks;
  struct Case {
    char const* mName;
    I_Converter* mConverter;
    std::u16string mText;
    char const* mCharacter;
  };
  Case const cases[] = {
      {"the library's converter", latin.get(), u"ab\u20ac", "U+20AC"},
      {"the library's converter, a character outside the first plane", latin.get(), u"a\U0001F600",
       "U+1F600"},
      {"a substituting converter", &questionMarks, u"x\u00e9", "U+00E9"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    std::string const message = ErrorText(c.mText, c.mConverter);
    EXPECT_NE(message.find("\"t.f\""), std::string::npos) << message;
    EXPECT_NE(message.find(" 7 "), std::string::npos) << message;
    EXPECT_NE(message.find(c.mCharacter), std::string::npos) << message;
  }
  // What the encodings have a form for converts through both.
  std::u16string const plain = u"plain";
  for (I_Converter* converter : {latin.get(), static_cast<I_Converter*>(&questionMarks)}) {
    std::vector<char> const bytes = EncodeStoredText(
        converter, plain.data(), static_cast<uint32_t>(plain.size()), [] { return String(u"t.f"); }, 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plain");
  }
  // The library's converter still substitutes for its other users.
  char bytes[4] = {};
  int32_t status = 0;
  char16_t const euro = u'\u20ac';
  EXPECT_EQ(latin->FromUnicode(bytes, 4, &euro, 1, &status), 1);
  EXPECT_LE(status, 0);
}

TEST(StoredText, BytesThatAreNoTextFailTheDecodingAsDamagedData) {
  struct Case {
    char const* mEncoding;
    std::string mBytes;
  };
  Case const cases[] = {
      {"UTF-8", "a\xC3("},
      {"UTF-8", "\xFF"},
      {"Shift_JIS", "\x81"},
      {"UTF-16BE", std::string("\0a\0", 3)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mEncoding);
    std::unique_ptr<I_Converter> converter(CreateConverter(c.mEncoding));
    EXPECT_THROW(
        DecodeStoredText(converter.get(), c.mBytes.data(), c.mBytes.size(), [] { return String(u"t.f"); }),
        xInternalError);
  }
}

TEST(StoredText, UnitsInANamedByteOrderAreStoredInIt) {
  std::u16string const text = u"a\u20ac";
  struct Case {
    char const* mEncoding;
    std::string mBytes;
  };
  Case const cases[] = {
      {"UTF-16BE", std::string("\0a\x20\xAC", 4)},
      {"UTF-16LE", std::string("a\0\xAC\x20", 4)},
      {"UTF-16", std::string(reinterpret_cast<char const*>(text.data()), 4)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mEncoding);
    std::unique_ptr<I_Converter> converter(CreateConverter(c.mEncoding));
    std::vector<char> const bytes = EncodeStoredText(
        converter.get(), text.data(), static_cast<uint32_t>(text.size()), [] { return String(u"t.f"); }, 1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.mBytes);
    EXPECT_TRUE(
        DecodeStoredText(converter.get(), bytes.data(), bytes.size(), [] { return String(u"t.f"); }) == text);
  }
}

}  // namespace
}  // namespace stored_text_test
}  // namespace tqr
