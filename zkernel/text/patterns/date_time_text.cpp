#include "zkernel/text/patterns/date_time_text.h"

#include <limits>
#include <optional>
#include <string>

#include "zshared/foundation/hooks/hooks.h"

namespace tqr {

namespace {

// The text's invariant characters as bytes; nothing when it holds a unit
// that is not one (the conversion turns such units into 0): a digit of
// another script, read up to it, would give another date.
std::optional<std::string> Narrow(char16_t const* text) {
  int32_t const length = pzu_strlen(text);
  std::string bytes(static_cast<size_t>(length), '\0');
  pzu_u2a(text, bytes.data(), length, false);
  if (bytes.find('\0') != std::string::npos) return std::nullopt;
  return bytes;
}

// Reads numbers from a text the way a formatted scan does: blanks before a
// number are skipped, then an optional sign and at least one digit; between
// numbers exactly one character of any kind. Reading stops at the first
// number that is not there.
class NumberReader {
 public:
  NumberReader(std::string const& text, size_t from) : mText(text), mAt(from) {}

  // Reads the fields in order; the first one that is not there ends the reading.
  template <class... Fields>
  void ReadInOrder(Fields&... fields) {
    bool going = true;
    ((going = going && ReadField(fields)), ...);
  }

  bool Read(int64_t& out) {
    size_t digitCount = 0;
    return Read(out, digitCount);
  }

  bool Read(int64_t& out, size_t& digitCount) {
    size_t at = mAt;
    while (at < mText.size() && (mText[at] == ' ' || (mText[at] >= '\t' && mText[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < mText.size() && (mText[at] == '+' || mText[at] == '-')) negative = mText[at++] == '-';
    size_t const digits = at;
    int64_t value = 0;
    for (; at < mText.size() && mText[at] >= '0' && mText[at] <= '9'; ++at) {
      if (value < kLimit) value = value * 10 + (mText[at] - '0');
    }
    if (at == digits) return false;
    digitCount = at - digits;
    mAt = at;
    out = negative ? -value : value;
    return true;
  }

  bool ReadField(int32_t& out) { return Separator() && ReadSigned(out); }
  bool ReadField(uint16_t& out) { return Separator() && ReadUnsigned(out); }

  // The digits of the signed number (the year) read; 0 before it is.
  size_t SignedDigits() const { return mSignedDigits; }

  // One character of any kind between two numbers.
  bool Separator() {
    if (mFirst) {
      mFirst = false;
      return true;
    }
    if (mAt >= mText.size()) return false;
    ++mAt;
    return true;
  }

  // A signed 32-bit number, held at the type's bounds.
  bool ReadSigned(int32_t& out) {
    int64_t value = 0;
    if (!Read(value, mSignedDigits)) return false;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    out = static_cast<int32_t>(value);
    return true;
  }

  // An unsigned 16-bit number; one outside 0 to 65535 is held at 65535, a
  // number no date or time field takes, where its low bits would name
  // another month or hour (65537 January).
  bool ReadUnsigned(uint16_t& out) {
    int64_t value = 0;
    if (!Read(value)) return false;
    out = value < 0 || value > std::numeric_limits<uint16_t>::max() ? std::numeric_limits<uint16_t>::max()
                                                                    : static_cast<uint16_t>(value);
    return true;
  }

 private:
  static constexpr int64_t kLimit = int64_t{1} << 40;
  std::string const& mText;
  size_t mAt;
  size_t mSignedDigits = 0;
  bool mFirst = true;
};

// The most digits of a year that takes the format's century.
constexpr size_t kCenturyYearDigits = 3;

char LowByte(char16_t unit) {
  return static_cast<char>(unit & 0xFF);
}

}  // namespace

bool ParseDateText(char16_t const* text, DTFormat const* format, int32_t& year, uint16_t& month,
                   uint16_t& day) {
  if (text == nullptr || format == nullptr) return true;
  std::optional<std::string> const narrowed = Narrow(text);
  if (!narrowed) return true;
  std::string const& bytes = *narrowed;
  if (bytes.find(LowByte(format->DateSep)) != std::string::npos) {
    bool const negative = !bytes.empty() && bytes[0] == '-';
    NumberReader reader(bytes, negative ? 1 : 0);
    switch (format->DateFormat) {
      case kMDY:
        reader.ReadInOrder(month, day, year);
        break;
      case kDMY:
        reader.ReadInOrder(day, month, year);
        break;
      case kYMD:
        reader.ReadInOrder(year, month, day);
        break;
      default:
        break;
    }
    if (negative && year != std::numeric_limits<int32_t>::min()) year = -year;
    // A year written with four digits or more keeps its century, as the date
    // reader keeps it (0050 is the year 50).
    if (reader.SignedDigits() <= kCenturyYearDigits) format->AdjustCentury(year);
    return false;
  }
  if (bytes.size() >= 3 && bytes[2] == LowByte(format->TimeSep)) {
    year = 0;
    month = 0;
    day = 0;
    return false;
  }
  return true;
}

bool ParseTimeText(char16_t const* text, DTFormat const* format, uint16_t& hour, uint16_t& minute,
                   uint16_t& second, uint16_t& millisecond) {
  if (text == nullptr || format == nullptr) return true;
  std::optional<std::string> const narrowed = Narrow(text);
  if (!narrowed) return true;
  std::string const& bytes = *narrowed;
  millisecond = 0;
  size_t from = bytes.find(' ');
  if (from == std::string::npos && bytes.find(LowByte(format->TimeSep)) != std::string::npos) from = 0;
  if (from != std::string::npos) {
    NumberReader reader(bytes, from);
    reader.ReadInOrder(hour, minute, second, millisecond);
    return false;
  }
  if (bytes.find(LowByte(format->DateSep)) != std::string::npos) {
    hour = 0;
    minute = 0;
    second = 0;
    return false;
  }
  return true;
}

}  // namespace tqr
