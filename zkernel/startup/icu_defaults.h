// Makes the user's locale and time zone the defaults of ICU. The locale comes
// from LC_ALL, LC_COLLATE or LANG (first one set), without its code set and
// modifier; the zone from TZ, else from the /etc/localtime link, else a fixed
// offset from the C library's idea of local time.
#pragma once

#include <cstdint>
#include <string>

namespace tqr {

void InitIcuDefaultsFromSystem();

// "GMT+05:30" for a bias of -330 minutes (the bias counts west of UTC).
std::string FixedOffsetZoneId(int32_t biasMinutes);
// The ICU locale id of a POSIX locale name ("de_DE.UTF-8@euro" -> "de_DE");
// empty when ICU cannot take it.
std::string IcuLocaleFromPosixName(std::string const& name);
// The zone id that a TZ value names ("Europe/Paris", ":Europe/Paris" or a
// path under a zoneinfo folder); empty when it names none ICU knows.
std::string ZoneIdFromTzValue(std::string const& value);

}  // namespace tqr
