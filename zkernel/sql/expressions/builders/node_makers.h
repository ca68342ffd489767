// Makers of expression nodes by class name. The operator, predicate and
// keyword-function nodes that the SQL builders ask for, and the NOW node a
// CURRENT_TIMESTAMP constant holds, belong to the function layer: each of
// their classes registers one maker under its name when it is built into the
// kernel. Asking for a class that has no maker fails with xFeatureError
// naming the class, never with a stand-in node.
//
// Comparisons are made by one factory that picks the typed class from the
// operator and the operand types; it is registered under its own name,
// kCmpPredicateMaker.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

// What a maker builds from.
struct ENodeMakeRequest {
  // The operands in argument order; the maker takes them over.
  std::vector<smart_ptr<I_ENode>> mOperands;
  // The comparison operator, or the flag byte of BETWEEN; 0 for the others.
  uint32_t mCode = 0;
  // The last flag of a comparison; the NOT form of IS NULL, IN, BETWEEN
  // and the pattern predicates.
  bool mFlag = false;
  // The description the node is to carry instead of its class's own, for
  // nodes that are not made by name (CHAR_LENGTH, UPPER ...); their display
  // name then stays in messages and printed trees.
  std::optional<FuncInfo> mDescription;
};

// A new node of the maker's class; never null.
using ENodeMaker = smart_ptr<I_ENode> (*)(ENodeMakeRequest& request);

inline constexpr std::string_view kCmpPredicateMaker = "MakeCmpPredicate";

// Installs the maker of a class (null removes it) and answers the one it replaces.
ENodeMaker SetENodeMaker(std::string_view className, ENodeMaker maker);
// The class's maker, or null.
ENodeMaker FindENodeMaker(std::string_view className);

// A new node of the class from the request. xFeatureError naming the class
// when it has no maker; the operands are released on every path.
smart_ptr<I_ENode> MakeENodeOfClass(std::string_view className, ENodeMakeRequest request);

}  // namespace tqr
