// One entry of a function map and the map itself: a lower-cased function
// name to the creator of its node.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/faces/nodes/i_func_node.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Makes a new node on every call; nodes are never shared between calls.
using FuncCreator = std::function<smart_ptr<I_FuncNode>(FactoryContext)>;
// A creator that takes no context (built-in and user-defined functions).
using FuncNodeMaker = smart_ptr<I_FuncNode> (*)();

// One map entry.
struct MakeFuncDesc {
  FuncCreator mCreator;
  // Empty unless registered with a description.
  FuncInfo mDescription;
  // Of array-returning functions only; 0 for every other entry.
  I_ENode::ResultType mElementResultType = I_ENode::kResult_NULL;
  uint32_t mElementCount = 0;
};

// Keys are lower-cased names, at most one entry per key.
using FuncMap = std::map<String, MakeFuncDesc>;

}  // namespace tqr
