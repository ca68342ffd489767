// The face of a function node that the function catalogue works through. A
// creator returns a new node (reference count 0, no arguments); the catalogue
// names it, gives array-returning entries their element type and hands it its
// arguments. The node answers I_ENode through QueryInterface.
#pragma once

#include <cstdint>

#include "zkernel/faces/nodes/function_info.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/arrays/array_of_smart_ptrs.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

using FuncArguments = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class I_FuncNode : public virtual I_Unknown {
 public:
  // The description the node's class set: display name, category, counts and texts.
  virtual FuncInfo get_Description() const = 0;
  virtual void put_Description(FuncInfo const& description) = 0;
  // The registered name; the display name becomes its 8-bit text.
  virtual String get_Name() const = 0;
  virtual void put_Name(String const& name) = 0;
  // Of an array-returning function: the result type of the items and their count.
  virtual I_ENode::ResultType get_ElementResultType() const = 0;
  virtual uint32_t get_ElementCount() const = 0;
  virtual void put_ElementType(I_ENode::ResultType type, uint32_t count) = 0;
  // Replaces the node's arguments; throws as CheckArgumentCount does when
  // their count is outside the node's bounds. A null entry reads as NULL.
  virtual void SetArguments(smart_ptr<FuncArguments> arguments) = 0;
};

}  // namespace tqr
