// Quick constructors: one native value wrapped in a new plain value of the
// matching type (reference count 0, for the first smart_ptr to take).
#pragma once

#include <cstdint>

namespace tqr {

class I_Value;
class String;

I_Value* toValue_bool(uint32_t value);
I_Value* toValue_byte(uint8_t value);
I_Value* toValue_short(int16_t value);
I_Value* toValue_ushort(uint16_t value);
I_Value* toValue_medium(int32_t value);
I_Value* toValue_umedium(uint32_t value);
I_Value* toValue_long(int32_t value);
I_Value* toValue_ulong(uint32_t value);
I_Value* toValue_llong(int64_t value);
I_Value* toValue_ullong(uint64_t value);
// Precision 6, scale 5.
I_Value* toValue_float(float value);
// Precision 15, scale 6.
I_Value* toValue_double(double value);
// A String of maximal length = the text's length + 1 in the shared locale.
I_Value* toValue_string(const String& text);
I_Value* toValue_varchar(const String& text);
// A Text value; NULL for a string without a buffer.
I_Value* toValue_text(const String& text);
I_Value* toValue_date(int32_t year, uint16_t month, uint16_t day);
I_Value* toValue_time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds);
I_Value* toValue_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                          uint16_t seconds, uint16_t milliseconds);

}  // namespace tqr
