// The window step of a SELECT: at preparation the window functions of the
// select list are found and bound (OVER name to the WINDOW clause's
// definition), and their window definitions prepared; at execution, once the
// result exists, each window definition arranges its rows.
#pragma once

#include <vector>

#include "zkernel/sql/windows/window_spec.h"
#include "zshared/values/sql/i_cursor.h"

namespace tqr::zsql {

class Node_SelectList;
class SqlEnvironment;

using WindowSpecs = std::vector<smart_ptr<Node_WindowSpec>>;

// The window definitions of the select list's window functions, each once, the
// inline ones prepared (the WINDOW clause prepares its own). An OVER name
// that the clause does not define fails with 0x42520.
WindowSpecs CollectWindowSpecs(Node_SelectList& selectList, Node_Window* clause, SqlEnvironment& environment);

// Arranges every window definition over the result of the cursor.
void ArrangeWindowSpecs(WindowSpecs const& specs, I_Cursor* cursor);

}  // namespace tqr::zsql
