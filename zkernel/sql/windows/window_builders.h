// The builders the walker's rules call for OVER clauses, frames and the
// WINDOW clause.
#pragma once

#include <cstdint>

#include "zkernel/sql/queries/node_query_expr.h"
#include "zkernel/sql/windows/window_function.h"
#include "zkernel/sql/windows/window_spec.h"

namespace tqr::zsql {

using WindowSpecPtr = smart_ptr<Node_WindowSpec>;
using WindowFramePtr = smart_ptr<Node_WindowFrame>;
using WindowClausePtr = smart_ptr<Node_Window>;

// OVER name.
WindowSpecPtr MakeNamedWindowSpec(String const& name);
// OVER (...): a window definition that starts from a window name and adds
// clauses to it is not supported; the name alone is OVER name.
WindowSpecPtr MakeWindowSpec(String const& baseName, smart_ptr<ArrayOfENodes> partition,
                             smart_ptr<OrderByList> orderBy, WindowFramePtr frame);
WindowFramePtr MakeWindowFrame(int32_t units);
// The start bound (`start`) or the end bound: kind and offset as written.
void SetWindowFrameBound(WindowFramePtr const& frame, bool start, int32_t kind, smart_ptr<I_ENode> offset);
WindowClausePtr MakeWindowClause();
void AddWindowDefinition(WindowClausePtr const& clause, String const& name, WindowSpecPtr spec);
// Gives a SELECT its WINDOW clause (a clause without a SELECT is dropped).
void AttachWindowClause(smart_ptr<Node_QueryExpr> const& query, WindowClausePtr clause);

}  // namespace tqr::zsql
