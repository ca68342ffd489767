// Conversions of packed date-times between UTC and a named time zone, and
// the checks and canonical forms of time-zone names, for the SQL functions
// that convert from and to UTC and test time-zone names. A plain class, made
// on the stack for one computation. An empty zone name means ICU's default
// zone, read once when the object is made. Milliseconds pass through
// unchanged; the rest converts to the second.
#pragma once

#include "zkernel/text/calendar/icu_calendar.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class DateTimeTz {
 public:
  DateTimeTz();
  // A copy opens a calendar of its own and takes the other's default zone
  // name; assignment takes only the name (each object closes its own calendar).
  DateTimeTz(DateTimeTz const& other);
  DateTimeTz& operator=(DateTimeTz const& other);

  // The default zone name read when the object was made (or copied).
  String Get_Default_TZ() const;

  // Both throw xFeatureError ERR_FEATURE_NOT_SUPPORTED for a zone name that
  // is not valid, before anything is converted.
  DateTimeEncoded UTC_To_Local(DateTimeEncoded value, String const& zone);
  DateTimeEncoded Local_To_UTC(DateTimeEncoded value, String const& zone);

  bool Is_TZ_ValidName(String const& name);
  // The canonical ID of a zone name, or the empty string.
  String Get_TZ_CanonicalName(String const& name);

 protected:
  void Set_DefaultTZ();
  void Check_TZ(String const& name);
  void Set_TZ(String const& name);
  // Sets the calendar's fields, then fixes the instant in the current zone
  // before the zone changes.
  void Set_Value(DateTimeEncoded value);
  // The calendar's date and time in its current zone, with the value's millisecond.
  DateTimeEncoded Get_Value(DateTimeEncoded value);

 private:
  UCalendarPtr mCalendar;
  String mDefaultTZ;
};

}  // namespace tqr
