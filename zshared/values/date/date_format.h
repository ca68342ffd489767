// Where a date-and-time format record comes from: the environment's locale,
// or the ISO fallback.
#pragma once

#include "zshared/foundation/enums/dt_format.h"

namespace tqr {

// Sets DateSep, TimeSep and DateFormat from the default locale of the
// environment; the other fields are left alone. Serialised on a lock of its own.
void GetCurrentDateTimeFormat(DTFormat& format);

// The record a value without a database starts from: defaults, then the locale.
DTFormat MakeLocaleDTFormat();

// The ISO fallback format: the locale record with year-month-day order and "-".
DTFormat MakeIsoDTFormat();

}  // namespace tqr
