// What the function catalogue knows of a function beside its creator: the
// description that SHOW lists, the category codes with their titles, and the
// argument-count check that every function node applies to its arguments.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// Handed to every creator held in a function map. The registry passes 0;
// extensions may give other values a meaning for their own creators.
enum FactoryContext : uint32_t { kFactoryContext_None = 0 };

// A maximum argument count without limit.
inline constexpr uint16_t kUnlimitedArgs = 65535;

// Function categories; 0 (user-defined functions) and 13 have no title.
enum FuncCategory : uint32_t {
  kFuncCat_UserDefined = 0,
  kFuncCat_Aggregation = 1,
  kFuncCat_Bitwise = 2,
  kFuncCat_DateTime = 3,
  kFuncCat_FlowControl = 4,
  kFuncCat_Link = 5,
  kFuncCat_List = 6,
  kFuncCat_Numeric = 7,
  kFuncCat_Operators = 8,
  kFuncCat_Predicates = 9,
  kFuncCat_Service = 10,
  kFuncCat_String = 11,
  kFuncCat_Trigonometry = 12,
  kFuncCat_Untitled = 13,
  kFuncCat_JSON = 14,
  kFuncCat_Array = 15,
  kFuncCat_Window = 16,
  kFuncCat_ExtensionAggregation = 17,
};

// The title SHOW prints for a category; empty for 0, 13 and unknown codes.
String GetCategoryTitle(uint32_t category);

// The description of a function, in the order a function node keeps it.
struct FuncInfo {
  std::string mName;  // the display name
  uint32_t mCategory = 0;
  String mResultTypeName;  // carried for aggregate and extension registrations; never read here
  String mHelp;
  uint16_t mMinArgs = 0;
  uint16_t mMaxArgs = kUnlimitedArgs;
  String mParams;
};

// Throws xMethodError ERR_METHOD_PARAMS_TOO_FEW or ERR_METHOD_PARAMS_TOO_MUCH,
// naming the function by `displayName` and the bound in decimal, when `count`
// lies outside minArgs..maxArgs; a maximum of kUnlimitedArgs never fails.
void CheckArgumentCount(char const* displayName, uint16_t minArgs, uint16_t maxArgs, uint32_t count);

}  // namespace tqr
