// What a Date value adds to I_Value: its format and its parts. The DateTime
// face begins with the same operations.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/values/date/date_format.h"

namespace tqr {

class I_ValueDate : public I_Unknown {
 public:
  virtual const DTFormat* get_DTFormat() const = 0;
  virtual int32_t get_Year() const = 0;
  // Applies the century rule of the current format.
  virtual void put_Year(int32_t year) = 0;
  virtual uint16_t get_Month() const = 0;
  virtual void put_Month(uint16_t month) = 0;
  virtual uint16_t get_Day() const = 0;
  virtual void put_Day(uint16_t day) = 0;
  virtual void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const = 0;
  // A Date stores the three parts as given, without the century rule; a
  // DateTime applies the rule and keeps its time.
  virtual void put_Date(int32_t year, uint16_t month, uint16_t day) = 0;
};

}  // namespace tqr
