// The copying and the default-zone accessor of the time-zone object; the
// conversions live beside its constructor.
#include "zkernel/text/calendar/date_time_tz.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

DateTimeTz::DateTimeTz(DateTimeTz const& other) : mDefaultTZ(other.mDefaultTZ) {
  UErrorCode status = U_ZERO_ERROR;
  mCalendar = OpenKernelCalendar(&status);
  if (!mCalendar) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u_errorName(status));
}

DateTimeTz& DateTimeTz::operator=(DateTimeTz const& other) {
  if (this != &other) mDefaultTZ = other.mDefaultTZ;
  return *this;
}

String DateTimeTz::Get_Default_TZ() const {
  return mDefaultTZ;
}

}  // namespace tqr
