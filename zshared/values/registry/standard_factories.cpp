#include "zshared/values/registry/standard_factories.h"

#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/approximate/value_double.h"
#include "zshared/values/approximate/value_float.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/datetime/value_datetime.h"
#include "zshared/values/money/value_money.h"
#include "zshared/values/numeric/value_nullable.h"
#include "zshared/values/time/value_time.h"

namespace tqr {

namespace {
template <class Plain, class Nullable>
I_Value* Make(bool nullable) {
  if (nullable) return new Nullable();
  return new Plain();
}
// Calendar values read their database's format (an own record without one).
template <class Plain, class Nullable>
I_Value* MakeForDatabase(bool nullable, void* database) {
  smart_ptr<I_Database> db(static_cast<I_Database*>(database));
  if (nullable) return new Nullable(db);
  return new Plain(db);
}
}  // namespace

I_Value* CreateValueBoolean(bool n, void*, void*) {
  return Make<Value_bool, Value_bool_null>(n);
}
I_Value* CreateValueByte(bool n, void*, void*) {
  return Make<Value_byte, Value_byte_null>(n);
}
I_Value* CreateValueShort(bool n, void*, void*) {
  return Make<Value_short, Value_short_null>(n);
}
I_Value* CreateValueUShort(bool n, void*, void*) {
  return Make<Value_ushort, Value_ushort_null>(n);
}
I_Value* CreateValueMedium(bool n, void*, void*) {
  return Make<Value_medium, Value_medium_null>(n);
}
I_Value* CreateValueUMedium(bool n, void*, void*) {
  return Make<Value_umedium, Value_umedium_null>(n);
}
I_Value* CreateValueLong(bool n, void*, void*) {
  return Make<Value_long, Value_long_null>(n);
}
I_Value* CreateValueULong(bool n, void*, void*) {
  return Make<Value_ulong, Value_ulong_null>(n);
}
I_Value* CreateValueLLong(bool n, void*, void*) {
  return Make<Value_llong, Value_llong_null>(n);
}
I_Value* CreateValueULLong(bool n, void*, void*) {
  return Make<Value_ullong, Value_ullong_null>(n);
}
I_Value* CreateValueObjectPtr(bool n, void*, void*) {
  return Make<Value_objectptr, Value_objectptr_null>(n);
}
I_Value* CreateValueFloat(bool n, void*, void*) {
  return Make<Value_float, Value_float_null>(n);
}
I_Value* CreateValueDouble(bool n, void*, void*) {
  return Make<Value_double, Value_double_null>(n);
}
I_Value* CreateValueMoney(bool n, void*, void*) {
  return Make<Value_money, Value_money_null>(n);
}
I_Value* CreateValueDate(bool n, void* db, void*) {
  return MakeForDatabase<Value_date, Value_date_null>(n, db);
}
I_Value* CreateValueTime(bool n, void* db, void*) {
  return MakeForDatabase<Value_time, Value_time_null>(n, db);
}
I_Value* CreateValueDateTime(bool n, void* db, void*) {
  return MakeForDatabase<Value_datetime, Value_datetime_null>(n, db);
}
I_Value* CreateValuePicture(bool, void*, void*) {
  return new Value_ulong_null();
}

}  // namespace tqr
