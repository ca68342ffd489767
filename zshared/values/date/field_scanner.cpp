#include "zshared/values/date/field_scanner.h"

namespace tqr {

bool FieldScanner::Digits(bool& negative, uint64_t& magnitude) {
  if (mStopped) return false;
  const char* p = mText;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') {
    mStopped = true;
    return false;
  }
  magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (magnitude < (1ull << 40)) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  mText = p;
  return true;
}

bool FieldScanner::Number(uint16_t& out) {
  bool negative;
  uint64_t magnitude;
  if (!Digits(negative, magnitude)) return false;
  const uint64_t v = negative ? 0ull - magnitude : magnitude;
  out = static_cast<uint16_t>(v);
  return true;
}

bool FieldScanner::Number(int64_t& out) {
  bool negative;
  uint64_t magnitude;
  if (!Digits(negative, magnitude)) return false;
  out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool FieldScanner::Separator() {
  if (mStopped || *mText == 0) {
    mStopped = true;
    return false;
  }
  ++mText;
  return true;
}

bool FieldScanner::Date(EDateFormat order, int64_t& year, uint16_t& month, uint16_t& day) {
  switch (order) {
    case kMDY:
      return Number(month) && Separator() && Number(day) && Separator() && Number(year);
    case kDMY:
      return Number(day) && Separator() && Number(month) && Separator() && Number(year);
    case kYMD:
      return Number(year) && Separator() && Number(month) && Separator() && Number(day);
    case kYDM:
      return Number(year) && Separator() && Number(day) && Separator() && Number(month);
    case kMYD:
      return Number(month) && Separator() && Number(year) && Separator() && Number(day);
    case kDYM:
      return Number(day) && Separator() && Number(year) && Separator() && Number(month);
    default:
      return false;
  }
}

bool FieldScanner::Time(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& millisecond) {
  return Number(hour) && Separator() && Number(minute) && Separator() && Number(second) && Separator() &&
         Number(millisecond);
}

}  // namespace tqr
