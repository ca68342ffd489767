// The process-wide registry of value factories by type code. The kernel's
// start registers the standard factories; any party may add a factory for a
// code that is still free (registration never replaces). The map has no
// lock: registration happens at start-up, before other threads create values.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Localizable;
class I_Type_Enumerated;
class I_Value;

// (nullable, first argument, second argument) -> new value, reference count 0.
using ValueFactory = I_Value* (*)(bool nullable, void* arg1, void* arg2);

// Adds the factory when the code has none; false when the code was taken.
bool RegisterValue(uint32_t code, ValueFactory factory);
// Takes back a factory its party registered (a plug-in that unloads); false
// when the code holds another factory or none.
bool UnregisterValue(uint32_t code, ValueFactory factory);

// Makes an enumerated value of a type: eightBit selects the 8-bit class,
// nullable its twin; the value keeps a reference to the type.
using EnumValueFactory = I_Value* (*)(I_Type_Enumerated* type, bool eightBit, bool nullable);

// Installs the factory of the enumerated value classes (once; false when one
// is installed already).
bool RegisterEnumValueFactory(EnumValueFactory factory);

namespace internal {

// Registers the factories of the value classes of this library.
void RegisterStandardValues();

// Creation flags: bit 0 asks for a nullable value.
inline constexpr uint16_t kValueNullable = 1;

// A new value of the code (count 0), or null when the code has no factory.
I_Value* CreateValue(uint32_t code, uint16_t flags, void* arg1 = nullptr, void* arg2 = nullptr,
                     bool remote = false);

// String and VarChar values of a maximal length, Text and JSON values, with
// the locale that the value keeps a reference to (null: the system's).
I_Value* CreateValue_String(uint16_t flags, int32_t maxLength, smart_ptr<I_Localizable> locale,
                            bool remote = false);
I_Value* CreateValue_VarChar(uint16_t flags, int32_t maxLength, smart_ptr<I_Localizable> locale,
                             bool remote = false);
I_Value* CreateValue_Text(uint16_t flags, smart_ptr<I_Localizable> locale, bool remote = false);
I_Value* CreateValue_JSON(uint16_t flags, smart_ptr<I_Localizable> locale, bool remote = false);

// An Enum8 value (maximal ident count 255) or Enum16 value (65535) of the
// type; any other count throws xFeatureError ERR_FEATURE_NOT_SUPPORTED "Not enum8 or enum16".
// Null while no enumerated value factory is installed.
I_Value* CreateValue_Enum(smart_ptr<I_Type_Enumerated> type, uint16_t flags, bool remote = false);

}  // namespace internal
}  // namespace tqr
