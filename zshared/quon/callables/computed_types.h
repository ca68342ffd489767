// What the type machinery asks of the types of computed values.
#pragma once

#include "zshared/quon/core/handles.h"

namespace quon::internal {

// Between two types of computed values the policy and the result type alone
// decide conformance (their class parts are alike): true, with `conforms`
// set, when both are such types; false for any other pair.
bool computed_types_conformance(Type const& type, Type const& target, bool& conforms);

}  // namespace quon::internal
