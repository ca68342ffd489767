// Type codes, value categories, compare types and interface ids of the value
// layer. A type code is fixed for a value's whole life; the category groups
// the types whose values compare without conversion.
#pragma once

#include <cstdint>

namespace tqr {

inline constexpr uint32_t kTypeEmpty = 0;
inline constexpr uint32_t kTypeEnum = 1;
inline constexpr uint32_t kTypeBoolean = 2;
inline constexpr uint32_t kTypeByte = 3;
inline constexpr uint32_t kTypeShort = 4;
inline constexpr uint32_t kTypeUShort = 5;
inline constexpr uint32_t kTypeMedium = 6;
inline constexpr uint32_t kTypeUMedium = 7;
inline constexpr uint32_t kTypeLong = 8;
inline constexpr uint32_t kTypeULong = 9;
inline constexpr uint32_t kTypeLLong = 10;
inline constexpr uint32_t kTypeULLong = 11;
inline constexpr uint32_t kTypeFloat = 12;
inline constexpr uint32_t kTypeDouble = 13;
inline constexpr uint32_t kTypeLDouble = 14;
inline constexpr uint32_t kTypeDecimal = 15;
inline constexpr uint32_t kTypeDate = 16;
inline constexpr uint32_t kTypeTime = 17;
inline constexpr uint32_t kTypeDateTime = 18;
inline constexpr uint32_t kTypeString = 19;
inline constexpr uint32_t kTypeVarChar = 20;
inline constexpr uint32_t kTypeFixedBinary = 21;
inline constexpr uint32_t kTypeVarBinary = 22;
inline constexpr uint32_t kTypeBLOB = 23;
inline constexpr uint32_t kTypeText = 24;
inline constexpr uint32_t kTypePicture = 25;
inline constexpr uint32_t kTypeSound = 26;
inline constexpr uint32_t kTypeMovie = 27;
inline constexpr uint32_t kTypeRecID = 28;
inline constexpr uint32_t kTypeOID = 29;
inline constexpr uint32_t kTypeObjectPtr = 30;
inline constexpr uint32_t kTypeObjectsPtr = 31;
inline constexpr uint32_t kTypeTimeStamp = 32;
inline constexpr uint32_t kTypeEnum8 = 33;
inline constexpr uint32_t kTypeEnum16 = 34;
inline constexpr uint32_t kTypeSerial32 = 35;
inline constexpr uint32_t kTypeSerial64 = 36;
inline constexpr uint32_t kTypeMoney = 37;
inline constexpr uint32_t kTypeVariant = 38;
inline constexpr uint32_t kTypeArray = 39;
inline constexpr uint32_t kTypeJSON = 40;
inline constexpr uint32_t kTypeJSONB = 41;
inline constexpr uint32_t kTypeCompound = 99;
inline constexpr uint32_t kTypeUserDefined = 100;

// The numbers a stored integer of a fixed width holds (the 24-bit kinds hold
// those of 32 bits); false for the other types.
struct IntegerRange {
  int64_t mLowest;
  uint64_t mHighest;
};

constexpr bool IntegerRangeOf(uint32_t type, IntegerRange& range) {
  switch (type) {
    case kTypeByte:
      range = {0, UINT8_MAX};
      return true;
    case kTypeShort:
      range = {INT16_MIN, INT16_MAX};
      return true;
    case kTypeUShort:
      range = {0, UINT16_MAX};
      return true;
    case kTypeMedium:
    case kTypeLong:
      range = {INT32_MIN, INT32_MAX};
      return true;
    case kTypeUMedium:
    case kTypeULong:
      range = {0, UINT32_MAX};
      return true;
    case kTypeLLong:
      range = {INT64_MIN, INT64_MAX};
      return true;
    case kTypeULLong:
      range = {0, UINT64_MAX};
      return true;
    default:
      return false;
  }
}

enum class VALUE_CATEGORY : int32_t {
  Undefined = 0,
  Integer = 1,
  UInteger = 2,
  Real = 3,
  String = 4,
  Date = 5,
  Time = 6,
  DateTime = 7,
  Binary = 8,
  Enum = 9,
  Compound = 10,
  Money = 11,
  Variant = 12,
  Array = 13
};

enum COMPARE_TYPE : int32_t { NatureCompare = 0, BinaryCompare = 1 };

inline constexpr uint32_t kIID_I_Serializable = 1901;
inline constexpr uint32_t kIID_I_Value = 2201;
inline constexpr uint32_t kIID_I_ValueBinary = 2202;
inline constexpr uint32_t kIID_I_ValueDate = 2203;
inline constexpr uint32_t kIID_I_ValueDateTime = 2204;
inline constexpr uint32_t kIID_I_ValueTime = 2205;
inline constexpr uint32_t kIID_I_ValueApproximate = 2206;
inline constexpr uint32_t kIID_I_ValueCompound = 2210;
inline constexpr uint32_t kIID_I_ValueVariant = 2211;
inline constexpr uint32_t kIID_I_ValueArray = 2212;
inline constexpr uint32_t kIID_I_ValueJson = 2213;

}  // namespace tqr
