// Scoped conversions between UTF-16 and 8-bit text. Results of up to 63
// bytes (or code units) live in an internal buffer; longer ones in a heap
// block the object owns. The first attempt guesses one unit per source unit;
// only a short buffer costs a second call of the converter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tqr {

class I_Converter;
class String;

class ConverterBase {
 public:
  static constexpr int LOCAL_LEN = 64;

  I_Converter* get_Converter() const { return mConverter; }

 protected:
  // A null name takes the IO converter of the thread's system localizable;
  // an unknown name throws xInvalidCharSetError ERR_INVALID_CHARACTER_SET.
  explicit ConverterBase(char const* encoding);
  // Uses the converter without owning it.
  explicit ConverterBase(I_Converter* converter);
  ~ConverterBase();
  ConverterBase(ConverterBase const&) = delete;
  ConverterBase& operator=(ConverterBase const&) = delete;

  I_Converter* mConverter = nullptr;
  // Set when the object made the converter itself.
  std::unique_ptr<I_Converter> mOwnedConverter;
  uint8_t mMaxCharSize = 0;
};

// UTF-16 to 8-bit.
class StFromUTF16 : public ConverterBase {
 public:
  StFromUTF16(String const& text, char const* encoding);
  StFromUTF16(String const& text, I_Converter* converter);
  StFromUTF16(char16_t const* text, int length, char const* encoding);
  StFromUTF16(char16_t const* text, int length, I_Converter* converter);
  StFromUTF16(char16_t const* first, char16_t const* last, char const* encoding);
  StFromUTF16(char16_t const* first, char16_t const* last, I_Converter* converter);
  explicit StFromUTF16(I_Converter* converter);

  void Convert(char16_t const* text, int length);
  void Convert(char16_t const* first, char16_t const* last);
  void Convert(String const& text);

  // The zero-terminated result ("" when there is none).
  char const* c_str() const { return mResult ? mResult : ""; }
  int length() const { return mLength; }
  // Hands a heap result to the caller (free with delete[]); null when the
  // result lies in the internal buffer, which the object then keeps.
  char* c_str_move();
  bool is_on_heap() const { return mHeap != nullptr; }

 private:
  void Reset();

  char* mResult = nullptr;
  int mLength = 0;
  std::unique_ptr<char[]> mHeap;
  char mLocal[LOCAL_LEN];
};

// 8-bit to UTF-16.
class StToUTF16 : public ConverterBase {
 public:
  StToUTF16(char const* text, int length, char const* encoding);
  StToUTF16(char const* text, int length, I_Converter* converter);
  StToUTF16(char const* first, char const* last, char const* encoding);
  StToUTF16(char const* first, char const* last, I_Converter* converter);
  // Empty result; the capacity is not used.
  StToUTF16(int capacity, char const* encoding);
  StToUTF16(int capacity, I_Converter* converter);

  void Convert(char const* text, int length);

  // The zero-terminated result (u"" when there is none).
  char16_t const* c_str() const { return mResult ? mResult : u""; }
  int length() const { return mLength; }
  bool is_on_heap() const { return mHeap != nullptr; }

 private:
  void Reset();

  char16_t* mResult = nullptr;
  int mLength = 0;
  std::unique_ptr<char16_t[]> mHeap;
  char16_t mLocal[LOCAL_LEN];
};

// Platform wide characters (32-bit here) to UTF-16.
class StW2U {
 public:
  StW2U(wchar_t const* text, int length = -1);
  char16_t const* u_str() const { return mText.c_str(); }
  int length() const { return static_cast<int>(mText.size()); }

 private:
  std::u16string mText;
};

// UTF-16 to platform wide characters (32-bit here).
class StU2W {
 public:
  StU2W(char16_t const* text, int length = -1);
  explicit StU2W(String const& text);
  wchar_t const* w_str() const { return mText.c_str(); }
  int length() const { return static_cast<int>(mText.size()); }

 private:
  std::wstring mText;
};

}  // namespace tqr
