#include "zkernel/sql/windows/window_builders.h"

#include "zkernel/sql/queries/node_query_select.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr::zsql {

WindowSpecPtr MakeNamedWindowSpec(String const& name) {
  return WindowSpecPtr(new Node_WindowSpec(name));
}

WindowSpecPtr MakeWindowSpec(String const& baseName, smart_ptr<ArrayOfENodes> partition,
                             smart_ptr<OrderByList> orderBy, WindowFramePtr frame) {
  if (!baseName.isEmpty()) {
    // Extending a named window would silently drop either its clauses or these.
    if (partition || orderBy || frame)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Window definition over a named window");
    return MakeNamedWindowSpec(baseName);
  }
  return WindowSpecPtr(new Node_WindowSpec(std::move(partition), std::move(orderBy), std::move(frame)));
}

WindowFramePtr MakeWindowFrame(int32_t units) {
  return WindowFramePtr(new Node_WindowFrame(units));
}

void SetWindowFrameBound(WindowFramePtr const& frame, bool start, int32_t kind, smart_ptr<I_ENode> offset) {
  if (!frame) return;
  if (start) {
    frame->mStartKind = kind;
    frame->mStartOffset = std::move(offset);
  } else {
    frame->mEndKind = kind;
    frame->mEndOffset = std::move(offset);
  }
}

WindowClausePtr MakeWindowClause() {
  return WindowClausePtr(new Node_Window());
}

void AddWindowDefinition(WindowClausePtr const& clause, String const& name, WindowSpecPtr spec) {
  if (clause) clause->Add(name, std::move(spec));
}

void AttachWindowClause(smart_ptr<Node_QueryExpr> const& query, WindowClausePtr clause) {
  if (auto* select = dynamic_cast<Node_QuerySelect*>(query.get())) select->mWindowClause = std::move(clause);
}

}  // namespace tqr::zsql
