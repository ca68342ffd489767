#include "zkernel/text/formats/value_formater.h"

#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowIcu(UErrorCode status, std::string const& prefix = {}) {
  std::string text = prefix.empty() ? u_errorName(status) : prefix + " Error: " + u_errorName(status);
  throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, text.c_str());
}

[[noreturn]] void ThrowIncompatible() {
  throw xZarquineError(ERR_ZARQUINE_FORMAT_ERROR, "Incompatible format type");
}

// Asks ICU for the length first, then formats into a string of that size.
template <class Format>
String FormatWithPreflight(Format format) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t const length = format(nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) {
    if (U_FAILURE(status)) ThrowIcu(status);
    return String();
  }
  status = U_ZERO_ERROR;
  String result;
  char16_t* buffer = result.getBuffer(length + 1);
  format(buffer, length + 1, &status);
  if (U_FAILURE(status)) {
    result.releaseBuffer(0);
    ThrowIcu(status);
  }
  result.releaseBuffer(-1);
  return result;
}

UNumberFormatStyle NumberStyle(EFormat format, bool hasPattern) {
  switch (format) {
    case kNumberFormat:
      return hasPattern ? UNUM_PATTERN_DECIMAL : UNUM_DECIMAL;
    case kCurrencyFormat:
      return UNUM_CURRENCY;
    case kPercentageFormat:
      return UNUM_PERCENT;
    case kScientificFormat:
      return UNUM_SCIENTIFIC;
    case kRuleBasedFormat_SpellOut:
      return UNUM_SPELLOUT;
    case kRuleBasedFormat_Ordinal:
      return UNUM_ORDINAL;
    case kRuleBasedFormat_Duration:
      return UNUM_DURATION;
    default:
      return UNUM_PATTERN_RULEBASED;
  }
}

UDateFormatStyle DateStyle(EFormat format) {
  switch (format) {
    case kDateFormatFull:
      return UDAT_FULL;
    case kDateFormatLong:
      return UDAT_LONG;
    case kDateFormatMedium:
      return UDAT_MEDIUM;
    case kDateFormatShort:
      return UDAT_SHORT;
    default:
      return UDAT_PATTERN;
  }
}

}  // namespace

INTERFACE_ITEM const* ValueFormater::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{kIID_ValueFormater, FaceOffset<I_ValueFormater>(this)},
                                         {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
                                         {0, 0}};
  return table;
}

void ValueFormater::Close() {
  if (mNumberFormat) unum_close(mNumberFormat);
  if (mDateFormat) udat_close(mDateFormat);
  if (mTimeFormat) udat_close(mTimeFormat);
  if (mDateTimeFormat) udat_close(mDateTimeFormat);
  mNumberFormat = nullptr;
  mDateFormat = mTimeFormat = mDateTimeFormat = nullptr;
  mCalendar.reset();
}

void ValueFormater::Init(String const* pattern, EFormat format, String const* locale) {
  Close();
  if (format == 0 || format == kDateFormat) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This format");
  bool const hasPattern = pattern != nullptr && !pattern->isEmpty();
  char16_t const* patternText = hasPattern ? pattern->c_str() : nullptr;
  int32_t const patternLength = hasPattern ? pattern->length() : 0;

  std::string localeName;
  if (locale != nullptr) {
    localeName = locale->getBufferA();
  } else if (smart_ptr<I_Localizable> const sys = GetLocalizableSys_Exclusive()) {
    localeName = sys->get_LocaleName();
  }
  // A failure names the locale when the caller gave one.
  std::string const failurePrefix = locale != nullptr ? localeName : std::string();

  UErrorCode status = U_ZERO_ERROR;
  if ((format >= kNumberFormat && format <= kScientificFormat) ||
      (format >= kRuleBasedFormat_SpellOut && format <= kRuleBasedFormat_Pattern)) {
    UParseError parseError;
    mNumberFormat = unum_open(NumberStyle(format, hasPattern), patternText, patternLength, localeName.c_str(),
                              &parseError, &status);
    if (U_FAILURE(status)) {
      mNumberFormat = nullptr;
      ThrowIcu(status, failurePrefix);
    }
    return;
  }
  if (format < kDateFormatFull || format > kDateFormat_Pattern) return;

  // A date or time value carries no zone: in the user's one a lenient
  // calendar would print a time in a daylight-saving gap as another hour
  // (02:30 as 03:30) and a day a zone skipped as the next day.
  static constexpr char16_t kNoZone[] = u"GMT";
  mCalendar.reset(ucal_open(kNoZone, -1, localeName.c_str(), UCAL_GREGORIAN, &status));
  if (U_FAILURE(status)) {
    mCalendar.reset();
    ThrowIcu(status);
  }
  UDateFormatStyle const style = DateStyle(format);
  bool const byPattern = style == UDAT_PATTERN;
  auto open = [&](UDateFormatStyle timeStyle, UDateFormatStyle dateStyle) {
    UDateFormat* made = udat_open(byPattern ? UDAT_PATTERN : timeStyle, byPattern ? UDAT_PATTERN : dateStyle,
                                  localeName.c_str(), kNoZone, -1, patternText, patternLength, &status);
    if (U_FAILURE(status)) {
      if (made) udat_close(made);
      ThrowIcu(status, failurePrefix);
    }
    return made;
  };
  mDateFormat = open(UDAT_NONE, style);
  mTimeFormat = open(style, UDAT_NONE);
  mDateTimeFormat = open(style, style);

  // The formats read the instant back into fields on the locale's calendar.
  // Where that one is plainly Gregorian, both sides keep the Gregorian rules
  // before 1582 as a date value does, instead of turning Julian; any other
  // calendar (also one that ICU derives from the Gregorian, as the Buddhist)
  // keeps ICU's own change, so that the two sides still agree.
  UErrorCode own = U_ZERO_ERROR;
  UCalendarPtr calendar(ucal_clone(udat_getCalendar(mDateFormat), &own));
  if (U_SUCCESS(own)) SetGregorianBeforeReform(calendar.get(), &own);
  if (U_SUCCESS(own)) SetGregorianBeforeReform(mCalendar.get(), &own);
  if (U_FAILURE(own)) return;
  for (UDateFormat* made : {mDateFormat, mTimeFormat, mDateTimeFormat})
    udat_setCalendar(made, calendar.get());
}

String ValueFormater::FormatLLong(int64_t value) {
  if (!mNumberFormat) ThrowIncompatible();
  return FormatWithPreflight([&](char16_t* buffer, int32_t capacity, UErrorCode* status) {
    return unum_formatInt64(mNumberFormat, value, buffer, capacity, nullptr, status);
  });
}

String ValueFormater::FormatDouble(double value) {
  if (!mNumberFormat) ThrowIncompatible();
  return FormatWithPreflight([&](char16_t* buffer, int32_t capacity, UErrorCode* status) {
    return unum_formatDouble(mNumberFormat, value, buffer, capacity, nullptr, status);
  });
}

String ValueFormater::FormatOnCalendar(UDateFormat* format, DateTimeEncoded value) {
  if (!format || !mCalendar) ThrowIncompatible();
  UErrorCode status = U_ZERO_ERROR;
  SetCalendarDateTime(mCalendar.get(), value, &status);
  // Formatted without the millisecond.
  ucal_set(mCalendar.get(), UCAL_MILLISECOND, 0);
  UDate const instant = ucal_getMillis(mCalendar.get(), &status);
  if (U_FAILURE(status)) ThrowIcu(status);
  return FormatWithPreflight([&](char16_t* buffer, int32_t capacity, UErrorCode* code) {
    return udat_format(format, instant, buffer, capacity, nullptr, code);
  });
}

String ValueFormater::FormatDate(uint32_t date) {
  return FormatOnCalendar(mDateFormat,
                          DateTimeEncoded::Make(DateEncoded{static_cast<int32_t>(date)}, TimeEncoded{}));
}

String ValueFormater::FormatTime(uint32_t time) {
  TimeEncoded const t{time};
  return FormatOnCalendar(
      mTimeFormat, DateTimeEncoded::Make(
                       DateEncoded::Make(mYear, static_cast<uint32_t>(mMonth), static_cast<uint32_t>(mDay)),
                       TimeEncoded::Make(t.hour(), t.minute(), t.second(), 0)));
}

String ValueFormater::FormatDateTime(uint64_t dateTime) {
  return FormatOnCalendar(mDateTimeFormat, DateTimeEncoded{static_cast<int64_t>(dateTime)});
}

smart_ptr<I_ValueFormater> CreateValueFormater(String const* pattern, EFormat format, String const* locale) {
  smart_ptr<ValueFormater> formater(new ValueFormater());
  formater->Init(pattern, format, locale);
  return formater;
}

}  // namespace tqr
