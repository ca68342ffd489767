#include "zshared/values/factories/quick_values.h"

#include "zshared/foundation/strings/string.h"
#include "zshared/values/approximate/value_double.h"
#include "zshared/values/approximate/value_float.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/datetime/value_datetime.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/string/value_string.h"
#include "zshared/values/time/i_value_time.h"
#include "zshared/values/time/value_time.h"

namespace tqr {

namespace {
template <class V, class A>
I_Value* Holding(A value, void (I_Value::*put)(A)) {
  auto* v = new V();
  (v->*put)(value);
  return v;
}
}  // namespace

I_Value* toValue_bool(uint32_t value) {
  return Holding<Value_bool, bool>(value != 0, &I_Value::put_Boolean);
}
I_Value* toValue_byte(uint8_t value) {
  return Holding<Value_byte>(value, &I_Value::put_Byte);
}
I_Value* toValue_short(int16_t value) {
  return Holding<Value_short>(value, &I_Value::put_Short);
}
I_Value* toValue_ushort(uint16_t value) {
  return Holding<Value_ushort>(value, &I_Value::put_UShort);
}
I_Value* toValue_medium(int32_t value) {
  return Holding<Value_medium>(value, &I_Value::put_Medium);
}
I_Value* toValue_umedium(uint32_t value) {
  return Holding<Value_umedium>(value, &I_Value::put_ULong);
}
I_Value* toValue_long(int32_t value) {
  return Holding<Value_long>(value, &I_Value::put_Long);
}
I_Value* toValue_ulong(uint32_t value) {
  return Holding<Value_ulong>(value, &I_Value::put_ULong);
}
I_Value* toValue_llong(int64_t value) {
  return Holding<Value_llong>(value, &I_Value::put_LLong);
}
I_Value* toValue_ullong(uint64_t value) {
  return Holding<Value_ullong>(value, &I_Value::put_ULLong);
}
I_Value* toValue_float(float value) {
  return Holding<Value_float>(value, &I_Value::put_Float);
}
I_Value* toValue_double(double value) {
  return Holding<Value_double>(value, &I_Value::put_Double);
}

I_Value* toValue_string(const String& text) {
  auto* v = new Value_string(text.length() + 1, nullptr, NatureCompare);
  v->put_String(text);
  return v;
}

I_Value* toValue_varchar(const String& text) {
  return toValue_string(text);
}

I_Value* toValue_text(const String& text) {
  auto* v = new Value_text_null(nullptr);
  if (text.c_str()) v->put_String(text);
  return v;
}

I_Value* toValue_date(int32_t year, uint16_t month, uint16_t day) {
  auto* v = new Value_date();
  static_cast<I_ValueDate*>(v->QueryInterface(kIID_I_ValueDate))->put_Date(year, month, day);
  return v;
}

I_Value* toValue_time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) {
  auto* v = new Value_time();
  static_cast<I_ValueTime*>(v->QueryInterface(kIID_I_ValueTime))
      ->put_Time(hours, minutes, seconds, milliseconds);
  return v;
}

I_Value* toValue_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                          uint16_t seconds, uint16_t milliseconds) {
  auto* v = new Value_datetime();
  auto* face = static_cast<I_ValueDateTime*>(v->QueryInterface(kIID_I_ValueDateTime));
  face->put_Date(year, month, day);
  face->put_Time(hours, minutes, seconds, milliseconds);
  return v;
}

}  // namespace tqr
