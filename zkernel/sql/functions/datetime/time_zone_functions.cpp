#include "zkernel/sql/functions/datetime/time_zone_functions.h"

#include <algorithm>

#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

// ICU's zone identifiers are read into buffers of this many units.
constexpr int32_t kMaxZoneNameLength = 100;

}  // namespace

// ---- TO_UTC and FROM_UTC

smart_ptr<I_ENode> ENode_Func_UTC::Preprocess_alg(Environment* environment) {
  return PreprocessOverDateArg(environment);
}

int64_t ENode_Func_UTC::get_LLong(uint32_t record) {
  DateParts date;
  TimeParts time;
  if (get_ArgCount() == 0 || !ReadDateAndTime(record, 1, date, time) || !HoldsPackedYear(date))
    return Null(0);
  String zone;
  if (get_ArgCount() >= 2) {
    I_ENode* const zoneNode = get_Arg(2);
    zone = zoneNode->get_String(record, -1);
    if (zoneNode->get_IsNull()) return Null(0);
  }
  DateTimeEncoded const value{PackDateTime(date, time)};
  try {
    DateTimeEncoded const converted =
        mIsToUTC ? mTimeZones.Local_To_UTC(value, zone) : mTimeZones.UTC_To_Local(value, zone);
    mIsNull = false;
    return converted.encoded;
  } catch (xException const&) {
    // An unknown zone or a date ICU cannot place has no converted value: NULL.
    return Null(0);
  }
}

ENode_Func_To_UTC::ENode_Func_To_UTC() : ENode_Func_UTC(true) {
  Describe("To_UTC", kFuncCat_DateTime, 1, 2, u"Local DateTime [, TZ] ",
           u"Returns the DateTime in UTC. If 'TZ' is empty - system TZ applied.");
  mResultType = kResult_DATETIME;
}

ENode_Func_From_UTC::ENode_Func_From_UTC() : ENode_Func_UTC(false) {
  Describe("From_UTC", kFuncCat_DateTime, 1, 2, u"UTC DateTime [, TZ]",
           u"Returns local DateTime. If 'TZ' is empty - system TZ applied.");
  mResultType = kResult_DATETIME;
}

// ---- zone names

ENode_Func_Is_TZName_Valid::ENode_Func_Is_TZName_Valid() {
  Describe("IsValidTimeZoneName", kFuncCat_Numeric, 1, 1, u"inSource_TimeZone_Str",
           u"Returns TRUE if the given string is a valid Time Zone name.");
}

int64_t ENode_Func_Is_TZName_Valid::get_LLong(uint32_t record) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(0);
  String const name = argument->get_String(record, -1);
  if (argument->get_IsNull()) return Null(0);
  mIsNull = false;
  return mTimeZones.Is_TZ_ValidName(name) ? 1 : 0;
}

ENode_Func_Get_Canonical_TZName::ENode_Func_Get_Canonical_TZName() {
  Describe("GetCanonicalTimeZoneName", kFuncCat_String, 1, 1, u"inSource_TimeZone_Str",
           u"Returns canonical Time Zone name for inSource_TimeZone_Str.");
}

int32_t ENode_Func_Get_Canonical_TZName::CalcStringLength(uint32_t) {
  return kMaxZoneNameLength;
}

String ENode_Func_Get_Canonical_TZName::get_String(uint32_t record, int32_t maxLength) {
  I_ENode* const argument = get_Arg(1);
  if (argument == nullptr) return Null(String());
  String const name = argument->get_String(record, -1);
  if (argument->get_IsNull()) return Null(String());
  String canonical = mTimeZones.Get_TZ_CanonicalName(name);
  if (canonical.isEmpty()) return Null(String());
  mIsNull = false;
  if (maxLength >= 0 && canonical.length() > maxLength) canonical.truncate(maxLength);
  return canonical;
}

char16_t* ENode_Func_Get_Canonical_TZName::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  return CopyStringResult(*this, record, buffer, capacity);
}

}  // namespace tqr
