// Which values an Array may hold and how its item values are made. Items of
// one array share one type code; texts (String, VarChar, Text, JSON) share one
// stored form, so they stand in for one another without conversion.
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Database;
class I_Value;

// The most positions an array may have: bounds the memory that a dimension
// read from disk or a packet can ask for.
inline constexpr uint32_t kMaxArrayDimension = 1u << 24;

// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED naming the kind of type that cannot be an item.
void CheckSupportedArrayTypes(uint32_t type);
// Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED "Too big array size" above kMaxArrayDimension.
void CheckSupportedArraySize(uint32_t dimension);
bool IsSameArrayBinaryRepresentationFor(uint32_t a, uint32_t b);

// A new NULL item of the items type, remote as asked; null for a type
// without item values (undefined, enumerations, pointers and the like).
// Calendar and Variant items read their format from the database; text
// items are String values of the given 8-bit flag.
smart_ptr<I_Value> MakeArrayItem(uint32_t itemsType, I_Database* database, bool singleByte, bool remote);

}  // namespace tqr
