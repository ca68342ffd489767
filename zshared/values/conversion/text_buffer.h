// Reading and writing the UTF-16 buffers of text values for the converters.
// A text source is read from its buffer up to its first zero unit or its end
// (an 8-bit remote text through its own text form); a text target is written
// in place, cut to its maximal characters and to the room its buffer has
// (never between the halves of a surrogate pair), then given its byte length. Neither touches a NULL flag.
#pragma once

#include <cstdint>

#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Value;

namespace conversion {

// The units of a text source; valid while the source and this object live.
class TextUnits {
 public:
  explicit TextUnits(const I_Value& source);
  TextUnits(const TextUnits&) = delete;
  TextUnits& operator=(const TextUnits&) = delete;

  const char16_t* data() const { return mData; }
  uint32_t size() const { return mSize; }
  // The first count units (fewer when the text is shorter) with a terminator;
  // out holds count + 1 units.
  void CopyTerminated(char16_t* out, uint32_t count) const;

 private:
  String mHeld;
  const char16_t* mData = nullptr;
  uint32_t mSize = 0;
};

// Writes units into a text target (a growable text grows to hold them).
void WriteUnits(I_Value& target, const char16_t* units, uint32_t count);
// Writes ASCII text into a text target.
void WriteAsciiText(I_Value& target, const char* text, int length);

}  // namespace conversion
}  // namespace tqr
