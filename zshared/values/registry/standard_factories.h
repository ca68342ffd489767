// The standard factories of the numeric, floating-point, money and calendar
// values: (nullable, first argument, second argument) -> a new value with
// reference count 0. nullable false gives the plain class (0, not NULL), true
// its nullable twin (NULL). The calendar factories take the I_Database of the
// value (or null) as first argument; the others ignore both arguments.
#pragma once

namespace tqr {

class I_Value;

I_Value* CreateValueBoolean(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueByte(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueShort(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueUShort(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueMedium(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueUMedium(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueULong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueLLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueULLong(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueObjectPtr(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueFloat(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueDouble(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueMoney(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueDate(bool nullable, void* database, void* arg2);
I_Value* CreateValueTime(bool nullable, void* database, void* arg2);
I_Value* CreateValueDateTime(bool nullable, void* database, void* arg2);
// A nullable ULong, NULL, whatever nullable says (codes 23 and 25).
I_Value* CreateValuePicture(bool nullable, void* arg1, void* arg2);

}  // namespace tqr
