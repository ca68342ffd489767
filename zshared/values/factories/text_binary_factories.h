// Factories of the string, text and raw byte values, registered in the value
// registry by RegisterTextAndBinaryValues: (nullable, argument1, argument2) ->
// a new value with reference count 0. Lengths are passed by pointer (null:
// the default); a locale is passed as the I_Localizable pointer itself.
#pragma once

namespace tqr {

class I_Value;

// argument1: const int32_t* maximal characters (20); argument2: I_Localizable*.
I_Value* CreateValueString(bool nullable, void* arg1, void* arg2);
// As CreateValueString with 2044 characters by default; the value is a String.
I_Value* CreateValueVarChar(bool nullable, void* arg1, void* arg2);
// Always nullable and NULL; argument1 (optional) sizes the buffer.
I_Value* CreateValueText(bool nullable, void* arg1, void* arg2);
// argument1: const uint32_t* length in bytes (20).
I_Value* CreateValueFixedBinary(bool nullable, void* arg1, void* arg2);
I_Value* CreateValueVarBinary(bool nullable, void* arg1, void* arg2);
// Always nullable, NULL, without a buffer.
I_Value* CreateValueJSONB(bool nullable, void* arg1, void* arg2);

namespace internal {
// Adds the factories above under their type codes (19, 20, 24, 21, 22, 41),
// and the Variant's (38).
void RegisterTextAndBinaryValues();
}  // namespace internal

}  // namespace tqr
