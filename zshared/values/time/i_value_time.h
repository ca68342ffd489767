// What a Time value adds to I_Value: its format and its fields.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/date/date_format.h"

namespace tqr {

class I_ValueTime : public I_Unknown {
 public:
  virtual const DTFormat* get_DTFormat() const = 0;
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
};

}  // namespace tqr
