#include "zkernel/text/calendar/date_time_tz.h"

#include <string>
#include <vector>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

constexpr int32_t kCanonicalIdCapacity = 100;

[[noreturn]] void ThrowZoneError(String const& name, char const* where) {
  String text(u"\"");
  text += name;
  text += where;
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, text.c_str());
}

// The canonical ID, or an empty result on failure.
std::u16string CanonicalId(String const& name) {
  char16_t buffer[kCanonicalIdCapacity];
  UBool isSystemId = false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t const length = ucal_getCanonicalTimeZoneID(name.c_str(), name.length(), buffer,
                                                     kCanonicalIdCapacity, &isSystemId, &status);
  if (U_FAILURE(status) || length < 1 || length > kCanonicalIdCapacity) return {};
  return std::u16string(buffer, static_cast<size_t>(length));
}

}  // namespace

DateTimeTz::DateTimeTz() {
  UErrorCode status = U_ZERO_ERROR;
  mCalendar = OpenKernelCalendar(&status);
  if (!mCalendar) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u_errorName(status));
  Set_DefaultTZ();
}

void DateTimeTz::Set_DefaultTZ() {
  std::vector<char16_t> buffer(2);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucal_getDefaultTimeZone(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buffer.resize(static_cast<size_t>(length) + 1);
    status = U_ZERO_ERROR;
    length = ucal_getDefaultTimeZone(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  }
  if (U_SUCCESS(status)) mDefaultTZ.append(buffer.data(), length);
}

bool DateTimeTz::Is_TZ_ValidName(String const& name) {
  return !CanonicalId(name).empty();
}

String DateTimeTz::Get_TZ_CanonicalName(String const& name) {
  std::u16string const id = CanonicalId(name);
  return String(id.data(), static_cast<int>(id.size()));
}

void DateTimeTz::Check_TZ(String const& name) {
  if (!Is_TZ_ValidName(name)) ThrowZoneError(name, "\" as TimeZone string param of DateTimeTz::Check_TZ()");
}

void DateTimeTz::Set_TZ(String const& name) {
  UErrorCode status = U_ZERO_ERROR;
  ucal_setTimeZone(mCalendar.get(), name.c_str(), name.length(), &status);
  if (U_FAILURE(status)) ThrowZoneError(name, "\" as TimeZone string param of DateTimeTz::Set_TZ()");
}

void DateTimeTz::Set_Value(DateTimeEncoded value) {
  UErrorCode status = U_ZERO_ERROR;
  SetCalendarDateTime(mCalendar.get(), value, &status);
  if (U_FAILURE(status))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "\"inValue\" as param of DateTimeTz::Set_Value()");
  UDate const instant = ucal_getMillis(mCalendar.get(), &status);
  ucal_setMillis(mCalendar.get(), instant, &status);
  if (U_FAILURE(status))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Transformation in DateTimeTz::Set_Value()");
}

DateTimeEncoded DateTimeTz::Get_Value(DateTimeEncoded value) {
  UErrorCode status = U_ZERO_ERROR;
  DateTimeEncoded const read = GetCalendarDateTime(mCalendar.get(), &status);
  if (U_FAILURE(status))
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Transformation in DateTimeTz::Get_Value()");
  TimeEncoded const time = read.time();
  return DateTimeEncoded::Make(
      read.date(), TimeEncoded::Make(time.hour(), time.minute(), time.second(), value.time().millisecond()));
}

DateTimeEncoded DateTimeTz::UTC_To_Local(DateTimeEncoded value, String const& zone) {
  if (!zone.isEmpty()) Check_TZ(zone);
  Set_TZ(String(u"GMT"));
  Set_Value(value);
  Set_TZ(zone.isEmpty() ? mDefaultTZ : zone);
  return Get_Value(value);
}

DateTimeEncoded DateTimeTz::Local_To_UTC(DateTimeEncoded value, String const& zone) {
  if (!zone.isEmpty()) Check_TZ(zone);
  Set_TZ(zone.isEmpty() ? mDefaultTZ : zone);
  Set_Value(value);
  Set_TZ(String(u"GMT"));
  return Get_Value(value);
}

}  // namespace tqr
