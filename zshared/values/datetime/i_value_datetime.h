// What a DateTime value adds to I_Value: the operations of a Date (its
// format and date parts), then its time parts and all seven at once.
#pragma once

#include <cstdint>

#include "zshared/values/date/i_value_date.h"

namespace tqr {

class I_ValueDateTime : public I_ValueDate {
 public:
  virtual uint16_t get_Hours() const = 0;
  virtual void put_Hours(uint16_t hours) = 0;
  virtual uint16_t get_Minutes() const = 0;
  virtual void put_Minutes(uint16_t minutes) = 0;
  virtual uint16_t get_Seconds() const = 0;
  virtual void put_Seconds(uint16_t seconds) = 0;
  virtual uint16_t get_Milliseconds() const = 0;
  virtual void put_Milliseconds(uint16_t milliseconds) = 0;
  virtual void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds,
                        uint16_t& milliseconds) const = 0;
  virtual void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) = 0;
  virtual void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                            uint16_t& seconds, uint16_t& milliseconds) const = 0;
  // Stores all seven parts as given, without the century rule.
  virtual void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                            uint16_t seconds, uint16_t milliseconds) = 0;
};

}  // namespace tqr
