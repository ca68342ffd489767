// The function registry: maps from a lower-cased SQL function name to the
// creator of its node. The parser knows no function names; it asks
// MakeFuncByName for a node and hands it the argument nodes. The global maps
// hold the built-in catalogue and what extensions and scripts register; each
// database has two maps of its own (I_DatabaseEx::get_Functions and
// get_AggregateFunctions). The first registration of a name wins.
//
// The maps take no lock of their own: every access runs under the global
// engine lock, which registration takes when its caller does not hold it.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/func_map.h"
#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// Process-wide: scalar functions (the built-in catalogue, extensions and
// scripts) and aggregates. Both exist empty from load; the kernel stop empties them.
extern FuncMap gFuncMap;
extern FuncMap gAggrFuncMap;

// True when the entry was added, false when the lower-cased name was taken
// or no creator was given.
bool RegisterFunc(String const& name, FuncNodeMaker maker, FuncMap& map,
                  I_ENode::ResultType elementResultType = I_ENode::kResult_NULL, uint32_t elementCount = 0);
bool RegisterFuncWithDesc(String const& name, FuncCreator creator, FuncMap& map, FuncInfo const& description);

// For the built-in catalogues (functions, and the standard aggregates in
// gAggrFuncMap), which every start registers again: as RegisterFuncWithDesc,
// without entering the replay log.
bool RegisterBuiltinEntry(String const& name, MakeFuncDesc entry, FuncMap& map = gFuncMap);

// Registers an aggregate under its lower-cased name; false, leaving the entry
// in place, when the name is taken (a standard name always is while the
// kernel runs).
bool RegisterAggrFunc(String const& name, FuncCreator creator, FuncMap& map, FuncInfo const& description);

// A new node named by the key, or null when the map has no entry for the
// already lower-cased name.
smart_ptr<I_FuncNode> MakeFuncFromMap(String const& lowerCaseName, FuncMap const& map);

// The node for the name (any case) with its arguments: the global map first,
// then the declared map when one is given (functions not in the database's
// catalog yet, which take the place of the database's own), then the
// database's own. Throws xMethodError ERR_METHOD_NOT_FOUND naming the
// function as written, or the argument-count errors of CheckArgumentCount.
smart_ptr<I_FuncNode> MakeFuncByName(smart_ptr<FuncArguments> arguments, smart_ptr<I_Database> database,
                                     char const* name, FuncMap const* declared = nullptr);

// Whether the name denotes an aggregate that an extension registered
// (category 17) globally or in the database, or a user-defined aggregate of the database.
// Takes the engine lock: the parser asks without it.
bool IsExtensionAggregateName(char const* name, I_Database* database);

// One row of SHOW's function list.
struct FunctionListing {
  String mName;  // the registered, lower-cased name
  uint32_t mCategory = 0;
  String mCategoryTitle;
  String mResultTypeName;
  uint16_t mMinArgs = 0;
  uint16_t mMaxArgs = kUnlimitedArgs;
  String mParams;
  String mHelp;
};

// The map's functions in key order. An entry registered with a description
// is listed from it; any other is asked through a new node of its creator.
std::vector<FunctionListing> ListFunctions(FuncMap const& map);

// Registrations into the global maps outside the built-in catalogue come
// from extensions, which load once per process: the stop empties the maps,
// and the next start replays those registrations after the built-in
// functions and the standard aggregates, in their first order. Names taken
// by then keep their entries.
void ReplayFunctionRegistrations();

}  // namespace tqr
