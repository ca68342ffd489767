// Encoding converters between UTF-16 and 8-bit text. The kernel makes them;
// whoever creates one owns it and deletes it. Status words follow the
// convention of the Unicode library: 0 or less is success, 15 means the
// destination was too small (the result is then the length needed), any
// other positive value is a failure.
#pragma once

#include <cstdint>

namespace tqr {

class String;

inline constexpr int32_t kStatusBufferOverflow = 15;

class I_Converter {
 public:
  virtual ~I_Converter() = default;
  // The encoding's display name; valid until the next call or the converter's end.
  virtual String const& get_DisplayName() = 0;
  // False for the UTF-16 forms (their text needs no conversion).
  virtual bool get_IsNotUTF16() const = 0;
  // The library's converter type, -1 when the converter holds no encoding.
  virtual int get_Type() const = 0;
  // Largest number of bytes per character; 0 when the converter holds no encoding.
  virtual int get_MaxCharSize() const = 0;
  // Returns the byte length of the whole result, also when it did not fit.
  virtual int FromUnicode(char* destination, int capacity, char16_t const* source, int length,
                          int32_t* status) = 0;
  // Converts what fits and advances both cursors; `flush` ends the input.
  virtual void ToUnicodeStream(char16_t** target, char16_t const* targetLimit, char const** source,
                               char const* sourceLimit, bool flush, int32_t* status) = 0;
  // Returns the code-unit length of the whole result, also when it did not fit.
  virtual int ToUnicode(char16_t* destination, int capacity, char const* source, int length,
                        int32_t* status) = 0;

 protected:
  I_Converter() = default;
  I_Converter(I_Converter const&) {}
  I_Converter& operator=(I_Converter const&) { return *this; }
};

// A new converter for the default encoding; the caller owns it.
I_Converter* CreateConverter();
// A new converter for the named encoding; an unknown name gives one whose
// get_MaxCharSize is 0. The caller owns it.
I_Converter* CreateConverter(char const* name);
// The process-wide UTF-8 converter; never deleted by callers.
I_Converter* GetConverter_UTF8();

}  // namespace tqr
