// The index kinds built on the paged index core, by the kind codes of
// EIndexKind; what CreateIndex makes when no other factory is installed.
#pragma once

#include "zkernel/access/indexes/i_index.h"

namespace tqr {

// A new index of the kind over the creation's file, or null for a kind
// without a paged implementation here. The index still needs Create or Open.
smart_ptr<I_Index> MakeIndexOfKind(IndexCreation const& creation);

}  // namespace tqr
