// The process-wide registry of value factories by type code. The kernel's
// start registers the standard factories; any party may add a factory for a
// code that is still free (registration never replaces). The map has no
// lock: registration happens at start-up, before other threads create values.
#pragma once

#include <cstdint>

namespace tqr {

class I_Value;

// (nullable, first argument, second argument) -> new value, reference count 0.
using ValueFactory = I_Value* (*)(bool nullable, void* arg1, void* arg2);

// Adds the factory when the code has none; false when the code was taken.
bool RegisterValue(uint32_t code, ValueFactory factory);

namespace internal {

// Registers the factories of the value classes of this library.
void RegisterStandardValues();

// Creation flags: bit 0 asks for a nullable value.
inline constexpr uint16_t kValueNullable = 1;

// A new value of the code (count 0), or null when the code has no factory.
I_Value* CreateValue(uint32_t code, uint16_t flags, void* arg1 = nullptr, void* arg2 = nullptr, bool remote = false);

} // namespace internal
} // namespace tqr
