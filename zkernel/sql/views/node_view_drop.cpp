#include "zkernel/sql/views/node_view_drop.h"

#include <utility>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/nodes/node_registry.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zkernel/sql/views/node_view_def.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {

Node_ViewDrop::Node_ViewDrop(Node_ViewDrop const& other)
    : I_Unknown(other), SqlNode(other), mDropBehaviour(other.mDropBehaviour), mIfExists(other.mIfExists) {
  GetNodeCloneRegistries().CloneParsedNode(mNames, other.mNames.get());
}

smart_ptr<I_Node> Node_ViewDrop::Clone() const {
  return new Node_ViewDrop(*this);
}

void Node_ViewDrop::Print(I_OStream& stream) {
  PrintNodeText(stream, "DropView");
  stream.IndentRight();
  PrintNodeValueIfSet(stream, mIfExists ? 1 : 0, "if exists");
  PrintNodeValue(stream, mDropBehaviour, "DropBehaviour");
  if (mNames) mNames->Print(stream);
  stream.IndentLeft();
}

void Node_ViewDrop::Execute(SqlEnvironment& environment, Node_Explain*) {
  auto* database = dynamic_cast<I_DatabaseEx*>(environment.get_Database());
  if (!database || !mNames) return;
  for (String const& name : mNames->get_Names()) {
    smart_ptr<I_View> view;
    {
      StWarningsModeSaver quiet(0);
      view = database->get_View(name);
    }
    if (view) {
      KeptView kept = KeepView(*database, *view);
      database->DropView(view.get());
      NoteViewChange(*database, nullptr, std::move(kept));
      environment.mQueryFlags |= kSchemaWasModified;
    } else if (!mIfExists) {
      throw xViewError(ERR_VIEW_NOT_FOUND, name.c_str());
    }
  }
}

}  // namespace tqr::zsql
