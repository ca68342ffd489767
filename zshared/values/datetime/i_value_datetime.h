// What a DateTime value adds to I_Value: its format, its date and time parts.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/calendar/date_format.h"

namespace tqr {

class I_ValueDateTime : public I_Unknown {
public:
    virtual const DTFormat* get_DTFormat() const = 0;
    virtual int32_t get_Year() const = 0;
    virtual void put_Year(int32_t year) = 0;
    virtual uint16_t get_Month() const = 0;
    virtual void put_Month(uint16_t month) = 0;
    virtual uint16_t get_Day() const = 0;
    virtual void put_Day(uint16_t day) = 0;
    virtual void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const = 0;
    // Applies the century rule of the current format; the time stays.
    virtual void put_Date(int32_t year, uint16_t month, uint16_t day) = 0;
    virtual uint16_t get_Hours() const = 0;
    virtual void put_Hours(uint16_t hours) = 0;
    virtual uint16_t get_Minutes() const = 0;
    virtual void put_Minutes(uint16_t minutes) = 0;
    virtual uint16_t get_Seconds() const = 0;
    virtual void put_Seconds(uint16_t seconds) = 0;
    virtual uint16_t get_Milliseconds() const = 0;
    virtual void put_Milliseconds(uint16_t milliseconds) = 0;
    virtual void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const = 0;
    virtual void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) = 0;
    virtual void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                              uint16_t& seconds, uint16_t& milliseconds) const = 0;
    // Stores all seven parts as given, without the century rule.
    virtual void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                              uint16_t seconds, uint16_t milliseconds) = 0;
};

} // namespace tqr
