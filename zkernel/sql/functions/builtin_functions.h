// The built-in SQL functions: every name the start registers into gFuncMap,
// with the node class its creator makes and the description SHOW lists.
// A creator makes its node through the row's maker, else the maker its class
// registered for the catalogue, else the builders' maker of its class (made
// without operands); a row whose node class the kernel does not have yet has
// none, and its creator refuses with xFeatureError instead of making a node
// that would compute nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

// One creator of the catalogue, registered under one name or two.
struct BuiltinFunction {
  char const* mClassName;
  char const* mName;
  char const* mSecondName;  // null for a creator registered once
  uint32_t mCategory;
  char const* mDisplayName;
  // The result type the node class fixes at construction; NULL where the
  // class computes it from its arguments.
  I_ENode::ResultType mResultType;
  uint16_t mMinArgs;
  uint16_t mMaxArgs;
  char16_t const* mParams;
  char16_t const* mHelp;
  FuncNodeMaker mMaker;  // null: the maker its class registered, if any
};

// Installs the maker of a node class for every row naming that class (null
// removes it) and answers the one it replaces. Node classes register at
// kernel start, before the catalogue's names are registered.
FuncNodeMaker SetFuncClassMaker(std::string_view className, FuncNodeMaker maker);
// The maker of a node class built with no arguments: what most classes
// register for their catalogue rows.
template <class Node>
smart_ptr<I_FuncNode> MakeForCatalogue() {
  return smart_ptr<I_FuncNode>(new Node());
}
// The maker a node class registered, or null.
FuncNodeMaker FindFuncClassMaker(std::string_view className);

std::span<BuiltinFunction const> GetBuiltinFunctions();

// The row's description: display name, category, counts and texts, and the
// result type's name.
FuncInfo DescribeBuiltin(BuiltinFunction const& function);

// The description of the first row naming the node class: for a class that
// describes itself as the catalogue lists it. xInternalError when no row
// names the class.
FuncInfo DescribeBuiltinClass(std::string_view className);

// A description from its parts; the result type is given by its name.
FuncInfo DescribeFunction(char const* displayName, uint32_t category, I_ENode::ResultType resultType,
                          uint16_t minArgs, uint16_t maxArgs, char16_t const* params, char16_t const* help);

// A new node of the row's class with the row's description: made by the
// row's maker, else by the maker the class installed under its name
// (node_makers.h); xFeatureError naming the class when there is neither.
smart_ptr<I_FuncNode> MakeBuiltinNode(BuiltinFunction const& function);

// Registers every catalogue name into gFuncMap; a name the map holds already
// keeps its entry. The entries carry their description, so SHOW lists them
// without making nodes.
void RegisterBuiltinFunctions();

// The creator CREATE FUNCTION registers for a declared result type; null for
// POINTER and ENUM, which no user-defined function returns.
FuncNodeMaker GetUserFunctionCreator(I_ENode::ResultType resultType);
// The same for a declared value type, whose result type is given: an
// unsigned 64-bit function answers its numbers as such.
FuncNodeMaker GetUserFunctionCreatorOfType(uint32_t valueType, I_ENode::ResultType resultType);

}  // namespace tqr
