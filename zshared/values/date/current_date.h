// The current local date and time, unpacked or packed, and the local time as
// a count of seconds.
#pragma once

#include <cstdint>

namespace tqr {

// Seconds since 1970-01-01 of the current LOCAL time read as if it were UTC.
int64_t GetUnixTimeStamp();

void GetCurrentDate(int& year, unsigned short& month, unsigned short& day);
int GetCurrentDate();  // packed as a DateEncoded

void GetCurrTime(unsigned short& hour, unsigned short& minute, unsigned short& second,
                 unsigned short& millisecond);

void GetCurrentDateTime(int& year, unsigned short& month, unsigned short& day, unsigned short& hour,
                        unsigned short& minute, unsigned short& second, unsigned short& millisecond);
int64_t GetCurrentDateTime();  // packed as a DateTimeEncoded

}  // namespace tqr
