// How the names of an expression find their variables: "@@x" and "@x" in the
// kernel's variable registry (made there when missing), any other name among
// the variables declared in an environment or one of its parents, nearest
// first.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/expressions/environment/environment.h"

namespace tqr {

// The last definition of `definitions` whose name matches (`binary`: exactly,
// otherwise without regard to case), with the calling connection selected in
// it: the variable itself when it keeps values per client, otherwise its
// current value node (null when it has none). Null for a null list or no match.
smart_ptr<I_ENode> FindDeclaredVariable(Environment::ParameterDefs const* definitions, bool binary,
                                        String const& name);

// The node of a variable name in the environment; null when no environment
// declares a name that is not "@"-prefixed. Declared names compare as the
// environment's database compares identifiers (without regard to case
// without a database).
smart_ptr<I_ENode> FindVariable(Environment& environment, String const& name);

// FindVariable for each name, in order; a name that no environment knows
// throws xDBError ERR_DB_IDENTIFIER_NOT_FOUND with the name.
smart_ptr<ArrayOfENodes> FindVariables(Environment& environment, std::vector<String> const& names);

}  // namespace tqr
