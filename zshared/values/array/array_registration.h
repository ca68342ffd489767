// Registers the Array value family: its factory under type code 39 and the
// conversion cell Array to Array.
#pragma once

namespace tqr {

class I_Value;

// The target keeps its items type and dimension; its positions take the
// source's items converted, positions past the source's dimension NULL.
void Convert_array_array(const I_Value* source, I_Value* target);

namespace internal {
void RegisterArrayValues();
}  // namespace internal

}  // namespace tqr
