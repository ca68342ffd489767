// The one field of the plan's table that an expression reads, which the
// planner builds field searches on and merges scans by.
#pragma once

#include "zkernel/faces/nodes/i_enode.h"

namespace tqr {

class I_FieldEx;

// The one field that all the expression's field references read, or null
// when it reads none or several. No reference is added.
I_Field* SingleFieldOf(I_ENode& expression);

}  // namespace tqr
